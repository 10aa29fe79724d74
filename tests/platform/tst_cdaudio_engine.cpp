// The cdaudio driver on BIN/CUE images written here, through the real MCI
// device and its real driver factory.
#include "platform/Engines.h"
#include "platform/TMediaPlayer.h"
#include "platform/mci/CdDisc.h"
#include "support/CdImage.h"
#include "support/DeviceError.h"
#include "support/ScopedEnv.h"
#include "support/SinkRecorder.h"

#include <cdio/cdio.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Packed values as the device returns them, byte 0 least significant.
qint64 packedLength(qint64 frames) {
    return frames / (60 * 75) | (frames / 75 % 60) << 8 | (frames % 75) << 16;
}
qint64 packedTmsf(int track, qint64 framesIntoTrack) {
    return track | (framesIntoTrack / (60 * 75)) << 8 | (framesIntoTrack / 75 % 60) << 16 |
           (framesIntoTrack % 75) << 24;
}
int tmsfTrack(qint64 pos) {
    return int(pos & 0xFF);
}
int tmsfSeconds(qint64 pos) {
    return int((pos >> 8) & 0xFF) * 60 + int((pos >> 16) & 0xFF);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// VISTREL_CD_DEVICE for the life of the object; a null name unsets it.
class CdDevice : public ScopedEnv {
public:
    explicit CdDevice(const QString& device)
        : ScopedEnv("VISTREL_CD_DEVICE",
                    device.isNull() ? QByteArray() : QFile::encodeName(device)) {}
};

std::unique_ptr<TMediaPlayer> cdPlayer() {
    auto player = std::make_unique<TMediaPlayer>(CreateMciDriverFactory());
    player->SetDeviceType(dtCDAudio);
    player->SetFileName(QString());
    return player;
}

} // namespace

class TestCdAudio : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tableOfContents();
    void readsTheImage_data();
    void readsTheImage();
    void positionAdvancesWhilePlaying();
    void trackSteps();
    void nextWhilePlayingPlaysOn();
    void playsToTheEnd();
    void tracksSoundTheirTones_data();
    void tracksSoundTheirTones();
    void imagesThatOpen_data();
    void imagesThatOpen();
    void openErrors_data();
    void openErrors();
    void noDriveAtAll();

private:
    // Opens the test disc through VISTREL_CD_DEVICE, as the CD Audio entry does.
    std::unique_ptr<TMediaPlayer> openTestDisc();

    QTemporaryDir m_dir;
    CdImage m_image;
};

void TestCdAudio::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(m_image.write(m_dir.path(), QStringLiteral("disc.cue"), QStringLiteral("tones.bin")));
}

std::unique_ptr<TMediaPlayer> TestCdAudio::openTestDisc() {
    CdDevice device(m_image.cuePath());
    auto player = cdPlayer();
    player->Open();
    return player;
}

void TestCdAudio::tableOfContents() {
    auto player = openTestDisc();
    QCOMPARE(player->TimeFormat(), tfTMSF);
    QCOMPARE(player->Mode(), mpStopped);
    QCOMPARE(player->Tracks(), 3);
    // The pregap of track 2 counts in track 1, as on a drive's table of contents.
    QCOMPARE(m_image.trackLength(1), 270);
    for (int t = 1; t <= 3; ++t) {
        QCOMPARE(player->TrackLength(t), packedLength(m_image.trackLength(t)));
        QCOMPARE(player->TrackPosition(t), packedTmsf(t, 0));
    }
    QCOMPARE(player->Length(), packedLength(m_image.discLength()));
    QCOMPARE(player->Length(), packedLength(780));
    // A freshly opened disc stands at the start of track 1.
    QCOMPARE(player->Position(), packedTmsf(1, 0));
    player->SetTimeFormat(tfMilliseconds);
    QCOMPARE(player->Length(), 10400);
}

