// The libmpv client under both the movie control and the generic driver, on
// its own: names reach the player as local paths, events arrive through the
// queued drain, and a seek's landing is told once, refused or not.
#include "platform/mpv/MpvClient.h"
#include "platform/mpv/MpvHandle.h"
#include "platform/mpv/MpvLibrary.h"
#include "platform/mpv/MpvProperties.h"
#include "support/EngineLocale.h"
#include "support/HoldsFor.h"
#include "support/MediaFactory.h"
#include "support/NetworkSockets.h"
#include "support/Waits.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A player with no picture and no sound: only its events matter here.
std::unique_ptr<MpvClient> quietClient() {
    auto client = std::make_unique<MpvClient>(std::make_shared<MpvLibrary>());
    if (!client->start({{"vo", "null"}, {"ao", "null"}}))
        return nullptr;
    return client;
}

} // namespace

class TestMpvClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void namesStayLocal_data();
    void namesStayLocal();
    void seekLandsOnce();
    void answersBelongToTheirFile();

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

void TestMpvClient::initTestCase() {
    UseEngineLocale();
    QVERIFY(m_dir.isValid());
    const MediaFactory::Made clip =
        MediaFactory::makeToneWav(m_dir.path(), QStringLiteral("tone.wav"), 2.0);
    QVERIFY2(clip.ok(), qPrintable(clip.error));
    m_clip = clip.path;
}

void TestMpvClient::namesStayLocal_data() {
    QTest::addColumn<QString>("name");
    const QString port = QString::number(TestPort());
    QTest::newRow("udp") << "udp://0.0.0.0:" + port;
    QTest::newRow("rtp") << "rtp://0.0.0.0:" + port;
    QTest::newRow("tcp listener") << "tcp://0.0.0.0:" + port + "?listen";
    QTest::newRow("http") << "http://127.0.0.1:" + port + "/a.avi";
}

// A name that looks like an address is a file name like any other: nothing is
// opened on the network, and the load fails as for a missing file.
void TestMpvClient::namesStayLocal() {
    QFETCH(QString, name);
    const QStringList socketsBefore = OwnNetworkSockets();
    auto client = quietClient();
    QVERIFY(client);
    int endError = 1;
    connect(client.get(), &MpvClient::eventArrived, this, [&](const mpv_event& event) {
        if (event.event_id == MPV_EVENT_END_FILE)
            endError = static_cast<const mpv_event_end_file*>(event.data)->error;
    });
    QVERIFY(client->load(name) != 0);
    QTRY_VERIFY_WITH_TIMEOUT(endError <= 0, EventWaitMs);
    QCOMPARE(endError, int(MPV_ERROR_LOADING_FAILED));
    QCOMPARE(OwnNetworkSockets(), socketsBefore);
}

void TestMpvClient::seekLandsOnce() {
    auto client = quietClient();
    QVERIFY(client);
    QSignalSpy landed(client.get(), &MpvClient::seekLanded);
    // With nothing loaded the player refuses the seek: that lands too.
    QVERIFY(client->seek(1.0));
    QVERIFY(client->seeking());
    QVERIFY(landed.wait(EventWaitMs));
    QVERIFY(!client->seeking());

    bool loaded = false;
    double landedAt = -1;
    connect(client.get(), &MpvClient::eventArrived, this, [&](const mpv_event& event) {
        if (event.event_id == MPV_EVENT_FILE_LOADED)
            loaded = true;
        if (event.event_id == MPV_EVENT_GET_PROPERTY_REPLY && event.reply_userdata == 7)
            landedAt = MpvClient::doubleOf(*static_cast<const mpv_event_property*>(event.data), -2);
    });
    QVERIFY(client->load(m_clip) != 0);
    QTRY_VERIFY_WITH_TIMEOUT(loaded, EventWaitMs);
    // Two seeks in a row: one landing, after the last.
    landed.clear();
    QVERIFY(client->seek(0.5));
    QVERIFY(client->seek(1.5));
    QVERIFY(landed.wait(EventWaitMs));
    QVERIFY(!client->seeking());
    QVERIFY(client->player()->getAsync(7, "time-pos", MPV_FORMAT_DOUBLE));
    QTRY_VERIFY_WITH_TIMEOUT(landedAt != -1, EventWaitMs);
    QVERIFY2(qAbs(landedAt - 1.5) < 0.05, qPrintable(QString::number(landedAt)));
    QCoreApplication::processEvents();
    QCOMPARE(landed.count(), 1);
}

// What is asked of a loaded file is answered for that file; an answer about a
// file replaced or forgotten meanwhile never reaches the client's user.
void TestMpvClient::answersBelongToTheirFile() {
    auto client = quietClient();
    QVERIFY(client);
    bool loaded = false;
    QList<MpvClient::FileInfo> infos;
    QList<uint64_t> answers;
    connect(client.get(), &MpvClient::eventArrived, this, [&](const mpv_event& event) {
        if (event.event_id == MPV_EVENT_FILE_LOADED)
            loaded = true;
    });
    connect(client.get(), &MpvClient::fileInfoKnown, this,
            [&](const MpvClient::FileInfo& info) { infos << info; });
    connect(client.get(), &MpvClient::answered, this,
            [&](uint64_t question, const mpv_event_property&) { answers << question; });
    QVERIFY(client->load(m_clip) != 0);
    QTRY_VERIFY_WITH_TIMEOUT(loaded, EventWaitMs);
    QVERIFY(client->askFileInfo());
    QTRY_COMPARE_WITH_TIMEOUT(infos.size(), 1, EventWaitMs);
    QVERIFY2(qAbs(infos.first().duration - 2.0) < 0.05,
             qPrintable(QString::number(infos.first().duration)));
    QCOMPARE(infos.first().fileFormat, QStringLiteral("wav"));
    QVERIFY(infos.first().vid.isEmpty() || infos.first().vid == QLatin1String("no"));
    QVERIFY(!infos.first().albumArt);

    // Asked, then the file forgotten before the answers came: only what is
    // asked afterwards is answered.
    QVERIFY(client->ask(1, MpvName::TimePos, MPV_FORMAT_DOUBLE));
    QVERIFY(client->askFileInfo());
    client->forgetFile();
    QVERIFY(client->ask(2, MpvName::Duration, MPV_FORMAT_DOUBLE));
    QTRY_VERIFY_WITH_TIMEOUT(!answers.isEmpty(), EventWaitMs);
    QVERIFY(HoldsFor(300, [&] { return answers.size() == 1 && infos.size() == 1; }));
    QCOMPARE(answers.first(), uint64_t(2));
}

QTEST_MAIN(TestMpvClient)
#include "tst_mpvclient_engine.moc"
