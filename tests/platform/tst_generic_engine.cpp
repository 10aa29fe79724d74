// The generic (libmpv) driver through the real MCI device and driver factory,
// on clips that ffmpeg makes here.
#include "platform/Engines.h"
#include "platform/TMediaPlayer.h"
#include "platform/mci/GenericDriver.h"
#include "support/DeviceError.h"
#include "support/EngineLocale.h"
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

std::unique_ptr<TMediaPlayer> openDevice(const QString& file, TMPDeviceTypes type) {
    auto player = std::make_unique<TMediaPlayer>(CreateMciDriverFactory(CreateMpvLibrary()));
    player->SetDeviceType(type);
    player->SetFileName(file);
    player->Open();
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
    void openLetsTheWindowRun_data();
    void openLetsTheWindowRun();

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
    const QString error = deviceErrorOf([&] { player.Open(); });
    QVERIFY2(!error.isNull() && error.contains(message) && error.contains(name), qPrintable(error));
    QVERIFY(!player.IsOpen());
    QCOMPARE(OwnNetworkSockets(), socketsBefore);
}

void TestGenericDriver::folderIsRefused() {
    // libmpv would play the files inside a folder.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("videos.avi"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("videos.avi")));
    QVERIFY(QFile::copy(m_avi, QDir(folder).filePath(QStringLiteral("inside.avi"))));
    GenericDriver driver(CreateMpvLibrary());
    QCOMPARE(deviceErrorOf([&] { driver.open(folder); }),
             QStringLiteral("\"videos.avi\" is a folder, not a media file."));
}

void TestGenericDriver::openLetsTheWindowRun_data() {
    QTest::addColumn<QString>("tick"); // what the first tick does besides reading
    QTest::newRow("reads the device") << QString();
    QTest::newRow("closes the device") << QStringLiteral("close");
    QTest::newRow("opens it again") << QStringLiteral("open");
}

// The open waits for the engine in the event loop: the window's timers tick
// meanwhile, and what a tick does to the device that is opening is safe.
void TestGenericDriver::openLetsTheWindowRun() {
    QFETCH(QString, tick);
    TMediaPlayer player(CreateMciDriverFactory(CreateMpvLibrary()));
    player.SetDeviceType(dtAVIVideo);
    player.SetFileName(m_avi);
    int ticks = 0;
    QString tickError;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        // What the status display reads: a device that is not open yet.
        QVERIFY(!player.IsOpen());
        QCOMPARE(deviceErrorOf([&] { player.Position(); }), QStringLiteral("No MCI device open"));
        if (ticks > 1)
            return;
        if (tick == QLatin1String("close"))
            player.Close();
        else if (tick == QLatin1String("open"))
            tickError = deviceErrorOf([&] { player.Open(); });
    });
    timer.start(1);
    const QString error = deviceErrorOf([&] { player.Open(); });
    timer.stop();
    QVERIFY(ticks > 0);
    if (tick == QLatin1String("close")) {
        QCOMPARE(error, QStringLiteral("The device was closed while it opened \"clip.avi\"."));
        QVERIFY(!player.IsOpen());
        return;
    }
    QVERIFY2(error.isNull(), qPrintable(error));
    QVERIFY(player.IsOpen());
    QVERIFY2(qAbs(player.Length() - 2000) <= 40, qPrintable(QString::number(player.Length())));
    if (tick == QLatin1String("open"))
        QCOMPARE(tickError, QStringLiteral("The device is still opening \"clip.avi\"."));
    // The device plays as if nothing had happened.
    player.Play();
    QTRY_VERIFY_WITH_TIMEOUT(player.Position() >= 200, EventWaitMs);
}

QTEST_MAIN(TestGenericDriver)
#include "tst_generic_engine.moc"
