// The component behaviours the form relies on that Qt does not give as such.
#include "platform/widgets/MenuClicks.h"
#include "platform/widgets/TGauge.h"
#include "platform/widgets/TLabel.h"
#include "platform/widgets/TPanel.h"
#include "support/PaintCounter.h"
#include "support/Waits.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QScreen>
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
    void gaugeTextAsItWasDrawn_data();
    void gaugeTextAsItWasDrawn();
    void labelSizesToItsText();
    void labelChangeLeavesTheLabelBelow_data();
    void labelChangeLeavesTheLabelBelow();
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

void TstWidgets::gaugeTextAsItWasDrawn_data() {
    // The text over the rest of the gauge, across the end of the bar, and
    // over the bar.
    QTest::addColumn<int>("progress");
    QTest::newRow("empty") << 0;
    QTest::newRow("below the middle") << 37;
    QTest::newRow("across the text") << 50;
    QTest::newRow("full") << 100;
}

void TstWidgets::gaugeTextAsItWasDrawn() {
    // The gauge lays its text out once and draws it twice: the pixels are
    // those of the text drawn centred in the gauge, in the button text
    // colour beside the bar and in the button colour over it.
    QFETCH(int, progress);
    TGauge gauge;
    gauge.resize(561, 17);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    gauge.setFont(font);
    gauge.SetProgress(progress);
    QImage drawn(gauge.size(), QImage::Format_RGB32);
    drawn.fill(Qt::magenta);
    gauge.render(&drawn);

    QImage expected(gauge.size(), QImage::Format_RGB32);
    {
        QPainter p(&expected);
        const QRect all = expected.rect();
        const int filled = all.width() * progress / 100;
        const QRect bar(0, 0, filled, all.height());
        const QRect rest(filled, 0, all.width() - filled, all.height());
        p.fillRect(rest, gauge.palette().color(QPalette::Button));
        p.fillRect(bar, gauge.foreColor());
        p.setFont(gauge.font());
        p.save();
        p.setClipRect(rest);
        p.setPen(gauge.palette().color(QPalette::ButtonText));
        p.drawText(all, Qt::AlignCenter, gauge.text());
        p.restore();
        p.setClipRect(bar);
        p.setPen(gauge.palette().color(QPalette::Button));
        p.drawText(all, Qt::AlignCenter, gauge.text());
    }
    QCOMPARE(drawn, expected);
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

void TstWidgets::labelChangeLeavesTheLabelBelow_data() {
    // As the form's position and length lines: the later label lies over
    // the bottom rows of the earlier one. Where the earlier label's text
    // reaches those rows (letters below the line), it is drawn again with
    // the later one, as it shows through.
    QTest::addColumn<QString>("below");
    QTest::addColumn<bool>("repaintsBelow");
    QTest::newRow("text above the rows shared") << QStringLiteral("Current Position ") << false;
    QTest::newRow("letters reaching into them") << QStringLiteral("Jumpy quay ") << true;
}

void TstWidgets::labelChangeLeavesTheLabelBelow() {
    QFETCH(QString, below);
    QFETCH(bool, repaintsBelow);
    // The form's two lines, and the same drawn by plain labels, which clip
    // nothing: both show the same pixels.
    QFont font(QStringLiteral("Times New Roman"));
    font.setBold(true);
    font.setPixelSize(16);
    QWidget window;
    window.resize(340, 60);
    QWidget plain;
    plain.resize(window.size());
    auto* first = new TLabel(&window);
    auto* second = new TLabel(&window);
    auto* plainFirst = new QLabel(&plain);
    auto* plainSecond = new QLabel(&plain);
    for (QLabel* label :
         {static_cast<QLabel*>(first), static_cast<QLabel*>(second), plainFirst, plainSecond})
        label->setFont(font);
    first->move(212, 13);
    second->move(212, 29);
    plainFirst->move(first->pos());
    plainSecond->move(second->pos());
    first->setText(below);
    plainFirst->setText(below);
    plainFirst->adjustSize();
    const auto setSecond = [&](const QString& text) {
        second->setText(text);
        plainSecond->setText(text);
        plainSecond->adjustSize();
    };
    setSecond(QStringLiteral("in s   12.3 "));
    QVERIFY2(first->geometry().intersects(second->geometry()), "the lines must overlap");
    // Side by side on the screen, compared there: a grab of the screen
    // paints nothing.
    window.move(0, 0);
    plain.move(0, 100);
    window.show();
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, EventWaitMs));
    QVERIFY(QTest::qWaitForWindowExposed(&plain, EventWaitMs));
    const auto onScreen = [](QWidget& shown) {
        return shown.screen()
            ->grabWindow(shown.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(window), onScreen(plain), EventWaitMs);

    PaintCounter belowPaints;
    belowPaints.watch(first);
    PaintCounter abovePaints;
    abovePaints.watch(second);
    for (const char* text : {"in s   12.4 ", "in s   12.5 ", "in s  112.6 "}) {
        const int before = abovePaints.paints;
        setSecond(QString::fromLatin1(text));
        QTRY_VERIFY_WITH_TIMEOUT(abovePaints.paints > before, EventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(window), onScreen(plain), EventWaitMs);
    }
    QCOMPARE(belowPaints.paints > 0, repaintsBelow);
}

QTEST_MAIN(TstWidgets)
#include "tst_widgets.moc"