void TestCdAudio::readsTheImage_data() {
    QTest::addColumn<CdDisc::ReadMethod>("method");
    QTest::addColumn<qint64>("pos");
    QTest::addColumn<int>("expected");
    const QList<std::pair<const char*, CdDisc::ReadMethod>> methods = {
        {"direct", CdDisc::ReadMethod::Direct}, {"paranoia", CdDisc::ReadMethod::Paranoia}};
    for (const auto& [name, method] : methods) {
        QTest::addRow("%s: disc start", name) << method << qint64(0) << 16;
        QTest::addRow("%s: stops at the end of track 1", name) << method << qint64(260) << 10;
        QTest::addRow("%s: track 2", name) << method << qint64(270) << 16;
        QTest::addRow("%s: last frames", name) << method << qint64(770) << 10;
        QTest::addRow("%s: end of disc", name) << method << qint64(780) << 0;
    }
}

void TestCdAudio::readsTheImage() {
    QFETCH(CdDisc::ReadMethod, method);
    QFETCH(qint64, pos);
    QFETCH(int, expected);
    CdDisc disc(m_image.cuePath(), method);
    QVERIFY(disc.isImage());
    QVERIFY(!disc.trayOpen());
    std::vector<int16_t> samples(16 * CdDisc::SamplesPerFrame * 2);
    QCOMPARE(disc.read(pos, samples.data(), 16), expected);

    QFile bin(m_image.binPath());
    QVERIFY(bin.open(QIODevice::ReadOnly));
    QVERIFY(bin.seek(pos * CdDisc::BytesPerFrame));
    const QByteArray want = bin.read(expected * CdDisc::BytesPerFrame);
    const QByteArray got(reinterpret_cast<const char*>(samples.data()),
                         expected * CdDisc::BytesPerFrame);
    QVERIFY(got == want);
}

void TestCdAudio::positionAdvancesWhilePlaying() {
    auto player = openTestDisc();
    player->Play();
    QCOMPARE(player->Mode(), mpPlaying);
    QTRY_VERIFY_WITH_TIMEOUT(tmsfSeconds(player->Position()) >= 1, 5000);
    const qint64 pos = player->Position();
    QCOMPARE(tmsfTrack(pos), 1);
    QVERIFY2(tmsfSeconds(pos) < 3, "the position runs ahead of the audio");
    player->Stop();
    QCOMPARE(player->Mode(), mpStopped);
    QCOMPARE(tmsfTrack(player->Position()), 1);
}

void TestCdAudio::trackSteps() {
    auto player = openTestDisc();
    player->Next();
    QCOMPARE(player->Position(), packedTmsf(2, 0));
    player->Next();
    QCOMPARE(player->Position(), packedTmsf(3, 0));
    // No wrap from the last track.
    player->Next();
    QCOMPARE(player->Position(), packedTmsf(3, 0));
    QCOMPARE(player->Mode(), mpStopped);

    // Inside track 2: back to its start; from its first second: to track 1.
    player->SetPosition(packedTmsf(2, 2 * 75));
    QCOMPARE(player->Position(), packedTmsf(2, 2 * 75));
    player->Previous();
    QCOMPARE(player->Position(), packedTmsf(2, 0));
    player->Previous();
    QCOMPARE(player->Position(), packedTmsf(1, 0));
    player->Previous();
    QCOMPARE(player->Position(), packedTmsf(1, 0));
    QCOMPARE(player->Mode(), mpStopped);
}

void TestCdAudio::nextWhilePlayingPlaysOn() {
    auto player = openTestDisc();
    player->Play();
    player->Next();
    QCOMPARE(player->Mode(), mpPlaying);
    QCOMPARE(tmsfTrack(player->Position()), 2);
    QTRY_VERIFY_WITH_TIMEOUT(tmsfSeconds(player->Position()) >= 1, 5000);
    QCOMPARE(tmsfTrack(player->Position()), 2);
    player->Stop();
}

