// CD rips (a CUE sheet naming audio files) played as discs by the cdaudio
// driver, through the real MCI device: the audio is the test disc of
// CdImage, cut into files and encoded here with ffmpeg.
#include "core/Player.h"
#include "fakes/FakeMovie.h"
#include "platform/Engines.h"
#include "platform/TMediaPlayer.h"
#include "platform/mci/CdDisc.h"
#include "support/CdImage.h"
#include "support/DeviceError.h"
#include "support/DiscDevice.h"
#include "support/LogCapture.h"
#include "support/MediaFactory.h"
#include "support/ScopedEnv.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace {

// Opening for writing alone empties a file that is already there, so the tests also use this to
// replace a sheet or a track file in place. Empty `bytes` give an empty file and true, since 0
// bytes written equals size 0.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The files under `folder` the process has open.
QStringList openFilesIn(const QString& folder) {
    // Linux shows each open descriptor of the process as a symbolic link in this folder, with the
    // file it refers to as the link's target. The kernel gives resolved paths, so `folder` has to
    // be a canonical path to match.
    QStringList targets;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        // The slash is part of the match so that a neighbour such as "/tmp/ab" is not taken for
        // something inside "/tmp/a".
        if (target.startsWith(folder + u'/'))
            targets.append(target);
    }
    return targets;
}

// Used on /proc/self/task, where Linux keeps one folder for each thread of the process, so the
// number of entries is the number of threads.
int entriesOf(const char* folder) {
    return int(QDir(QString::fromLatin1(folder))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                   .size());
}

// How the test disc (CdImage::threeTones: 225 frames of tone, 45 of silence
// before track 2's INDEX 01, 315, then 195) is cut into files.
enum class Layout {
    Whole,          // one file, the silence in it (INDEX 00)
    Pregap,         // one file without the silence: PREGAP in the sheet
    GapsInPrevious, // a file a track, track 2's silence at the end of file 1
    GapsInNext,     // a file a track, track 2's silence at the start of file 2
};

// An audio format: the extension, and ffmpeg's output arguments.
struct Format {
    QString ext;
    QStringList codec;
};

// This and the next two formats keep 16-bit samples without loss, so their rips can be compared
// with the disc byte for byte. The ones after them cannot: one is lossy, the other is resampled
// and mixed down.
const Format Flac{QStringLiteral("flac"), {"-c:a", "flac"}};
const Format Wav{QStringLiteral("wav"), {"-c:a", "pcm_s16le"}};
const Format Aiff{QStringLiteral("aiff"), {"-c:a", "pcm_s16be"}};
const Format Mp3{QStringLiteral("mp3"), {"-c:a", "libmp3lame", "-b:a", "192k"}};
// The input is 44100 Hz stereo, so both the rate and the channel count have to be converted back
// when this file is played as a disc.
const Format Flac48Mono{QStringLiteral("flac"), {"-c:a", "flac", "-ar", "48000", "-ac", "1"}};

} // namespace

// QTest carries the columns of a data table as QVariant values, which needs both types known to
// the meta-type system. The macro has to stand outside any namespace and before the first
// addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(Layout)
Q_DECLARE_METATYPE(Format)

class TestCdRip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // QTest calls a `_data` slot first, then the slot of the same name once for each row it added.
    void tableOfContents_data();
    void tableOfContents();
    void readsTheDisc_data();
    void readsTheDisc();
    void nextAcrossFiles();
    void playsToTheEnd_data();
    void playsToTheEnd();
    void shuffleOverTrackFiles();
    void loopOverTrackFiles();
    void names_data();
    void names();
    void openErrors_data();
    void openErrors();
    void sheetErrors_data();
    void sheetErrors();
    void failsMidway_data();
    void failsMidway();
    void failuresLeaveNothingOpen();
    void binaryImagesStayImages();

private:
    // Writes the test disc as a rip into `dir`: its files (named after the
    // layout, with the format's extension) and "disc.cue". Returns the
    // sheet's path, or a null string (with a warning) when it cannot.
    QString writeRip(const QString& dir, Layout layout, const Format& format);
    // Encodes frames [from, to) of the test disc (or `raw` when given).
    bool encode(const QString& dir, const QString& name, const Format& format, qint64 from,
                qint64 to, const QByteArray& raw = QByteArray());
    // Cuts the half-open range [from, to) out of the samples kept by initTestCase: track 2 without
    // its silence is discBytes(270, 585), 315 frames. It has nothing to give before initTestCase
    // has filled m_bin.
    QByteArray discBytes(qint64 from, qint64 to) const {
        return m_bin.mid(from * CdImage::BytesPerFrame, (to - from) * CdImage::BytesPerFrame);
    }

    // Holds the reference image for the whole run. Each test writes its rip into a temporary
    // folder of its own, so that no test sees another's files.
    QTemporaryDir m_dir;
    // The source of the expected track starts and lengths, whatever layout the rip under test has.
    CdImage m_image;
    // The raw samples of the whole disc, read once and then only cut from: the input of every
    // encode, and what the rips' samples are compared with.
    QByteArray m_bin;
};

// QTest runs this before the other slots, and a skip or a failure here keeps all of them from
// running, so the tests below can rely on ffmpeg and on m_bin.
void TestCdRip::initTestCase() {
    if (!MediaFactory::ffmpegAvailable())
        QSKIP("ffmpeg is not installed");
    QVERIFY(m_dir.isValid());
    QVERIFY(m_image.write(m_dir.path(), QStringLiteral("disc.cue"), QStringLiteral("tones.bin")));
    QFile bin(m_image.binPath());
    QVERIFY(bin.open(QIODevice::ReadOnly));
    m_bin = bin.readAll();
    // 225 + 45 + 315 + 195 = 780 frames. The cuts and sheet times in writeRip are written out as
    // numbers for exactly this disc, so a change to the image has to be followed there.
    QCOMPARE(m_bin.size(), 780 * CdImage::BytesPerFrame);
}

