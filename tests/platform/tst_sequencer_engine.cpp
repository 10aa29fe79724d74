// The MIDI sequencer (FluidSynth) behind the MCI device, on files the tests write.
#include "platform/TMediaPlayer.h"
#include "platform/VistrelError.h"
#include "platform/audio/PcmOutput.h"
#include "platform/mci/FluidSynth.h"
#include "platform/mci/SequencerDriver.h"
#include "support/HoldsFor.h"
#include "support/MidiWriter.h"
#include "support/PulseServer.h"
#include "support/ScopedEnv.h"
#include "support/SinkRecorder.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>

namespace {
class SequencerFactory : public MciDriverFactory {
public:
    std::unique_ptr<MciDriver> create(Kind kind) override {
        return kind == Sequencer ? std::make_unique<SequencerDriver>() : nullptr;
    }
};

// A device on the real sequencer.
struct Sequencer {
    TMediaPlayer p{std::make_unique<SequencerFactory>()};
    void open(const QString& fileName) {
        p.SetDeviceType(dtSequencer);
        p.SetFileName(fileName);
        p.Open();
    }
};

// A format 1 file: a conductor track that changes the tempo after two
// quarter notes, and a track of notes (a sustained organ A4) that ends at
// tick 292. 192 ticks at 500000 us and 100 at 333333 us a quarter of 96 ticks:
// 1347.221875 ms.
MidiWriter tempoChangeSong() {
    MidiWriter w(1, 96);
    const int conductor = w.addTrack();
    w.tempo(conductor, 0, 500000);
    w.tempo(conductor, 192, 333333);
    const int notes = w.addTrack();
    w.program(notes, 0, 0, 19);
    w.note(notes, 0, 0, 69, 110, 292);
    return w;
}
} // namespace

class TestSequencer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lengthFromTheTempoMap_data();
    void lengthFromTheTempoMap();
    void positionAfterASeek();
    void playToTheEndGivesSuccess();
    void toneIsHeard();
    void badFilesFailToOpen_data();
    void badFilesFailToOpen();
    void soundFontProblemsFailToOpen_data();
    void soundFontProblemsFailToOpen();
    void missingSynthesizerFailsToOpen();
    void hostileFiles_data();
    void hostileFiles();
    void denseSongPlaysWithoutFreezing();
    void endAtTheEndIsDroppedAfterASeek();
    void playWithTheServerHungHoldsNothing();
    void hungServerLeavesTheSongMovingThenIsHeard();

private:
    QString write(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
};

void TestSequencer::initTestCase() {
    QVERIFY(m_dir.isValid());
    if (!QFile::exists(SequencerDriver::soundFontPath()))
        QSKIP("no General MIDI sound font installed (set VISTREL_SOUNDFONT)");
}

