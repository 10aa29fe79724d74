// The MIDI sequencer (FluidSynth) behind the MCI device, on files the tests write.
#include "platform/TMediaPlayer.h"
#include "platform/VistrelError.h"
#include "platform/audio/PcmOutput.h"
#include "platform/mci/SequencerDriver.h"
#include "support/MidiWriter.h"
#include "support/ScopedEnv.h"
#include "support/SinkRecorder.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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
    QTRY_VERIFY_WITH_TIMEOUT(seq.p.Position() > 100, 5000);
    // A seek while playing stops there.
    seq.p.SetPosition(300);
    QCOMPARE(seq.p.Mode(), mpStopped);
    QCOMPARE(seq.p.Position(), 300);
    // Playing goes on from the position, and pausing holds it.
    seq.p.Play();
    QTRY_VERIFY_WITH_TIMEOUT(seq.p.Position() > 350, 5000);
    seq.p.Pause();
    const qint64 held = seq.p.Position();
    QVERIFY(held > 350 && held < 1347);
    QTest::qWait(100);
    QCOMPARE(seq.p.Position(), held);
    QCOMPARE(seq.p.Mode(), mpPaused);
}

void TestSequencer::playToTheEndGivesSuccess() {
    Sequencer seq;
    seq.open(write(QStringLiteral("end.mid"), tempoChangeSong().bytes()));
    QSignalSpy notices(&seq.p, &TMediaPlayer::OnNotify);
    seq.p.Play();
    QVERIFY(notices.wait(10000));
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
    QVERIFY(notices.wait(10000));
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
    QVERIFY(notices.wait(10000));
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

QTEST_GUILESS_MAIN(TestSequencer)
#include "tst_sequencer_engine.moc"
