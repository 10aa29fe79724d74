// The main window: layout, start state, availability of commands and the
// behaviours of menus, buttons, shortcuts and the error guard.
#include "app/TOpenDialog.h"
#include "support/FormFixture.h"
#include "support/PaintCounter.h"
#include "support/PlaybackSetup.h"
#include "support/Waits.h"
#include "ui_main_form.h"

#include <QAccessible>
#include <QtTest>

namespace {
// Drives a real main form through a fixture that supplies a movie control and a media player which
// tests can script, then compares what the form shows with what its player state says. Each test
// builds its own fixture, so no state passes between tests and they can run alone. The fixture's
// timer is stopped, so buttons catch up with their menu entries only where a test ticks by hand,
// calls ButtonUpdate, starts the timer or opens media. The table of entry and button pairs is
// shared by the availability tests, which look up both sides by object name.
QAction* action(const FormFixture& f, const QString& name) {
    auto* a = f->findChild<QAction*>(name);
    // qFatal ends the whole run, so callers can use the returned pointer without a null check and
    // a misspelt name is reported by name.
    if (!a)
        qFatal("no action %s", qPrintable(name));
    return a;
}

// Looks up by object name as a plain QWidget, so one helper serves every kind of button in the
// table. Menu entries are not widgets and need action() instead.
QWidget* control(const FormFixture& f, const QString& name) {
    auto* w = f->findChild<QWidget*>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

// Shortcuts are delivered only in an active window, so tests that press keys start here. Exposure
// is awaited before activation is asked for, because a window must be on screen before it can
// become active.
void showActive(FormFixture& f) {
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form(), EventWaitMs));
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.form(), EventWaitMs));
}

// The commands whose buttons follow them, in the order the buttons copy them.
const char* const Twins[][2] = {
    {"Play1", "PlayBtn"},
    {"Pause1", "PauseBtn"},
    {"Stop1", "StopBtn"},
    {"Forward1", "ForwardBtn"},
    {"Rewind1", "RewindBtn"},
    {"Loop1", "LoopBtn"},
    {"ProgressBar1", "BarGuageBtn"},
    {"CueForward1", "FwdBtn"},
    {"CueReview1", "RewBtn"},
    {"Shuffle1", "ShuffleBtn"},
    {"Snapshot1", "SnapBtn"},
    {"ToWallpaper1", "WallpaperBtn"},
    {"ToPrinter1", "PrintBtn"},
    {"FS1", "FSBtn"},
    {"CycleVideoSize1", "ScreenSizeBtn"},
    {"MS05X", "msHalfBtn"},
    {"MS10X", "msOriginalBtn"},
    {"MS15X", "msOriginalPlusHalfBtn"},
    {"MS20X", "msTwiceBtn"},
};
} // namespace

// Qt Test runs the private slots in the order they are declared and uses a slot ending in _data to
// supply the rows for the test of the same name. A new test has to be declared here to run at all.
class TstMainForm : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void silverFrameFollowsMovieSize_data();
    void silverFrameFollowsMovieSize();
    void resizingTheWindowLaysItOut();

    void startState();
    void menuEntries_data();
    void menuEntries();
    void buttonsStartAndFollowTheirEntries();
    void availabilitySwitches();
    void buttonsFollowWithinOneTick();
    void codeClickOnDisabledButtonRuns();
    void unchangedAvailabilityCostsNoRepaint();
    void positionLineRepaintsAlone();

    void disabledEntryShortcutDoesNothing();
    void checkMarksFlipOncePerChoice();
    void cueBoxKeepsTypingKeys_data();
    void cueBoxKeepsTypingKeys();
    void errorInHandlerShowsOneBoxAndGoesOn();
    void exitAndClose();
    void assistiveTechnologyReadsCaptionsAndHints();
};

