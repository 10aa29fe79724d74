// The movie control on the real libmpv: the picture it shows and the sizes
// and windows it shows it in.
#include "platform/Engines.h"
#include "platform/mpv/MpvMovie.h"
#include "platform/mpv/MpvSwView.h"
#include "support/MediaFactory.h"
#include "support/MovieTestKit.h"
#include "support/ScopedEnv.h"
#include "support/Waits.h"

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

class TestMovieView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void panelShowsTheFrame();
    void panelGrabHoldsTheVideo_data();
    void panelGrabHoldsTheVideo();
    void softwareViewDrawsEachFrameOnce();
    void softwareViewDrawsOnlyItsOwnPlace();
    void softwareViewPartlyCoveredShowsWhatIsFree();
    void softwareViewDrawsOnlyWhatIsSeen_data();
    void softwareViewDrawsOnlyWhatIsSeen();
    void softwareViewDrawsItsPartOfANewVideo();
    void softwareViewAtOwnSizeConvertsInOnePass();
    void eachFrameCountedOnce();
    void audioShowsOurPicture();
    void windowSizes_data();
    void windowSizes();
    void fullScreenOnAndOff();
    void fullScreenLeavesOnEscapeAndDoubleClick();
    void quitInFullScreenEndsTheProgram();
    void pictureSurvivesAMoveToAnotherWindow();
    void hiddenControlOpensWhenShown();
    void frameTakenWhileHiddenCountsWhenShown();
    void frameMovedOnWhileBusyIsShown();
    void busyWindowKeepsTheFrames();
    void minimisedWindowDrawsNothing();
    void playerStartsAfterTheWindowShows();

private:
    MovieClips m_clips;
};

void TestMovieView::initTestCase() {
    QVERIFY2(MediaFactory::ffmpegAvailable(), "ffmpeg is needed to make the test media");
    QVERIFY(m_clips.isValid());
}

bool softwareWanted() {
    return qgetenv("VISTREL_MOVIE_RENDER") == "software";
}

void TestMovieView::panelShowsTheFrame() {
    MovieStage stage;
    QCOMPARE(static_cast<MpvMovie*>(stage.movie)->softwareRendering(), softwareWanted());
    const double difference = showFrame(stage, m_clips, 77);
    QVERIFY2(difference < 8, qPrintable(QString::number(difference)));
    // The control's own copy of the picture is the same frame.
    const QImage expected = MediaFactory::decodeFrame(m_clips.path("frames.avi"), 77);
    QVERIFY(MediaFactory::meanDifference(stage.movie->CurrentFrame(), expected) < 8);
    // Its count of frames shown has counted them.
    QTRY_VERIFY_WITH_TIMEOUT(static_cast<MpvMovie*>(stage.movie)->frameCounts().shown > 0,
                             EventWaitMs);
}

void TestMovieView::panelGrabHoldsTheVideo_data() {
    // The control at the picture's own shape, and wider than it (bars left
    // and right) or taller (bars above and below).
    QTest::addColumn<QSize>("size");
    QTest::newRow("picture's shape") << QSize(320, 240);
    QTest::newRow("bars at the sides") << QSize(360, 200);
    QTest::newRow("bars above and below") << QSize(240, 260);
}

