// The cdaudio driver on BIN/CUE images written here, through the real MCI
// device and its real driver factory.
#include "platform/Engines.h"
#include "platform/TMediaPlayer.h"
#include "platform/mci/CdDisc.h"
#include "support/CdImage.h"
#include "support/DeviceError.h"
#include "support/DiscDevice.h"
#include "support/ScopedEnv.h"
#include "support/SinkRecorder.h"
#include "support/Waits.h"

#include <cdio/cdio.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes disc images to temporary folders, opens them through the real device and compares what it
// reports, reads and plays with what was written. initTestCase must run first: it writes the
// three-track disc of 780 frames that the other tests open, or whose BIN they copy beside sheets
// of their own. The data functions pair an image with the error expected from Open, where an empty
// error means that the disc must open. Later tests look at what an open leaves behind, through the
// process's descriptors in /proc/self/fd and the staging folders in the temporary folder. A player
// opened on a bad image has to stay closed and, as openErrors shows, usable for the next one.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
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
    void hostileImages_data();
    void hostileImages();
    void failedOpensLeakNoFiles();
    void sheetLimits_data();
    void sheetLimits();
    void repeatedOpensKeepNoFiles_data();
    void repeatedOpensKeepNoFiles();
    void leftoverStaging_data();
    void leftoverStaging();
    void stagingWithoutItsTemporaryFolder_data();
    void stagingWithoutItsTemporaryFolder();
    void noDriveAtAll();

private:
    // Opens the test disc through VISTREL_CD_DEVICE, as the CD Audio entry does.
    std::unique_ptr<TMediaPlayer> openTestDisc();
    // Writes `sheet` as dir/name beside a copy of the test disc's BIN
    // (tones.bin). Returns its path, or a null string when it cannot.
    QString sheetBesideBin(const QTemporaryDir& dir, const QByteArray& name,
                           const QByteArray& sheet);

    QTemporaryDir m_dir;
    // Written once and shared by the tests, which copy its BIN or link to it but do not change it.
    // Its track lengths are the expected values in many of them, so a change to the disc needs new
    // literals there: 270, 315 and 195 frames.
    CdImage m_image;
};

void TestCdAudio::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(m_image.write(m_dir.path(), QStringLiteral("disc.cue"), QStringLiteral("tones.bin")));
}

// The device setting ends with this function while the player stays open, so it has to matter to
// Open() alone.
std::unique_ptr<TMediaPlayer> TestCdAudio::openTestDisc() {
    CdDevice device(m_image.cuePath());
    auto player = cdPlayer();
    player->Open();
    return player;
}

QString TestCdAudio::sheetBesideBin(const QTemporaryDir& dir, const QByteArray& name,
                                    const QByteArray& sheet) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!dir.isValid() ||
        !QFile::copy(m_image.binPath(), dir.filePath(QStringLiteral("tones.bin"))) ||
        !writeFile(path, sheet))
        return QString();
    return path;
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
    // The literal is there beside the computed length because other tests build on it: reads near
    // frames 770 and 780 would test something else if the helper's disc changed.
    QCOMPARE(player->Length(), packedLength(780));
    // A freshly opened disc stands at the start of track 1.
    QCOMPARE(player->Position(), packedTmsf(1, 0));
    player->SetTimeFormat(tfMilliseconds);
    // 780 frames at 75 a second are 10.4 seconds.
    QCOMPARE(player->Length(), 10400);
}

// The test asks for 16 frames each time, and the expected count is what is left before a border.
// From 260 only 10 remain until track 2 begins at 270, from 770 only 10 until the disc ends at
// 780, and at 780 none.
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
    // Room for 16 frames of stereo samples, the full request, even where fewer are expected.
    std::vector<int16_t> samples(16 * CdDisc::SamplesPerFrame * 2);
    QCOMPARE(disc.read(pos, samples.data(), 16), expected);

    QFile bin(m_image.binPath());
    QVERIFY(bin.open(QIODevice::ReadOnly));
    // Disc positions are also positions in the BIN, as the pregap of track 2 is stored in it:
    // frame 270 starts at byte 270 * BytesPerFrame. With 0 frames expected both arrays are empty
    // and equal.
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
    QTRY_VERIFY_WITH_TIMEOUT(tmsfSeconds(player->Position()) >= 1, EventWaitMs);
    const qint64 pos = player->Position();
    QCOMPARE(tmsfTrack(pos), 1);
    // The wait above ends soon after second 1 is reached, so second 3 can only come from a
    // position that does not follow the sound. Track 1 lasts 3.6 seconds, so the seconds have not
    // yet started over in track 2.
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
    // Steps on a stopped disc move the position and do not start it.
    QCOMPARE(player->Mode(), mpStopped);

    // Inside track 2: back to its start; from its first second: to track 1.
    player->SetPosition(packedTmsf(2, 2 * 75));
    QCOMPARE(player->Position(), packedTmsf(2, 2 * 75));
    player->Previous();
    QCOMPARE(player->Position(), packedTmsf(2, 0));
    player->Previous();
    QCOMPARE(player->Position(), packedTmsf(1, 0));
    // Track 1 has no track before it, so a further step stays at its start.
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
    // Waiting for a full second inside track 2 shows that the disc really plays on after the step,
    // and has not just reported the mode.
    QTRY_VERIFY_WITH_TIMEOUT(tmsfSeconds(player->Position()) >= 1, EventWaitMs);
    QCOMPARE(tmsfTrack(player->Position()), 2);
    player->Stop();
}