QString TestSequencer::write(const QString& name, const QByteArray& bytes) {
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestSequencer::lengthFromTheTempoMap_data() {
    QTest::addColumn<QByteArray>("song");
    QTest::addColumn<qint64>("length");

    MidiWriter plain(0, 96);
    int t = plain.addTrack();
    plain.tempo(t, 0, 400000);
    plain.note(t, 0, 0, 60, 100, 250); // 250 * 400000 / 96 us
    QTest::newRow("format 0") << plain.bytes() << qint64(1041);

    QTest::newRow("format 1, tempo change") << tempoChangeSong().bytes() << qint64(1347);

    MidiWriter trailing(1, 480);
    trailing.addTrack();
    t = trailing.addTrack();
    trailing.note(t, 0, 0, 60, 100, 480);
    trailing.endAt(t, 1200); // the end of track lies after the last note
    QTest::newRow("silence after the last note") << trailing.bytes() << qint64(1250);

    MidiWriter late(1, 96);
    const int conductor = late.addTrack();
    late.tempo(conductor, 0, 1000000);
    t = late.addTrack();
    late.note(t, 0, 0, 60, 100, 96);
    late.tempo(t, 48, 250000); // tempo changes may sit in any track
    QTest::newRow("tempo in a note track") << late.bytes() << qint64(500 + 125);

    MidiWriter smpte(0, 0xe728); // 25 frames of 40 ticks: 1000 ticks a second
    t = smpte.addTrack();
    smpte.note(t, 0, 0, 60, 100, 1234);
    QTest::newRow("SMPTE time") << smpte.bytes() << qint64(1234);
}

void TestSequencer::lengthFromTheTempoMap() {
    QFETCH(QByteArray, song);
    QFETCH(qint64, length);
    Sequencer seq;
    seq.open(write(QStringLiteral("song ü 'x'.mid"), song));
    QCOMPARE(seq.p.TimeFormat(), tfMilliseconds);
    QCOMPARE(seq.p.Length(), length);
    QCOMPARE(seq.p.Tracks(), 1);
    QCOMPARE(seq.p.Frames(), length / 10);
}

void TestSequencer::positionAfterASeek() {
    Sequencer seq;
    seq.open(write(QStringLiteral("tempo.mid"), tempoChangeSong().bytes()));
    seq.p.SetPosition(1234); // after the tempo change
    QCOMPARE(seq.p.Position(), 1234);
    QCOMPARE(seq.p.Mode(), mpStopped);
    seq.p.SetPosition(0);
    seq.p.Play();
    QCOMPARE(seq.p.Mode(), mpPlaying);
    QTRY_VERIFY_WITH_TIMEOUT(seq.p.Position() > 100, EventWaitMs);
    // A seek while playing stops there.
    seq.p.SetPosition(300);
    QCOMPARE(seq.p.Mode(), mpStopped);
    QCOMPARE(seq.p.Position(), 300);
    // Playing goes on from the position, and pausing holds it.
    seq.p.Play();
    QTRY_VERIFY_WITH_TIMEOUT(seq.p.Position() > 350, EventWaitMs);
    seq.p.Pause();
    const qint64 held = seq.p.Position();
    QVERIFY(held > 350 && held < 1347);
    // Long enough for a playing song to move on by many milliseconds.
    QVERIFY(HoldsFor(100, [&] { return seq.p.Position() == held; }));
    QCOMPARE(seq.p.Mode(), mpPaused);
}

void TestSequencer::playToTheEndGivesSuccess() {
    Sequencer seq;
    seq.open(write(QStringLiteral("end.mid"), tempoChangeSong().bytes()));
    QSignalSpy notices(&seq.p, &TMediaPlayer::OnNotify);
    seq.p.Play();
    QVERIFY(notices.wait(EventWaitMs));
    QCOMPARE(seq.p.NotifyValue(), nvSuccessful);
    QCOMPARE(seq.p.Position(), seq.p.Length());
    QCOMPARE(seq.p.Mode(), mpStopped);
    // The end is the last tick, not FluidSynth's two seconds of waiting after it:
    // what was heard is the song's length.
    auto* driver = qobject_cast<SequencerDriver*>(seq.p.driver());
    QVERIFY(driver);
    const qint64 heardMs = driver->output()->playedFrames() * 1000 / PcmOutput::SampleRate;
    QVERIFY2(qAbs(heardMs - 1347) < 20, qPrintable(QString::number(heardMs)));
    // Played again from the start (auto-rewind), and it ends again.
    seq.p.Play();
    QVERIFY(seq.p.Position() < 1000);
    QVERIFY(notices.wait(EventWaitMs));
    QCOMPARE(notices.count(), 2);
    QCOMPARE(seq.p.NotifyValue(), nvSuccessful);
}

void TestSequencer::toneIsHeard() {
    if (!SinkRecorder::available())
        QSKIP("no test sound server (VISTREL_TEST_SINK is not set)");
    MidiWriter w(0, 96);
    const int t = w.addTrack();
    w.program(t, 0, 0, 19);           // church organ: a steady tone
    w.note(t, 0, 0, 69, 120, 96 * 3); // A4 for 1.5 s
    Sequencer seq;
    seq.open(write(QStringLiteral("tone.mid"), w.bytes()));
    SinkRecorder recorder;
    QVERIFY2(recorder.start(), qPrintable(recorder.error()));
    QSignalSpy notices(&seq.p, &TMediaPlayer::OnNotify);
    seq.p.Play();
    auto* driver = qobject_cast<SequencerDriver*>(seq.p.driver());
    QVERIFY(driver);
    QVERIFY(!driver->output()->usingNullOutput());
    QVERIFY(notices.wait(EventWaitMs));
    const QByteArray heard = recorder.stop();
    const double rms = SinkRecorder::rms(heard);
    QVERIFY2(rms > 500, qPrintable(QString::number(rms)));
}

void TestSequencer::badFilesFailToOpen_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray good = tempoChangeSong().bytes();
    QByteArray random(3000, 0);
    quint32 x = 12345;
    for (char& c : random)
        c = char((x = x * 1103515245 + 12345) >> 16);
    QByteArray badHeader = good;
    badHeader[7] = 2; // header length 2
    QByteArray format2 = good;
    format2[9] = 2;
    const QByteArray noStatus("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\x40\x40\0", 26);

    QTest::newRow("empty") << QByteArray() << "the file is empty";
    QTest::newRow("random bytes") << random << "it has no MIDI header";
    QTest::newRow("bad header") << badHeader << "its header is damaged";
    QTest::newRow("truncated in a track") << good.left(good.size() - 5) << "track 2 is cut short";
    QTest::newRow("tracks missing") << good.left(14 + 8 + 19) << "it ends after 1 of its 2 tracks";
    QTest::newRow("format 2") << format2 << "format 2 is not supported";
    QTest::newRow("data without a status")
        << noStatus << "track 1 is damaged (data without a status)";
}