bool TestCdRip::encode(const QString& dir, const QString& name, const Format& format, qint64 from,
                       qint64 to, const QByteArray& raw) {
    // The samples go through a scratch file named after the result, such as "album.flac.raw", in
    // the same folder.
    const QString rawPath = QDir(dir).filePath(name + QStringLiteral(".raw"));
    // A null `raw` chooses the disc's own frames. When `raw` is given, `from` and `to` are not
    // used.
    if (!writeFile(rawPath, raw.isNull() ? discBytes(from, to) : raw))
        return false;
    // ffmpeg applies options to the file that follows them. Raw samples have no header, so their
    // format, rate and channels must be stated before -i, while the codec options come after it
    // and shape the output.
    const MediaFactory::Made made = MediaFactory::makeClip(
        dir, name,
        QStringList{"-f", "s16le", "-ar", "44100", "-ac", "2", "-i", rawPath} + format.codec);
    // Removed whether or not ffmpeg succeeded, so that the folder is left with the rip and not its
    // raw input.
    QFile::remove(rawPath);
    if (!made.ok())
        qWarning("ffmpeg: %s", qPrintable(made.error));
    return made.ok();
}

// All four layouts have to describe the same disc, with tracks starting at 0, 270 and 585 and an
// end at 780, because the tests compare each of them with m_image. Times in a sheet are
// minutes:seconds:frames at 75 frames a second, counted from the start of the file they belong to
// and not from the start of the disc.
QString TestCdRip::writeRip(const QString& dir, Layout layout, const Format& format) {
    const QString e = format.ext;
    const QByteArray ext = e.toUtf8();
    QByteArray sheet =
        "REM made by the test\r\nPERFORMER \"The Tones\"\r\nTITLE \"Three Tones\"\r\n";
    bool ok = true;
    switch (layout) {
    case Layout::Whole:
        // The file is the disc, so the times are disc positions: 00:03:00 is frame 225 where the
        // silence begins, 00:03:45 is 225 + 45 = 270, and 00:07:60 is 525 + 60 = 585.
        ok = encode(dir, QStringLiteral("album.") + e, format, 0, 780);
        sheet += "FILE \"album." + ext +
                 "\" WAVE\r\n"
                 "  TRACK 01 AUDIO\r\n    TITLE \"Low\"\r\n    INDEX 01 00:00:00\r\n"
                 "  TRACK 02 AUDIO\r\n    TITLE \"Middle\"\r\n    PERFORMER \"Guest\"\r\n"
                 "    INDEX 00 00:03:00\r\n    INDEX 01 00:03:45\r\n"
                 "  TRACK 03 AUDIO\r\n    TITLE \"High\"\r\n    INDEX 01 00:07:60\r\n";
        break;
    case Layout::Pregap:
        // The silence is left out, so the file has 780 - 45 = 735 frames and the two zeros are
        // ignored. Track 2 sits at 00:03:00, frame 225 of the file, and PREGAP adds 45 to put it
        // at 270 on the disc. Track 3 at 00:07:15 is frame 540 of the file, and 540 + 45 = 585.
        ok = encode(dir, QStringLiteral("album.") + e, format, 0, 0,
                    discBytes(0, 225) + discBytes(270, 780));
        sheet += "FILE \"album." + ext +
                 "\" WAVE\r\n"
                 "  TRACK 01 AUDIO\r\n    TITLE \"Low\"\r\n    INDEX 01 00:00:00\r\n"
                 "  TRACK 02 AUDIO\r\n    TITLE \"Middle\"\r\n    PERFORMER \"Guest\"\r\n"
                 "    PREGAP 00:00:45\r\n    INDEX 01 00:03:00\r\n"
                 "  TRACK 03 AUDIO\r\n    TITLE \"High\"\r\n    INDEX 01 00:07:15\r\n";
        break;
    case Layout::GapsInPrevious:
        // File 1 has 270 frames, the last 45 of them silence. Track 2 therefore begins in one file
        // and goes on in the next: its TRACK line and INDEX 00 stand under file 1, and its INDEX
        // 01 under the second FILE line, at time zero.
        ok = encode(dir, QStringLiteral("01 Low.") + e, format, 0, 270) &&
             encode(dir, QStringLiteral("02 Middle.") + e, format, 270, 585) &&
             encode(dir, QStringLiteral("03 High.") + e, format, 585, 780);
        sheet += "FILE \"01 Low." + ext +
                 "\" WAVE\r\n"
                 "  TRACK 01 AUDIO\r\n    TITLE \"Low\"\r\n    INDEX 01 00:00:00\r\n"
                 "  TRACK 02 AUDIO\r\n    TITLE \"Middle\"\r\n    PERFORMER \"Guest\"\r\n"
                 "    INDEX 00 00:03:00\r\n"
                 "FILE \"02 Middle." +
                 ext +
                 "\" WAVE\r\n    INDEX 01 00:00:00\r\n"
                 "FILE \"03 High." +
                 ext +
                 "\" WAVE\r\n"
                 "  TRACK 03 AUDIO\r\n    TITLE \"High\"\r\n    INDEX 01 00:00:00\r\n";
        break;
    case Layout::GapsInNext:
        // The files have 225, 360 and 195 frames. Track 2's INDEX 01 is 45 frames into its own
        // file, which is 225 + 45 = 270 on the disc.
        ok = encode(dir, QStringLiteral("01 Low.") + e, format, 0, 225) &&
             encode(dir, QStringLiteral("02 Middle.") + e, format, 225, 585) &&
             encode(dir, QStringLiteral("03 High.") + e, format, 585, 780);
        sheet += "FILE \"01 Low." + ext +
                 "\" WAVE\r\n"
                 "  TRACK 01 AUDIO\r\n    TITLE \"Low\"\r\n    INDEX 01 00:00:00\r\n"
                 "FILE \"02 Middle." +
                 ext +
                 "\" WAVE\r\n"
                 "  TRACK 02 AUDIO\r\n    TITLE \"Middle\"\r\n    PERFORMER \"Guest\"\r\n"
                 "    INDEX 00 00:00:00\r\n    INDEX 01 00:00:45\r\n"
                 "FILE \"03 High." +
                 ext +
                 "\" WAVE\r\n"
                 "  TRACK 03 AUDIO\r\n    TITLE \"High\"\r\n    INDEX 01 00:00:00\r\n";
        break;
    }
    // The sheet is written only when every file was encoded, and a null string is what the callers
    // test for.
    const QString cue = QDir(dir).filePath(QStringLiteral("disc.cue"));
    if (!ok || !writeFile(cue, sheet))
        return QString();
    return cue;
}

