// The progress gauge switch and the seconds/frames switch of movie positions.
#include "platform/widgets/TGauge.h"
#include "support/PlaybackSetup.h"
#include "ui_main_form.h"

#include <QtTest>

// The tests change a setting through the menu entry and the button by turns and check both after
// each change, since either one must keep the other in step.
class TstUnits : public QObject {
    Q_OBJECT
private slots:
    void gaugeToggleTwice();
    void unitsSwitchTwice();
    void audioKindsSwitchFramesBack_data();
    void audioKindsSwitchFramesBack();
};

void TstUnits::gaugeToggleTwice() {
    FormFixture f;
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    auto& ui = f.ui();
    // isHidden() reports whether the widget itself was hidden, whether or not the form is on
    // screen; isVisible() would depend on its parents too.
    QVERIFY(!ui.GuagePanel->isHidden());
    // The caption names what the next press does, so it reads "No Progress Bar" while the bar is
    // shown.
    QCOMPARE(ui.BarGuageBtn->text(), QStringLiteral("No Progress Bar"));
    QVERIFY(ui.ProgressBar1->isChecked());

    ui.ProgressBar1->trigger();
    QVERIFY(!f.state().ProgressBarOn);
    QVERIFY(ui.GuagePanel->isHidden());
    QVERIFY(ui.PosGuage->isHidden());
    QCOMPARE(ui.BarGuageBtn->text(), QStringLiteral("Progress Bar"));
    QVERIFY(!ui.ProgressBar1->isChecked());

    // Hidden, the gauge still follows the position.
    f.movie->position = 2.5;
    f->Timer1Timer();
    // Position 2.5 in a clip of length 10 is 25 percent.
    QCOMPARE(ui.PosGuage->Progress(), 25);

    f->BarGuageBtnClick();
    QVERIFY(f.state().ProgressBarOn);
    QVERIFY(!ui.GuagePanel->isHidden());
    QVERIFY(!ui.PosGuage->isHidden());
    QCOMPARE(ui.BarGuageBtn->text(), QStringLiteral("No Progress Bar"));
    QVERIFY(ui.ProgressBar1->isChecked());
    // No tick has run since, so the gauge kept its value while it was being shown again.
    QCOMPARE(ui.PosGuage->Progress(), 25);
}

void TstUnits::unitsSwitchTwice() {
    FormFixture f;
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    auto& ui = f.ui();
    // The fraction tells the units apart: 1234 in frames, without decimals, and 1234.40 in
    // seconds, with two.
    f.movie->position = 1234.4;
    f.movie->duration = 5000;

    ui.FS1->trigger();
    QCOMPARE(f.movie->displayMode, 1);
    // The menu entry names the unit now in use, the button the one it would switch to. The entry
    // is never left checked, in either unit.
    QCOMPARE(ui.FS1->text(), QStringLiteral("Frames"));
    QCOMPARE(ui.FSBtn->text(), QStringLiteral("Seconds"));
    QCOMPARE(ui.IntTypeLabel->text(), QStringLiteral("in Frames"));
    QVERIFY(!ui.FS1->isChecked());
    f->Timer1Timer();
    // The number is padded to six places: 1234 gets two more spaces, while 1234.40 with its seven
    // characters is written in full.
    QCOMPARE(ui.TrackLength->text(), QStringLiteral("in Frames:   1234"));
    QCOMPARE(ui.Time->text(), QStringLiteral("Frames:   5000"));
    // The cue interval keeps its number, now in frames.
    QCOMPARE(f->player().cueInterval(), 1.0);

    f->FSBtnClick();
    QCOMPARE(f.movie->displayMode, 0);
    QCOMPARE(ui.FS1->text(), QStringLiteral("Seconds"));
    QCOMPARE(ui.FSBtn->text(), QStringLiteral("Frames"));
    QCOMPARE(ui.IntTypeLabel->text(), QStringLiteral("in Seconds"));
    QVERIFY(!ui.FS1->isChecked());
    f->Timer1Timer();
    QCOMPARE(ui.TrackLength->text(), QStringLiteral("in Seconds: 1234.40"));
    // The shortcut stays with the entry.
    QCOMPARE(ui.FS1->shortcut(), QKeySequence(Qt::Key_F));
}

// One file of each audio kind; each must force the display back to seconds.
void TstUnits::audioKindsSwitchFramesBack_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("wave") << "tone.wav";
    QTest::newRow("mpeg audio") << "tone.mp3";
    QTest::newRow("aiff") << "tone.aiff";
}

void TstUnits::audioKindsSwitchFramesBack() {
    QFETCH(QString, file);
    FormFixture f;
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    // Frames must be in force before the audio file opens, or the switch back would have nothing
    // to undo.
    f->FSBtnClick();
    f->Timer1Timer();
    QCOMPARE(f.ui().FSBtn->text(), QStringLiteral("Seconds"));

    OpenThroughDialog(f, file);
    // These hold straight after the open, before any tick.
    QCOMPARE(f.movie->displayMode, 0);
    QCOMPARE(f.state().PositionDecimals, 2);
    QCOMPARE(f.state().PositionUnitText, QStringLiteral("Seconds: "));
    QCOMPARE(f.ui().IntTypeLabel->text(), QStringLiteral("in Seconds"));
    QCOMPARE(f.ui().FSBtn->text(), QStringLiteral("Frames"));
    QVERIFY(!f.ui().FS1->isEnabled());
    // The button's enabled state and the position text are checked only after a tick, the menu
    // entry's state before it.
    f->Timer1Timer();
    QVERIFY(!f.ui().FSBtn->isEnabled());
    QCOMPARE(f.ui().TrackLength->text(), QStringLiteral("in Seconds:   0.00"));
}

QTEST_MAIN(TstUnits)
#include "tst_units.moc"
