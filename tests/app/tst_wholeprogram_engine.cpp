// The whole program on the real engines (libmpv, FluidSynth, libcdio): the main
// window opens media through the Open command, plays, shows and steps it.
// Needs a display and a sound server (scripts/services.sh).
#include "app/TMainForm.h"
#include "app/TOpenDialog.h"
#include "platform/Engines.h"
#include "support/CdImage.h"
#include "support/MidiWriter.h"
#include "support/MovieTestKit.h"
#include "support/RealProgram.h"
#include "support/ScopedEnv.h"
#include "support/Waits.h"
#include "ui_main_form.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// A MIDI file of `notes` quarter notes at 120 beats a minute (half a second
// each).
QString WriteMidi(const QString& path, int notes) {
    // Notes start 96 ticks apart, one quarter note each, and the tempo of 500000 microseconds a
    // quarter makes that half a second. Three notes therefore give about 1.5 s of song.
    MidiWriter w(0, 96);
    const int t = w.addTrack();
    w.tempo(t, 0, 500000);
    w.program(t, 0, 0, 0);
    // The pitch climbs from 60 to 71 and wraps after twelve notes, so a long song stays within one
    // octave.
    for (int i = 0; i < notes; ++i)
        w.note(t, i * 96, 0, 60 + (i % 12), 100, 90);
    // An empty path stands for a failed save; the callers check for it before opening anything.
    return w.save(path) ? path : QString();
}

// The number at the end of a label's text ("in Seconds:   3.46" -> 3.46).
double NumberIn(const QString& text) {
    // Anchored at the end of the text, so digits earlier in a label are passed over; trailing
    // blanks are allowed because some labels end with one. Digits before the point are optional.
    static const QRegularExpression number(QStringLiteral("(-?[0-9]*\\.?[0-9]+)\\s*$"));
    const auto match = number.match(text);
    // Text with no number at its end gives -1, which keeps the waits for "at least" some position
    // going until a real number is shown.
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// The position shown is within one frame (25 a second) of `seconds`: an exact
// seek lands on the first frame at or after its target.
bool Near(Program& p, double seconds) {
    // The prefix is checked too, so a frame count can't pass for a time. The 1e-9 absorbs
    // rounding: 2.04 - 2.0 comes out a hair above 0.04 in doubles.
    const QString text = p.ui().TrackLength->text();
    return text.startsWith(QStringLiteral("in Seconds: ")) &&
           qAbs(NumberIn(text) - seconds) <= 0.04 + 1e-9;
}

} // namespace

// Each slot builds a Program of its own, so no window or engine state carries over from one test
// to the next; only the clips and the temporary directory are shared.
class TstWholeProgram : public QObject {
    Q_OBJECT
public:
    // Qt Test calls initMain before QTEST_MAIN creates the application object, which makes it the
    // place for settings that must come first.
    static void initMain() { ShareContextsLikeTheProgram(); }

private slots:
    void initTestCase();
    void videoOpensPlaysPausesStops();
    void videoCueStepsAndFrames();
    void exitAtFullScreenEndsTheProgram();
    void midiLoopsAtItsEnd();
    void midiNamedKarFallsBackToTheDevice();
    void discImagePlaysStepsAndLoops();
    void randomBytesEndTheProgram();

private:
    MovieClips m_clips;
    // Holds the songs, the disc image and the noise file. The slots use different file names, so
    // they don't overwrite each other's media.
    QTemporaryDir m_dir;
};

void TstWholeProgram::initTestCase() {
    QVERIFY(m_dir.isValid());
    Program p;
    // A skip in initTestCase skips the remaining slots as well, which is why they use the form
    // without checking it again.
    if (!p.form)
        QSKIP("the media engines are not available in this build");
    QVERIFY(p.exposed);
}