void TestCdAudio::playsToTheEnd() {
    auto player = openTestDisc();
    player->SetPosition(packedTmsf(3, 2 * 75)); // 0.6 s before the end
    QSignalSpy notices(player.get(), &TMediaPlayer::OnNotify);
    player->SetNotify(true);
    player->Play();
    QVERIFY(notices.wait(5000));
    QCOMPARE(player->NotifyValue(), nvSuccessful);
    QCOMPARE(player->Mode(), mpStopped);
    // The end of the disc: the last track's time equals its length.
    const qint64 pos = player->Position();
    QCOMPARE(tmsfTrack(pos), 3);
    QCOMPARE(tmsfSeconds(pos), 2);
    player->SetTimeFormat(tfMilliseconds);
    QCOMPARE(player->Position(), player->Length());
    // Without auto-rewind, a play from the end ends at once.
    player->SetAutoRewind(false);
    player->Play();
    QVERIFY(notices.wait(5000));
    QCOMPARE(notices.count(), 2);
    QCOMPARE(player->NotifyValue(), nvSuccessful);
    QCOMPARE(player->Position(), player->Length());
}

void TestCdAudio::tracksSoundTheirTones_data() {
    QTest::addColumn<int>("track");
    QTest::addColumn<double>("hz");
    QTest::newRow("track 1") << 1 << 440.0;
    QTest::newRow("track 2") << 2 << 660.0;
    QTest::newRow("track 3") << 3 << 880.0;
}

void TestCdAudio::tracksSoundTheirTones() {
    if (!SinkRecorder::available())
        QSKIP("No test sound server (VISTREL_TEST_SINK is not set)");
    QFETCH(int, track);
    QFETCH(double, hz);
    auto player = openTestDisc();
    player->SetPosition(player->TrackPosition(track));
    SinkRecorder recorder;
    QVERIFY2(recorder.start(), qPrintable(recorder.error()));
    QVERIFY(recorder.waitUntilRecording());
    player->Play();
    QTRY_VERIFY_WITH_TIMEOUT(tmsfSeconds(player->Position()) >= 1, 5000);
    QCOMPARE(tmsfTrack(player->Position()), track);
    player->Stop();
    const QByteArray sound = recorder.stop();
    QVERIFY2(SinkRecorder::rms(sound) > 1000, "nothing was heard");
    const double heard = SinkRecorder::dominantFrequency(sound);
    QVERIFY2(qAbs(heard - hz) < hz * 0.03, qPrintable(QStringLiteral("heard %1 Hz").arg(heard)));
}

void TestCdAudio::imagesThatOpen_data() {
    QTest::addColumn<QString>("sheetName");
    QTest::addColumn<QString>("binName");
    QTest::addColumn<QByteArray>("sheet"); // empty: the CUE that CdImage writes
    QTest::addColumn<bool>("byFileName");  // opened by file name, automatic selection

    QTest::newRow("spaces, quotes and other letters")
        << QStringLiteral("Disc \"One\" – Ünïcödé's.cue") << QStringLiteral("Tönë mix 'b'.bin")
        << QByteArray() << false;
    QTest::newRow("opened by file name")
        << QStringLiteral("Chosen disc.cue") << QStringLiteral("tones.bin") << QByteArray() << true;
    QTest::newRow("path of another machine")
        << QStringLiteral("win.cue") << QStringLiteral("tones.bin")
        << CdImage::cueSheet(QStringLiteral("C:\\Music\\CD\\tones.bin"), CdImage::threeTones())
        << false;
    QTest::newRow("name differing in case")
        << QStringLiteral("case.cue") << QStringLiteral("tones.bin")
        << CdImage::cueSheet(QStringLiteral("TONES.BIN"), CdImage::threeTones()) << false;
    QTest::newRow("cdrdao TOC") << QStringLiteral("disc image.toc") << QStringLiteral("tönes.bin")
                                << CdImage::tocSheet(QStringLiteral("tönes.bin"),
                                                     CdImage::threeTones())
                                << false;
}