// Expected positions for a given window size. The tool panel is 618 wide and centred, with its top
// 220 above the window's bottom edge. The silver frame's left edge is half the window width minus
// 100 for the movie's starting width of 193.
void TstMainForm::layout_data() {
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("tool");
    QTest::addColumn<QPoint>("options");
    QTest::addColumn<QPoint>("interval");
    QTest::addColumn<int>("silverLeft");

    // Tool left is (640 - 618) / 2 = 11 and its top is 480 - 220 = 260. Stacked, the two side
    // panels sit 174 higher, at 86: options shares the tool panel's left edge, and interval ends
    // at its right edge, 11 + 618 - 134 = 495.
    QTest::newRow("640x480 stacked")
        << QSize(640, 480) << QPoint(11, 260) << QPoint(11, 86) << QPoint(495, 86) << 220;
    // An odd width gives (641 - 618) / 2 = 11.5 and 641 / 2 = 320.5. Both drop the half, so the
    // positions equal those for 640.
    QTest::newRow("641 halves down")
        << QSize(641, 480) << QPoint(11, 260) << QPoint(11, 86) << QPoint(495, 86) << 220;
    QTest::newRow("896 still stacked")
        << QSize(896, 480) << QPoint(139, 260) << QPoint(139, 86) << QPoint(623, 86) << 348;
    // One pixel past 896 the side panels move down beside the tool panel: options at 139 - 134 = 5
    // and interval at 139 + 618 = 757. This row and the one before it pin the switch from both
    // sides, so keep them together.
    QTest::newRow("897 one row") << QSize(897, 480) << QPoint(139, 260) << QPoint(5, 260)
                                 << QPoint(757, 260) << 348;
    QTest::newRow("1000x600 one row")
        << QSize(1000, 600) << QPoint(191, 380) << QPoint(57, 380) << QPoint(809, 380) << 400;
    // At 600 the centring turns negative, (600 - 618) / 2 = -9, and the panel is expected to
    // overhang both edges equally instead of being held at 0.
    QTest::newRow("narrower than the tool panel")
        << QSize(600, 400) << QPoint(-9, 180) << QPoint(-9, 6) << QPoint(475, 6) << 200;
}

// The form is never shown here. Qt holds back the resize event of a hidden widget until it is
// shown, so the layout has to be requested through cleanUpForm() after the resize.
void TstMainForm::layout() {
    QFETCH(QSize, outer);
    QFETCH(QPoint, tool);
    QFETCH(QPoint, options);
    QFETCH(QPoint, interval);
    QFETCH(int, silverLeft);

    FormFixture f;
    f->resize(outer);
    // The expected positions are worked out from the outer size, which holds only while the window
    // frame adds nothing to it. This check stops the test before the positions would be misread.
    QCOMPARE(f->frameGeometry().size(), outer);
    f.cleanUpForm();

    QCOMPARE(f.ui().ToolPanel->pos(), tool);
    QCOMPARE(f.ui().OptionsPanel->pos(), options);
    QCOMPARE(f.ui().IntervalPanel->pos(), interval);
    // The lower panels keep their designed sizes.
    QCOMPARE(f.ui().ToolPanel->size(), QSize(618, 170));
    QCOMPARE(f.ui().OptionsPanel->size(), QSize(134, 170));
    QCOMPARE(f.ui().IntervalPanel->size(), QSize(134, 170));
    // The frame is 12 larger than the movie each way, 193 + 12 = 205 and 161 + 12 = 173, and the
    // movie keeps its offset of (6, 8) inside it.
    QCOMPARE(f.ui().SilverPanel->geometry(), QRect(silverLeft, 2, 205, 173));
    QCOMPARE(f.movie->geometry(), QRect(6, 8, 193, 161));
}

// Frame left is half the window width, less half the movie width, less 4. In the 640 wide window a
// 320 wide movie gives 320 - 160 - 4 = 156, and the frame is 320 + 12 by 240 + 12. The top stays
// at 2 whatever the movie's height.
void TstMainForm::silverFrameFollowsMovieSize_data() {
    QTest::addColumn<QSize>("movie");
    QTest::addColumn<QRect>("silver");
    QTest::newRow("320x240") << QSize(320, 240) << QRect(156, 2, 332, 252);
    // The left edge comes from the movie's width, halved with the remainder dropped.
    QTest::newRow("odd 175x99") << QSize(175, 99) << QRect(229, 2, 187, 111);
    // A movie wider than the window is not scaled or clamped: 320 - 400 - 4 = -84, so the frame
    // runs off both sides.
    QTest::newRow("wider than the window") << QSize(800, 600) << QRect(-84, 2, 812, 612);
}

void TstMainForm::silverFrameFollowsMovieSize() {
    QFETCH(QSize, movie);
    QFETCH(QRect, silver);
    FormFixture f;
    // The size is set before the layout call because the frame is derived from whatever size the
    // movie control has at that moment.
    f.movie->resize(movie);
    f.cleanUpForm();
    QCOMPARE(f.ui().SilverPanel->geometry(), silver);
    QCOMPARE(f.movie->geometry(), QRect(QPoint(6, 8), movie));
}