void TestCdAudio::playsToTheEnd() {
    auto player = openTestDisc();
    player->SetPosition(packedTmsf(3, 2 * 75)); // 0.6 s before the end
    // The spy exists before Play(), so the notice cannot come unseen.
    QSignalSpy notices(player.get(), &TMediaPlayer::OnNotify);
    player->SetNotify(true);
    player->Play();
    QVERIFY(notices.wait(EventWaitMs));
    QCOMPARE(player->NotifyValue(), nvSuccessful);
    QCOMPARE(player->Mode(), mpStopped);
    // The end of the disc: the last track's time equals its length.
    const qint64 pos = player->Position();
    QCOMPARE(tmsfTrack(pos), 3);
    // Track 3 has 195 frames, 2.6 seconds, of which the packed time shows the whole ones.
    QCOMPARE(tmsfSeconds(pos), 2);
    player->SetTimeFormat(tfMilliseconds);
    QCOMPARE(player->Position(), player->Length());
    // Without auto-rewind, a play from the end ends at once.
    player->SetAutoRewind(false);
    player->Play();
    QVERIFY(notices.wait(EventWaitMs));
    // One notice for each of the two plays. SetNotify was called once, before the first, and still
    // holds for the second.
    QCOMPARE(notices.count(), 2);
    QCOMPARE(player->NotifyValue(), nvSuccessful);
    QCOMPARE(player->Position(), player->Length());
}

// The tones lie far enough apart for the 3 % tolerance of the test: it allows 13.2 Hz around 440
// and 26.4 Hz around 880, while the next tone is 220 Hz away.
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
    // Play() has to wait for the recorder, or the start of the tone would be lost.
    QVERIFY(recorder.waitUntilRecording());
    player->Play();
    QTRY_VERIFY_WITH_TIMEOUT(tmsfSeconds(player->Position()) >= 1, EventWaitMs);
    QCOMPARE(tmsfTrack(player->Position()), track);
    player->Stop();
    const QByteArray sound = recorder.stop();
    // Loudness is checked first, because the dominant frequency of silence says nothing about the
    // track.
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
    // The folder part names no place on this machine. The last part of the path is looked for
    // beside the sheet, unlike "../tones.bin" in openErrors_data, which is refused.
    QTest::newRow("path of another machine")
        << QStringLiteral("win.cue") << QStringLiteral("tones.bin")
        << CdImage::cueSheet(QStringLiteral("C:\\Music\\CD\\tones.bin"), CdImage::threeTones())
        << false;
    // The file on disk is tones.bin; on a file system that tells case apart, the name in the sheet
    // does not open as it stands.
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
    // CdImage has already written its own CUE under this name. A row with a sheet replaces it,
    // also when the name ends in .toc.
    if (!sheet.isEmpty())
        QVERIFY(writeFile(image.cuePath(), sheet));

    // Built here instead of with cdPlayer(), because the row opened by file name leaves the device
    // type unset, so that the player selects the device from the file.
    TMediaPlayer player(CreateMciDriverFactory(CreateMpvLibrary()));
    // For the row opened by file name the configured drive does not exist, so the disc can only
    // come from the file name.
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
    // The message has to name the folder rule, not a missing file: the sheet is refused for where
    // the name leads.
    QTest::newRow("CUE naming a file outside its folder")
        << QStringLiteral("up.cue")
        << CdImage::cueSheet(QStringLiteral("../tones.bin"), CdImage::threeTones())
        << QStringLiteral("outside its folder");
    QTest::newRow("CUE naming a folder")
        << QStringLiteral("folder.cue")
        << CdImage::cueSheet(QStringLiteral("sub"), CdImage::threeTones())
        << QStringLiteral("not a plain file");
    QTest::newRow("CUE with a MOTOROLA file")
        << QStringLiteral("motorola.cue")
        << QByteArray("FILE \"tones.bin\" MOTOROLA\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n")
        << QStringLiteral("only BINARY");
    // A rip's sheet (tst_cdrip_engine), whose file is no audio file.
    QTest::newRow("CUE with a WAVE file that is a BIN")
        << QStringLiteral("wave.cue")
        << QByteArray("FILE \"tones.bin\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n")
        << QStringLiteral("its file \"tones.bin\" holds no audio that can be played");
    QTest::newRow("text named .cue")
        << QStringLiteral("text.cue") << QByteArray("just some words\nand more\n")
        << QStringLiteral("names no data file");
    QTest::newRow("CUE without tracks")
        << QStringLiteral("empty.cue") << QByteArray("FILE \"tones.bin\" BINARY\n")
        << QStringLiteral("The disc image \"empty.cue\" has no tracks.");
    // The length is given because the bytes contain a zero, which would end the string early.
    QTest::newRow("random bytes named .cue")
        << QStringLiteral("random.cue") << QByteArray("\x01\xff\x00\x13\x88\xfe\x7f", 7)
        << QStringLiteral("is not a valid CUE sheet: it is not a text file");
    // This row and the next write no sheet; the test itself makes the folder "sub" and the copy of
    // tones.bin that they name.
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
        // Lives in a block of its own, so that the bad device is gone before the good one is set
        // for the same player.
        CdDevice device(dir.filePath(name));
        const QString error = deviceErrorOf([&] { player->Open(); });
        // A null error means that Open() succeeded, which is checked apart from the text so that
        // it fails in its own right.
        QVERIFY2(!error.isNull() && error.contains(message), qPrintable(error));
    }
    QVERIFY(!player->IsOpen());
    // The device is usable for the next disc.
    CdDevice good(m_image.cuePath());
    player->Open();
    QCOMPARE(player->Tracks(), 3);
}

