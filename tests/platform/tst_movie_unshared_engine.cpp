// The movie control on the real libmpv when Qt does not share OpenGL
// contexts: Qt then replaces the view's context whenever the view changes
// windows, libmpv loses its render context with it, and the control must open
// the file again unseen, where and as it was.
#include "platform/TActiveMovie.h"
#include "platform/mpv/MpvMovie.h"
#include "support/MediaFactory.h"
#include "support/MovieTestKit.h"
#include "support/Waits.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

class TestMovieUnshared : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pausedVideoComesBackAfterAMove();
    void playingVideoPlaysOnAfterAMove();
    void fullScreenAndBack();
    void lostAgainWhileOpeningAgain();

private:
    MovieClips m_clips;
};

void TestMovieUnshared::initTestCase() {
    QVERIFY(!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    MovieStage stage;
    QVERIFY(!static_cast<MpvMovie*>(stage.movie)->softwareRendering());
    QVERIFY2(MediaFactory::ffmpegAvailable(), "ffmpeg is needed to make the test media");
    QVERIFY(m_clips.isValid());
}

void TestMovieUnshared::pausedVideoComesBackAfterAMove() {
    MovieStage stage;
    QVERIFY(showFrame(stage, m_clips, 20) < 8);
    stage.movie->Pause();
    QSignalSpy opened(stage.movie, &TActiveMovie::OnOpenComplete);
    QSignalSpy failed(stage.movie, &TActiveMovie::OnError);
    QVERIFY(stage.moveToOtherWindow());
    const QImage expected = MediaFactory::decodeFrame(m_clips.path("frames.avi"), 20);
    QTRY_VERIFY_WITH_TIMEOUT(MediaFactory::meanDifference(stage.pictureOfMovie(), expected) < 8,
                             EventWaitMs);
    QCOMPARE(stage.movie->CurrentState(), int(TActiveMovie::Paused));
    QCOMPARE(stage.movie->CurrentPosition(), 20.0);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(failed.count(), 0);
}

void TestMovieUnshared::playingVideoPlaysOnAfterAMove() {
    MovieStage stage;
    QSignalSpy failed(stage.movie, &TActiveMovie::OnError);
    QVERIFY(openMedia(stage.movie, m_clips.path("clip.avi")));
    stage.movie->Run();
    QTRY_VERIFY_WITH_TIMEOUT(stage.movie->CurrentPosition() > 0.5, EventWaitMs);
    const double before = stage.movie->CurrentPosition();
    QVERIFY(stage.moveToOtherWindow());
    QTRY_VERIFY_WITH_TIMEOUT(stage.movie->CurrentPosition() > before + 1.0, EventWaitMs);
    QCOMPARE(stage.movie->CurrentState(), int(TActiveMovie::Running));
    QCOMPARE(failed.count(), 0);
}

void TestMovieUnshared::fullScreenAndBack() {
    MovieStage stage;
    QSignalSpy failed(stage.movie, &TActiveMovie::OnError);
    QVERIFY(showFrame(stage, m_clips, 40) < 8);
    stage.movie->SetFullScreenMode(true);
    QWidget* full = stage.otherShownWindow();
    QVERIFY(full);
    QVERIFY(QTest::qWaitForWindowExposed(full, EventWaitMs));
    stage.movie->SetFullScreenMode(false);
    const QImage expected = MediaFactory::decodeFrame(m_clips.path("frames.avi"), 40);
    QTRY_VERIFY_WITH_TIMEOUT(MediaFactory::meanDifference(stage.pictureOfMovie(), expected) < 8,
                             EventWaitMs);
    QCOMPARE(failed.count(), 0);
}

void TestMovieUnshared::lostAgainWhileOpeningAgain() {
    // The view loses its render context again while the file is being
    // opened again for the first loss: the file opens where it was once the
    // view is back for good.
    MovieStage stage;
    QSignalSpy failed(stage.movie, &TActiveMovie::OnError);
    QVERIFY(showFrame(stage, m_clips, 30) < 8);
    for (int i = 0; i < 3; ++i) {
        stage.movie->SetFullScreenMode(true);
        QWidget* full = stage.otherShownWindow();
        QVERIFY(full);
        QVERIFY(QTest::qWaitForWindowExposed(full, EventWaitMs));
        stage.movie->SetFullScreenMode(false);
    }
    const QImage expected = MediaFactory::decodeFrame(m_clips.path("frames.avi"), 30);
    QTRY_VERIFY_WITH_TIMEOUT(MediaFactory::meanDifference(stage.pictureOfMovie(), expected) < 8,
                             EventWaitMs);
    QCOMPARE(stage.movie->CurrentPosition(), 30.0);
    QCOMPARE(failed.count(), 0);
}

int main(int argc, char** argv) {
    // No shared contexts (unlike the program entry with an OpenGL control):
    // the control copes without.
    // Only the OpenGL view has a context to lose.
    qputenv("VISTREL_MOVIE_RENDER", "opengl");
    QApplication app(argc, argv);
    UseEngineLocale();
    TestMovieUnshared test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_movie_unshared_engine.moc"