// Covers the path layout() leaves out: with the window on screen, the resize alone must trigger
// the layout, with no call to cleanUpForm().
void TstMainForm::resizingTheWindowLaysItOut() {
    FormFixture f;
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form(), EventWaitMs));
    QCOMPARE(f->frameGeometry().size(), QSize(640, 480));
    f->resize(1000, 600);
    // The resize event may arrive later, so the first position is polled. The two that follow are
    // read without waiting, which requires one layout pass to move all the panels.
    QTRY_COMPARE_WITH_TIMEOUT(f.ui().ToolPanel->pos(), QPoint(191, 380), EventWaitMs);
    QCOMPARE(f.ui().OptionsPanel->pos(), QPoint(57, 380));
    QCOMPARE(f.ui().SilverPanel->pos(), QPoint(400, 2));
}

// Pins the values a form has before any command has run. Many other tests start from these without
// checking them, for example that Edit1 and most player commands are disabled.
void TstMainForm::startState() {
    FormFixture f;
    const ViewState& s = f.state();
    const Player& player = f->player();
    QCOMPARE(player.route(), mrNone);
    QVERIFY(s.ProgressBarOn);
    QVERIFY(!player.loopOn() && !player.shuffleOn() && !player.discEjected());
    QVERIFY(!player.movieOpen() && !player.onDevice());
    QCOMPARE(player.sizeStep(), 0);
    QCOMPARE(player.trackCount(), 0);
    QCOMPARE(player.currentTrack(), 0);
    QCOMPARE(player.playTrack(), 0);
    QCOMPARE(player.cueInterval(), 1.0);
    QCOMPARE(s.PositionDecimals, 2);
    QCOMPARE(s.PositionUnitText, QStringLiteral("Seconds: "));
    QVERIFY(player.extension().isEmpty());

    QCOMPARE(f->windowTitle(), QStringLiteral("Vistrel"));
    QCOMPARE(f->size(), QSize(640, 480));
    // With nine filters in the list, index 9 is the last one counted from 1. Adding a filter means
    // looking at both numbers.
    QCOMPARE(f.dialog()->FilterIndex(), 9);
    QCOMPARE(TOpenDialog::ParseFilter(f.dialog()->Filter()).size(), 9);

    // The engines: the movie control hidden in the silver frame, the MCI
    // device switched off.
    QCOMPARE(f.movie->parentWidget(), f.ui().SilverPanel);
    // The form has not been shown, so isVisible() would be false for every child. isHidden() tells
    // whether this control itself was hidden.
    QVERIFY(f.movie->isHidden());
    QCOMPARE(f.movie->focusPolicy(), Qt::NoFocus);
    QVERIFY(!f.player->Enabled());

    // The box text has to agree with the player's cue interval of 1.0 checked above, as both
    // describe the same starting value.
    QCOMPARE(f.ui().Edit1->text(), QStringLiteral("1"));
    QCOMPARE(f.ui().Edit1->maxLength(), 12);
    QVERIFY(!f.ui().Edit1->isEnabled());
    QVERIFY(f.ui().msOriginalBtn->isChecked());
    QCOMPARE(f.ui().PosGuage->Progress(), 0);
    // isVisibleTo() asks whether the panel would appear if the form were shown, which is the only
    // useful question while the form is still hidden.
    QVERIFY(f.ui().GuagePanel->isVisibleTo(f.form()));

    // The timer ticks every 100 ms from the start (the fixture stops it).
    TMainForm plain(new FakeMovie, new TMediaPlayer(std::make_unique<FakeMciDriverFactory>()));
    QVERIFY(plain.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    QCOMPARE(plain.findChild<QTimer*>(QStringLiteral("Timer1"))->interval(), 100);
}

// One row per menu entry, named after the entry so that a failure points straight at it. An entry
// added to the menu is not covered until it gets a row here.
void TstMainForm::menuEntries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");

    // Plain literals keep the table readable. Qt Test turns a const char* streamed into a row into
    // a QString, which matches the column types declared above.
    struct Row {
        const char* name;
        const char* caption;
        const char* shortcut;
        bool enabled;
        bool checked;
    };
    // Before media is opened, the entries that act on it are disabled, while opening, choosing a
    // media type and help are available. ProgressBar1 is the one option that is already usable. A
    // mark does not depend on availability: MS10X is checked although disabled.
    const Row rows[] = {
        {"Open1", "&Open", "Ctrl+O", true, false},
        {"Exit1", "E&xit", "Alt+F4", true, false},
        {"Play1", "&Play", "Up", false, false},
        {"Pause1", "Pa&use", "Down", false, false},
        {"Stop1", "&Stop", "S", false, false},
        {"Rewind1", "&Rewind", "Home", false, false},
        {"Forward1", "&Forward", "End", false, false},
        {"CueReview1", "Cue Re&view", "Left", false, false},
        {"CueForward1", "Cue For&ward", "Right", false, false},
        {"Snapshot1", "&Copy Snapshot", "Ctrl+C", false, false},
        {"ToWallpaper1", "To &Wallpaper", "Ctrl+W", false, false},
        {"ToPrinter1", "Print &Image", "Ctrl+P", false, false},
        {"CDAudio1", "&CD Audio CDA", "Ctrl+Shift+C", true, false},
        {"MIDI1", "&MIDI Sequencer MIDI", "Ctrl+Shift+M", true, false},
        {"WAV1", "Windows Audio &WAV", "Ctrl+Shift+W", true, false},
        {"VideoAVI1", "Windows Video &AVI", "Ctrl+Shift+A", true, false},
        {"MPEGVideo1", "M&PEG Video MPEG, MPG, MPE, MPV", "Ctrl+Shift+P", true, false},
        {"MPEGAudio1", "MPE&G Audio MP2, MP3, MPA", "Ctrl+Shift+G", true, false},
        {"QuickTimeVideo1", "&QuickTime Video QT, MOV", "Ctrl+Shift+Q", true, false},
        {"AIFF1", "Audio Interchange File Format AIF&F, AIF, AIFC", "Ctrl+Shift+F", true, false},
        {"Other1", "&Other", "Ctrl+Shift+O", true, false},
        {"Loop1", "&Loop", "L", false, false},
        {"Shuffle1", "S&huffle", "H", false, false},
        {"ProgressBar1", "Progress &Bar", "B", true, true},
        {"FS1", "&Frames/Seconds", "F", false, false},
        {"CycleVideoSize1", "Cycle &Video Size", "V", false, false},
        {"MS05X", "Movie &Speed 0.5 X", "F5", false, false},
        {"MS10X", "Movie &Speed 1.0 X", "F6", false, true},
        {"MS15X", "Movie &Speed 1.5 X", "F7", false, false},
        {"MS20X", "Movie &Speed 2.0 X", "F8", false, false},
        {"Help2", "&Help", "F1", true, false},
        {"About1", "&About", "Ctrl+F1", true, false},
        {"TechSupport1", "&Technical Support", "Ctrl+T", true, false},
        {"VistrelHomePage1", "&Vistrel Home Page", "Ctrl+E", true, false},
        {"MTS2", "&Morvane Technology Services", "Ctrl+D", true, false},
    };
    for (const Row& r : rows)
        QTest::newRow(r.name) << r.name << r.caption << r.shortcut << r.enabled << r.checked;
}

