// The whole program on the real engines, on whichever display it is given: the
// window and its layout, a movie opened and played with each view, the size
// cycle to full screen and back, and a snapshot. ctest runs it on the X
// display and again under the headless Wayland compositor that
// scripts/services.sh starts (tst_screens_engine_wayland,
// QT_QPA_PLATFORM=wayland).
#include "app/TMainForm.h"
#include "support/DesktopReaders.h"
#include "support/MediaFactory.h"
#include "support/MovieTestKit.h"
#include "support/RealProgram.h"
#include "support/ScopedEnv.h"
#include "support/Waits.h"
#include "ui_main_form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

namespace {

// The number at the end of a label's text ("in Seconds:   3.46" -> 3.46).
double NumberIn(const QString& text) {
    const qsizetype space = text.lastIndexOf(QLatin1Char(' '));
    bool ok = false;
    const double value = text.mid(space + 1).toDouble(&ok);
    return ok ? value : -1;
}

// A shown top-level window of the program other than the main one: the
// full-screen window of the movie.
QWidget* OtherShownWindow(const QWidget* form) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != form && widget->isVisible() && widget->windowHandle())
            return widget;
    return nullptr;
}

} // namespace

class TstScreens : public QObject {
    Q_OBJECT
public:
    static void initMain() { ShareContextsLikeTheProgram(); }

private slots:
    void initTestCase();
    void windowAndLayout();
    void movieOpensAndPlays_data();
    void movieOpensAndPlays();
    void sizeCycleToFullScreenAndBack_data();
    void sizeCycleToFullScreenAndBack();
    void snapshotHoldsTheFrame_data();
    void snapshotHoldsTheFrame();

private:
    MovieClips m_clips;
};

void TstScreens::initTestCase() {
    // The display asked for, not a fallback to another one.
    const QString wanted = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb"));
    QVERIFY2(QGuiApplication::platformName() == wanted,
             qPrintable(QGuiApplication::platformName() + QStringLiteral(" instead of ") + wanted));
    QVERIFY2(MediaFactory::ffmpegAvailable(), "ffmpeg is needed to make the test media");
    QVERIFY(m_clips.isValid());
}

void TstScreens::windowAndLayout() {
    Program p;
    QVERIFY(p.form);
    QVERIFY(p.exposed);
    auto& ui = p.ui();
    // Outside 640 x 480, decorations (the compositor's or Qt's own) included:
    // the panels stand where they stand on every display.
    const QSize outer(640, 480);
    const QSize frame = p->frameGeometry().size() - p->size();
    p->resize(outer - frame);
    QTRY_COMPARE_WITH_TIMEOUT(p->frameGeometry().size(), outer, EventWaitMs);
    p.cleanUpForm();
    QCOMPARE(ui.ToolPanel->pos(), QPoint(11, 260));
    QCOMPARE(ui.OptionsPanel->pos(), QPoint(11, 86));
    QCOMPARE(ui.IntervalPanel->pos(), QPoint(495, 86));
    QCOMPARE(ui.SilverPanel->geometry(), QRect(220, 2, 205, 173));
    QCOMPARE(ui.ToolPanel->size(), QSize(618, 170));
    QCOMPARE(p.movie()->geometry(), QRect(6, 8, 193, 161));
    QVERIFY(p->isVisible() && !p->isFullScreen());
    QVERIFY(p.errors.isEmpty());
}

void TstScreens::movieOpensAndPlays_data() {
    addViewRows();
}

void TstScreens::movieOpensAndPlays() {
    QFETCH(QByteArray, view);
    ScopedEnv render("VISTREL_MOVIE_RENDER", view);
    Program p;
    QVERIFY(p.exposed);
    // Every frame of this clip differs from the one before all over.
    QVERIFY(p.openMovie(m_clips.path(QStringLiteral("frames.avi"))));
    QCOMPARE(p.movie()->size(), QSize(320, 240));
    QCOMPARE(p.ui().SilverPanel->size(), QSize(320 + 12, 240 + 2 * 2 + 8));
    p.ui().PlayBtn->click();
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().NowPlayLabel->text(), QStringLiteral("Now Playing: "),
                              EventWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(NumberIn(p.ui().TrackLength->text()) >= 0.5, EventWaitMs);
    // The picture moves on.
    const QImage earlier = p.movie()->CurrentFrame();
    QVERIFY(!earlier.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(MediaFactory::meanDifference(p.movie()->CurrentFrame(), earlier) > 10,
                             EventWaitMs);
    p.ui().StopBtn->click();
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().NowPlayLabel->text(), QStringLiteral("Now Stopped: "),
                              EventWaitMs);
    QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
}

