// Cue forward and cue review by the interval in Edit1, and the entry of that
// interval.
#include "support/PlaybackSetup.h"
#include "ui_main_form.h"

#include <QtTest>

namespace {

// Movie routes stand at 4 s of 10 s; device routes at 10 s of 60 s (the disc
// 10 s into track 1).
void Prepare(FormFixture& f, TestRoute route, bool playing) {
    OpenRoute(f, route);
    f.movie->position = 4;
    if (!OnMovieControl(route)) {
        // The disc is already playing once it is open, so it is the one device route that needs no
        // Play for the playing case and a Stop for the idle one.
        if (playing && route != Disc)
            f->PlayBtnClick();
        if (!playing && route == Disc)
            f.player->Stop();
        // Set after Play or Stop, so neither can shift the starting point. The disc counts in CD
        // frames, 75 a second, so 10 * 75 is 10 s; the other devices count in milliseconds, so
        // 10000 is 10 s too.
        f.drivers->last()->setPosition(route == Disc ? 10 * 75 : 10000);
    }
}

// Where the route's engine stands: the movie's position, or the device's
// mode and milliseconds.
QString Where(FormFixture& f, TestRoute route) {
    // The two forms returned here are the ones the expected columns must use: a bare "5" for a
    // movie, "playing 13000" for a device.
    if (OnMovieControl(route))
        return QString::number(f.movie->position);
    FakeMciDriver* driver = f.drivers->last();
    // Any mode but mpPlaying reads as stopped. The position is scaled to milliseconds before the
    // division, so the disc's 750 frames give 750 * 1000 / 75 = 10000.
    return QStringLiteral("%1 %2")
        .arg(f.player->Mode() == mpPlaying ? QStringLiteral("playing") : QStringLiteral("stopped"))
        .arg(driver->position() * 1000 / driver->unitsPerSecond());
}

} // namespace

// The interval follows two rules here. On the movie control the text of Edit1 is judged as soon as
// it changes and replaced when it is unusable. On a MIDI device the box is left alone until a cue
// command runs, and that command insists on a whole number.
class TstCue : public QObject {
    Q_OBJECT
private slots:
    void cueStep_data();
    void cueStep();
    void midiStepsNeverPassAnEnd_data();
    void midiStepsNeverPassAnEnd();
    void negativeIntervalOnAMovie();
    void intervalEntry_data();
    void intervalEntry();
    void intervalShorterMovie();
    void intervalBoxIgnoredOffTheMovieControl();
    void midiIntervalMustBeWhole_data();
    void midiIntervalMustBeWhole();
};

// Both results of a row are counted from the same start: interval 1 from 4 s gives 5 forward and 3
// in review. The route travels as an int and is cast back in cueStep.
void TstCue::cueStep_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("forward");
    QTest::addColumn<QString>("review");

    QTest::newRow("video") << int(Video) << false << "1"
                           << "5"
                           << "3";
    QTest::newRow("video, half a second") << int(Video) << false << "0.5"
                                          << "4.5"
                                          << "3.5";
    QTest::newRow("sampled audio") << int(Wave) << false << "1"
                                   << "5"
                                   << "3";
    QTest::newRow("other, movie control") << int(OtherMovie) << false << "2"
                                          << "6"
                                          << "2";
    // The interval is in seconds and the device in milliseconds, so 1 moves 10000 to 11000 or
    // 9000. The next row shows that a playing device still plays after the step.
    QTest::newRow("midi, stopped") << int(Midi) << false << "1"
                                   << "stopped 11000"
                                   << "stopped 9000";
    QTest::newRow("midi, playing") << int(Midi) << true << "3"
                                   << "playing 13000"
                                   << "playing 7000";
    // A video device steps by a tenth of its length; without video nothing moves.
    QTest::newRow("other, video device") << int(OtherVideoDevice) << false << "1"
                                         << "stopped 16000"
                                         << "stopped 4000";
    QTest::newRow("other, audio device") << int(OtherAudioDevice) << true << "1"
                                         << "playing 10000"
                                         << "playing 10000";
    // Both commands are unavailable on the disc.
    QTest::newRow("disc") << int(Disc) << true << "1"
                          << "playing 10000"
                          << "playing 10000";
}

