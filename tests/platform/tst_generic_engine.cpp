// The generic (libmpv) driver through the real MCI device and driver factory,
// on clips that ffmpeg makes here.
#include "platform/Engines.h"
#include "platform/TMediaPlayer.h"
#include "platform/mci/GenericDriver.h"
#include "support/DeviceError.h"
#include "support/EngineLocale.h"
#include "support/HoldsFor.h"
#include "support/MediaFactory.h"
#include "support/NetworkSockets.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// How an open ended: the message of its error (thrown by Open, or told
// later), null once the device is open.
QString openOutcome(TMediaPlayer& player) {
    QSignalSpy complete(&player, &TMediaPlayer::OnOpenComplete);
    QSignalSpy failed(&player, &TMediaPlayer::OnOpenError);
    const QString thrown = deviceErrorOf([&] { player.Open(); });
    if (!thrown.isNull())
        return thrown;
    if (!QTest::qWaitFor([&] { return complete.count() + failed.count() > 0; }, EventWaitMs))
        return QStringLiteral("the open did not end");
    if (complete.count() + failed.count() != 1)
        return QStringLiteral("the open ended twice");
    if (!failed.isEmpty())
        return failed.first().first().toString();
    return QString();
}

std::unique_ptr<TMediaPlayer> openDevice(const QString& file, TMPDeviceTypes type) {
    auto player = std::make_unique<TMediaPlayer>(CreateMciDriverFactory(CreateMpvLibrary()));
    player->SetDeviceType(type);
    player->SetFileName(file);
    const QString error = openOutcome(*player);
    if (!error.isNull())
        qWarning() << "the device did not open" << file << "-" << error;
    return player;
}

} // namespace

class TestGenericDriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void videoOpensAndPlays();
    void stepMovesByATenth();
    void playsToTheEnd_data();
    void playsToTheEnd();
    void badFiles_data();
    void badFiles();
    void folderIsRefused();
    void openReturnsAtOnce_data();
    void openReturnsAtOnce();

private:
    QTemporaryDir m_dir;
    QString m_avi;
    QString m_wav;
};