void TstMainForm::menuEntries() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    FormFixture f;
    QAction* a = action(f, name);
    QCOMPARE(a->text(), caption);
    // Comparing key sequences instead of text keeps the result independent of how the platform
    // spells its modifier keys.
    QCOMPARE(a->shortcut(), QKeySequence::fromString(shortcut));
    QCOMPARE(a->isEnabled(), enabled);
    QCOMPARE(a->isChecked(), checked);
    // Every entry sits in the main menu, where its shortcut works window-wide.
    QCOMPARE(a->shortcutContext(), Qt::WindowShortcut);
    // An action that belongs to no widget never receives its shortcut, so an entry left out of the
    // menu would fail here even with its other properties right.
    QVERIFY(!a->associatedObjects().isEmpty());
}

// Buttons and entries may disagree between construction and the first copy. This checks the
// designed state first, then that a single ButtonUpdate() brings every pair into agreement.
void TstMainForm::buttonsStartAndFollowTheirEntries() {
    FormFixture f;
    // The design: only these buttons start disabled; the rest wait for the
    // first tick to follow their entries.
    const QStringList startDisabled = {"PlayBtn",      "LoopBtn",  "ShuffleBtn", "SnapBtn",
                                       "WallpaperBtn", "PrintBtn", "FSBtn"};
    // The inequality works as an exclusive or: a listed button must be disabled and an unlisted
    // one enabled. PlayBtn passes as false != true, PauseBtn as true != false.
    for (const auto& twin : Twins) {
        const QString button = QString::fromLatin1(twin[1]);
        QVERIFY2(control(f, button)->isEnabled() != startDisabled.contains(button),
                 qPrintable(button));
    }

    f->ButtonUpdate();
    for (const auto& twin : Twins)
        QVERIFY2(control(f, twin[1])->isEnabled() == action(f, twin[0])->isEnabled(), twin[1]);
    // After the first copy only the progress-bar toggle is reachable.
    QVERIFY(f.ui().BarGuageBtn->isEnabled());
    QVERIFY(!f.ui().PauseBtn->isEnabled());
    QVERIFY(!f.ui().msOriginalBtn->isEnabled());
}