void TstCue::cueStep() {
    QFETCH(int, route);
    QFETCH(bool, playing);
    QFETCH(QString, text);
    QFETCH(QString, forward);
    QFETCH(QString, review);

    // Each direction gets a fresh form; otherwise review would start where forward ended and the
    // first video row would end at 4, not 3.
    for (const bool isForward : {true, false}) {
        FormFixture f;
        Prepare(f, TestRoute(route), playing);
        f.ui().Edit1->setText(text);
        // From the menu, as the user would.
        (isForward ? f.ui().CueForward1 : f.ui().CueReview1)->trigger();
        // This also covers the rows that must not move: they stay put without reporting an error.
        QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('|')));
        QCOMPARE(Where(f, TestRoute(route)), isForward ? forward : review);
    }
}

// A step is taken only when more than the whole interval is left; it is never cut short to land on
// the end. With 60 s and an interval of 5 s, 54999 moves to 59999, while 55000, which would land
// exactly on the end, stays.
void TstCue::midiStepsNeverPassAnEnd_data() {
    QTest::addColumn<bool>("forward");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("forward, exactly 5 s left") << true << qint64(55000) << qint64(55000);
    QTest::newRow("forward, less than 5 s left") << true << qint64(58000) << qint64(58000);
    QTest::newRow("forward, just over 5 s left") << true << qint64(54999) << qint64(59999);
    QTest::newRow("review, exactly 5 s in") << false << qint64(5000) << qint64(5000);
    QTest::newRow("review, less than 5 s in") << false << qint64(2000) << qint64(2000);
    QTest::newRow("review, just over 5 s in") << false << qint64(5001) << qint64(1);
}

void TstCue::midiStepsNeverPassAnEnd() {
    QFETCH(bool, forward);
    QFETCH(qint64, position);
    QFETCH(qint64, expected);

    FormFixture f;
    OpenMidi(f, 60000);
    f.ui().Edit1->setText(QStringLiteral("5"));
    f.drivers->last()->setPosition(position);
    // These are the button handlers; cueStep goes through the menu entries instead.
    if (forward)
        f->FwdBtnClick();
    else
        f->RewBtnClick();
    QCOMPARE(f.drivers->last()->position(), expected);
}

void TstCue::negativeIntervalOnAMovie() {
    FormFixture f;
    Prepare(f, Video, false);
    f.ui().Edit1->setText(QStringLiteral("-2"));
    QCOMPARE(f->player().cueInterval(), -2.0);
    QCOMPARE(f.ui().Edit1->text(), QStringLiteral("-2"));
    // A negative interval is kept and turns the commands round: forward goes from 4 to 4 + (-2) =
    // 2, and the two reviews then go to 4 and 6.
    f->FwdBtnClick();
    QCOMPARE(f.movie->position, 2.0);
    f->RewBtnClick();
    f->RewBtnClick();
    QCOMPARE(f.movie->position, 6.0);
}

void TstCue::intervalEntry_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("frames");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("interval");

    // The box is compared character by character, so the leading blanks are part of the expected
    // text.
    const QString secondsReset = QStringLiteral("        1.00");
    const QString framesReset = QStringLiteral("           1");
    QTest::newRow("0") << "0" << false << secondsReset << 1.0;
    QTest::newRow("lone point") << "." << false << secondsReset << 1.0;
    QTest::newRow("lone minus") << "-" << false << secondsReset << 1.0;
    QTest::newRow("empty") << "" << false << secondsReset << 1.0;
    QTest::newRow("no leading digits") << "x5" << false << secondsReset << 1.0;
    // The movie lasts 10 s, so 11 is refused, as is 1.5e1, which is 15. The limit itself is
    // allowed: see the row with 10.
    QTest::newRow("longer than the movie") << "11" << false << secondsReset << 1.0;
    QTest::newRow("exponent longer than the movie") << "1.5e1" << false << secondsReset << 1.0;
    QTest::newRow("out of range") << "1e999" << false << secondsReset << 1.0;
    QTest::newRow("0 in frames") << "0" << true << framesReset << 1.0;
    QTest::newRow("stands") << "2.5" << false << "2.5" << 2.5;
    // Only the leading number counts, here +3e0 = 3, and the text stays as typed.
    QTest::newRow("stands with blanks and a tail") << "  +3e0 s" << false << "  +3e0 s" << 3.0;
    QTest::newRow("the whole movie stands") << "10" << false << "10" << 10.0;
    // Writing the reset text changes the box and so has it judged again; it must pass that check
    // itself, as 1 does for a movie of 10 s.
    QTest::newRow("reset text stands") << "        1.00" << false << "        1.00" << 1.0;
}