namespace {
QByteArray be32(quint32 v) {
    // Big-endian: 0x01020304 becomes the bytes 01 02 03 04, as char() keeps the low eight bits of
    // each shift. The first byte is a QByteArray because adding two chars would add numbers
    // instead of joining bytes.
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}
QByteArray be64(quint64 v) {
    return be32(quint32(v >> 32)) + be32(quint32(v));
}
// A chunk is a four-letter id, the length of the body in 32 bits, and the body. The length is
// always true here, so a row that needs a false one builds its header by hand. The id must have at
// least four characters.
QByteArray chunk(const char* id, const QByteArray& body) {
    return QByteArray(id, 4) + be32(quint32(body.size())) + body;
}
// A Nero image: a second of silence, the chunks, the old-style footer.
QByteArray nrg(const QByteArray& chunks, qint64 footerOffset = -1) {
    const QByteArray audio(75 * 2352, '\0');
    // By default the footer points right behind the audio, at byte 75 * 2352 = 176400, where the
    // chunks begin.
    const qint64 at = footerOffset < 0 ? audio.size() : footerOffset;
    return audio + chunks + "NERO" + be32(quint32(at));
}
// An entry is five 32-bit words, 20 bytes, starting with the offset and the length in bytes. The
// entries all name the same first frame of the silence, so any number of tracks fits the image and
// only their count can be wrong.
QByteArray etnf(int tracks) {
    QByteArray body;
    for (int i = 0; i < tracks; ++i)
        body += be32(0) + be32(2352) + be32(7) + be32(0) + be32(0);
    return chunk("ETNF", body);
}
// A cue list of the lead-in alone.
const QByteArray cuex = chunk("CUEX", QByteArray("\x01\x00\x00\x00\xff\xff\xff\x6a"
                                                 "\x01\x00\x01\x00\x00\x00\x00\x00",
                                                 16));
// Has no body, only its id and a length of 0. An image built without it has a chunk list that does
// not end.
const QByteArray end = chunk("END!", QByteArray());

// Takes the path as bytes. A Latin-1 name such as "t\xf6ne.bin" is not valid UTF-8 and might not
// survive the way through a QString. A short write counts as a failure, and the descriptor is
// closed in either case.
bool writeRaw(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

// Listing the folder needs a descriptor itself. That weighs the same in each count, so counts are
// only good for comparing with each other.
int openFiles() {
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                   .size());
}
} // namespace