// Follows the entries and buttons through an open and a withdrawal. ProgressBar1 is given the
// value opposite to the one each step sets on the other entries, so a routine that wrote to it
// would be caught.
void TstMainForm::availabilitySwitches() {
    FormFixture f;
    f.ui().ProgressBar1->setEnabled(false); // neither routine touches it

    // The entries show what the player offers: every command once an engine
    // has taken media (the buttons follow at once), then a movie takes off
    // Shuffle, whose button follows at the next tick.
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    for (const auto& twin : Twins) {
        if (QLatin1String(twin[0]) == QLatin1String("ProgressBar1"))
            continue;
        // Shuffle1 is the exception on the entry side only. Its button must still be enabled,
        // because the copy took place before the movie switched the entry off.
        const bool shuffle = QLatin1String(twin[0]) == QLatin1String("Shuffle1");
        QVERIFY2(action(f, twin[0])->isEnabled() == !shuffle, twin[0]);
        QVERIFY2(control(f, twin[1])->isEnabled(), twin[1]); // copied at once
    }
    QVERIFY(f.ui().Edit1->isEnabled());
    QVERIFY(!f.ui().ProgressBar1->isEnabled());
    // The entry was left alone, yet its button was copied along with the rest, so it shows the
    // disabled state set at the top.
    QVERIFY(!f.ui().BarGuageBtn->isEnabled());

    // None once they are withdrawn for another open: the buttons follow at
    // once.
    f.ui().ProgressBar1->setEnabled(true);
    // Media is opened first so that there is something to withdraw. The cancelled dialog then
    // leaves the form as it stands after the withdrawal, with no new open to switch the commands
    // on again.
    OpenMidi(f);
    f.cancelDialog();
    f->Open1Click();
    for (const auto& twin : Twins) {
        if (QLatin1String(twin[0]) == QLatin1String("ProgressBar1"))
            continue;
        QVERIFY2(!action(f, twin[0])->isEnabled(), twin[0]);
        QVERIFY2(!control(f, twin[1])->isEnabled(), twin[1]);
    }
    QVERIFY(!f.ui().Edit1->isEnabled());
    QVERIFY(f.ui().ProgressBar1->isEnabled());

    // No pair is skipped this time: after an explicit copy the progress bar button has to match
    // its entry as well.
    f->ButtonUpdate();
    for (const auto& twin : Twins)
        QVERIFY2(control(f, twin[1])->isEnabled() == action(f, twin[0])->isEnabled(), twin[1]);
}

// Uses the real timer for the first half and a tick called by hand for the second, where the state
// between two ticks is what matters.
void TstMainForm::buttonsFollowWithinOneTick() {
    FormFixture f;
    QVERIFY(f.ui().PauseBtn->isEnabled()); // as designed, before the first tick
    // Looked at as the first tick ends (the spy hears the tick after the
    // form's own handler), however late the tick comes.
    QSignalSpy ticks(f.timer(), &QTimer::timeout);
    f.startTimer();
    QVERIFY(ticks.wait(EventWaitMs));
    QCOMPARE(ticks.count(), 1);
    QVERIFY(!f.ui().PauseBtn->isEnabled());
    for (const auto& twin : Twins)
        QVERIFY2(control(f, twin[1])->isEnabled() == action(f, twin[0])->isEnabled(), twin[1]);

    // After an open, what the open took off after switching everything on
    // stays reachable on its button until the next tick.
    f.timer()->stop();
    // With the timer stopped just before, no tick can slip in during the open and close the gap
    // between Shuffle1 and its button before it is checked.
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    QVERIFY(!f.ui().Shuffle1->isEnabled());
    QVERIFY(f.ui().ShuffleBtn->isEnabled());
    f->Timer1Timer();
    QVERIFY(!f.ui().ShuffleBtn->isEnabled());
}