void TestSequencer::badFilesFailToOpen() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    Sequencer seq;
    try {
        seq.open(write(QStringLiteral("bad.mid"), bytes));
        QFAIL("the file opened");
    } catch (const EMCIDeviceError& e) {
        QCOMPARE(e.message(), QStringLiteral("This is not a usable MIDI file: %1.").arg(reason));
    }
    QVERIFY(!seq.p.IsOpen());
}

void TestSequencer::soundFontProblemsFailToOpen_data() {
    QTest::addColumn<QString>("soundFont");
    QTest::addColumn<QString>("error");
    const QString missing = QStringLiteral("/nonexistent/gm.sf2");
    QTest::newRow("missing") << missing << QStringLiteral("The MIDI sound font \"%1\" is missing");
    QTest::newRow("not a sound font")
        << QStringLiteral("not-a-soundfont.sf2")
        << QStringLiteral("The MIDI sound font \"%1\" could not be loaded.");
}

void TestSequencer::soundFontProblemsFailToOpen() {
    QFETCH(QString, soundFont);
    QFETCH(QString, error);
    if (!soundFont.startsWith(QLatin1Char('/')))
        soundFont = write(soundFont, QByteArray("RIFF\0\0\0\0sfbk nonsense", 20));
    error = error.arg(soundFont);
    ScopedEnv env("VISTREL_SOUNDFONT", QFile::encodeName(soundFont));
    Sequencer seq;
    try {
        seq.open(write(QStringLiteral("fine.mid"), tempoChangeSong().bytes()));
        QFAIL("the file opened");
    } catch (const EMCIDeviceError& e) {
        QVERIFY2(e.message().startsWith(error), qPrintable(e.message()));
    }
    QVERIFY(!seq.p.IsOpen());
}

// Without FluidSynth (not installed), a good file is refused in the device's
// words, and the log says which library is missing.
void TestSequencer::missingSynthesizerFailsToOpen() {
    SequencerDriver driver(std::make_shared<FluidSynth>("libvistrel-absent-synth.so.3"));
    const QString file = write(QStringLiteral("fine.mid"), tempoChangeSong().bytes());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot load libvistrel-absent-synth"));
    try {
        driver.open(file);
        QFAIL("the file opened");
    } catch (const EMCIDeviceError& e) {
        QCOMPARE(e.message(), QStringLiteral("The MIDI synthesizer could not be started."));
    }
    QCOMPARE(driver.length(), 0);
}

namespace {
QByteArray le32(quint32 v) {
    return QByteArray(1, char(v)) + char(v >> 8) + char(v >> 16) + char(v >> 24);
}
QByteArray be32(quint32 v) {
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}
// A RIFF MIDI file around a Standard MIDI File, after the chunks given.
QByteArray rmid(const QByteArray& smf, const QByteArray& before = QByteArray()) {
    QByteArray data = "data" + le32(quint32(smf.size())) + smf;
    if (smf.size() % 2)
        data += '\0';
    const QByteArray body = "RMID" + before + data;
    return "RIFF" + le32(quint32(body.size())) + body;
}
// One format 0 track of raw events.
QByteArray smf0(quint16 division, const QByteArray& events) {
    const QByteArray track = events + QByteArray("\x00\xff\x2f\x00", 4);
    return QByteArray("MThd\0\0\0\6\0\0\0\1", 12) + char(division >> 8) + char(division) + "MTrk" +
           be32(quint32(track.size())) + track;
}
} // namespace