void TestCdAudio::hostileImages_data() {
    QTest::addColumn<QByteArray>("name");     // the device, in the test's folder (raw bytes)
    // Null and empty differ here: a null content writes no file, and the test then makes links or
    // a pipe by the name of the row. A null dataName likewise leaves out the BIN.
    QTest::addColumn<QByteArray>("content");  // written to it unless null
    QTest::addColumn<QByteArray>("dataName"); // the BIN written beside it (raw bytes), or null
    QTest::addColumn<QString>("error");       // empty: the disc opens with its three tracks

    const QString notNero = QStringLiteral("The disc image \"x.nrg\" is not a valid Nero image: ");
    // The length field promises 4294967280 bytes, but only a few follow. The number in the message
    // is the id in hexadecimal: C, U, E and X are 43, 55, 45 and 58.
    QTest::newRow("NRG chunk of nearly 4 GiB")
        << QByteArray("x.nrg") << nrg(QByteArray("CUEX") + be32(0xfffffff0) + cuex + end)
        << QByteArray() << notNero + "its chunk 43554558 runs past the chunk list.";
    QTest::newRow("NRG with 120 tracks") << QByteArray("x.nrg") << nrg(etnf(120) + end)
                                         << QByteArray() << notNero + "it has more than 99 tracks.";
    // The track starts at byte 176400, where the audio ends, and claims two frames, 4704 bytes.
    // Only the chunks and the footer follow there, far less than that.
    QTest::newRow("NRG track beyond the image")
        << QByteArray("x.nrg")
        << nrg(chunk("ETNF", be32(75 * 2352) + be32(2352 * 2) + QByteArray(12, '\0')) + end)
        << QByteArray() << notNero + "a track lies outside the image.";
    // The body is as long as its count demands, 20 + 2 + 150 * 42 = 6322 bytes, so no mismatch of
    // sizes gives the list away.
    QTest::newRow("NRG DAO list of 150 tracks")
        << QByteArray("x.nrg")
        << nrg(cuex +
               chunk("DAOX",
                     QByteArray(20, '\0') + char(1) + char(150) + QByteArray(150 * 42, '\0')) +
               end)
        << QByteArray() << notNero + "its track list is damaged.";
    QTest::newRow("NRG with two track maps")
        << QByteArray("x.nrg") << nrg(cuex + etnf(1) + end) << QByteArray()
        << notNero + "it has more than one track map.";
    // cuex is a finished chunk, so mid(8) drops its id and length and leaves the 16-byte body. Two
    // more entries of eight bytes make a new chunk, whose length chunk() works out again.
    QTest::newRow("NRG cue pair of one track")
        << QByteArray("x.nrg")
        << nrg(chunk("CUEX", cuex.mid(8) + QByteArray("\x01\x01\x01\x00\0\0\0\0"
                                                      "\x01\x01\x01\x00\0\0\0\x4b",
                                                      16)) +
               end)
        << QByteArray() << notNero + "its cue list is damaged.";
    // The newer footer holds a 64-bit offset. This one is 2 to the power of 40, about a million
    // times a million, in a file of 176412 bytes.
    QTest::newRow("NRG footer past the end")
        << QByteArray("x.nrg") << QByteArray(75 * 2352, '\0') + "NER5" + be64(quint64(1) << 40)
        << QByteArray() << notNero + "its footer points outside the file.";
    QTest::newRow("NRG without a footer") << QByteArray("x.nrg") << QByteArray(4000, '\x55')
                                          << QByteArray() << notNero + "it has no Nero footer.";
    QTest::newRow("NRG without an end chunk") << QByteArray("x.nrg") << nrg(etnf(1)) << QByteArray()
                                              << notNero + "its chunk list has no end.";

    QByteArray toc = CdImage::tocSheet(QStringLiteral("tones.bin"), CdImage::threeTones());
    // 00:02:45 is 2 * 75 + 45 = 195 frames. With nine minutes added the track asks for 40695
    // frames of a BIN that has 780.
    toc.replace("00:02:45", "09:02:45"); // the last track's length
    QTest::newRow("TOC reading past its BIN")
        << QByteArray("long.toc") << toc << QByteArray("tones.bin")
        << QStringLiteral("The disc image \"long.toc\" reads past the end of its data file "
                          "\"tones.bin\".");

    const QByteArray sheet = CdImage::cueSheet(QStringLiteral("tones.bin"), CdImage::threeTones());
    // Long lines are no fault in a CUE: the sheet after the comment has to be read as usual and
    // give its three tracks.
    QTest::newRow("CUE with a 5 KB comment")
        << QByteArray("long.cue") << "REM " + QByteArray(5000, 'x') + "\r\n" + sheet
        << QByteArray("tones.bin") << QString();
    // The performer is not valid UTF-8. Such text is no reason to refuse the disc.
    QTest::newRow("CUE with 8 KB of CD-TEXT")
        << QByteArray("text.cue")
        << "TITLE \"" + QByteArray(8000, 'y') + "\"\r\nPERFORMER \"\xff\xfe\"\r\n" + sheet
        << QByteArray("tones.bin") << QString();
    // cueSheet() writes the name in UTF-8, and replace() turns the two bytes of the letter into
    // its one Latin-1 byte. The file on disk has that same byte, so the name has to be tried as it
    // stands in the sheet.
    QTest::newRow("Latin-1 sheet naming a Latin-1 file")
        << QByteArray("latin.cue")
        << CdImage::cueSheet(QStringLiteral("t\u00f6ne.bin"), CdImage::threeTones())
               .replace("t\xc3\xb6ne", "t\xf6ne")
        << QByteArray("t\xf6ne.bin") << QString();
    // Here the sheet is Latin-1 and the file name UTF-8, so the bytes of the sheet find nothing
    // and the name has to be converted first.
    QTest::newRow("Latin-1 sheet naming a UTF-8 file")
        << QByteArray("conv.cue")
        << CdImage::cueSheet(QStringLiteral("t\u00f6ne.bin"), CdImage::threeTones())
               .replace("t\xc3\xb6ne", "t\xf6ne")
        << QByteArray("t\xc3\xb6ne.bin") << QString();
    // A backslash is an ordinary character in a file name here. A file of exactly that name has to
    // be found before the backslash is taken for a folder separator, as in the row "path of
    // another machine".
    QTest::newRow("file name with a backslash")
        << QByteArray("bs.cue")
        << CdImage::cueSheet(QStringLiteral("a\\b.bin"), CdImage::threeTones())
        << QByteArray("a\\b.bin") << QString();

    // libcdio loses the name of a FILE line that no TRACK follows; with leak
    // checking on, such a sheet shows it.
    const QByteArray fileLine = "FILE \"tones.bin\" BINARY\r\n";
    // Two FILE lines for three tracks. That is within the limit, which refuses only more FILE
    // lines than tracks, as sheetLimits_data shows.
    QTest::newRow("CUE naming its file twice")
        << QByteArray("twice.cue") << fileLine + sheet << QByteArray("tones.bin") << QString();
    QTest::newRow("CUE ending in a FILE line")
        << QByteArray("trailing.cue") << sheet + fileLine << QByteArray("tones.bin") << QString();
    // The line is taken from its place and added at the end. fileLine has to equal the line that
    // CdImage writes byte for byte, line ending included; otherwise replace() finds nothing and
    // the sheet still begins with its file.
    QTest::newRow("CUE naming its file after the first track")
        << QByteArray("late.cue") << QByteArray(sheet).replace(fileLine, QByteArray()) + fileLine
        << QByteArray("tones.bin") << QString();

    QTest::newRow("links in a loop")
        << QByteArray("loop.cue") << QByteArray() << QByteArray()
        << QStringLiteral("The file \"loop.cue\" cannot be opened: its symbolic links form a "
                          "loop.");
    QTest::newRow("named pipe") << QByteArray("pipe.cue") << QByteArray() << QByteArray()
                                << QStringLiteral("is not a CD drive or a disc image");
}

// Images hostile in their structure or their names: each gets its message or
// opens; none may crash, hang or make libcdio read out of bounds.
void TestCdAudio::hostileImages() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, dataName);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArray device = folder + name;
    if (!content.isNull()) {
        QVERIFY(writeRaw(device, content));
    } else if (name == "loop.cue") {
        // The two links lead to each other, so following either of them never reaches a file.
        QCOMPARE(::symlink((folder + "other.cue").constData(), device.constData()), 0);
        QCOMPARE(::symlink(device.constData(), (folder + "other.cue").constData()), 0);
    } else if (name == "pipe.cue") {
        // Opening a pipe for reading normally blocks until someone writes to it, and nobody does
        // here. The type of the file has to be known before such an open, or the test hangs.
        QCOMPARE(::mkfifo(device.constData(), 0600), 0);
    }
    if (!dataName.isNull()) {
        QFile bin(m_image.binPath());
        QVERIFY(bin.open(QIODevice::ReadOnly));
        // Copied through writeRaw instead of QFile::copy, as the name may be bytes that are not
        // valid UTF-8.
        QVERIFY(writeRaw(folder + dataName, bin.readAll()));
    }

    auto player = cdPlayer();
    // The device name goes through a QString, so the rows keep it in ASCII. Raw bytes appear only
    // in the names of the data files.
    CdDevice env(QFile::decodeName(device));
    const QString message = deviceErrorOf([&] { player->Open(); });
    if (error.isEmpty()) {
        QVERIFY2(message.isNull(), qPrintable(message));
        QCOMPARE(player->Tracks(), 3);
        QCOMPARE(player->Length(), packedLength(m_image.discLength()));
    } else {
        QVERIFY2(message.contains(error), qPrintable(message));
        QVERIFY(!player->IsOpen());
    }
}