void TstWholeProgram::videoOpensPlaysPausesStops() {
    const QString clip = m_clips.path(QStringLiteral("clip.avi"));
    if (clip.isEmpty())
        QSKIP("ffmpeg could not make the clip");
    Program p;
    p.open(clip);
    QCOMPARE(int(p->player().route()), int(mrMovie));
    // The movie opens asynchronously: the route is known as soon as open() returns, but the size,
    // state and length below need the finished open.
    QTRY_VERIFY_WITH_TIMEOUT(p->player().movieOpen(), EventWaitMs);
    QVERIFY(p.errors.isEmpty());
    QCOMPARE(p.ui().FilePlaying->text(), QStringLiteral("clip.avi"));
    // The silver frame fits the 320 x 240 picture.
    QCOMPARE(p.ui().SilverPanel->size(), QSize(320 + 12, 240 + 2 * 2 + 8));
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().NowPlayLabel->text(), QStringLiteral("Now Paused: "),
                              EventWaitMs);
    QVERIFY(qAbs(NumberIn(p.ui().Time->text()) - 5.0) < 0.1);

    p.ui().PlayBtn->click();
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().NowPlayLabel->text(), QStringLiteral("Now Playing: "),
                              EventWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(NumberIn(p.ui().TrackLength->text()) >= 0.5, EventWaitMs);
    QVERIFY(p.ui().PosGuage->value() >= 0);

    p.ui().Pause1->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().NowPlayLabel->text(), QStringLiteral("Now Paused: "),
                              EventWaitMs);
    const double paused = NumberIn(p.ui().TrackLength->text());
    // Three more timeouts must pass before the position is read again; compared at once, it would
    // match even if the movie were still running.
    QSignalSpy ticks(p.timer(), &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, EventWaitMs);
    QCOMPARE(NumberIn(p.ui().TrackLength->text()), paused);

    p.ui().StopBtn->click();
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().NowPlayLabel->text(), QStringLiteral("Now Stopped: "),
                              EventWaitMs);
    // Waited for separately from the "Now Stopped" label, since the two need not change at the
    // same moment.
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().TrackLength->text(), QStringLiteral("in Seconds:   0.00"),
                              EventWaitMs);
    QVERIFY(p.errors.isEmpty());
    QCOMPARE(p.terminations, 0);
}

void TstWholeProgram::videoCueStepsAndFrames() {
    const QString clip = m_clips.path(QStringLiteral("clip.avi"));
    if (clip.isEmpty())
        QSKIP("ffmpeg could not make the clip");
    Program p;
    p.open(clip);
    QTRY_VERIFY_WITH_TIMEOUT(p->player().movieOpen(), EventWaitMs);
    TActiveMovie* movie = p.movie();
    // Sets a known start directly on the movie control. Each cue counts from the current position,
    // so the seek has to show before the first cue is sent.
    movie->SetCurrentPosition(2.0);
    QTRY_VERIFY_WITH_TIMEOUT(Near(p, 2.0), EventWaitMs);

    // By the default interval of 1 s, forward and back.
    p.ui().CueForward1->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Near(p, 3.0), EventWaitMs);
    p.ui().CueReview1->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Near(p, 2.0), EventWaitMs);

    // By a typed 0.5.
    p.ui().Edit1->setText(QStringLiteral("0.5"));
    // Checked without a wait: typed text counts at once, with no Enter needed.
    QCOMPARE(p->player().cueInterval(), 0.5);
    p.ui().FwdBtn->click();
    QTRY_VERIFY_WITH_TIMEOUT(Near(p, 2.5), EventWaitMs);
    p.ui().RewBtn->click();
    // The second click follows without waiting for the first seek to show, yet both must count:
    // 2.5 - 0.5 - 0.5 = 1.5.
    p.ui().RewBtn->click();
    QTRY_VERIFY_WITH_TIMEOUT(Near(p, 1.5), EventWaitMs);

    // Frames: whole frames at 25 a second.
    p.ui().FSBtn->click();
    QCOMPARE(movie->DisplayMode(), 1);
    QCOMPARE(p.ui().IntTypeLabel->text(), QStringLiteral("in Frames"));
    QTRY_VERIFY_WITH_TIMEOUT(p.ui().TrackLength->text().startsWith(QStringLiteral("in Frames: ")),
                             EventWaitMs);
    // 1.5 s at 25 frames a second is 37.5, hence 36 to 38; the 5 s clip likewise has about 125
    // frames.
    const double frame = NumberIn(p.ui().TrackLength->text());
    QVERIFY2(frame >= 36 && frame <= 38, qPrintable(p.ui().TrackLength->text()));
    QVERIFY(qAbs(NumberIn(p.ui().Time->text()) - 125) <= 1);
    p.ui().PlayBtn->click();
    QTRY_VERIFY_WITH_TIMEOUT(NumberIn(p.ui().TrackLength->text()) >= 45, EventWaitMs);
    QVERIFY(!p.ui().TrackLength->text().contains(QLatin1Char('.')));
    QVERIFY(p.errors.isEmpty());
}