void TestSequencer::hostileFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // empty: the file plays
    QTest::addColumn<qint64>("length");

    const QByteArray song = tempoChangeSong().bytes();
    QTest::newRow("RMID") << rmid(song) << QString() << qint64(1347);
    QTest::newRow("RMID with a LIST chunk first")
        << rmid(song, "LIST" + le32(5) + "INFOx" + QByteArray(1, '\0')) << QString()
        << qint64(1347);
    QTest::newRow("RMID without data")
        << QByteArray("RIFF\4\0\0\0RMID", 12) << "it is a RIFF file without MIDI data" << qint64(0);
    QTest::newRow("RMID data cut short")
        << rmid(song).left(40) << "its RIFF data chunk is cut short" << qint64(0);
    QTest::newRow("RIFF but not MIDI")
        << QByteArray("RIFF\4\0\0\0WAVE", 12) << "it is a RIFF file without MIDI data" << qint64(0);

    // Division 1, the slowest tempo and the largest delta: 142 years.
    const QByteArray slowest("\x00\xff\x51\x03\xff\xff\xff\xff\xff\xff\x7f\x90\x3c\x40", 14);
    QTest::newRow("slowest tempo, largest delta")
        << smf0(1, slowest) << "it would play for more than 24 hours" << qint64(0);
    // 24 frames a second, one tick a frame: 2^28 ticks are 129 days.
    QTest::newRow("SMPTE time, largest delta")
        << smf0(0xe801, QByteArray("\xff\xff\xff\x7f\x90\x3c\x40", 7))
        << "it would play for more than 24 hours" << qint64(0);
    // Many large deltas at the default tempo add up past a day.
    QByteArray many;
    for (int i = 0; i < 64; ++i)
        many += QByteArray("\xff\xff\xff\x7f\x90\x3c\x40", 7);
    QTest::newRow("deltas adding up")
        << smf0(96, many) << "it would play for more than 24 hours" << qint64(0);
    // A day at most is fine: 96 ticks a quarter at 500000 us, 2^27 ticks.
    QTest::newRow("a long rest") << smf0(96, QByteArray("\x87\xd0\xc8\x00\x90\x3c\x40", 7))
                                 << QString() << qint64(83333333);
}

// Files that are hostile in their structure: each gets its message or plays,
// and none may crash, overflow or hang (the sanitizer build runs these).
void TestSequencer::hostileFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QFETCH(qint64, length);
    Sequencer seq;
    const QString path = write(QStringLiteral("hostile.rmi"), bytes);
    if (!reason.isEmpty()) {
        QString message;
        try {
            seq.open(path);
        } catch (const EMCIDeviceError& e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("This is not a usable MIDI file: %1.").arg(reason));
        QVERIFY(!seq.p.IsOpen());
        return;
    }
    seq.open(path);
    QCOMPARE(seq.p.Length(), length);
    // Play from the last second: the end comes and is where it should be.
    seq.p.SetPosition(std::max<qint64>(0, length - 300));
    QSignalSpy notices(&seq.p, &TMediaPlayer::OnNotify);
    seq.p.SetNotify(true);
    seq.p.Play();
    QVERIFY(notices.wait(EventWaitMs));
    QCOMPARE(seq.p.NotifyValue(), nvSuccessful);
    QCOMPARE(seq.p.Position(), length);
}

namespace {
// Counts the lines logged while it lives, and keeps them off the terminal.
class LogCounter {
public:
    LogCounter() {
        s_fluid = s_dense = 0;
        m_previous = qInstallMessageHandler(&LogCounter::handle);
    }
    ~LogCounter() { qInstallMessageHandler(m_previous); }
    int fluid() const { return s_fluid; }
    int dense() const { return s_dense; }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.contains(QLatin1String("FluidSynth")))
            ++s_fluid;
        if (text.contains(QLatin1String("too dense")))
            ++s_dense;
    }
    static inline std::atomic<int> s_fluid{0};
    static inline std::atomic<int> s_dense{0};
    QtMessageHandler m_previous;
};
} // namespace

// Half a million notes in the first 10 ms: the synthesizer cannot sound them,
// the output thread drops what it cannot render, the device keeps answering,
// the song ends, and FluidSynth's complaints do not flood the log.
void TestSequencer::denseSongPlaysWithoutFreezing() {
    constexpr int Notes = 500000;
    QByteArray events;
    events.reserve(Notes * 6 + 16);
    events += QByteArray("\x00\x90\x3c\x40", 4);
    for (int i = 1; i < Notes; ++i) {
        events += '\0';
        events += char(i % 128);
        events += char(1 + i % 127);
    }
    // All off two ticks (10 ms) later, then a short rest.
    events += QByteArray("\x02\x80\x3c\x00", 4);
    for (int i = 1; i < Notes; ++i) {
        events += '\0';
        events += char(i % 128);
        events += '\0';
    }
    events += QByteArray("\x60\x80\x3c\x00", 4);
    const QString path = write(QStringLiteral("dense.mid"), smf0(96, events));

    LogCounter log;
    Sequencer seq;
    seq.open(path);
    QCOMPARE(seq.p.Length(), 510); // 98 ticks of 500000 / 96 us
    QSignalSpy notices(&seq.p, &TMediaPlayer::OnNotify);
    QElapsedTimer gap;
    qint64 longestGap = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, gap.restart());
        seq.p.Position();
    });
    gap.start();
    beat.start(10);
    seq.p.Play();
    QVERIFY(notices.wait(EventWaitMs));
    beat.stop();
    QCOMPARE(seq.p.NotifyValue(), nvSuccessful);
    QVERIFY2(longestGap < 2000,
             qPrintable(QStringLiteral("the device was held %1 ms").arg(longestGap)));
    QVERIFY2(log.fluid() < 50, qPrintable(QString::number(log.fluid())));
    QCOMPARE(log.dense(), 1);
}