void TestMovieView::panelGrabHoldsTheVideo() {
    // What the frame capture and the clipboard take: a grab of the panel
    // holding the control, with an alpha channel, must show the video's
    // pixels opaque, bars included.
    QFETCH(QSize, size);
    MovieStage stage;
    QVERIFY(showFrame(stage, m_clips, 52) < 8);
    stage.movie->resize(size);
    const QImage expected = MediaFactory::decodeFrame(m_clips.path("frames.avi"), 52);
    const QRect picture = QRect(QPoint(), expected.size().scaled(size, Qt::KeepAspectRatio));
    QRect place = picture;
    place.moveCenter(stage.movie->rect().center());
    QImage grabbed;
    const auto shows = [&] {
        // As a grab of a panel that paints no background of its own: into a
        // transparent picture.
        QImage canvas(stage.panel.size(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        stage.panel.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
        grabbed = canvas.convertToFormat(QImage::Format_ARGB32).copy(stage.movie->geometry());
        const QImage inner = grabbed.copy(place).scaled(expected.size(), Qt::IgnoreAspectRatio,
                                                        Qt::SmoothTransformation);
        return MediaFactory::meanDifference(inner, expected) < 14;
    };
    QTRY_VERIFY_WITH_TIMEOUT(shows(), EventWaitMs);
    int seeThrough = 0;
    for (int y = 0; y < grabbed.height(); ++y)
        for (int x = 0; x < grabbed.width(); ++x)
            seeThrough += qAlpha(grabbed.pixel(x, y)) != 255;
    QCOMPARE(seeThrough, 0);
    // The bars are black.
    if (place.left() > 2)
        QCOMPARE(grabbed.pixel(1, grabbed.height() / 2), qRgb(0, 0, 0));
    if (place.top() > 2)
        QCOMPARE(grabbed.pixel(grabbed.width() / 2, 1), qRgb(0, 0, 0));
    // The control's own copy is opaque too, bars included.
    const QImage frame = stage.movie->CurrentFrame().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(frame.size(), size);
    int frameSeeThrough = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frameSeeThrough += qAlpha(frame.pixel(x, y)) != 255;
    QCOMPARE(frameSeeThrough, 0);
}

namespace {

qint64 framesShown(TActiveMovie* movie) {
    return static_cast<MpvMovie*>(movie)->frameCounts().shown;
}

// Whether the control's frames are drawn by a thread of the view's own.
bool drawnOffUiThread(TActiveMovie* movie) {
    const auto* view = movie->findChild<MpvSwView*>();
    return view && view->drawsOffUiThread();
}

// What the screen shows at `place` (in `widget`'s coordinates): the window's
// pixels, and those the drawing thread puts over them.
QImage onScreen(const QWidget& widget, const QRect& place) {
    const QPoint at = widget.mapToGlobal(place.topLeft());
    return widget.screen()
        ->grabWindow(0, at.x(), at.y(), place.width(), place.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

void TestMovieView::softwareViewDrawsEachFrameOnce() {
    if (!softwareWanted())
        QSKIP("a count of the software view");
    MovieStage stage;
    QVERIFY(showFrame(stage, m_clips, 12) < 8);
    auto* view = stage.movie->findChild<MpvSwView*>();
    QVERIFY(view);
    // Grabs and copies of a paused picture share one drawing of it: the
    // drawing thread's, once it has put the frame on the screen.
    if (view->drawsOffUiThread())
        QTRY_VERIFY_WITH_TIMEOUT(view->threadShowsWholeFrame(), EventWaitMs);
    const qint64 paused = view->drawCounts().renders;
    for (int i = 0; i < 3; ++i) {
        (void)stage.pictureOfMovie();
        QCOMPARE(stage.movie->CurrentFrame().size(), stage.movie->size());
    }
    const qint64 drawn = view->drawCounts().renders - paused;
    QVERIFY2(drawn <= 1, qPrintable(QStringLiteral("%1 drawings").arg(drawn)));
    // Playing, each frame is drawn once, by the drawing thread, and
    // counted once.
    stage.movie->Run();
    const qint64 before = framesShown(stage.movie);
    QTRY_VERIFY_WITH_TIMEOUT(framesShown(stage.movie) > before + 2, EventWaitMs);
    // Counted at moments when no frame is being drawn.
    const MpvSwView::DrawCounts start = view->drawCounts();
    QTRY_VERIFY_WITH_TIMEOUT(framesShown(stage.movie) >= start.shown + 20, EventWaitMs);
    const MpvSwView::DrawCounts end = view->drawCounts();
    const qint64 newShown = end.shown - start.shown;
    QCOMPARE(end.renders - start.renders, newShown);
    QCOMPARE(end.direct - start.direct, newShown);
    stage.movie->Pause();
    // A step to another frame shows it.
    stage.movie->SetCurrentPosition(30);
    QTRY_VERIFY_WITH_TIMEOUT(framesShown(stage.movie) > end.shown, EventWaitMs);
}

void TestMovieView::softwareViewDrawsOnlyItsOwnPlace() {
    // The software view draws only its own place on the screen: everything
    // around it stays as it was painted, whatever its place in the window.
    if (!softwareWanted())
        QSKIP("the software view's drawing");
    MovieStage stage;
    QVERIFY(openMedia(stage.movie, m_clips.path("frames.avi")));
    stage.movie->move(7, 5);
    const QRect movie = stage.movie->geometry();
    const QRect around[] = {
        QRect(0, movie.top(), movie.left(), movie.height()),
        QRect(movie.right() + 1, movie.top(), 9, movie.height()),
        QRect(0, 0, movie.right() + 10, movie.top()),
        QRect(0, movie.bottom() + 1, movie.right() + 10, 9),
    };
    for (const QRect& place : around) {
        auto* marker = new QWidget(&stage.panel);
        marker->setAutoFillBackground(true);
        QPalette palette = marker->palette();
        palette.setColor(QPalette::Window, Qt::red);
        marker->setPalette(palette);
        marker->setGeometry(place);
        marker->show();
    }
    auto* view = stage.movie->findChild<MpvSwView*>();
    QVERIFY(view);
    const qint64 direct = view->drawCounts().direct;
    stage.movie->Run();
    QTRY_VERIFY_WITH_TIMEOUT(view->drawCounts().direct > direct + 10, EventWaitMs);
    stage.movie->Pause();
    QPaintDevice* device = stage.panel.backingStore()->paintDevice();
    QCOMPARE(device->devType(), int(QInternal::Image));
    const auto* pixels = static_cast<const QImage*>(device);
    QCOMPARE(pixels->devicePixelRatio(), 1.0);
    // Nothing around the view is overwritten: in the window's pixels, nor on
    // the screen.
    const QImage screen = onScreen(stage.panel, stage.panel.rect());
    int overwritten = 0;
    for (const QRect& place : around)
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                overwritten += (pixels->pixel(x, y) & 0xffffff) != 0xff0000 ||
                               (screen.pixel(x, y) & 0xffffff) != 0xff0000;
    QCOMPARE(overwritten, 0);
    // And the view's place shows the video: in a grab of the panel, and on
    // the screen.
    QVERIFY(showFrame(stage, m_clips, 40) < 8);
    const QImage expected = MediaFactory::decodeFrame(m_clips.path("frames.avi"), 40);
    auto shown = [&] {
        return MediaFactory::meanDifference(onScreen(stage.panel, stage.movie->geometry()),
                                            expected);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(shown() < 8, qPrintable(QString::number(shown())), EventWaitMs);
}

void TestMovieView::softwareViewPartlyCoveredShowsWhatIsFree() {
    // A movie partly under another widget and partly outside its window (a
    // large movie under the form's lower panels): each frame is drawn once,
    // into the view's own picture (or by the drawing thread, straight to the
    // screen, clipped to the free part); the widget over it keeps its pixels,
    // and the free part of the window shows the video.
    if (!softwareWanted())
        QSKIP("the software view's drawing");
    MovieStage stage;
    QVERIFY(openMedia(stage.movie, m_clips.path("frames.avi")));
    stage.movie->move(150, 8); // 320 wide: 70 pixels beyond the window's edge
    auto* cover = new QWidget(&stage.panel);
    cover->setAutoFillBackground(true);
    QPalette palette = cover->palette();
    palette.setColor(QPalette::Window, Qt::red);
    cover->setPalette(palette);
    cover->setGeometry(0, 180, stage.panel.width(), stage.panel.height() - 180);
    cover->show();
    auto* view = stage.movie->findChild<MpvSwView*>();
    QVERIFY(view);
    const MpvSwView::DrawCounts start = view->drawCounts();
    stage.movie->Run();
    QTRY_VERIFY_WITH_TIMEOUT(framesShown(stage.movie) > start.shown + 10, EventWaitMs);
    stage.movie->Pause();
    // A frame may still be on its way: counted at one moment.
    const MpvSwView::DrawCounts end = view->drawCounts();
    if (view->drawsOffUiThread()) {
        // Straight to the screen, but for a paint of the view (the cover
        // shown over it) that came while a frame was on its way.
        const qint64 all = end.renders - start.renders;
        const qint64 straight = end.direct - start.direct;
        QVERIFY2(straight >= all - 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(straight).arg(all)));
    } else
        QCOMPARE(end.direct, start.direct);
    QVERIFY(end.renders - start.renders >= end.shown - start.shown);
    // Frame 40, and what the window shows of it.
    stage.movie->SetDisplayMode(1);
    stage.movie->SetCurrentPosition(40);
    const QImage expected = MediaFactory::decodeFrame(m_clips.path("frames.avi"), 40);
    const QRect free = QRect(stage.movie->pos(), QPoint(stage.panel.width() - 1, 179));
    auto pixels = [&] { return onScreen(stage.panel, stage.panel.rect()); };
    auto shows = [&] {
        return MediaFactory::meanDifference(pixels().copy(free),
                                            expected.copy(free.translated(-stage.movie->pos())));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(shows() < 8, qPrintable(QString::number(shows())), EventWaitMs);
    const QImage window = pixels();
    int overwritten = 0;
    for (int y = cover->y(); y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x)
            overwritten += (window.pixel(x, y) & 0xffffff) != 0xff0000;
    QCOMPARE(overwritten, 0);
}

void TestMovieView::softwareViewDrawsOnlyWhatIsSeen_data() {
    // A movie larger than its window, beyond its edges on every side and
    // under a panel at the bottom, scaled up from the video's size.
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("twice the video's size") << QRect(-120, -40, 640, 480);
    QTest::newRow("one and a half times") << QRect(-50, -70, 480, 360);
}

namespace {

// With the bottom of the stage's window covered: the drawing thread draws only
// the free part of the movie, the screen shows there what the view's picture
// has there, and the picture is the whole of `frame` (decoded by ffmpeg), the
// part never seen included.
void checkOnlySeenPartDrawn(MovieStage& stage, MpvSwView* view, const QImage& frame) {
    auto* cover = new QWidget(&stage.panel);
    cover->setAutoFillBackground(true);
    cover->setGeometry(0, 200, stage.panel.width(), stage.panel.height() - 200);
    cover->show();
    const QRect geometry = stage.movie->geometry();
    const QRect free(0, 0, stage.panel.width(), 200);
    const QRect seen = free.translated(-geometry.topLeft());
    QVERIFY(QRect(QPoint(), geometry.size()).contains(seen));
    QTRY_COMPARE_WITH_TIMEOUT(view->threadDrawSize(), seen.size(), EventWaitMs);
    QImage whole;
    const auto differs = [&] {
        whole = view->picture();
        return MediaFactory::meanDifference(onScreen(stage.panel, free), whole.copy(seen));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(differs() < 6, qPrintable(QString::number(differs())), EventWaitMs);
    QCOMPARE(whole.size(), geometry.size());
    const QImage expected =
        frame.scaled(geometry.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect corner(geometry.width() * 3 / 4, geometry.height() * 3 / 4, geometry.width() / 4,
                       geometry.height() / 4);
    const double cornerDifference =
        MediaFactory::meanDifference(whole.copy(corner), expected.copy(corner));
    QVERIFY2(cornerDifference < 12, qPrintable(QString::number(cornerDifference)));
}

} // namespace

void TestMovieView::softwareViewDrawsOnlyWhatIsSeen() {
    // The drawing thread draws only the part of the view that is seen, at
    // its place; the view's picture is still the whole frame.
    QFETCH(QRect, geometry);
    if (!softwareWanted())
        QSKIP("the software view's drawing");
    MovieStage stage;
    QVERIFY(showFrame(stage, m_clips, 40) < 8);
    auto* view = stage.movie->findChild<MpvSwView*>();
    QVERIFY(view);
    if (!view->drawsOffUiThread())
        QSKIP("drawn on the UI thread, which draws all of the view");
    stage.movie->setGeometry(geometry);
    checkOnlySeenPartDrawn(stage, view, MediaFactory::decodeFrame(m_clips.path("frames.avi"), 40));
    if (QTest::currentTestFailed())
        return;
    // Playing, the thread draws its part again, not the whole picture.
    stage.movie->Run();
    const qint64 shown = framesShown(stage.movie);
    QTRY_VERIFY_WITH_TIMEOUT(framesShown(stage.movie) > shown + 3, EventWaitMs);
    QCOMPARE(view->threadDrawSize(), QSize(stage.panel.width(), 200));
    // The view's own pixels lie under the thread's window: repainted, it
    // draws no frame for them and keeps no frame-sized picture; a grab of the
    // view still shows the frame, and keeps none either.
    stage.movie->Pause();
    view->repaint();
    QCOMPARE(view->keptPictureBytes(), 0);
    const QImage grabbed = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(view->keptPictureBytes(), 0);
    const double grabDifference = MediaFactory::meanDifference(grabbed, view->picture());
    QVERIFY2(grabDifference < 6, qPrintable(QString::number(grabDifference)));
    QCOMPARE(view->keptPictureBytes(), 0);
}

void TestMovieView::softwareViewDrawsItsPartOfANewVideo() {
    // A video of another size but the same shape: at a quarter of the screen
    // the picture keeps its size, and the part drawn follows the new video's
    // scale.
    if (!softwareWanted())
        QSKIP("the software view's drawing");
    MovieStage stage;
    stage.movie->SetMovieWindowSize(3);
    QVERIFY(openMedia(stage.movie, m_clips.path("frames.avi")));
    stage.movie->SetDisplayMode(1);
    stage.movie->SetCurrentPosition(40);
    auto* view = stage.movie->findChild<MpvSwView*>();
    QVERIFY(view);
    if (!view->drawsOffUiThread())
        QSKIP("drawn on the UI thread, which draws all of the view");
    stage.movie->move(-120, -40);
    const QSize size = stage.movie->size();
    checkOnlySeenPartDrawn(stage, view, MediaFactory::decodeFrame(m_clips.path("frames.avi"), 40));
    if (QTest::currentTestFailed())
        return;
    const QString small = m_clips.path("frames-small.avi");
    QVERIFY(openMedia(stage.movie, small));
    stage.movie->SetDisplayMode(1);
    stage.movie->SetCurrentPosition(20);
    QCOMPARE(stage.movie->size(), size);
    checkOnlySeenPartDrawn(stage, view, MediaFactory::decodeFrame(small, 20));
}

void TestMovieView::softwareViewAtOwnSizeConvertsInOnePass() {
    // Drawn at the video's own size, whole or the part that is seen, the
    // frame is converted to the screen's pixels in one pass, unscaled: the
    // screen shows ffmpeg's own picture of the frame (zimg's differed by
    // about 1 in 255 on average). Scaled, zimg draws again.
    if (!softwareWanted())
        QSKIP("the software view's conversion");
    MovieStage stage;
    QVERIFY(showFrame(stage, m_clips, 40) < 8);
    auto* view = stage.movie->findChild<MpvSwView*>();
    QVERIFY(view);
    if (!view->drawsOffUiThread())
        QSKIP("drawn on the UI thread, which leaves libmpv's converter as it is");
    QTRY_VERIFY_WITH_TIMEOUT(view->convertsAtOwnSize(), EventWaitMs);
    const QString clip = m_clips.path("frames.avi");
    const auto closeness = [&](int frame, const QRect& part) {
        stage.movie->SetCurrentPosition(frame);
        const QImage expected = MediaFactory::decodeFrame(clip, frame).copy(part);
        double difference = 255;
        (void)QTest::qWaitFor(
            [&] {
                difference = MediaFactory::meanDifference(
                    onScreen(stage.panel, part.translated(stage.movie->pos())), expected);
                return difference < 0.5;
            },
            EventWaitMs);
        return difference;
    };
    const double whole = closeness(41, stage.movie->rect());
    QVERIFY2(whole < 0.5, qPrintable(QString::number(whole)));
    // Partly covered: the free part alone, drawn pixel for pixel.
    auto* cover = new QWidget(&stage.panel);
    cover->setAutoFillBackground(true);
    cover->setGeometry(0, stage.movie->y() + 101, stage.panel.width(), 150);
    cover->show();
    const double part = closeness(43, QRect(0, 0, 320, 101));
    QVERIFY2(part < 0.5, qPrintable(QString::number(part)));
    QVERIFY(view->convertsAtOwnSize());
    delete cover;
    // Twice the size: scaled by zimg again.
    stage.movie->SetMovieWindowSize(1);
    QTRY_VERIFY_WITH_TIMEOUT(!view->convertsAtOwnSize(), EventWaitMs);
    stage.movie->SetCurrentPosition(45);
    const QImage twice = MediaFactory::decodeFrame(clip, 45).scaled(
        stage.movie->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const auto scaled = [&] { return MediaFactory::meanDifference(view->picture(), twice); };
    QTRY_VERIFY2_WITH_TIMEOUT(scaled() < 8, qPrintable(QString::number(scaled())), EventWaitMs);
}

void TestMovieView::eachFrameCountedOnce() {
    // Played to its end, every frame of the clip is counted once: shown, or
    // left out because the window could not draw it in time (counted twice
    // before, by two names of libmpv's one counter).
    MovieStage stage;
    // Counted from frame 100, shown paused: the frames of the player's start
    // are left out.
    QVERIFY(showFrame(stage, m_clips, 100) < 8);
    auto* movie = static_cast<MpvMovie*>(stage.movie);
    const MpvMovie::FrameCounts start = movie->frameCounts();
    stage.movie->Run();
    QTRY_VERIFY_WITH_TIMEOUT(movie->frameCounts().shown > start.shown + 2, EventWaitMs);
    // The UI thread busy for a while, as under a heavy load: the player
    // cannot have the frames of that time drawn.
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 500) {
    }
    QTRY_VERIFY_WITH_TIMEOUT(stage.movie->CurrentState() == TActiveMovie::Stopped, EventWaitMs);
    const MpvMovie::FrameCounts end = movie->frameCounts();
    const qint64 shown = end.shown - start.shown;
    const qint64 dropped = end.dropped - start.dropped;
    const QString found = QStringLiteral("%1 shown, %2 dropped").arg(shown).arg(dropped);
    // A view drawn by a thread of its own keeps its frames meanwhile
    // (busyWindowKeepsTheFrames).
    if (!drawnOffUiThread(stage.movie))
        QVERIFY2(dropped > 0, qPrintable(found));
    // Frames 101 to 124, and the player may hand over the paused frame 100
    // once more as it starts playing.
    QVERIFY2(shown + dropped >= 24 && shown + dropped <= 25, qPrintable(found));
}

void TestMovieView::audioShowsOurPicture() {
    MovieStage stage;
    QVERIFY(openMedia(stage.movie, m_clips.path("tone.wav")));
    QCOMPARE(stage.movie->size(), MpvMovie::audioPicture().size());
    QCOMPARE(stage.pictureOfMovie(), MpvMovie::audioPicture());
    // A video after it shows video again.
    QVERIFY(showFrame(stage, m_clips, 30) < 8);
}

void TestMovieView::windowSizes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("size");
    // A 320 x 240 picture on the 1280 x 1024 test screen: a sixteenth of the
    // screen is 81920 pixels, and the largest 4:3 picture within it is
    // 330 x 247; a quarter gives 660 x 495, a half 934 x 701.
    QTest::newRow("original") << 0 << QSize(320, 240);
    QTest::newRow("twice") << 1 << QSize(640, 480);
    QTest::newRow("sixteenth screen") << 2 << QSize(330, 247);
    QTest::newRow("quarter screen") << 3 << QSize(660, 495);
    QTest::newRow("half screen") << 4 << QSize(934, 701);
}

void TestMovieView::windowSizes() {
    QFETCH(int, mode);
    QFETCH(QSize, size);
    MovieStage stage;
    if (stage.movie->screen()->geometry().size() != QSize(1280, 1024))
        QSKIP("the sizes are worked out for a 1280 x 1024 screen");
    // Set before the file opens and after: both give the same size.
    stage.movie->SetMovieWindowSize(mode);
    QVERIFY(openMedia(stage.movie, m_clips.path("short.avi")));
    QCOMPARE(stage.movie->size(), size);
    stage.movie->SetMovieWindowSize(0);
    QCOMPARE(stage.movie->size(), QSize(320, 240));
    stage.movie->SetMovieWindowSize(mode);
    QCOMPARE(stage.movie->MovieWindowSize(), mode);
    QCOMPARE(stage.movie->size(), size);
}

// Turns full screen on: the full-screen window once it is on the screen, or
// null.
QWidget* enterFullScreen(MovieStage& stage) {
    stage.movie->SetFullScreenMode(true);
    if (!stage.movie->FullScreenMode())
        return nullptr;
    QWidget* full = stage.otherShownWindow();
    return full && QTest::qWaitForWindowExposed(full, EventWaitMs) ? full : nullptr;
}

void TestMovieView::fullScreenOnAndOff() {
    MovieStage stage;
    QVERIFY(showFrame(stage, m_clips, 40) < 8);
    QWidget* full = enterFullScreen(stage);
    QVERIFY(full);
    QCOMPARE(full->geometry(), stage.movie->screen()->geometry());
    // The control keeps its place and size in the panel meanwhile.
    QCOMPARE(stage.movie->size(), QSize(320, 240));
    // The picture fills the screen's height (4:3 on a 5:4 screen) ...
    const QImage shown = full->grab().toImage();
    const QImage expected = MediaFactory::decodeFrame(m_clips.path("frames.avi"), 40);
    const QSize picture = expected.size().scaled(full->size(), Qt::KeepAspectRatio);
    QRect place(QPoint(), picture);
    place.moveCenter(full->rect().center());
    const QImage inner =
        shown.copy(place).scaled(expected.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(MediaFactory::meanDifference(inner, expected) < 12,
             qPrintable(QString::number(MediaFactory::meanDifference(inner, expected))));
    // ... and comes back to the panel afterwards.
    stage.movie->SetFullScreenMode(false);
    QVERIFY(!stage.movie->FullScreenMode());
    QVERIFY(!stage.otherShownWindow());
    QCOMPARE(stage.movie->size(), QSize(320, 240));
    QVERIFY(showFrame(stage, m_clips, 41) < 8);
}

void TestMovieView::fullScreenLeavesOnEscapeAndDoubleClick() {
    MovieStage stage;
    QVERIFY(openMedia(stage.movie, m_clips.path("short.avi")));
    QWidget* full = enterFullScreen(stage);
    QVERIFY(full);
    QTest::keyClick(full, Qt::Key_Escape);
    QVERIFY(!stage.movie->FullScreenMode());
    QVERIFY(!stage.otherShownWindow());

    full = enterFullScreen(stage);
    QVERIFY(full);
    QWidget* inside = full->childAt(full->rect().center());
    QTest::mouseDClick(inside ? inside : full, Qt::LeftButton);
    QVERIFY(!stage.movie->FullScreenMode());
    QVERIFY(!stage.otherShownWindow());
}

void TestMovieView::quitInFullScreenEndsTheProgram() {
    // The program's Exit quits from its event loop; Qt first closes every
    // window, the full-screen one included. A refused close there would
    // cancel the quit and leave the program running.
    MovieStage stage;
    QVERIFY(openMedia(stage.movie, m_clips.path("short.avi")));
    QWidget* full = enterFullScreen(stage);
    QVERIFY(full);
    QCOMPARE(runLoopAndQuit([] { QCoreApplication::quit(); }, EventWaitMs), 0);
    QVERIFY(!stage.movie->FullScreenMode());
    QVERIFY(!stage.otherShownWindow());
}

void TestMovieView::pictureSurvivesAMoveToAnotherWindow() {
    // The form moves the control into its silver panel after making it: the
    // picture goes with it.
    MovieStage stage;
    QVERIFY(showFrame(stage, m_clips, 20) < 8);
    QVERIFY(stage.moveToOtherWindow());
    QVERIFY(showFrame(stage, m_clips, 60) < 8);
}

void TestMovieView::hiddenControlOpensWhenShown() {
    // A control given a file before it was ever shown opens the file once
    // it is shown.
    QWidget panel;
    panel.resize(400, 320);
    TActiveMovie* movie = CreateMovieControl(CreateMpvLibrary(), &panel);
    movie->hide();
    panel.show();
    QSignalSpy opened(movie, &TActiveMovie::OnOpenComplete);
    movie->SetFileName(m_clips.path("short.avi"));
    movie->show();
    QVERIFY(opened.wait(EventWaitMs));
    QCOMPARE(movie->size(), QSize(320, 240));
}

void TestMovieView::frameTakenWhileHiddenCountsWhenShown() {
    // A frame that comes while the window is hidden is taken without being
    // drawn; drawn when the window shows again, it is shown for the first
    // time and counted then.
    MovieStage stage;
    QVERIFY(showFrame(stage, m_clips, 10) < 8);
    auto* control = static_cast<MpvMovie*>(stage.movie);
    stage.panel.hide();
    const qint64 before = control->frameCounts().shown;
    stage.movie->SetCurrentPosition(60);
    // The position reads 60 at once; the frame there comes once the seek has
    // landed, and must come while nobody can see it.
    QTRY_VERIFY_WITH_TIMEOUT(!control->seekUnderWay(), EventWaitMs);
    QCOMPARE(qRound(stage.movie->CurrentPosition()), 60);
    stage.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stage.panel, EventWaitMs));
    const QImage expected = MediaFactory::decodeFrame(m_clips.path("frames.avi"), 60);
    QTRY_VERIFY_WITH_TIMEOUT(MediaFactory::meanDifference(stage.pictureOfMovie(), expected) < 8,
                             EventWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(control->frameCounts().shown > before, EventWaitMs);
}

void TestMovieView::frameMovedOnWhileBusyIsShown() {
    // The player does not wait long for a frame to be drawn: when the program
    // is too busy to draw it in time, the player moves on to it by itself.
    // The view then shows that frame, not the one it drew last.
    MovieStage stage;
    QVERIFY(showFrame(stage, m_clips, 10) < 8);
    stage.movie->SetCurrentPosition(60);
    // The program busy for longer than the player waits for a drawing (the
    // blocking is the condition under test, not a wait for it).
    QThread::msleep(2500);
    const QImage expected = MediaFactory::decodeFrame(m_clips.path("frames.avi"), 60);
    QTRY_VERIFY_WITH_TIMEOUT(MediaFactory::meanDifference(stage.pictureOfMovie(), expected) < 8,
                             EventWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(stage.movie->CurrentPosition() - 60) < 1, EventWaitMs);
}

void TestMovieView::busyWindowKeepsTheFrames() {
    // The UI thread busy for a second while the movie plays (a dialog being
    // built, a relayout): the software view's frames keep coming meanwhile,
    // and the stall costs none of them.
    if (!softwareWanted())
        QSKIP("the OpenGL view draws on the UI thread");
    MovieStage stage;
    QVERIFY(showFrame(stage, m_clips, 10) < 8);
    auto* movie = static_cast<MpvMovie*>(stage.movie);
    const qint64 paused = movie->frameCounts().shown;
    stage.movie->Run();
    QTRY_VERIFY_WITH_TIMEOUT(movie->frameCounts().shown > paused + 2, EventWaitMs);
    const MpvMovie::FrameCounts before = movie->frameCounts();
    // The busy UI thread is the condition under test, not a wait for it.
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 1000) {
    }
    const qint64 shownMeanwhile = movie->frameCounts().shown - before.shown;
    // A few frames more, so that any frame the stall cost is counted.
    QTRY_VERIFY_WITH_TIMEOUT(movie->frameCounts().shown > before.shown + shownMeanwhile + 5,
                             EventWaitMs);
    const qint64 dropped = movie->frameCounts().dropped - before.dropped;
    const QString found =
        QStringLiteral("%1 shown while busy, %2 dropped").arg(shownMeanwhile).arg(dropped);
    // A second of the clip holds 25 frames. A view that waits for the UI
    // thread shows none of them and drops most; a busy machine may cost the
    // drawing thread some, but not the most of them.
    QVERIFY2(shownMeanwhile >= 5, qPrintable(found));
    QVERIFY2(dropped < shownMeanwhile, qPrintable(found));
}

void TestMovieView::minimisedWindowDrawsNothing() {
    // A minimised window shows nothing: the frames that come meanwhile are
    // taken without drawing them, and drawing starts again with the window.
    if (!softwareWanted())
        QSKIP("a count of the software view");
    MovieStage stage;
    // Positions in frames from here on.
    QVERIFY(showFrame(stage, m_clips, 10) < 8);
    auto* view = stage.movie->findChild<MpvSwView*>();
    QVERIFY(view);
    // Drawn on the UI thread, the view asks whether its window is exposed,
    // which only a window manager changes.
    if (!view->drawsOffUiThread())
        QSKIP("minimised by a window manager only");
    stage.movie->Run();
    QTRY_VERIFY_WITH_TIMEOUT(stage.movie->CurrentPosition() > 15, EventWaitMs);
    stage.panel.showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(stage.panel.isMinimized(), EventWaitMs);
    // The view hears of it from the event loop.
    const double minimisedAt = stage.movie->CurrentPosition();
    QTRY_VERIFY_WITH_TIMEOUT(stage.movie->CurrentPosition() > minimisedAt + 5, EventWaitMs);
    const qint64 renders = view->drawCounts().renders;
    QTRY_VERIFY_WITH_TIMEOUT(stage.movie->CurrentPosition() > minimisedAt + 30, EventWaitMs);
    const qint64 drawn = view->drawCounts().renders - renders;
    QVERIFY2(drawn <= 1, qPrintable(QStringLiteral("%1 drawings").arg(drawn)));
    stage.panel.showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(view->drawCounts().renders > renders + 5, EventWaitMs);
}

void TestMovieView::playerStartsAfterTheWindowShows() {
    // Making the control costs the window nothing: the player and its view
    // come once the window has been painted, and what was set before holds.
    QWidget panel;
    panel.resize(400, 320);
    auto* movie = static_cast<MpvMovie*>(CreateMovieControl(CreateMpvLibrary(), &panel));
    movie->SetRate(2.0);
    QVERIFY(!movie->isStarted());
    QVERIFY(!movie->findChild<MpvSwView*>());
    panel.show();
    QTRY_VERIFY_WITH_TIMEOUT(movie->isStarted(), EventWaitMs);
    QVERIFY(openMedia(movie, m_clips.path("short.avi")));
    QCOMPARE(movie->Rate(), 2.0);
}

int main(int argc, char** argv) {
    return runOnEachView<TestMovieView>(argc, argv);
}
#include "tst_movie_view_engine.moc"