void TestCdAudio::imagesThatOpen() {
    QFETCH(QString, sheetName);
    QFETCH(QString, binName);
    QFETCH(QByteArray, sheet);
    QFETCH(bool, byFileName);
    QTemporaryDir dir;
    CdImage image;
    QVERIFY(image.write(dir.path(), sheetName, binName));
    if (!sheet.isEmpty())
        QVERIFY(writeFile(image.cuePath(), sheet));

    TMediaPlayer player(CreateMciDriverFactory());
    CdDevice device(byFileName ? QStringLiteral("/nonexistent/drive") : image.cuePath());
    if (byFileName)
        player.SetFileName(image.cuePath());
    else
        player.SetDeviceType(dtCDAudio);
    player.Open();
    QCOMPARE(player.Tracks(), 3);
    QCOMPARE(player.TimeFormat(), tfTMSF);
    QCOMPARE(player.TrackLength(2), packedLength(image.trackLength(2)));
    QCOMPARE(player.Length(), packedLength(image.discLength()));
    QCOMPARE(player.Mode(), mpStopped);
}

void TestCdAudio::openErrors_data() {
    QTest::addColumn<QString>("name");   // the device, in the test's folder
    QTest::addColumn<QByteArray>("cue"); // written to `name` unless empty
    QTest::addColumn<QString>("message");

    const QString missing = QStringLiteral("which is missing");
    QTest::newRow("missing drive") << QStringLiteral("nonexistent/sr9") << QByteArray()
                                   << QStringLiteral("No CD drive or disc image found at");
    QTest::newRow("CUE naming a missing BIN")
        << QStringLiteral("gone.cue")
        << CdImage::cueSheet(QStringLiteral("gone.bin"), CdImage::threeTones()) << missing;
    QTest::newRow("CUE naming a file outside its folder")
        << QStringLiteral("up.cue")
        << CdImage::cueSheet(QStringLiteral("../tones.bin"), CdImage::threeTones())
        << QStringLiteral("outside its folder");
    QTest::newRow("CUE naming a folder")
        << QStringLiteral("folder.cue")
        << CdImage::cueSheet(QStringLiteral("sub"), CdImage::threeTones())
        << QStringLiteral("not a plain file");
    QTest::newRow("CUE with a WAVE file")
        << QStringLiteral("wave.cue")
        << QByteArray("FILE \"tones.bin\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n")
        << QStringLiteral("only BINARY");
    QTest::newRow("text named .cue")
        << QStringLiteral("text.cue") << QByteArray("just some words\nand more\n")
        << QStringLiteral("names no data file");
    QTest::newRow("CUE without tracks")
        << QStringLiteral("empty.cue") << QByteArray("FILE \"tones.bin\" BINARY\n")
        << QStringLiteral("The disc image \"empty.cue\" has no tracks.");
    QTest::newRow("random bytes named .cue")
        << QStringLiteral("random.cue") << QByteArray("\x01\xff\x00\x13\x88\xfe\x7f", 7)
        << QStringLiteral("names no data file");
    QTest::newRow("a folder") << QStringLiteral("sub") << QByteArray()
                              << QStringLiteral("is not a CD drive or a disc image");
    QTest::newRow("not an image") << QStringLiteral("tones.bin") << QByteArray()
                                  << QStringLiteral("is not a CD drive or a disc image");
}

void TestCdAudio::openErrors() {
    QFETCH(QString, name);
    QFETCH(QByteArray, cue);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::copy(m_image.binPath(), dir.filePath(QStringLiteral("tones.bin"))));
    if (!cue.isEmpty())
        QVERIFY(writeFile(dir.filePath(name), cue));

    auto player = cdPlayer();
    {
        CdDevice device(dir.filePath(name));
        const QString error = deviceErrorOf([&] { player->Open(); });
        QVERIFY2(!error.isNull() && error.contains(message), qPrintable(error));
    }
    QVERIFY(!player->IsOpen());
    // The device is usable for the next disc.
    CdDevice good(m_image.cuePath());
    player->Open();
    QCOMPARE(player->Tracks(), 3);
}

void TestCdAudio::noDriveAtAll() {
    CdDevice none{QString()};
    char* drive = cdio_get_default_device(nullptr);
    if (drive) {
        cdio_free(drive);
        QSKIP("This machine has a CD drive");
    }
    auto player = cdPlayer();
    QCOMPARE(deviceErrorOf([&] { player->Open(); }), QStringLiteral("No CD drive found."));
    QVERIFY(!player->IsOpen());
}

QTEST_MAIN(TestCdAudio)
#include "tst_cdaudio_engine.moc"
