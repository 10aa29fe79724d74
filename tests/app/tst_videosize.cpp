// The video size cycle and the four speeds, over the fake movie control.
#include "support/PlaybackSetup.h"
#include "ui_main_form.h"

#include <QtTest>

namespace {

// What must hold after one press of the size button: its caption and the two settings of the movie
// control.
struct SizeRow {
    const char* caption;
    // Also the key into the fake's windowSizes, from which the expected picture size is taken.
    int windowSize;
    // Full screen goes with window size 0, the value of the original size, so only this flag tells
    // the two apart.
    bool fullScreen;
};

// Press n (from 1) of the size button, from program start.
const SizeRow Presses[] = {
    {"Twice Original", 1, false}, {"Sixteenth Screen", 2, false}, {"Quarter Screen", 3, false},
    {"Half Screen", 4, false},    {"Full Screen", 0, true},       {"Original Size", 0, false},
    {"Twice Original", 1, false},
};

// The pictures the fake takes at each MovieWindowSize.
void GiveSizes(FakeMovie* movie) {
    // Keyed by window size; 0 serves both the original size and full screen, so the fake's picture
    // is 320 by 240 in both.
    movie->windowSizes = {
        {0, {320, 240}}, {1, {640, 480}}, {2, {160, 120}}, {3, {400, 300}}, {4, {560, 420}}};
}

} // namespace

// Size and speed are each offered by a button and by a menu entry; the tests check that both ways
// reach the movie control and leave the same state.
class TstVideoSize : public QObject {
    Q_OBJECT
private slots:
    void sizeCycle();
    void sizeStepKeepsStateAndPosition_data();
    void sizeStepKeepsStateAndPosition();
    void sizeAndSpeedSurviveAnotherOpen();
    void radioSendsRateAndChecksItsEntry_data();
    void radioSendsRateAndChecksItsEntry();
    void menuEntryChecksItsRadio_data();
    void menuEntryChecksItsRadio();
    void selectedSpeedFromMenuSendsNothing();
};

void TstVideoSize::sizeCycle() {
    FormFixture f;
    auto& ui = f.ui();
    QCOMPARE(ui.ScreenSizeBtn->text(), QStringLiteral("Original Size"));
    // The sizes are given before the open, so that the fake has them from the first picture on.
    GiveSizes(f.movie);
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    const int bevel = ui.SilverPanel->bevelWidth();

    int press = 0;
    // Seven presses, one more than the six steps, so the last row shows the cycle starting over.
    for (const SizeRow& row : Presses) {
        ++press;
        // Every other press through the menu entry (shortcut V).
        if (press % 2)
            f->ScreenSizeBtnClick();
        else
            ui.CycleVideoSize1->trigger();
        const QString where = QStringLiteral("press %1").arg(press);
        QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
        QCOMPARE(ui.ScreenSizeBtn->text(), QString::fromLatin1(row.caption));
        QVERIFY2(f.movie->movieWindowSize == row.windowSize, qPrintable(where));
        QVERIFY2(f.movie->fullScreen == row.fullScreen, qPrintable(where));
        // The step wraps after six: press 5 gives 5, press 6 gives 0 (original size) and press 7
        // gives 1 again.
        QCOMPARE(f->player().sizeStep(), press % 6);
        // The silver frame fits the picture after every step.
        const QSize picture = f.movie->windowSizes.value(row.windowSize);
        QCOMPARE(f.movie->size(), picture);
        // The frame is 12 wider than the picture, and higher by 8 and twice the bevel: the 640 by
        // 480 picture needs 652 by 488 plus both bevels.
        QCOMPARE(ui.SilverPanel->size(), picture + QSize(12, 2 * bevel + 8));
    }
    QCOMPARE(ui.CycleVideoSize1->shortcut(), QKeySequence(Qt::Key_V));
}

void TstVideoSize::sizeStepKeepsStateAndPosition_data() {
    QTest::addColumn<int>("state");
    QTest::newRow("playing") << int(TActiveMovie::Running);
    QTest::newRow("paused") << int(TActiveMovie::Paused);
    QTest::newRow("stopped") << int(TActiveMovie::Stopped);
}

void TstVideoSize::sizeStepKeepsStateAndPosition() {
    QFETCH(int, state);
    FormFixture f;
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    // The state is set on the fake directly, without a button, so the log cleared below starts
    // with the size step.
    f.movie->state = state;
    f.movie->position = 4.25;
    f.movie->clearLog();

    f->ScreenSizeBtnClick();

    QCOMPARE(f.movie->state, state);
    QCOMPARE(f.movie->position, 4.25);
    // Stopped first, so the picture changes size at rest; then back where it was.
    QCOMPARE(f.movie->calls.first(), QStringLiteral("Stop"));
    QVERIFY(f.movie->calls.contains(QStringLiteral("SetCurrentPosition:4.25")));
    // A running movie is started again exactly once, a paused one is paused again exactly once,
    // and a stopped one gets neither call.
    QCOMPARE(f.movie->callCount(QStringLiteral("Run")), state == TActiveMovie::Running ? 1 : 0);
    QCOMPARE(f.movie->callCount(QStringLiteral("Pause")), state == TActiveMovie::Paused ? 1 : 0);
}