void TstScreens::sizeCycleToFullScreenAndBack_data() {
    addViewRows();
}

void TstScreens::sizeCycleToFullScreenAndBack() {
    QFETCH(QByteArray, view);
    ScopedEnv render("VISTREL_MOVIE_RENDER", view);
    Program p;
    QVERIFY(p.exposed);
    QVERIFY(p.openMovie(m_clips.path(QStringLiteral("clip.avi"))));
    const QSize window = p->size();
    p.ui().PlayBtn->click();

    // The size button's last step is full screen: a window of its own that
    // covers the screen.
    for (int press = 0; press < 6 && !p.movie()->FullScreenMode(); ++press)
        p.ui().ScreenSizeBtn->click();
    QVERIFY(p.movie()->FullScreenMode());
    QCOMPARE(p.ui().ScreenSizeBtn->text(), QStringLiteral("Full Screen"));
    QWidget* full = OtherShownWindow(p.form.get());
    QVERIFY(full);
    QVERIFY(QTest::qWaitForWindowExposed(full, EventWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(full->geometry(), full->screen()->geometry(), EventWaitMs);
    // The window never grows with the video.
    QCOMPARE(p->size(), window);

    // Esc leaves it; the button keeps its caption, and its next press starts
    // the cycle again at the original size.
    QTest::keyClick(full, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!p.movie()->FullScreenMode(), EventWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!OtherShownWindow(p.form.get()), EventWaitMs);
    QCOMPARE(p.ui().ScreenSizeBtn->text(), QStringLiteral("Full Screen"));
    p.ui().ScreenSizeBtn->click();
    QCOMPARE(p.ui().ScreenSizeBtn->text(), QStringLiteral("Original Size"));
    QCOMPARE(p.movie()->size(), QSize(320, 240));
    QCOMPARE(p->size(), window);
    QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
}

void TstScreens::snapshotHoldsTheFrame_data() {
    addViewRows();
}

void TstScreens::snapshotHoldsTheFrame() {
    QFETCH(QByteArray, view);
    ScopedEnv render("VISTREL_MOVIE_RENDER", view);
    Program p;
    QVERIFY(p.exposed);
    const QString clip = m_clips.path(QStringLiteral("frames.avi"));
    QVERIFY(p.openMovie(clip));
    // Frame 40, in seconds at 25 frames a second, shown paused.
    p.movie()->SetCurrentPosition(1.6);
    const QImage expected = MediaFactory::decodeFrame(clip, 40);
    QVERIFY(!expected.isNull());
    const qreal ratio = p->devicePixelRatioF();
    const QRect movie = p.movie()->geometry();
    const QRect place(movie.topLeft() * ratio, movie.size() * ratio);
    auto differenceIn = [&](const QImage& picture) {
        return MediaFactory::meanDifference(picture.copy(place).scaled(expected.size(),
                                                                       Qt::IgnoreAspectRatio,
                                                                       Qt::SmoothTransformation),
                                            expected);
    };
    QTRY_VERIFY_WITH_TIMEOUT(differenceIn(p.silverPanelPicture()) < 10, EventWaitMs);

    p.ui().SnapBtn->click();
    const QImage shot = p.frameBitmap();
    QCOMPARE(shot.size(), p.ui().SilverPanel->size() * ratio);
    const double difference = differenceIn(shot);
    QVERIFY2(difference < 10, qPrintable(QString::number(difference)));
    // Another program reads it from the X clipboard. (A Wayland compositor
    // gives the clipboard only to a program that had input, and the headless
    // one has no seat to give any.)
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QImage pasted = QImage::fromData(ReadClipboard(QStringLiteral("image/png")));
        QCOMPARE(pasted.convertToFormat(QImage::Format_RGB32), shot);
    }
    QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
}

QTEST_MAIN(TstScreens)
#include "tst_screens_engine.moc"