void TestCdRip::tableOfContents_data() {
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<Format>("format");
    // Frames a file's length may be off: MP3 files end with the encoder's
    // padding, which FFmpeg counts in the length it gives before decoding.
    QTest::addColumn<qint64>("slack");

    QTest::newRow("FLAC, whole disc") << Layout::Whole << Flac << qint64(0);
    QTest::newRow("FLAC, whole disc, PREGAP") << Layout::Pregap << Flac << qint64(0);
    QTest::newRow("FLAC, a file a track, gaps in the track before")
        << Layout::GapsInPrevious << Flac << qint64(0);
    QTest::newRow("FLAC, a file a track, gaps in the track after")
        << Layout::GapsInNext << Flac << qint64(0);
    QTest::newRow("WAV, whole disc") << Layout::Whole << Wav << qint64(0);
    QTest::newRow("WAV, a file a track") << Layout::GapsInNext << Wav << qint64(0);
    QTest::newRow("AIFF, a file a track") << Layout::GapsInPrevious << Aiff << qint64(0);
    // In the rows with MP3, each file may be up to three frames off, and these errors add up over
    // the files of a disc.
    QTest::newRow("MP3, whole disc") << Layout::Whole << Mp3 << qint64(3);
    QTest::newRow("MP3, a file a track") << Layout::GapsInNext << Mp3 << qint64(3);
    // The file is resampled, so its length may come out a frame off from the disc's.
    QTest::newRow("FLAC at 48 kHz, mono") << Layout::Whole << Flac48Mono << qint64(1);
}

void TestCdRip::tableOfContents() {
    QFETCH(Layout, layout);
    QFETCH(Format, format);
    QFETCH(qint64, slack);
    QTemporaryDir dir;
    const QString cue = writeRip(dir.path(), layout, format);
    QVERIFY(!cue.isNull());

    // Through the device, as the CD Audio entry opens the disc.
    CdDevice device(cue);
    auto player = cdPlayer();
    player->Open();
    QCOMPARE(player->TimeFormat(), tfTMSF);
    QCOMPARE(player->Tracks(), 3);
    for (int t = 1; t <= 3; ++t) {
        // A track's length comes packed as minutes, seconds and frames without a track number.
        // Shifting it by 8 bits makes room for an empty track byte, which gives the layout
        // tmsfFrames reads.
        if (slack == 0)
            QCOMPARE(player->TrackLength(t), packedLength(m_image.trackLength(t)));
        else
            QVERIFY(qAbs(tmsfFrames(player->TrackLength(t) << 8) - m_image.trackLength(t)) <=
                    slack);
    }
    // Opening leaves the disc at the very start of track 1.
    QCOMPARE(player->Position(), packedTmsf(1, 0));

    // The disc itself: where each track starts, exact to the frame, and the
    // sheet's texts.
    CdDisc disc(cue);
    QVERIFY(disc.isImage() && disc.isRip());
    QCOMPARE(disc.tracks().size(), 3);
    const QStringList titles{QStringLiteral("Low"), QStringLiteral("Middle"),
                             QStringLiteral("High")};
    // Only track 2 has a PERFORMER line of its own. The other two take the one at the head of the
    // sheet.
    const QStringList performers{QStringLiteral("The Tones"), QStringLiteral("Guest"),
                                 QStringLiteral("The Tones")};
    for (int t = 1; t <= 3; ++t) {
        const CdDisc::Track& track = disc.tracks()[t - 1];
        // A start can be off by the errors of the tracks before it: nothing for track 1, which
        // must start exactly at 0, and with a slack of 3 up to 6 frames for track 3. With no slack
        // this allows no difference at all.
        QVERIFY2(qAbs(track.start - m_image.trackStart(t)) <= slack * (t - 1),
                 qPrintable(QStringLiteral("track %1 starts at %2").arg(t).arg(track.start)));
        if (slack == 0)
            QCOMPARE(track.start, m_image.trackStart(t));
        QVERIFY(track.audio);
        QCOMPARE(track.title, titles[t - 1]);
        QCOMPARE(track.performer, performers[t - 1]);
    }
    // The end comes after all three tracks, so it may carry the error of up to three files.
    QVERIFY(qAbs(disc.length() - m_image.discLength()) <= 3 * slack);
    QCOMPARE(disc.title(), QStringLiteral("Three Tones"));
    QCOMPARE(disc.performer(), QStringLiteral("The Tones"));
}

// Only 44.1 kHz stereo formats without loss are listed here, because the test compares bytes.
void TestCdRip::readsTheDisc_data() {
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<Format>("format");
    QTest::newRow("FLAC, whole disc") << Layout::Whole << Flac;
    QTest::newRow("FLAC, whole disc, PREGAP") << Layout::Pregap << Flac;
    QTest::newRow("FLAC, gaps in the track before") << Layout::GapsInPrevious << Flac;
    QTest::newRow("FLAC, gaps in the track after") << Layout::GapsInNext << Flac;
    QTest::newRow("WAV, whole disc") << Layout::Whole << Wav;
    QTest::newRow("AIFF, a file a track") << Layout::GapsInPrevious << Aiff;
}