// The entry and its button are forced apart to show that the menu path does not depend on the
// button being enabled. A handler that merely clicked the button would do nothing here.
void TstMainForm::codeClickOnDisabledButtonRuns() {
    FormFixture f;
    f.answerDialog(QStringLiteral("/media/clip.avi"));
    f.ui().Open1->trigger();
    QVERIFY(f->player().movieOpen());
    // Only the button is switched off. As the timer is stopped, nothing copies the entry's enabled
    // state back onto it before the clicks.
    f.ui().PlayBtn->setEnabled(false);
    // Opening may have called the movie control already, so the log is emptied to make the counts
    // below cover the two clicks alone.
    f.movie->clearLog();

    // A click on the disabled button does nothing...
    f.ui().PlayBtn->click();
    QCOMPARE(f.movie->callCount(QStringLiteral("Run")), 0);
    // ...but the menu entry forwards to the button's handler, which runs.
    QVERIFY(f.ui().Play1->isEnabled());
    f.ui().Play1->trigger();
    QCOMPARE(f.movie->callCount(QStringLiteral("Run")), 1);
    QVERIFY(f.errors.isEmpty());
}

// ButtonUpdate() runs on every tick, so writing an unchanged state must not cause painting. The
// same is asked of writing a label's own text back to it.
void TstMainForm::unchangedAvailabilityCostsNoRepaint() {
    FormFixture f;
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form(), EventWaitMs));
    // The first copy really changes buttons, PauseBtn for one. It is made and painted before the
    // counter starts watching, or those paints would be counted.
    f->ButtonUpdate();
    QApplication::processEvents();

    PaintCounter counter;
    for (const auto& twin : Twins)
        counter.watch(control(f, twin[1]));
    counter.watch(f.ui().CurrentPosition);
    // Events are processed in each round because a paint request is only queued by the change.
    // Without that the count would be zero whatever was requested.
    for (int i = 0; i < 3; ++i) {
        f->ButtonUpdate();
        f.ui().CurrentPosition->setText(f.ui().CurrentPosition->text());
        QApplication::processEvents();
    }
    QCOMPARE(counter.paints, 0);

    // A change does repaint.
    f.ui().Pause1->setEnabled(true);
    // This also shows that the counter is able to see paints, which gives the zero above its
    // meaning.
    f->ButtonUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, EventWaitMs);
}

void TstMainForm::positionLineRepaintsAlone() {
    // Each tick of a playing movie writes its position into the line under
    // "Current Position", which overlaps the bottom of that caption: the
    // caption, unchanged, is not painted again.
    FormFixture f;
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form(), EventWaitMs));
    f.ui().CurrentPosition->setText(QStringLiteral("Current Position "));
    f.ui().TrackLength->setText(QStringLiteral("in s   0.0 "));
    QApplication::processEvents();
    // The overlap is the condition under test. If a layout change separated the two labels, the
    // caption would stay unpainted for a trivial reason, so the test stops here instead.
    QVERIFY(f.ui().CurrentPosition->geometry().intersects(f.ui().TrackLength->geometry()));
    PaintCounter caption;
    caption.watch(f.ui().CurrentPosition);
    PaintCounter position;
    position.watch(f.ui().TrackLength);
    // Each text differs from the one before, so each must paint the position line. The count is
    // taken before the write, and waiting for it to grow ensures the paint has happened before the
    // caption's total is read.
    for (const char* text : {"in s   0.1 ", "in s   0.2 ", "in s  10.3 "}) {
        const int before = position.paints;
        f.ui().TrackLength->setText(QString::fromLatin1(text));
        QTRY_VERIFY_WITH_TIMEOUT(position.paints > before, EventWaitMs);
    }
    QCOMPARE(caption.paints, 0);
}