// A failed open gives back every file it opened: the TOC case once leaked
// its data file in libcdio, the NRG one reads the image itself.
void TestCdAudio::failedOpensLeakNoFiles() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::copy(m_image.binPath(), dir.filePath(QStringLiteral("tones.bin"))));
    QByteArray toc = CdImage::tocSheet(QStringLiteral("tones.bin"), CdImage::threeTones());
    toc.replace("00:02:45", "09:02:45");
    QVERIFY(writeFile(dir.filePath(QStringLiteral("long.toc")), toc));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("bad.nrg")), nrg(etnf(120) + end)));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("empty.cue")),
                      QByteArray("FILE \"tones.bin\" BINARY\n")));

    auto player = cdPlayer();
    // Counted after the player exists, so that what the player itself holds open is part of the
    // baseline.
    const int before = openFiles();
    // Ten rounds of three images are 30 failed opens; a single file lost on each would raise the
    // count by 30.
    for (int i = 0; i < 10; ++i) {
        for (const char* name : {"long.toc", "bad.nrg", "empty.cue"}) {
            CdDevice env(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(!deviceErrorOf([&] { player->Open(); }).isNull());
        }
    }
    QCOMPARE(openFiles(), before);
}

namespace {
// `n` tracks of seven frames each on the test disc's BIN, as a CUE or TOC.
QVector<CdImage::Track> shortTracks(int n) {
    // Seven frames keep 99 tracks, 693 frames, and even 100 tracks, 700 frames, within the 780
    // frames of the BIN. The 100-track sheets are therefore wrong in their count and not in their
    // length.
    return QVector<CdImage::Track>(n, CdImage::Track{440, 0, 7});
}
QByteArray cueOf(int n) {
    return CdImage::cueSheet(QStringLiteral("tones.bin"), shortTracks(n));
}
QByteArray tocOf(int n) {
    return CdImage::tocSheet(QStringLiteral("tones.bin"), shortTracks(n));
}
// A CUE of `n` tracks all numbered 01: libcdio checks the numbers, not the count.
QByteArray cueNumberedOne(int n) {
    QByteArray cue = "FILE \"tones.bin\" BINARY\n";
    // i % 75 keeps the frame field in its range of 0 to 74, so the times are well formed: track 75
    // of the loop starts again at 00.
    for (int i = 0; i < n; ++i)
        cue +=
            "TRACK 01 AUDIO\nINDEX 01 00:00:" + QByteArray::number(i % 75).rightJustified(2, '0') +
            "\n";
    return cue;
}
// A TOC of one track reading its BIN through `files` FILE lines.
QByteArray tocOfFiles(int files) {
    // The FILE lines all belong to the one TRACK, and each reads the same first second of the BIN.
    QByteArray toc = "CD_DA\nTRACK AUDIO\n";
    for (int i = 0; i < files; ++i)
        toc += "FILE \"tones.bin\" 0 00:01:00\n";
    return toc;
}
} // namespace