// A play from the end reports the end from the event loop; a seek before
// that moment means it never comes.
void TestSequencer::endAtTheEndIsDroppedAfterASeek() {
    Sequencer seq;
    seq.open(write(QStringLiteral("seek.mid"), tempoChangeSong().bytes()));
    auto* driver = seq.p.driver();
    driver->seek(driver->length());
    QSignalSpy ends(driver, &MciDriver::endOfMedia);
    driver->play();
    driver->seek(0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(ends.count(), 0);
    QVERIFY(!driver->isPlaying());
    QCOMPARE(driver->position(), qint64(0));
}

namespace {
// A church organ striking A4 every eighth note (250 ms at the default tempo)
// for `seconds`: a play from anywhere in it sounds at once (a note held over
// a pause is not struck again).
QByteArray organSong(int seconds) {
    MidiWriter w(0, 96);
    const int t = w.addTrack();
    w.program(t, 0, 0, 19);
    for (int i = 0; i < seconds * 4; ++i)
        w.note(t, 48 * i, 0, 69, 120, 48);
    return w.bytes();
}
} // namespace

// Play with the sound server hung (stopped, its socket still there) does not
// wait for it: had Play waited, it would have returned only after giving up on
// the server, with the song in the null output. The song is on the server as
// soon as the server goes on.
void TestSequencer::playWithTheServerHungHoldsNothing() {
    if (!PulseServer::available())
        QSKIP("pulseaudio is not installed");
    PulseServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const ScopedEnv useServer = server.use();
    SinkRecorder recorder = server.recorder();
    QVERIFY2(recorder.start() && recorder.waitUntilRecording(), qPrintable(recorder.error()));

    Sequencer seq;
    seq.open(write(QStringLiteral("hung.mid"), organSong(10)));
    auto* driver = qobject_cast<SequencerDriver*>(seq.p.driver());
    QVERIFY(driver);
    QVERIFY(server.hang());
    seq.p.Play();
    QCOMPARE(seq.p.Mode(), mpPlaying);
    QVERIFY(server.resume());

    QTRY_VERIFY_WITH_TIMEOUT(seq.p.Position() > 500, EventWaitMs);
    QVERIFY(!driver->output()->usingNullOutput());
    seq.p.Stop();
    const double rms = SinkRecorder::rms(recorder.stop());
    QVERIFY2(rms > 300, qPrintable(QString::number(rms)));
}

// With the server hung for good, the song still moves on (in the null
// output); once the server is back, playing again is heard.
void TestSequencer::hungServerLeavesTheSongMovingThenIsHeard() {
    if (!PulseServer::available())
        QSKIP("pulseaudio is not installed");
    PulseServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const ScopedEnv useServer = server.use();

    Sequencer seq;
    seq.open(write(QStringLiteral("late.mid"), organSong(20)));
    auto* driver = qobject_cast<SequencerDriver*>(seq.p.driver());
    QVERIFY(driver);
    QVERIFY(server.hang());
    seq.p.Play();
    QTRY_VERIFY_WITH_TIMEOUT(seq.p.Position() > 200, EventWaitMs);
    QVERIFY(driver->output()->usingNullOutput());

    QVERIFY(server.resume());
    SinkRecorder recorder = server.recorder();
    QVERIFY2(recorder.start() && recorder.waitUntilRecording(), qPrintable(recorder.error()));
    seq.p.Pause();
    const qint64 paused = seq.p.Position();
    seq.p.Play();
    QTRY_VERIFY_WITH_TIMEOUT(!driver->output()->usingNullOutput(), EventWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(seq.p.Position() > paused + 500, EventWaitMs);
    seq.p.Stop();
    const double rms = SinkRecorder::rms(recorder.stop());
    QVERIFY2(rms > 300, qPrintable(QString::number(rms)));
}

QTEST_GUILESS_MAIN(TestSequencer)
#include "tst_sequencer_engine.moc"