// The same two keys are pressed before and after enabling the entries. The second round shows that
// the keys do reach the window, so the silence in the first comes from the entries being disabled.
void TstMainForm::disabledEntryShortcutDoesNothing() {
    FormFixture f;
    showActive(f);
    QSignalSpy stop(f.ui().Stop1, &QAction::triggered);
    QSignalSpy play(f.ui().Play1, &QAction::triggered);

    QTest::keyClick(f.form(), Qt::Key_S);
    QTest::keyClick(f.form(), Qt::Key_Up);
    QCOMPARE(stop.count(), 0);
    QCOMPARE(play.count(), 0);

    f.ui().Stop1->setEnabled(true);
    f.ui().Play1->setEnabled(true);
    QTest::keyClick(f.form(), Qt::Key_S);
    QTest::keyClick(f.form(), Qt::Key_Up);
    QCOMPARE(stop.count(), 1);
    QCOMPARE(play.count(), 1);

    // A shortcut with modifiers reaches its handler from anywhere in the window.
    QTest::keyClick(f.ui().BarGuageBtn, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f->player().route(), mrAudio);
    QVERIFY(f.ui().MIDI1->isChecked());
}

// A mark and the state behind it must change together, once per choice, whether the choice comes
// from a key or from the menu. A second flip would put the mark back and leave it contradicting
// the player.
void TstMainForm::checkMarksFlipOncePerChoice() {
    FormFixture f;
    showActive(f);
    // Loop1 starts disabled, and a disabled action ignores both its shortcut and trigger().
    f.ui().Loop1->setEnabled(true);

    // The handlers set the marks; choosing an entry must not flip them as well.
    QTest::keyClick(f.form(), Qt::Key_L);
    QVERIFY(f.ui().Loop1->isChecked());
    QVERIFY(f->player().loopOn());
    f.ui().Loop1->trigger();
    QVERIFY(!f.ui().Loop1->isChecked());
    QVERIFY(!f->player().loopOn());

    // The progress bar option starts on, so a single press must clear both the mark and the flag.
    QTest::keyClick(f.form(), Qt::Key_B);
    QVERIFY(!f.ui().ProgressBar1->isChecked());
    QVERIFY(!f.state().ProgressBarOn);

    // Choosing the Media entry that is already marked keeps its mark.
    f.ui().MIDI1->trigger();
    f.ui().MIDI1->trigger();
    QVERIFY(f.ui().MIDI1->isChecked());
}

// The box holds "1" with the cursor behind it. A letter key is appended in lower case, giving "1s"
// for S, while cursor keys leave the text alone. The key is stored as int and cast back when it is
// pressed.
void TstMainForm::cueBoxKeepsTypingKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text"); // the box after the key, cursor at the end before it

    QTest::newRow("S") << int(Qt::Key_S) << "Stop1"
                       << "1s";
    QTest::newRow("L") << int(Qt::Key_L) << "Loop1"
                       << "1l";
    QTest::newRow("H") << int(Qt::Key_H) << "Shuffle1"
                       << "1h";
    QTest::newRow("B") << int(Qt::Key_B) << "ProgressBar1"
                       << "1b";
    QTest::newRow("F") << int(Qt::Key_F) << "FS1"
                       << "1f";
    QTest::newRow("V") << int(Qt::Key_V) << "CycleVideoSize1"
                       << "1v";
    QTest::newRow("Left") << int(Qt::Key_Left) << "CueReview1"
                          << "1";
    QTest::newRow("Right") << int(Qt::Key_Right) << "CueForward1"
                           << "1";
    QTest::newRow("Home") << int(Qt::Key_Home) << "Rewind1"
                          << "1";
    QTest::newRow("End") << int(Qt::Key_End) << "Forward1"
                         << "1";
    QTest::newRow("Up") << int(Qt::Key_Up) << "Play1"
                        << "1";
    QTest::newRow("Down") << int(Qt::Key_Down) << "Pause1"
                          << "1";
}