void TestCdAudio::sheetLimits_data() {
    QTest::addColumn<QByteArray>("name");  // the sheet, beside a copy of the test disc's BIN
    QTest::addColumn<QByteArray>("sheet"); //
    // The test puts the file name and the kind of sheet in front of this.
    QTest::addColumn<QString>("error");    // the end of the message; empty: it opens
    QTest::addColumn<int>("tracks");       // when it opens

    const QString tooMany = QStringLiteral("it has more than 99 tracks.");
    QTest::newRow("CUE of 99 tracks") << QByteArray("full.cue") << cueOf(99) << QString() << 99;
    QTest::newRow("TOC of 99 tracks") << QByteArray("full.toc") << tocOf(99) << QString() << 99;
    QTest::newRow("CUE of 100 tracks") << QByteArray("over.cue") << cueOf(100) << tooMany << 0;
    QTest::newRow("CUE of 150 tracks numbered 01")
        << QByteArray("many.cue") << cueNumberedOne(150) << tooMany << 0;
    QTest::newRow("TOC of 100 tracks") << QByteArray("over.toc") << tocOf(100) << tooMany << 0;
    QTest::newRow("TOC of 150 tracks") << QByteArray("many.toc") << tocOf(150) << tooMany << 0;

    const QByteArray one = cueOf(1);
    // The sheet ends up with three FILE lines for its single track: the one put in front, its own,
    // and the one inserted before TRACK.
    QTest::newRow("CUE of more FILE lines than tracks")
        << QByteArray("files.cue")
        << QByteArray(one)
               .replace("  TRACK", "FILE \"tones.bin\" "
                                   "BINARY\r\n  TRACK")
               .prepend("FILE \"tones.bin\" BINARY\r\n")
        << QStringLiteral("it has more FILE lines than tracks.") << 0;
    QTest::newRow("TOC track of two files") << QByteArray("two.toc") << tocOfFiles(2)
                                            << QStringLiteral("a track names more than one data "
                                                              "file.")
                                            << 0;
    QTest::newRow("TOC of one track and 300 files")
        << QByteArray("files.toc") << tocOfFiles(300)
        << QStringLiteral("a track names more than one data file.") << 0;
    QTest::newRow("TOC track without a mode")
        << QByteArray("mode.toc") << QByteArray(tocOf(1)).replace("TRACK AUDIO", "TRACK ")
        << QStringLiteral("a track's mode \"\" cannot be read.") << 0;
    // replace() changes both tracks of the sheet; the message names the mode and not the track.
    QTest::newRow("TOC track of a mode libcdio has no sector size for")
        << QByteArray("mode.toc") << QByteArray(tocOf(2)).replace("TRACK AUDIO", "TRACK MODE2")
        << QStringLiteral("a track's mode \"MODE2\" cannot be read.") << 0;
    // mid(6) cuts off the sheet's own first line, the five characters of CD_DA and the line break,
    // which the new beginning has already supplied.
    QTest::newRow("TOC file before the first track")
        << QByteArray("early.toc") << QByteArray("CD_DA\nFILE \"tones.bin\" 0\n") + tocOf(1).mid(6)
        << QStringLiteral("a FILE line comes before the first track.") << 0;

    // The track gets index 00 beside its 01, and the loop adds 02 to 99: 2 + 98 = 100, the most
    // that are allowed. i % 7 keeps the times inside the seven frames of the track.
    QByteArray indexes =
        QByteArray(one).replace("    INDEX 01", "    INDEX 00 00:00:00\r\n    INDEX 01");
    for (int i = 2; i <= 99; ++i)
        indexes +=
            "    INDEX " + QByteArray::number(i) + " 00:00:0" + QByteArray::number(i % 7) + "\r\n";
    QTest::newRow("CUE track of 100 indexes")
        << QByteArray("index.cue") << indexes << QString() << 1;
    // The extra line repeats a number and a time that are valid in themselves, so the count of 101
    // is what is wrong with it.
    QTest::newRow("CUE track of 101 indexes")
        << QByteArray("index.cue") << indexes + "    INDEX 05 00:00:06\r\n"
        << QStringLiteral("a track has more than 100 indexes.") << 0;
    QTest::newRow("CUE INDEX 100") << QByteArray("index.cue") << one + "    INDEX 100 00:00:06\r\n"
                                   << QStringLiteral("an INDEX line is not valid.") << 0;
    // Indexes 00 and 01 need no INDEX line in a TOC, whose first such line starts index 02. 98
    // lines therefore fill the same 100 indexes, and the loop writes one more.
    QByteArray tocIndexes = tocOf(1);
    for (int i = 0; i < 99; ++i)
        tocIndexes += "INDEX 00:00:0" + QByteArray::number(i % 7) + "\n";
    QTest::newRow("TOC track of 99 INDEX lines")
        << QByteArray("index.toc") << tocIndexes
        << QStringLiteral("a track has more than 98 INDEX lines.") << 0;

    const struct {
        const char* row;
        const char* time;
    } times[] = {{"minutes past 99", "100:00:00"},
                 {"minutes past what an int holds", "99999999999:00:00"},
                 {"seconds past 59", "00:60:00"},
                 {"frames past 74", "00:00:75"},
                 {"a sign", "+1:00:00"}};
    // Each bad time makes two rows, one as the position of a CUE index and one as the length of a
    // TOC file. The message has to quote the time just as the sheet spells it, even where it is
    // too large for an int.
    for (const auto& t : times) {
        const QString error = QStringLiteral("a time \"%1\" is not valid.").arg(t.time);
        QTest::addRow("CUE INDEX, %s", t.row)
            << QByteArray("time.cue")
            << QByteArray(one).replace("INDEX 01 00:00:00", QByteArray("INDEX 01 ") + t.time)
            << error << 0;
        QTest::addRow("TOC FILE, %s", t.row)
            << QByteArray("time.toc")
            << QByteArray(tocOf(1)).replace(" 00:00:07", QByteArray(" ") + t.time) << error << 0;
    }
    QTest::newRow("CUE PREGAP past a disc")
        << QByteArray("gap.cue")
        << QByteArray(one).replace("    INDEX", "    PREGAP 120:00:00\r\n"
                                                "    INDEX")
        << QStringLiteral("a time \"120:00:00\" is not valid.") << 0;
    QTest::newRow("TOC START past a disc")
        << QByteArray("start.toc") << tocOf(1) + "START 100:00:00\n"
        << QStringLiteral("a time \"100:00:00\" is not valid.") << 0;
    // A TOC may give a length as a plain number of samples. At 44100 a second this one is about
    // 378 minutes.
    QTest::newRow("TOC samples past a disc")
        << QByteArray("samples.toc") << QByteArray(tocOf(1)).replace("00:00:07", "999999999")
        << QStringLiteral("a time \"999999999\" is not valid.") << 0;
    // libcdio reads a TOC line into 512 bytes: the rest of a longer one
    // would be read as a line of its own, here a track.
    QTest::newRow("TOC line read as two")
        << QByteArray("long.toc") << "CD_DA" + QByteArray(600, ' ') + "TRACK AUDIO\n" + tocOf(1)
        << QStringLiteral("it has a line of 616 bytes.") << 0;
}

// Sheets at and past what the disc library can hold: those past it are
// refused before it reads them (it would write past its tables, or wrap its
// sector numbers), those at it play.
void TestCdAudio::sheetLimits() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, sheet);
    QFETCH(QString, error);
    QFETCH(int, tracks);
    QTemporaryDir dir;
    const QString path = sheetBesideBin(dir, name, sheet);
    QVERIFY(!path.isNull());

    auto player = cdPlayer();
    CdDevice env(path);
    const QString message = deviceErrorOf([&] { player->Open(); });
    if (error.isEmpty()) {
        QVERIFY2(message.isNull(), qPrintable(message));
        QCOMPARE(player->Tracks(), tracks);
    } else {
        // The kind named in the message follows from the ending of the file name, and the rows use
        // .cue and .toc only.
        const QString kind = name.endsWith(".cue") ? QStringLiteral("CUE") : QStringLiteral("TOC");
        // The whole message is compared, not just searched for a part, so a change to its wording
        // has to be made here too.
        QCOMPARE(message, QStringLiteral("The disc image \"%1\" is not a valid %2 sheet: %3")
                              .arg(QString::fromLatin1(name), kind, error));
        QVERIFY(!player->IsOpen());
    }
}