// Lossless rips give back the disc's samples exactly: read through, and read
// at places reached by seeking (a track's start, the middle of a file, the
// last frames), in an order that jumps back and forth.
void TestCdRip::readsTheDisc() {
    QFETCH(Layout, layout);
    QFETCH(Format, format);
    QTemporaryDir dir;
    const QString cue = writeRip(dir.path(), layout, format);
    QVERIFY(!cue.isNull());
    // Room for 16 frames of two channels, which is the number of frames each read below asks for.
    // The two have to change together.
    std::vector<int16_t> samples(16 * CdDisc::SamplesPerFrame * 2);
    // Copies the samples out, so what it returns stays valid when the next read overwrites the
    // buffer.
    const auto bytes = [&](int frames) {
        return QByteArray(reinterpret_cast<const char*>(samples.data()),
                          frames * CdDisc::BytesPerFrame);
    };
    {
        CdDisc disc(cue);
        QByteArray all;
        // A read may give fewer frames than asked for before the disc ends, so the position moves
        // on by what came back. Zero means the end of the disc and a negative number a failure.
        for (qint64 pos = 0;;) {
            const int n = disc.read(pos, samples.data(), 16);
            QVERIFY(n >= 0);
            if (n == 0)
                break;
            all += bytes(n);
            pos += n;
        }
        // The size is compared first, so that a rip of the wrong length is told apart from one
        // with wrong samples.
        QCOMPARE(all.size(), m_bin.size());
        QVERIFY2(all == m_bin, "the rip read through is not the disc");
    }
    struct Read {
        qint64 pos;
        int expected;
    };
    // A read stops at the start of the next track: from 260, 16 frames would reach 276, but track
    // 2 starts at 270, so 10 come back, and from 580 only 5. A border between files does not stop
    // it: from 223 all 16 come back, although the second file begins at 225 when the gaps are in
    // the track after. At 780, the end, the answer is 0, and the read after it works again.
    const Read reads[] = {{500, 16}, {270, 16}, {770, 10}, {0, 16},  {260, 10},
                          {585, 16}, {580, 5},  {223, 16}, {780, 0}, {301, 16}};
    // One disc serves all the reads, so each starts from wherever the one before left the files. A
    // new disc for each would not test jumping back.
    CdDisc disc(cue);
    for (const Read& r : reads) {
        QCOMPARE(disc.read(r.pos, samples.data(), 16), r.expected);
        QVERIFY2(bytes(r.expected) == discBytes(r.pos, r.pos + r.expected),
                 qPrintable(QStringLiteral("frames from %1 differ").arg(r.pos)));
    }
}

void TestCdRip::nextAcrossFiles() {
    QTemporaryDir dir;
    const QString cue = writeRip(dir.path(), Layout::GapsInNext, Flac);
    QVERIFY(!cue.isNull());
    CdDevice device(cue);
    auto player = cdPlayer();
    player->Open();
    player->Play();
    // Track 2's file begins with its 45 frames of silence. Next has to skip them and land on INDEX
    // 01, which is reported as frame 0 of track 2.
    player->Next();
    QCOMPARE(player->Mode(), mpPlaying);
    QCOMPARE(player->Position(), packedTmsf(2, 0));
    // 75 frames are a second of sound, enough to show that the audio really runs on after the
    // jump.
    QTRY_VERIFY_WITH_TIMEOUT(tmsfFrames(player->Position()) >= 75, EventWaitMs);
    QCOMPARE(tmsfTrack(player->Position()), 2);
    player->Stop();

    // Played on from the end of track 1 into the next file.
    player->SetPosition(packedTmsf(1, 250));
    player->Play();
    // Playing began 20 frames before track 2, which starts at disc frame 270, so the track number
    // has to change without any command being given.
    QTRY_VERIFY_WITH_TIMEOUT(
        tmsfTrack(player->Position()) == 2 && tmsfFrames(player->Position()) >= 50, EventWaitMs);
    QCOMPARE(player->Mode(), mpPlaying);
    player->Stop();
}

void TestCdRip::playsToTheEnd_data() {
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<Format>("format");
    QTest::newRow("FLAC, whole disc") << Layout::Whole << Flac;
    QTest::newRow("FLAC, a file a track") << Layout::GapsInPrevious << Flac;
    QTest::newRow("MP3, a file a track") << Layout::GapsInNext << Mp3;
}

void TestCdRip::playsToTheEnd() {
    QFETCH(Layout, layout);
    QFETCH(Format, format);
    QTemporaryDir dir;
    const QString cue = writeRip(dir.path(), layout, format);
    QVERIFY(!cue.isNull());
    CdDevice device(cue);
    auto player = cdPlayer();
    player->Open();
    // The length is asked of the device and not taken from m_image, since the MP3 rip may be a few
    // frames longer. The shift turns it into the form tmsfFrames reads: 195 frames are 2 seconds
    // and 45 frames, with an empty track byte in front.
    const qint64 last = tmsfFrames(player->TrackLength(3) << 8);
    // 45 frames are 0.6 seconds, so the end comes soon but is still reached by playing.
    player->SetPosition(packedTmsf(3, last - 45));
    // The spy is connected and the notice asked for before Play, as it is the end of that command
    // that is awaited.
    QSignalSpy notices(player.get(), &TMediaPlayer::OnNotify);
    player->SetNotify(true);
    player->Play();
    QVERIFY(notices.wait(EventWaitMs));
    QCOMPARE(player->NotifyValue(), nvSuccessful);
    QCOMPARE(player->Mode(), mpStopped);
    // The position stays at the end of the last track and does not go back to the start of the
    // disc.
    QCOMPARE(player->Position(), packedTmsf(3, last));
    // In the track format a position carries a track number and a length does not, so the two can
    // only be compared directly in milliseconds.
    player->SetTimeFormat(tfMilliseconds);
    QCOMPARE(player->Position(), player->Length());
}

