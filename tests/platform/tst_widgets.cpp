// The component behaviours the form relies on that Qt does not give as such.
#include "platform/widgets/MenuClicks.h"
#include "platform/widgets/TGauge.h"
#include "platform/widgets/TLabel.h"
#include "platform/widgets/TPanel.h"
#include "support/PaintCounter.h"
#include "support/Waits.h"

#include <QAction>
#include <QtTest>

namespace {
QAction* checkable(QObject* parent, bool checked, int radioGroup = 0) {
    auto* a = new QAction(parent);
    a->setCheckable(true);
    a->setChecked(checked);
    if (radioGroup) {
        a->setProperty("radioItem", true);
        a->setProperty("groupIndex", radioGroup);
    }
    return a;
}
} // namespace

class TstWidgets : public QObject {
    Q_OBJECT
private slots:
    void menuClickLeavesMarksToTheHandler();
    void radioItemsExcludeEachOther();
    void disabledEntryRunsNothing();
    void gaugeRepaintsOnWholePercentOnly();
    void gaugeChangeLeavesThePanelBelow();
    void labelSizesToItsText();
};

void TstWidgets::menuClickLeavesMarksToTheHandler() {
    QObject owner;
    MenuClicks clicks;
    QAction* loop = checkable(&owner, false);
    QList<bool> seen;
    clicks.connectItem(loop, [&] {
        seen.append(loop->isChecked());
        loop->setChecked(!loop->isChecked()); // the handler flips its own mark
    });

    loop->trigger();
    QCOMPARE(seen, QList<bool>{false});
    QVERIFY(loop->isChecked());
    loop->trigger();
    QCOMPARE(seen, (QList<bool>{false, true}));
    QVERIFY(!loop->isChecked());

    // A handler that leaves the mark alone keeps it as it was.
    QAction* bar = checkable(&owner, true);
    clicks.connectItem(bar, [] {});
    bar->trigger();
    QVERIFY(bar->isChecked());
}

void TstWidgets::radioItemsExcludeEachOther() {
    QObject owner;
    MenuClicks clicks;
    QList<QAction*> speeds;
    for (int i = 0; i < 4; ++i)
        speeds.append(checkable(&owner, i == 1, 1));
    QAction* other = checkable(&owner, true, 2); // another group
    clicks.addRadioItems(speeds + QList<QAction*>{other});
    auto marks = [&] {
        QList<bool> m;
        for (QAction* a : speeds)
            m.append(a->isChecked());
        return m;
    };

    // By code: checking one unchecks the others of its group only.
    speeds[3]->setChecked(true);
    QCOMPARE(marks(), (QList<bool>{false, false, false, true}));
    QVERIFY(other->isChecked());

    // By a click: the handler sees the marks as they were, then sets them.
    QList<QList<bool>> seen;
    clicks.connectItem(speeds[0], [&] {
        seen.append(marks());
        speeds[0]->setChecked(true);
    });
    clicks.connectItem(speeds[2], [&] { seen.append(marks()); });
    speeds[0]->trigger();
    QCOMPARE(seen.last(), (QList<bool>{false, false, false, true}));
    QCOMPARE(marks(), (QList<bool>{true, false, false, false}));
    // A handler that does not check its item leaves the selection as it was.
    speeds[2]->trigger();
    QCOMPARE(seen.last(), (QList<bool>{true, false, false, false}));
    QCOMPARE(marks(), (QList<bool>{true, false, false, false}));
    // Clicking the checked item keeps it checked.
    speeds[0]->trigger();
    QCOMPARE(marks(), (QList<bool>{true, false, false, false}));
}

void TstWidgets::disabledEntryRunsNothing() {
    QObject owner;
    MenuClicks clicks;
    auto* item = new QAction(&owner);
    int runs = 0;
    clicks.connectItem(item, [&] { ++runs; });
    item->setEnabled(false);
    item->trigger();
    QCOMPARE(runs, 0);
    item->setEnabled(true);
    item->trigger();
    QCOMPARE(runs, 1);
}

void TstWidgets::gaugeRepaintsOnWholePercentOnly() {
    TGauge gauge;
    gauge.resize(561, 17);
    gauge.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gauge, EventWaitMs));
    QCOMPARE(gauge.minimum(), 0);
    QCOMPARE(gauge.maximum(), 100);

    PaintCounter counter;
    counter.watch(&gauge);
    gauge.SetProgress(0);
    gauge.SetProgress(0);
    QApplication::processEvents();
    QCOMPARE(counter.paints, 0);

    gauge.SetProgress(37);
    QApplication::processEvents();
    const int afterChange = counter.paints;
    QVERIFY(afterChange > 0);
    for (int i = 0; i < 5; ++i)
        gauge.SetProgress(37);
    QApplication::processEvents();
    QCOMPARE(counter.paints, afterChange);

    // Out of range values stand at the ends.
    gauge.SetProgress(250);
    QCOMPARE(gauge.Progress(), 100);
    gauge.SetProgress(-3);
    QCOMPARE(gauge.Progress(), 0);
}

void TstWidgets::gaugeChangeLeavesThePanelBelow() {
    // As on the form: the gauge inside its bevelled, captioned panel, which
    // it hides but for the bevel. A change of the gauge's value repaints the
    // gauge alone, as the style would have it draw through to the panel.
    QWidget window;
    auto* panel = new TPanel(&window);
    panel->setGeometry(12, 73, 597, 33);
    panel->setBevelWidth(4);
    panel->setCaption(QStringLiteral("GuagePanel"));
    auto* gauge = new TGauge(panel);
    gauge->setGeometry(8, 8, 561, 17);
    window.resize(620, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, EventWaitMs));
    QApplication::processEvents();

    PaintCounter panelPaints;
    panelPaints.watch(panel);
    PaintCounter gaugePaints;
    gaugePaints.watch(gauge);
    gauge->SetProgress(37);
    QTRY_VERIFY_WITH_TIMEOUT(gaugePaints.paints > 0, EventWaitMs);
    gauge->SetProgress(38);
    QApplication::processEvents();
    QCOMPARE(panelPaints.paints, 0);
}

void TstWidgets::labelSizesToItsText() {
    QWidget parent;
    auto* label = new TLabel(&parent);
    label->move(16, 46);
    label->setText(QStringLiteral("a"));
    const int narrow = label->width();
    label->setText(QStringLiteral("a much longer file name.avi"));
    QVERIFY(label->width() > narrow);
    QCOMPARE(label->pos(), QPoint(16, 46));
    QCOMPARE(label->size(), label->sizeHint());
}

QTEST_MAIN(TstWidgets)
#include "tst_widgets.moc"