void TestCdAudio::repeatedOpensKeepNoFiles_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<bool>("opens");

    QTest::newRow("TOC of one track and 300 files")
        << QByteArray("files.toc") << tocOfFiles(300) << false;
    // Each of the five tracks has a FILE line of its own, so one open deals with five data files.
    QTest::newRow("TOC of a file a track") << QByteArray("disc.toc") << tocOf(5) << true;
    const QByteArray fileLine = "FILE \"tones.bin\" BINARY\r\n";
    // The single FILE line is removed and put back before every TRACK: three lines for three
    // tracks, the most that a CUE may have.
    QTest::newRow("CUE of a file a track") << QByteArray("disc.cue")
                                           << QByteArray(cueOf(3))
                                                  .replace(fileLine, QByteArray())
                                                  .replace("  TRACK", fileLine + "  TRACK")
                                           << true;
}

// Opening a sheet again and again keeps no file and no staging folder open:
// libcdio opens a data file for each FILE line it reads.
void TestCdAudio::repeatedOpensKeepNoFiles() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, sheet);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    const QString path = sheetBesideBin(dir, name, sheet);
    QVERIFY(!path.isNull());

    CdDevice env(path);
    // The player is gone when the lambda returns, so the counts below compare states with no disc
    // open. Whether Open() succeeds has to agree with the row each time, not only the first.
    const auto openOnce = [&] {
        auto player = cdPlayer();
        const QString message = deviceErrorOf([&] { player->Open(); });
        QCOMPARE(message.isNull(), opens);
        QCOMPARE(player->IsOpen(), opens);
    };
    openOnce(); // anything opened once for all opens is opened here
    const int before = openFiles();
    // A failed QCOMPARE inside the lambda returns from the lambda alone, so the loop has to ask
    // whether the test has failed.
    for (int i = 0; i < 5 && !QTest::currentTestFailed(); ++i) {
        openOnce();
        QCOMPARE(openFiles(), before);
    }
}

void TestCdAudio::leftoverStaging_data() {
    QTest::addColumn<QString>("name");   // the folder, in the temporary folder
    // A null owner writes no owner file at all. Text other than the three words is written as it
    // is.
    QTest::addColumn<QString>("owner");  // "self", "ended", "reused", or the owner file's text
    QTest::addColumn<bool>("subfolder"); // a folder inside it, which staging never makes
    QTest::addColumn<bool>("removed");

    const QString staging = QStringLiteral("vistrel-cd-Ab12Cd");
    // The one case besides a reused id in which the folder may go: the process it names has ended,
    // and it holds nothing but files and links.
    QTest::newRow("owner ended") << staging << QStringLiteral("ended") << false << true;
    QTest::newRow("owner's id now another process")
        << staging << QStringLiteral("reused") << false << true;
    QTest::newRow("owner lives") << staging << QStringLiteral("self") << false << false;
    QTest::newRow("no owner file") << staging << QString() << false << false;
    // The text holds a number but not the form of an owner file, so the folder may belong to
    // something else and stays.
    QTest::newRow("owner file not ours") << staging << QStringLiteral("12345\n") << false << false;
    QTest::newRow("a folder inside") << staging << QStringLiteral("ended") << true << false;
    // The name differs by one letter from what staging makes. Everything else about the folder
    // would allow its removal.
    QTest::newRow("another name") << QStringLiteral("vistrel-cdx-Ab12Cd") << QStringLiteral("ended")
                                  << false << false;
}