namespace {
// The player over the real device, with a rip as the disc.
struct DiscPlayer {
    FakeMovie movie;
    TMediaPlayer device{CreateMciDriverFactory(CreateMpvLibrary())};
    Player player{movie, device};
};
} // namespace

// Shuffle picks a track and plays it from its own file; played on into the
// next file, it picks again.
void TestCdRip::shuffleOverTrackFiles() {
    QTemporaryDir dir;
    const QString cue = writeRip(dir.path(), Layout::GapsInPrevious, Flac);
    QVERIFY(!cue.isNull());
    CdDevice env(cue);
    DiscPlayer p;
    p.player.choose(Player::Kind::CDAudio);
    QCOMPARE(p.player.trackCount(), 3);
    // Zero is no track, so the loop goes round at least once.
    int picked = 0;
    // Shuffle switched on reopens the disc at a pick: one before the last.
    for (unsigned seed = 1; seed < 50 && picked != 1 && picked != 2; ++seed) {
        // It is switching shuffle on that makes the pick, so it has to be off again before the
        // next seed is tried.
        if (p.player.shuffleOn())
            p.player.toggleShuffle();
        p.player.setShuffleSeed([seed] { return seed; });
        p.player.toggleShuffle();
        picked = p.player.playTrack();
    }
    QVERIFY2(picked == 1 || picked == 2, "no seed picked a track before the last");
    QCOMPARE(p.device.Mode(), mpPlaying);
    // The position has to move 40 frames into the track, about half a second, which shows that its
    // file is being played and not only selected.
    QTRY_VERIFY_WITH_TIMEOUT(tmsfFrames(p.device.Position()) >= 40, EventWaitMs);
    QCOMPARE(tmsfTrack(p.device.Position()), picked);

    // Near the end of the pick: the disc plays on into the next track's file,
    // and the status tick picks again.
    int picks = 0;
    // This seed function also counts its calls, which is how the test learns that a new pick was
    // made. The value is fixed, so the pick can be repeated.
    p.player.setShuffleSeed([&picks] {
        ++picks;
        return 7u;
    });
    // 20 frames before the end of the picked track, about a quarter of a second of playing.
    p.device.SetPosition(packedTmsf(picked, m_image.trackLength(picked) - 20));
    p.device.Play();
    // QTRY evaluates the whole expression again and again, and the comma makes each try run a tick
    // before it looks at the count. Without the tick the player would not notice that the track
    // has changed.
    QTRY_VERIFY_WITH_TIMEOUT((p.player.tick(), picks > 0), EventWaitMs);
    // The new track is asked of the player and not assumed to differ from the first one.
    const int again = p.player.playTrack();
    QCOMPARE(p.device.Mode(), mpPlaying);
    QTRY_VERIFY_WITH_TIMEOUT(tmsfFrames(p.device.Position()) >= 40, EventWaitMs);
    QCOMPARE(tmsfTrack(p.device.Position()), again);
    p.device.Stop();
}