void TstCue::intervalEntry() {
    QFETCH(QString, text);
    QFETCH(bool, frames);
    QFETCH(QString, shown);
    QFETCH(double, interval);

    FormFixture f;
    Prepare(f, Video, false);
    if (frames)
        f->FSBtnClick();
    // No row expects 7, so a result of 1.0 must come from the new text and cannot be left over
    // from before.
    f->player().setCueInterval(7);
    f.ui().Edit1->setText(text);
    QCOMPARE(f.ui().Edit1->text(), shown);
    QCOMPARE(f->player().cueInterval(), interval);
    // Unusable text is replaced silently here, unlike on a MIDI device.
    QVERIFY(f.errors.isEmpty());
}

void TstCue::intervalShorterMovie() {
    // Shorter than 1: the reset text is judged again and written once more,
    // which changes nothing.
    FormFixture f;
    Prepare(f, Wave, false);
    f.movie->duration = 0.5;
    int changes = 0;
    connect(f.ui().Edit1, &QLineEdit::textChanged, [&changes] { ++changes; });
    f.ui().Edit1->setText(QStringLiteral("3"));
    QCOMPARE(f.ui().Edit1->text(), QStringLiteral("        1.00"));
    QCOMPARE(f->player().cueInterval(), 1.0);
    // The first change is the "3", the second the reset text. QLineEdit signals textChanged only
    // when the text differs, so writing the same reset text once more raises no third change, and
    // the chain ends there.
    QCOMPARE(changes, 2);
}

void TstCue::intervalBoxIgnoredOffTheMovieControl() {
    FormFixture f;
    Prepare(f, Midi, false);
    f->player().setCueInterval(7);
    f.ui().Edit1->setText(QStringLiteral("0"));
    // On the movie control a 0 would have been replaced at once and the interval set to 1.
    QCOMPARE(f.ui().Edit1->text(), QStringLiteral("0"));
    QCOMPARE(f->player().cueInterval(), 7.0);
}

void TstCue::midiIntervalMustBeWhole_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("forward");
    QTest::newRow("decimal") << "1.5" << true;
    QTest::newRow("empty") << "" << false;
    // What a movie leaves in the box is no valid MIDI interval, because of its decimal point.
    QTest::newRow("movie reset text") << "        1.00" << true;
    QTest::newRow("trailing blank") << "2 " << false;
    // Digits only, but beyond the 2147483647 that a 32-bit int can hold.
    QTest::newRow("too large") << "99999999999" << true;
}

void TstCue::midiIntervalMustBeWhole() {
    QFETCH(QString, text);
    QFETCH(bool, forward);

    FormFixture f;
    Prepare(f, Midi, true);
    f.ui().Edit1->setText(text);
    // Forgets the calls made by opening and Play, so the empty list expected below speaks for the
    // cue command alone.
    f.drivers->last()->clearCalls();
    (forward ? f.ui().CueForward1 : f.ui().CueReview1)->trigger();

    QCOMPARE(f.errors, QStringList{QStringLiteral("'%1' is not a valid integer value").arg(text)});
    // The device plays on where it was.
    QCOMPARE(f.drivers->last()->calls(), QStringList());
    QCOMPARE(Where(f, Midi), QStringLiteral("playing 10000"));
    // A bad interval ends the command, not the program.
    QCOMPARE(f.terminations, 0);
}

QTEST_MAIN(TstCue)
#include "tst_cue.moc"