void TstVideoSize::sizeAndSpeedSurviveAnotherOpen() {
    FormFixture f;
    auto& ui = f.ui();
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    // Two presses lead from the original size to step 2, and the speed goes to 2.0, so both differ
    // from their defaults before the second open.
    f->ScreenSizeBtnClick();
    f->ScreenSizeBtnClick();
    ui.msTwiceBtn->click();
    f.movie->clearLog();

    OpenThroughDialog(f, QStringLiteral("other.mov"));
    QCOMPARE(ui.ScreenSizeBtn->text(), QStringLiteral("Sixteenth Screen"));
    // The step must survive along with the caption, because the next press counts on from it: 2
    // becomes 3, "Quarter Screen".
    QCOMPARE(f->player().sizeStep(), 2);
    QVERIFY(ui.msTwiceBtn->isChecked());
    QVERIFY(ui.MS20X->isChecked());
    // Opening sends no rate; the next one goes when the selection changes.
    QCOMPARE(f.movie->callCount(QStringLiteral("SetRate")), 0);
    f->ScreenSizeBtnClick();
    QCOMPARE(ui.ScreenSizeBtn->text(), QStringLiteral("Quarter Screen"));
}

namespace {
// The speeds: rate, radio button and menu entry of each.
struct Speed {
    // The value the movie control is expected to hold after the speed is chosen; 1.0 is the
    // original speed.
    double rate;
    QAbstractButton* radio;
    QAction* entry;
};
// The position in this list is the index the tests use, so AddSpeedRows and the fixed indexes 1
// and 2 below depend on this order.
QList<Speed> Speeds(Ui::TMainForm& ui) {
    return {{0.5, ui.msHalfBtn, ui.MS05X},
            {1.0, ui.msOriginalBtn, ui.MS10X},
            {1.5, ui.msOriginalPlusHalfBtn, ui.MS15X},
            {2.0, ui.msTwiceBtn, ui.MS20X}};
}

// Exactly speed `index` is checked, among the radio buttons and the entries.
void VerifyOnlyChecked(Ui::TMainForm& ui, int index) {
    // A failing QCOMPARE returns from this helper only: the test that called it is marked as
    // failed but runs on.
    const QList<Speed> speeds = Speeds(ui);
    for (int i = 0; i < speeds.size(); ++i) {
        QCOMPARE(speeds[i].radio->isChecked(), i == index);
        QCOMPARE(speeds[i].entry->isChecked(), i == index);
    }
}

// Rows for both directions, radio button to entry and entry to radio button. Speed 1.0 has no row
// because it is selected from the start, and choosing it would change nothing.
void AddSpeedRows() {
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("rate");
    QTest::newRow("0.5 X") << 0 << 0.5;
    QTest::newRow("1.5 X") << 2 << 1.5;
    QTest::newRow("2.0 X") << 3 << 2.0;
}
} // namespace

void TstVideoSize::radioSendsRateAndChecksItsEntry_data() {
    AddSpeedRows();
}

void TstVideoSize::radioSendsRateAndChecksItsEntry() {
    QFETCH(int, index);
    QFETCH(double, rate);
    FormFixture f;
    auto& ui = f.ui();
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    // The original speed (index 1) is checked after the open, so each row makes a real change.
    VerifyOnlyChecked(ui, 1);
    f.movie->clearLog();

    Speeds(ui)[index].radio->click();
    // Exactly one rate per click: checking the matching menu entry must not send it a second time.
    QCOMPARE(f.movie->callCount(QStringLiteral("SetRate")), 1);
    QCOMPARE(f.movie->rate, rate);
    VerifyOnlyChecked(ui, index);

    // Back to the original speed by its radio button.
    ui.msOriginalBtn->click();
    // The log was not cleared in between, so the count includes the first click.
    QCOMPARE(f.movie->callCount(QStringLiteral("SetRate")), 2);
    QCOMPARE(f.movie->rate, 1.0);
    VerifyOnlyChecked(ui, 1);
}

void TstVideoSize::menuEntryChecksItsRadio_data() {
    AddSpeedRows();
}

void TstVideoSize::menuEntryChecksItsRadio() {
    QFETCH(int, index);
    QFETCH(double, rate);
    FormFixture f;
    auto& ui = f.ui();
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    // Without this, calls made during the open could be counted as the entry's own.
    f.movie->clearLog();

    // The reverse way: the entry must check its radio button and still send the rate only once.
    Speeds(ui)[index].entry->trigger();
    QCOMPARE(f.movie->callCount(QStringLiteral("SetRate")), 1);
    QCOMPARE(f.movie->rate, rate);
    VerifyOnlyChecked(ui, index);
}

void TstVideoSize::selectedSpeedFromMenuSendsNothing() {
    FormFixture f;
    auto& ui = f.ui();
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    // The first trigger is a real change to 1.5; clearing the log afterwards leaves only what the
    // second one sends.
    ui.MS15X->trigger();
    f.movie->clearLog();

    ui.MS15X->trigger();
    QCOMPARE(f.movie->callCount(QStringLiteral("SetRate")), 0);
    // Triggering a checked entry again must not uncheck it, so index 2 still stands alone in both
    // groups.
    VerifyOnlyChecked(ui, 2);
    // The shortcuts of the four entries.
    QCOMPARE(ui.MS05X->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(ui.MS20X->shortcut(), QKeySequence(Qt::Key_F8));
}

QTEST_MAIN(TstVideoSize)
#include "tst_videosize.moc"