// Loop: at the end of the last track's file the disc starts again, from the
// first track's file.
void TestCdRip::loopOverTrackFiles() {
    QTemporaryDir dir;
    const QString cue = writeRip(dir.path(), Layout::GapsInNext, Flac);
    QVERIFY(!cue.isNull());
    CdDevice env(cue);
    DiscPlayer p;
    p.player.choose(Player::Kind::CDAudio);
    p.player.toggleLoop();
    QVERIFY(p.player.loopOn());
    // 30 frames, 0.4 seconds, are left of the disc when playing starts.
    p.device.SetPosition(packedTmsf(3, m_image.trackLength(3) - 30));
    p.player.play();
    QCOMPARE(p.device.Mode(), mpPlaying);
    // The tick is part of the polled expression, so the player gets the chance to restart the
    // disc. Track and mode are checked in the same try, since being on track 1 while stopped would
    // not be a loop.
    QTRY_VERIFY_WITH_TIMEOUT(
        (p.player.tick(), tmsfTrack(p.device.Position()) == 1 && p.device.Mode() == mpPlaying),
        EventWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(tmsfFrames(p.device.Position()) >= 40, EventWaitMs);
    QCOMPARE(tmsfTrack(p.device.Position()), 1);
    p.device.Stop();
}

void TestCdRip::names_data() {
    QTest::addColumn<QByteArray>("named");
    QTest::addColumn<QString>("message"); // null: opens

    QTest::newRow("as it is") << QByteArray("album.flac") << QString();
    QTest::newRow("other letters") << QByteArray("ALBUM.Flac") << QString();
    QTest::newRow("written for the WAV") << QByteArray("album.wav") << QString();
    QTest::newRow("other letters, written for the WAV") << QByteArray("Album.WAV") << QString();
    // The %1 is filled in for each row, except for the absolute path, where it stays until names()
    // knows the path.
    const QString outside =
        QStringLiteral("The disc image \"disc.cue\" names the file \"%1\", which is outside its "
                       "folder.");
    // Some of these, such as "./album.flac" and "file:album.flac", would lead to the very file
    // beside the sheet, and they are refused all the same: it is the form of the name that counts,
    // not where it leads.
    for (const char* name :
         {"../album.flac", "sub/album.flac", "./album.flac", "sub\\album.flac",
          "http://localhost/album.flac", "file:album.flac", "file:///album.flac", "..", "."})
        QTest::newRow(name) << QByteArray(name) << outside.arg(QString::fromLatin1(name));
    // The folder is only made when the test runs, so this marker stands for the path and names()
    // replaces it.
    QTest::newRow("absolute path") << QByteArray("@ABS@") << outside;
    // Close to the real name on purpose: the extension may differ, the stem may not.
    QTest::newRow("another stem")
        << QByteArray("albums.flac")
        << QStringLiteral(
               "The disc image \"disc.cue\" names the file \"albums.flac\", which is missing.");
    // The stem is right here, but .txt is no audio extension, so album.flac is not taken in its
    // place.
    QTest::newRow("another stem, not audio")
        << QByteArray("album.txt")
        << QStringLiteral("The disc image \"disc.cue\" names the file \"album.txt\", which is "
                          "missing.");
}

// A rip's files are found beside the sheet only: other letters and another
// audio extension are forgiven, any path is refused, even to a file that is
// there.
void TestCdRip::names() {
    QFETCH(QByteArray, named);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The disc in the folder, and copies of its file above and below it.
    const QString folder = dir.filePath(QStringLiteral("disc"));
    // With real copies in both places, "../album.flac" and "sub/album.flac" name files that exist,
    // so a refusal can only come from the rule about paths and not from a file that is not found.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("disc/sub")));
    const QString cue = writeRip(folder, Layout::Whole, Flac);
    QVERIFY(!cue.isNull());
    const QString file = QDir(folder).filePath(QStringLiteral("album.flac"));
    QVERIFY(QFile::copy(file, dir.filePath(QStringLiteral("album.flac"))));
    QVERIFY(QFile::copy(file, QDir(folder).filePath(QStringLiteral("sub/album.flac"))));
    // The marker becomes the real path of the rip's file in the sheet, and the same path completes
    // the message that is expected.
    if (named == "@ABS@") {
        named = QFile::encodeName(file);
        message = message.arg(file);
    }
    QFile sheet(cue);
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    QByteArray text = sheet.readAll();
    sheet.close();
    // The quotes are part of what is replaced, so only the name on the FILE line changes.
    text.replace("\"album.flac\"", "\"" + named + "\"");
    QVERIFY(writeFile(cue, text));

    CdDevice device(cue);
    auto player = cdPlayer();
    const QString error = deviceErrorOf([&] { player->Open(); });
    QCOMPARE(error, message);
    // A row without a message expects the disc to open, and every other row expects the player to
    // stay closed.
    QCOMPARE(player->IsOpen(), message.isNull());
    // A length of the full 780 frames shows that the file found in spite of its different name is
    // the right one.
    if (message.isNull())
        QCOMPARE(player->Length(), packedLength(780));
}

void TestCdRip::openErrors_data() {
    QTest::addColumn<QString>("fileName"); // what the sheet names, written as `content`
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged"); // a part of the reason in the log

    const QString noAudio = QStringLiteral(
        "The disc image \"disc.cue\" cannot be read: its file \"%1\" holds no audio that can be "
        "played.");
    // The content is a null array, for which openErrors() writes no file. The row "empty file" has
    // an empty array that is not null, and gets a file of zero bytes.
    QTest::newRow("missing file")
        << QStringLiteral("gone.flac") << QByteArray()
        << QStringLiteral(
               "The disc image \"disc.cue\" names the file \"gone.flac\", which is missing.")
        << QStringLiteral("no such file");
    QTest::newRow("text") << QStringLiteral("notes.flac")
                          << QByteArray("Track list:\n1. Low\n2. Middle\n3. High\n")
                          << noAudio.arg(QStringLiteral("notes.flac"))
                          << QStringLiteral("notes.flac");
    QByteArray noise(200000, '\0');
    // Computed and not random, so the bytes are the same in every run; byte 1, for example, is
    // 7919 & 0xFF = 239. The largest product, 199999 * 7919 = 1583792081, still fits an int, which
    // limits how far the array can grow.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + i / 13) & 0xFF);
    QTest::newRow("random bytes") << QStringLiteral("noise.wav") << noise
                                  << noAudio.arg(QStringLiteral("noise.wav"))
                                  << QStringLiteral("noise.wav");
    QTest::newRow("empty file") << QStringLiteral("empty.flac") << QByteArray("")
                                << noAudio.arg(QStringLiteral("empty.flac"))
                                << QStringLiteral("empty.flac");
    // A marker for openErrors(), which makes a folder of this name in place of a file.
    QTest::newRow("a folder") << QStringLiteral("folder.flac") << QByteArray("@DIR@")
                              << QStringLiteral("The disc image \"disc.cue\" names "
                                                "\"folder.flac\", which is not a plain file.")
                              << QStringLiteral("folder.flac");
    // Another marker: the file gets only the first 200 frames, while the sheet for the whole disc
    // starts track 2 at frame 270.
    QTest::newRow("shorter than the sheet says")
        << QStringLiteral("short.flac") << QByteArray("@SHORT@")
        << QStringLiteral("The disc image \"disc.cue\" reads past the end of its data file "
                          "\"short.flac\".")
        << QStringLiteral("track 2 has an index at frame 270 of a file of 200 frames");
}

void TestCdRip::openErrors() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(QString, logged);
    QTemporaryDir dir;
    const QString cue = writeRip(dir.path(), Layout::Whole, Flac);
    QVERIFY(!cue.isNull());
    const QString path = dir.filePath(fileName);
    // The two markers are looked for before the content is taken as bytes to write. A null content
    // matches none of the branches and leaves the file missing.
    if (content == "@DIR@")
        QVERIFY(QDir(dir.path()).mkdir(fileName));
    else if (content == "@SHORT@")
        QVERIFY(encode(dir.path(), fileName, Flac, 0, 200));
    else if (!content.isNull())
        QVERIFY(writeFile(path, content));
    QFile sheet(cue);
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    QByteArray text = sheet.readAll();
    sheet.close();
    text.replace("\"album.flac\"", "\"" + fileName.toUtf8() + "\"");
    QVERIFY(writeFile(cue, text));

    // The player is made outside the block below, as the same one has to open a good disc after
    // the failure.
    auto player = cdPlayer();
    LogCapture log;
    {
        CdDevice device(cue);
        QCOMPARE(deviceErrorOf([&] { player->Open(); }), message);
    }
    QVERIFY(!player->IsOpen());
    // The message shown to the user and the reason in the log are two texts, and the log has to
    // hold the row's detail.
    QVERIFY2(log.lines.filter(logged).size() > 0, qPrintable(log.lines.join(u'\n')));
    // The device opens the next disc.
    CdDevice good(QDir(dir.path()).filePath(QStringLiteral("disc.cue")));
    // The sheet is replaced after the device was given its path and before Open, so writeRip has
    // to produce the same path again.
    QFile::remove(cue);
    QVERIFY(writeRip(dir.path(), Layout::Whole, Flac) == cue);
    player->Open();
    QCOMPARE(player->Tracks(), 3);
}