// Staging folders that runs which died left behind go at the next start;
// only those whose owner is gone, and only what staging made.
void TestCdAudio::leftoverStaging() {
    QFETCH(QString, name);
    QFETCH(QString, owner);
    QFETCH(bool, subfolder);
    QFETCH(bool, removed);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // Set before the disc is opened, so that its staging goes into this folder. The search for
    // leftovers then stays here too and does not touch the system's temporary folder.
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));

    // A disc open now stages its image with an owner file naming this process.
    auto player = openTestDisc();
    const QStringList live =
        QDir(temp.path())
            .entryList({QStringLiteral("vistrel-cd-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(live.size(), 1);
    QFile ownerFile(QDir(temp.path()).filePath(live.first() + QStringLiteral("/owner")));
    QVERIFY(ownerFile.open(QIODevice::ReadOnly));
    // The owner file is three words: a fixed name, the id of the process, and the tick at which it
    // started. The last one tells a process from a later one with the same id.
    const QList<QByteArray> words = ownerFile.readAll().trimmed().split(' ');
    QCOMPARE(words.size(), 3);
    QCOMPARE(words[0], QByteArray("vistrel-cd"));
    QCOMPARE(words[1].toLongLong(), qint64(::getpid()));

    // The folder of an earlier run, as its staging left it.
    const QString folder = QDir(temp.path()).filePath(name);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/disc.cue"), cueOf(1)));
    // The staged BIN is a link to the shared test image. Removing the folder has to delete the
    // link itself; following it would destroy the image that the other tests use.
    QCOMPARE(::symlink(QFile::encodeName(m_image.binPath()).constData(),
                       QFile::encodeName(folder + QStringLiteral("/disc.bin")).constData()),
             0);
    if (subfolder)
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/inner")));
    QByteArray text = owner.toUtf8();
    if (owner == QLatin1String("self")) {
        text = words.join(' ') + '\n';
    } else if (owner == QLatin1String("reused")) {
        // The id is that of this living process, but the start tick is one higher than its own.
        // The owner is therefore another process that has ended, and the folder goes.
        text =
            "vistrel-cd " + words[1] + ' ' + QByteArray::number(words[2].toLongLong() + 1) + '\n';
    } else if (owner == QLatin1String("ended")) {
        // A child that has ended: its id names no process now.
        const pid_t child = ::fork();
        // _exit leaves at once, without the exit handlers and buffered output that the child
        // inherited from the test program.
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        // Until it is waited for, an ended child keeps its entry in the process table, and its id
        // would still name a process.
        QCOMPARE(::waitpid(child, nullptr, 0), child);
        text = "vistrel-cd " + QByteArray::number(child) + ' ' + words[2] + '\n';
    }
    if (!owner.isNull())
        QVERIFY(writeFile(folder + QStringLiteral("/owner"), text));

    // The result is the number of folders removed. The live folder of the open disc lies beside
    // the planted one and must not be counted, so 1 is the most it can be.
    QCOMPARE(CdDisc::removeLeftoverStaging(), removed ? 1 : 0);
    QCOMPARE(QFileInfo::exists(folder), !removed);
    QVERIFY(QFileInfo::exists(m_image.binPath())); // what a link led to stays
    // The open disc's folder stays while it plays, and goes with it.
    QVERIFY(QFileInfo::exists(QDir(temp.path()).filePath(live.first())));
    // Destroying the player has to remove its own staging folder, without the search for
    // leftovers.
    player.reset();
    QVERIFY(!QFileInfo::exists(QDir(temp.path()).filePath(live.first())));
}

void TestCdAudio::stagingWithoutItsTemporaryFolder_data() {
    QTest::addColumn<QString>("tmpdir"); // %T is a folder of the test's own
    QTest::addColumn<bool>("usable");    // staging goes there, else to /tmp

    QTest::newRow("a folder") << QStringLiteral("%T") << true;
    QTest::newRow("a missing folder") << QStringLiteral("%T/missing") << false;
    QTest::newRow("below a missing folder") << QStringLiteral("%T/missing/deeper") << false;
    QTest::newRow("a plain file") << QStringLiteral("%T/file") << false;
    QTest::newRow("empty") << QString() << false;
}

// TMPDIR that names no folder stages in the system's temporary folder, never
// at the root (a path built on an empty temporary folder); the leftovers of
// runs that died are looked for in the same place.
void TestCdAudio::stagingWithoutItsTemporaryFolder() {
    QFETCH(QString, tmpdir);
    QFETCH(bool, usable);
    QTemporaryDir own;
    QVERIFY(own.isValid());
    QVERIFY(writeFile(own.filePath(QStringLiteral("file")), "not a folder"));
    // A row without %T stays as it is. The folder itself and the plain file exist by now; the
    // names with "missing" are left without a folder.
    tmpdir.replace(QStringLiteral("%T"), own.path());
    // canonicalPath() follows links, in case /tmp is one.
    const QString expected = usable ? own.path() : QDir(QStringLiteral("/tmp")).canonicalPath();
    // The null string of the row "empty" sets TMPDIR to an empty value, which is not the same as
    // leaving it unset.
    ScopedEnv env("TMPDIR", tmpdir.isNull() ? QByteArray("") : QFile::encodeName(tmpdir));

    // The staging folders of this process in a folder.
    const auto ours = [](const QString& where) {
        QStringList found;
        const QDir dir(where);
        const QString self = QString::number(::getpid());
        for (const QString& name :
             dir.entryList({QStringLiteral("vistrel-cd-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile owner(dir.filePath(name + QStringLiteral("/owner")));
            if (owner.open(QIODevice::ReadOnly) &&
                owner.readAll().split(' ').value(1) == self.toLatin1())
                found << dir.filePath(name);
        }
        return found;
    };
    {
        auto player = cdPlayer();
        CdDevice device(m_image.cuePath());
        const QString message = deviceErrorOf([&] { player->Open(); });
        QVERIFY2(message.isNull(), qPrintable(message));
        QCOMPARE(ours(QStringLiteral("/")), QStringList());
        QCOMPARE(ours(expected).size(), 1);
        QCOMPARE(player->Tracks(), 3);
    }
    // The player went with its block and has to have taken its staging folder along.
    QCOMPARE(ours(expected), QStringList());

    // A run that died left a folder there: it goes.
    QTemporaryDir leftover(expected + QStringLiteral("/vistrel-cd-XXXXXX"));
    QVERIFY(leftover.isValid());
    // The removal is what is being tested, so QTemporaryDir must not do it as well.
    leftover.setAutoRemove(false);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    QVERIFY(child > 0);
    QCOMPARE(::waitpid(child, nullptr, 0), child);
    // Its owner, an ended child; no process started at tick 1 after boot.
    QVERIFY(writeFile(leftover.filePath(QStringLiteral("owner")),
                      "vistrel-cd " + QByteArray::number(child) + " 1\n"));
    QVERIFY(writeFile(leftover.filePath(QStringLiteral("disc.cue")), cueOf(1)));
    // The count it returns is not compared, because in /tmp it may rightly remove leftovers of
    // other runs too.
    CdDisc::removeLeftoverStaging();
    // The outcome is kept and the folder cleaned up before the check: a failed QVERIFY returns at
    // once and would leave the folder in the temporary folder.
    const bool gone = !QFileInfo::exists(leftover.path());
    if (!gone)
        QDir(leftover.path()).removeRecursively();
    QVERIFY(gone);
}

void TestCdAudio::noDriveAtAll() {
    // The braces matter: with round brackets, CdDevice none(QString()) would declare a function
    // and set no device.
    CdDevice none{QString()};
    // The string belongs to the caller, and QSKIP returns from the test, so it is freed first.
    // Where a drive exists the message would be about that drive, and the test has nothing to
    // check.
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