void TstWholeProgram::exitAtFullScreenEndsTheProgram() {
    const QString clip = m_clips.path(QStringLiteral("clip.avi"));
    if (clip.isEmpty())
        QSKIP("ffmpeg could not make the clip");
    Program p;
    p.open(clip);
    QTRY_VERIFY_WITH_TIMEOUT(p->player().movieOpen(), EventWaitMs);
    p.ui().PlayBtn->click();
    // The size button's last step is full screen.
    while (!p.movie()->FullScreenMode() && p->player().sizeStep() < 10)
        p.ui().ScreenSizeBtn->click();
    // The loop above also gives up at size step 10, so a window that never gets to full screen
    // fails here instead of being clicked forever.
    QVERIFY(p.movie()->FullScreenMode());
    // Exit from the menu, with the program's own ending: a quit of the event
    // loop, which a window refusing to close would cancel.
    p.setTerminate([] { QCoreApplication::quit(); });
    // Exit is triggered from inside a running loop because quit() has no effect without one; a
    // loop ended by quit() returns 0.
    QCOMPARE(runLoopAndQuit([&p] { p.ui().Exit1->trigger(); }, EventWaitMs), 0);
    QVERIFY(p.errors.isEmpty());
}

void TstWholeProgram::midiLoopsAtItsEnd() {
    const QString song = WriteMidi(m_dir.filePath(QStringLiteral("loop song.mid")), 3);
    QVERIFY(!song.isEmpty());
    Program p;
    p.open(song);
    QCOMPARE(int(p->player().route()), int(mrAudio));
    QVERIFY(p.errors.isEmpty());
    QCOMPARE(p.ui().FilePlaying->text(), QStringLiteral("loop song.mid"));
    // A song opens stopped, whereas a movie opens paused.
    QCOMPARE(p.ui().NowPlayLabel->text(), QStringLiteral("Now Stopped: "));

    p.ui().LoopBtn->click();
    p.ui().PlayBtn->click();
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().NowPlayLabel->text(), QStringLiteral("Now Playing: "),
                              EventWaitMs);
    // Near its end first, then back at its start, still playing.
    const qint64 length = p.device()->Length();
    // A position below 600 is also true just after Play, so the end must be seen first to prove a
    // return. With about 1.5 s of song, the two windows (from roughly 1100 ms, and below 600 ms)
    // don't overlap.
    QTRY_VERIFY_WITH_TIMEOUT(p.device()->Position() >= length - 400, EventWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(p.device()->Position() < 600 && p.device()->Mode() == mpPlaying,
                             EventWaitMs);
    QVERIFY(p.errors.isEmpty());
}

void TstWholeProgram::midiNamedKarFallsBackToTheDevice() {
    const QString song = WriteMidi(m_dir.filePath(QStringLiteral("karaoke.kar")), 4);
    QVERIFY(!song.isEmpty());
    Program p;
    p.open(song);
    QCOMPARE(int(p->player().route()), int(mrOther));
    // The movie control reports it cannot open the file; the device takes it.
    QTRY_COMPARE_WITH_TIMEOUT(p->player().loaded(), Player::Loaded::Device, EventWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(p.device()->Enabled() && p.device()->IsOpen(), EventWaitMs);
    QVERIFY(!p.movie()->Enabled());
    QCOMPARE(p.errors, QStringList());
    // Here the movie control's failure must not end the program, unlike a failed .avi, which has
    // no device to fall back on.
    QCOMPARE(p.terminations, 0);

    p.ui().PlayBtn->click();
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().NowPlayLabel->text(), QStringLiteral("Now Playing: "),
                              EventWaitMs);
    // On the device the label has no "in " before it and ends with a blank.
    static const QRegularExpression seconds(QStringLiteral("^Seconds: [0-9]*\\.[0-9][0-9] $"));
    QVERIFY2(seconds.match(p.ui().Time->text()).hasMatch(), qPrintable(p.ui().Time->text()));
}