void TestCdRip::sheetErrors_data() {
    QTest::addColumn<QByteArray>("sheet"); // naming album.flac
    QTest::addColumn<QString>("reason");

    const QByteArray file = "FILE \"album.flac\" WAVE\n";
    // The hundredth track is written as 00, since the sheet has two digits. Frames run from 0 to
    // 74, so track 75 is back at frame 0 and the times are out of order as well. The row expects
    // the number of tracks to be the reason given.
    QByteArray many = file;
    for (int t = 1; t <= 100; ++t)
        many += QStringLiteral("  TRACK %1 AUDIO\n    INDEX 01 00:00:%2\n")
                    .arg(t % 100, 2, 10, QLatin1Char('0'))
                    .arg(t % 75, 2, 10, QLatin1Char('0'))
                    .toLatin1();
    QTest::newRow("100 tracks") << many << QStringLiteral("it has more than 99 tracks");
    // The numbers run from 0 to 99 and then 0 once more, which makes 101 INDEX lines under one
    // track.
    QByteArray indexes = file + "  TRACK 01 AUDIO\n";
    for (int i = 0; i <= 100; ++i)
        indexes += QStringLiteral("    INDEX %1 00:00:00\n").arg(i % 100).toLatin1();
    QTest::newRow("101 indexes") << indexes << QStringLiteral("a track has more than 100 indexes");
    QTest::newRow("a time past a disc") << file + "  TRACK 01 AUDIO\n    INDEX 01 100:00:00\n"
                                        << QStringLiteral("a time \"100:00:00\" is not valid");
    QTest::newRow("no INDEX 01") << file + "  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n"
                                 << QStringLiteral("track 1 has no INDEX 01");
    QTest::newRow("a data track") << file + "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                  << QStringLiteral("track 1 is not an audio track");
    // Track 1 starts at 5 seconds, frame 375, and track 2 at 2 seconds, frame 150 of the same
    // file.
    QTest::newRow("tracks out of order")
        << file + "  TRACK 01 AUDIO\n    INDEX 01 00:05:00\n  TRACK 02 AUDIO\n    INDEX 01 "
                  "00:02:00\n"
        << QStringLiteral("track 2 starts before the end of track 1");
    QTest::newRow("INDEX before a track")
        << file + "    INDEX 01 00:00:00\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
        << QStringLiteral("INDEX comes before the first track");
    QTest::newRow("a track before a file")
        << QByteArray("  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n") + file
        << QStringLiteral("a track comes before the first FILE line");
    QTest::newRow("no tracks") << file << QStringLiteral("it has no tracks");
}

// A rip's sheet keeps the limits of every sheet, and its tracks must be
// audio, each with its INDEX 01, in order.
void TestCdRip::sheetErrors() {
    QFETCH(QByteArray, sheet);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // The rip is made for its album.flac, which the sheets in the table name. With that file in
    // place, the error has to come from the sheet.
    QVERIFY(!writeRip(dir.path(), Layout::Whole, Flac).isNull());
    const QString cue = dir.filePath(QStringLiteral("bad.cue"));
    QVERIFY(writeFile(cue, sheet));
    CdDevice device(cue);
    auto player = cdPlayer();
    QCOMPARE(
        deviceErrorOf([&] { player->Open(); }),
        QStringLiteral("The disc image \"bad.cue\" is not a valid CUE sheet: %1.").arg(reason));
}

namespace {
// The FLAC file cut short at `at` (a fraction of its bytes), or with bytes
// overwritten there.
QByteArray damaged(QByteArray flac, bool cut, double at) {
    // The array is taken by value, so the caller's bytes stay whole and can be damaged again.
    const qsizetype middle = qsizetype(double(flac.size()) * at);
    if (cut)
        return flac.left(middle);
    // At most 3000 bytes are changed and the loop ends with the array, so the file keeps its
    // length. It breaks in its content, unlike one that is cut.
    for (qsizetype i = middle; i < middle + 3000 && i < flac.size(); ++i)
        flac[i] = char(0x5A ^ (i & 0x33));
    return flac;
}
} // namespace

void TestCdRip::failsMidway_data() {
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<bool>("cut");
    QTest::newRow("whole disc, cut") << Layout::Whole << true;
    QTest::newRow("whole disc, damaged") << Layout::Whole << false;
    QTest::newRow("last track's file, cut") << Layout::GapsInNext << true;
    QTest::newRow("last track's file, damaged") << Layout::GapsInNext << false;
}