// The focused box must keep the keys that double as menu shortcuts. Each row presses its key
// twice, first in the box and then on a button, with one spy counting across both.
void TstMainForm::cueBoxKeepsTypingKeys() {
    QFETCH(int, key);
    QFETCH(QString, entry);
    QFETCH(QString, text);

    FormFixture f;
    showActive(f);
    QAction* item = action(f, entry);
    // The entry must be able to fire. If it stayed disabled, the zero count below would say
    // nothing about the box.
    item->setEnabled(true);
    QSignalSpy fired(item, &QAction::triggered);

    f.ui().Edit1->setEnabled(true);
    f.ui().Edit1->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(f.ui().Edit1->hasFocus(), EventWaitMs);
    // The false argument moves the cursor without selecting, so a typed letter is added after the
    // "1" and does not replace it.
    f.ui().Edit1->end(false);
    QTest::keyClick(f.ui().Edit1, Qt::Key(key));
    QCOMPARE(fired.count(), 0);
    QCOMPARE(f.ui().Edit1->text(), text);
    // Only these two keys have a visible effect on a one-character text, moving the cursor from 1
    // to 0. Right and End find it at the end already.
    if (key == Qt::Key_Left || key == Qt::Key_Home)
        QCOMPARE(f.ui().Edit1->cursorPosition(), 0); // the box moved its cursor

    // With the focus elsewhere the key is the entry's shortcut again.
    f.ui().BarGuageBtn->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(f.ui().BarGuageBtn->hasFocus(), EventWaitMs);
    QTest::keyClick(f.ui().BarGuageBtn, Qt::Key(key));
    QCOMPARE(fired.count(), 1);
}

// An exception thrown in a menu handler must be reported once and must not end the program. Steps
// completed before it are kept, not rolled back.
void TstMainForm::errorInHandlerShowsOneBoxAndGoesOn() {
    FormFixture f;
    // The failure is armed for one call of DisplayMode, so the second WAV1 choice further down
    // gets through the same step.
    f.movie->throwOnNext(QStringLiteral("DisplayMode"), QStringLiteral("Display mode unavailable"));

    // WAV audio ends by reading the movie control's display mode; it fails there.
    f.ui().WAV1->trigger();
    QCOMPARE(f.errors, QStringList{QStringLiteral("Display mode unavailable")});
    QCOMPARE(f->player().route(), mrWavAudio); // the steps before the failure stand

    // The program goes on: the next command works and shows nothing.
    f.ui().MIDI1->trigger();
    QCOMPARE(f->player().route(), mrAudio);
    // MIDI1 has moved the route away in between, so finding mrWavAudio again shows that this
    // second choice did its work. The error count still being 1 shows that it finished without
    // another box.
    f.ui().WAV1->trigger();
    QCOMPARE(f->player().route(), mrWavAudio);
    QCOMPARE(f.errors.size(), 1);
    QCOMPARE(f.terminations, 0);
}

// The fixture counts the request to terminate and the test process carries on, which lets the same
// window be closed afterwards.
void TstMainForm::exitAndClose() {
    FormFixture f;
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form(), EventWaitMs));
    f.ui().Exit1->trigger();
    QCOMPARE(f.terminations, 1);

    // A non-null image is planted after Exit1 has run, so finding it null later can only be the
    // result of closing the window.
    f.frameBitmap() = QImage(4, 4, QImage::Format_RGB32);
    QVERIFY(f->close());
    QVERIFY(f.frameBitmap().isNull());
}

// Reads the widgets through Qt's accessibility interface, as a screen reader would, and not
// through their own text properties.
void TstMainForm::assistiveTechnologyReadsCaptionsAndHints() {
    FormFixture f;
    struct Expect {
        QWidget* widget;
        const char* name;
        const char* description;
    };
    const Expect expects[] = {
        {f.ui().PlayBtn, "Play", "Play Selection"},
        {f.ui().LoopBtn, "Loop", "Toggle Looping of Selection"},
        {f.ui().msTwiceBtn, "2.0 X", "Play at Twice Original Speed"},
        {f.ui().CurrentPosition, "Current Position:", ""},
    };
    for (const Expect& e : expects) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(e.widget);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QString::fromLatin1(e.name));
        // An empty description in the table means it is not checked, not that the widget must have
        // none.
        if (*e.description)
            QCOMPARE(iface->text(QAccessible::Description), QString::fromLatin1(e.description));
    }
    // 42 differs from the gauge's starting value of 0, so the value read back must have followed
    // the change.
    f.ui().PosGuage->SetProgress(42);
    QAccessibleInterface* gauge = QAccessible::queryAccessibleInterface(f.ui().PosGuage);
    QVERIFY(gauge && gauge->valueInterface());
    QCOMPARE(gauge->valueInterface()->currentValue().toInt(), 42);
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstMainForm)
#include "tst_mainform.moc"