void TstWholeProgram::discImagePlaysStepsAndLoops() {
    CdImage image;
    QVERIFY(image.write(m_dir.path(), QStringLiteral("disc.cue"), QStringLiteral("disc.bin")));
    // Set before the Program exists and, being declared earlier, destroyed after it, so the
    // variable holds for the program's whole life.
    ScopedEnv device("VISTREL_CD_DEVICE", image.cuePath().toLocal8Bit());
    Program p;
    // Choosing the disc is enough to start it; Play is not clicked.
    p.ui().CDAudio1->trigger();
    QCOMPARE(p.errors, QStringList());
    QCOMPARE(p.ui().TotalFrames->text(), QStringLiteral("Number of Tracks is 3"));
    QCOMPARE(p.ui().FilePlaying->text(), QStringLiteral("CD Audio File"));
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().NowPlayLabel->text(), QStringLiteral("Now Playing: "),
                              EventWaitMs);

    // Forward to track 2, Rewind back to track 1.
    p.ui().ForwardBtn->click();
    // The player's track changes within the click, while the label is given time to follow.
    QCOMPARE(p->player().currentTrack(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().CurrentPosition->text(), QStringLiteral("Current Track is 2"),
                              EventWaitMs);
    p.ui().RewindBtn->click();
    QCOMPARE(p->player().currentTrack(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().CurrentPosition->text(), QStringLiteral("Current Track is 1"),
                              EventWaitMs);

    // Loop on the last track: at its end the disc starts again at track 1.
    p.ui().LoopBtn->click();
    p.ui().ForwardBtn->click();
    p.ui().ForwardBtn->click();
    QCOMPARE(p->player().currentTrack(), 3);
    // The label still reads track 1 from the step before, so track 3 must be seen first; otherwise
    // the next wait could pass before the disc had looped.
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().CurrentPosition->text(), QStringLiteral("Current Track is 3"),
                              EventWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().CurrentPosition->text(), QStringLiteral("Current Track is 1"),
                              EventWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().NowPlayLabel->text(), QStringLiteral("Now Playing: "),
                              EventWaitMs);
    QCOMPARE(p.errors, QStringList());
}

void TstWholeProgram::randomBytesEndTheProgram() {
    const QString path = m_dir.filePath(QStringLiteral("noise.avi"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray bytes(64 * 1024, Qt::Uninitialized);
        // A fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator generator(12345);
        for (char& b : bytes)
            b = char(generator.bounded(256));
        f.write(bytes);
    }
    // The block above has closed the file by now, so all its bytes are written before the program
    // opens it.
    Program p;
    p.open(path);
    QTRY_COMPARE_WITH_TIMEOUT(p.terminations, 1, EventWaitMs);
    QCOMPARE(p.errors.size(), 1);
    const QStringList lines = p.errors.first().split(QLatin1Char('\n'));
    // Checked before the indexing below: a failed QCOMPARE leaves the function, so lines[12] is
    // not reached on a shorter message.
    QCOMPARE(lines.size(), 13);
    QCOMPARE(lines[0], QStringLiteral("This file type, .avi"));
    QCOMPARE(lines[1], QStringLiteral("caused the following error:"));
    // The engine's own account of the error, whose wording isn't fixed, so it only has to be
    // there.
    QVERIFY(!lines[2].isEmpty());
    QCOMPARE(lines[12], QStringLiteral("You may restart Vistrel to try a different media type."));
}

QTEST_MAIN(TstWholeProgram)
#include "tst_wholeprogram_engine.moc"