// A file that is cut or damaged past its start opens, and fails where it
// breaks as an unreadable disc does.
void TestCdRip::failsMidway() {
    QFETCH(Layout, layout);
    QFETCH(bool, cut);
    QTemporaryDir dir;
    const QString cue = writeRip(dir.path(), layout, Flac);
    QVERIFY(!cue.isNull());
    // The audio of track 3 is in the only file of a whole disc, or in the third of the separate
    // ones.
    const QString file = dir.filePath(layout == Layout::Whole ? QStringLiteral("album.flac")
                                                              : QStringLiteral("03 High.flac"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // In the last track: 1.6 s into it, or halfway through its own file.
    const QByteArray bytes = damaged(f.readAll(), cut, layout == Layout::Whole ? 0.9 : 0.5);
    f.close();
    QVERIFY(writeFile(file, bytes));

    CdDevice device(cue);
    auto player = cdPlayer();
    // Opening has to succeed, because the start of the file is untouched. The failure belongs to
    // playing.
    player->Open();
    QCOMPARE(player->Tracks(), 3);
    LogCapture log;
    QSignalSpy notices(player.get(), &TMediaPlayer::OnNotify);
    // Starts at the beginning of track 3, which can still be read, so that the player runs into
    // the break while it plays.
    player->SetPosition(packedTmsf(3, 0));
    player->SetNotify(true);
    player->Play();
    QVERIFY(notices.wait(EventWaitMs));
    QCOMPARE(player->NotifyValue(), nvFailure);
    QCOMPARE(player->Mode(), mpStopped);
    // Exactly one line of each kind is expected: the failure is logged once, not for every read
    // that was tried.
    QVERIFY2(log.lines.filter(QStringLiteral("The disc cannot be read at 0:0")).size() == 1,
             qPrintable(log.lines.join(u'\n')));
    QVERIFY2(log.lines.filter(QStringLiteral("The rip's file")).size() == 1,
             qPrintable(log.lines.join(u'\n')));
    // It stopped where the audio broke, inside the last track.
    QCOMPARE(tmsfTrack(player->Position()), 3);
    // Ending short of the track's length tells this stop from one at the normal end of the disc.
    QVERIFY(tmsfFrames(player->Position()) < m_image.trackLength(3));
}

// Failed opens and failed plays leave none of the rip's files open and no
// thread running.
void TestCdRip::failuresLeaveNothingOpen() {
    QTemporaryDir dir;
    const QString cue = writeRip(dir.path(), Layout::GapsInNext, Flac);
    QVERIFY(!cue.isNull());
    const QString third = dir.filePath(QStringLiteral("03 High.flac"));
    QFile f(third);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The undamaged bytes are kept in memory, since the file itself is about to be overwritten
    // with a cut version.
    const QByteArray good = f.readAll();
    f.close();
    QVERIFY(writeFile(dir.filePath(QStringLiteral("bad.cue")),
                      "FILE \"notes.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("notes.flac")), "not audio at all"));

    auto player = cdPlayer();
    // One round: open the rip, play the third track until its file breaks, close. The wait for the
    // notice matters, as closing earlier would not exercise a failed play.
    const auto playToFailure = [&] {
        CdDevice device(cue);
        player->Open();
        QSignalSpy notices(player.get(), &TMediaPlayer::OnNotify);
        player->SetPosition(packedTmsf(3, 0));
        player->SetNotify(true);
        player->Play();
        QVERIFY(notices.wait(EventWaitMs));
        player->Close();
    };
    // A first round starts what the device keeps (its sound output).
    QVERIFY(writeFile(third, damaged(good, true, 0.5)));
    playToFailure();
    // Counted after the first round, so that threads which stay for good are part of the number to
    // return to.
    const int threads = entriesOf("/proc/self/task");
    // Four rounds, each with a failed play and a failed open, so that something left behind by
    // each would add up.
    for (int i = 0; i < 4; ++i) {
        playToFailure();
        CdDevice bad(dir.filePath(QStringLiteral("bad.cue")));
        QVERIFY(!deviceErrorOf([&] { player->Open(); }).isNull());
    }
    // The links in /proc hold resolved paths, while the temporary folder may be reached through a
    // symbolic link. Without canonicalPath the list could be empty for the wrong reason.
    QCOMPARE(openFilesIn(QDir(dir.path()).canonicalPath()), QStringList());
    // The count is polled, which gives a thread that is still ending the time to go.
    QTRY_COMPARE_WITH_TIMEOUT(entriesOf("/proc/self/task"), threads, EventWaitMs);
}

// Sheets of sector images are still libcdio's: BINARY, and mixed with audio
// files as before.
void TestCdRip::binaryImagesStayImages() {
    {
        // The reference image has the same three tracks as the rips, so what tells the two apart
        // here is the kind of file its sheet names.
        CdDisc disc(m_image.cuePath());
        QVERIFY(disc.isImage());
        QVERIFY(!disc.isRip());
        QCOMPARE(disc.tracks().size(), 3);
    }
    QTemporaryDir dir;
    // Both files exist and hold the full disc, so the error below is about the mix of file types
    // and not about missing audio.
    QVERIFY(encode(dir.path(), QStringLiteral("album.flac"), Flac, 0, 780));
    QVERIFY(QFile::copy(m_image.binPath(), dir.filePath(QStringLiteral("tones.bin"))));
    const QString cue = dir.filePath(QStringLiteral("mixed.cue"));
    QVERIFY(writeFile(cue, "FILE \"tones.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                           "FILE \"album.flac\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"));
    CdDevice device(cue);
    auto player = cdPlayer();
    QCOMPARE(deviceErrorOf([&] { player->Open(); }),
             QStringLiteral("The disc image \"mixed.cue\" keeps its audio in a WAVE file; only "
                            "BINARY images can be played."));
}

// The main function made here has an application object, whose event loop the signal spies and the
// QTRY checks run while they wait. The .moc file has to be included after the class, because a
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestCdRip)
#include "tst_cdrip_engine.moc"