void TestGenericDriver::initTestCase() {
    UseEngineLocale();
    QVERIFY(m_dir.isValid());
    // A 2 s AVI of MPEG-4 video and PCM sound; a WAV with an awkward name.
    const MediaFactory::Made avi =
        MediaFactory::makeVideoClip(m_dir.path(), QStringLiteral("clip.avi"), 2,
                                    {QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                                     QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")},
                                    {160, 120});
    QVERIFY2(avi.ok(), qPrintable(avi.error));
    m_avi = avi.path;
    const MediaFactory::Made wav =
        MediaFactory::makeToneWav(m_dir.path(), QStringLiteral("tone 'ä' \"q\".wav"), 1.5);
    QVERIFY2(wav.ok(), qPrintable(wav.error));
    m_wav = wav.path;
}

void TestGenericDriver::videoOpensAndPlays() {
    auto player = openDevice(m_avi, dtAVIVideo);
    QVERIFY(player->IsOpen());
    QCOMPARE(player->TimeFormat(), tfMilliseconds);
    QVERIFY(player->driver()->hasVideo());
    QVERIFY2(qAbs(player->Length() - 2000) <= 40, qPrintable(QString::number(player->Length())));
    QCOMPARE(player->Position(), 0);
    QCOMPARE(player->Mode(), mpStopped);
    player->Play();
    QCOMPARE(player->Mode(), mpPlaying);
    QTRY_VERIFY_WITH_TIMEOUT(player->Position() >= 300, EventWaitMs);
    player->Pause();
    QCOMPARE(player->Mode(), mpPaused);
    const qint64 held = player->Position();
    QVERIFY(held >= 300 && held < player->Length());
}

void TestGenericDriver::stepMovesByATenth() {
    auto player = openDevice(m_avi, dtAVIVideo);
    QVERIFY(player->IsOpen());
    const qint64 tenth = player->Length() / 10;
    QCOMPARE(player->Frames(), tenth);
    player->Step();
    QCOMPARE(player->Position(), tenth);
    player->Step();
    QCOMPARE(player->Position(), 2 * tenth);
    player->Back();
    QCOMPARE(player->Position(), tenth);
    QCOMPARE(player->Mode(), mpStopped);
    // The steps are real seeks: play goes on from there.
    player->Play();
    QTRY_VERIFY_WITH_TIMEOUT(player->Position() > tenth + 100, EventWaitMs);
}

void TestGenericDriver::playsToTheEnd_data() {
    QTest::addColumn<bool>("video");
    QTest::newRow("AVI video") << true;
    QTest::newRow("audio, automatic selection") << false;
}

void TestGenericDriver::playsToTheEnd() {
    QFETCH(bool, video);
    auto player = openDevice(video ? m_avi : m_wav, video ? dtAVIVideo : dtAutoSelect);
    QVERIFY(player->IsOpen());
    QCOMPARE(player->driver()->hasVideo(), video);
    QSignalSpy notices(player.get(), &TMediaPlayer::OnNotify);
    player->SetNotify(true);
    player->Play();
    QVERIFY(notices.wait(EventWaitMs));
    QCOMPARE(player->NotifyValue(), nvSuccessful);
    QCOMPARE(player->Mode(), mpStopped);
    QCOMPARE(player->Position(), player->Length());
    // Without auto-rewind, a play from the end ends at once.
    player->SetAutoRewind(false);
    player->Play();
    QVERIFY(notices.wait(EventWaitMs));
    QCOMPARE(notices.count(), 2);
    QCOMPARE(player->NotifyValue(), nvSuccessful);
    QCOMPARE(player->Position(), player->Length());
    // With it, Play starts again from the beginning.
    player->SetAutoRewind(true);
    player->Play();
    QCOMPARE(player->Mode(), mpPlaying);
    // Seen on its way through the file, not standing at its end.
    QTRY_VERIFY_WITH_TIMEOUT(
        player->Position() >= 100 && player->Position() < player->Length() - 100, EventWaitMs);
    player->Stop();
}

void TestGenericDriver::badFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: do not create the file
    QTest::addColumn<QString>("message");
    QByteArray random(4096, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    QTest::newRow("random bytes") << QStringLiteral("noise.avi") << random
                                  << QStringLiteral("cannot be played");
    QTest::newRow("empty file") << QStringLiteral("empty.avi") << QByteArray("")
                                << QStringLiteral("cannot be played");
    QTest::newRow("missing file") << QStringLiteral("missing.avi") << QByteArray()
                                  << QStringLiteral("does not exist");
    // The demuxer would listen for the stream it describes.
    QTest::newRow("session description")
        << QStringLiteral("stream.avi") << SessionDescription(TestPort())
        << QStringLiteral("cannot be played");
    // The demuxer would build an index of that size before anything else.
    QTest::newRow("index of 67 million samples")
        << QStringLiteral("index.mp4")
        << MediaFactory::mp4ClaimingSamples(1u << 26, 1u << 26, 1u << 26)
        << QStringLiteral("cannot be played: it is not in a format this program can play.");
    // The device refuses what is not a plain file before any driver sees it.
    QTest::newRow("folder") << QStringLiteral("folder.avi") << QByteArray()
                            << QStringLiteral("folder.avi");
}

void TestGenericDriver::badFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (name.startsWith(QLatin1String("folder"))) {
        QVERIFY(QDir(dir.path()).mkdir(name));
        QVERIFY(QFile::copy(m_avi, QDir(path).filePath(QStringLiteral("inside.avi"))));
    } else if (!content.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QStringList socketsBefore = OwnNetworkSockets();
    TMediaPlayer player(CreateMciDriverFactory(CreateMpvLibrary()));
    player.SetDeviceType(dtAVIVideo);
    player.SetFileName(path);
    const QString error = openOutcome(player);
    QVERIFY2(!error.isNull() && error.contains(message) && error.contains(name), qPrintable(error));
    QVERIFY(!player.IsOpen());
    QVERIFY(!player.driver());
    QCOMPARE(OwnNetworkSockets(), socketsBefore);
}

void TestGenericDriver::folderIsRefused() {
    // libmpv would play the files inside a folder.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("videos.avi"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("videos.avi")));
    QVERIFY(QFile::copy(m_avi, QDir(folder).filePath(QStringLiteral("inside.avi"))));
    GenericDriver driver(CreateMpvLibrary());
    QSignalSpy failed(&driver, &MciDriver::openFailed);
    QSignalSpy opened(&driver, &MciDriver::opened);
    driver.open(folder);
    QVERIFY(driver.opening());
    // Told from the event loop, never from inside the open.
    QCOMPARE(failed.count(), 0);
    QVERIFY(failed.wait(EventWaitMs));
    QCOMPARE(failed.first().first().toString(),
             QStringLiteral("\"videos.avi\" is a folder, not a media file."));
    QVERIFY(!driver.opening());
    QCOMPARE(opened.count(), 0);
}

void TestGenericDriver::openReturnsAtOnce_data() {
    QTest::addColumn<QString>("then"); // what is asked of the device while it opens
    QTest::newRow("nothing") << QString();
    QTest::newRow("play") << QStringLiteral("play");
    QTest::newRow("seek and play") << QStringLiteral("seek");
    QTest::newRow("play and stop") << QStringLiteral("stop");
    QTest::newRow("close") << QStringLiteral("close");
    QTest::newRow("open again") << QStringLiteral("open");
}

// Open returns before the player has told what the file holds: the device
// says it is still opening, the window's event loop runs on, and what was
// asked meanwhile is carried out once the file is known.
void TestGenericDriver::openReturnsAtOnce() {
    QFETCH(QString, then);
    TMediaPlayer player(CreateMciDriverFactory(CreateMpvLibrary()));
    QSignalSpy complete(&player, &TMediaPlayer::OnOpenComplete);
    QSignalSpy failed(&player, &TMediaPlayer::OnOpenError);
    player.SetDeviceType(dtAutoSelect);
    player.SetFileName(m_wav);
    player.Open();
    QVERIFY(player.IsOpen());
    QCOMPARE(player.Mode(), mpNotReady);
    QCOMPARE(player.Length(), 0);
    QCOMPARE(player.Position(), 0);
    QCOMPARE(complete.count(), 0);
    if (then == QLatin1String("play")) {
        player.Play();
    } else if (then == QLatin1String("seek")) {
        player.SetPosition(500);
        player.Play();
    } else if (then == QLatin1String("stop")) {
        player.Play();
        player.Stop();
    } else if (then == QLatin1String("close")) {
        player.Close();
        QVERIFY(!player.IsOpen());
        // Nothing more comes of that open.
        QVERIFY(HoldsFor(1000, [&] { return complete.isEmpty() && failed.isEmpty(); }));
        QVERIFY(!player.IsOpen());
        return;
    } else if (then == QLatin1String("open")) {
        player.SetFileName(m_avi);
        player.Open();
        QCOMPARE(player.Mode(), mpNotReady);
    }
    QVERIFY(complete.wait(EventWaitMs));
    QCOMPARE(failed.count(), 0);
    if (then == QLatin1String("open")) {
        QVERIFY(player.driver()->hasVideo());
        QVERIFY(HoldsFor(500, [&] { return complete.count() == 1 && failed.isEmpty(); }));
    }
    QVERIFY2(qAbs(player.LengthMs() - (then == QLatin1String("open") ? 2000 : 1500)) <= 40,
             qPrintable(QString::number(player.LengthMs())));
    if (then.isEmpty() || then == QLatin1String("stop") || then == QLatin1String("open")) {
        QCOMPARE(player.Mode(), mpStopped);
        QCOMPARE(player.Position(), 0);
        player.Play();
    } else {
        QCOMPARE(player.Mode(), mpPlaying);
    }
    // Heard from where it was asked for: the position moves on from there.
    const qint64 from = then == QLatin1String("seek") ? 500 : 0;
    QVERIFY(player.Position() >= from);
    QTRY_VERIFY_WITH_TIMEOUT(player.Position() >= from + 300, EventWaitMs);
}

QTEST_MAIN(TestGenericDriver)
#include "tst_generic_engine.moc"
