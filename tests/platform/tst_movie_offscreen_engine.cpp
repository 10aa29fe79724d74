// The movie control on the real libmpv where Qt offers no OpenGL widgets at
// all (the offscreen platform): it draws with libmpv's software renderer and
// still shows the picture.
#include "platform/mpv/MpvMovie.h"
#include "support/EngineLocale.h"
#include "support/MediaFactory.h"
#include "support/MovieTestKit.h"

#include <QApplication>
#include <QTest>

class TestMovieOffscreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void drawsInSoftware();

private:
    MovieClips m_clips;
};

void TestMovieOffscreen::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QVERIFY2(MediaFactory::ffmpegAvailable(), "ffmpeg is needed to make the test media");
    QVERIFY(m_clips.isValid());
}

void TestMovieOffscreen::drawsInSoftware() {
    MovieStage stage;
    QVERIFY(static_cast<MpvMovie*>(stage.movie)->softwareRendering());
    QVERIFY(showFrame(stage, m_clips, 33) < 8);
    QCOMPARE(stage.movie->size(), QSize(320, 240));
    stage.movie->SetMovieWindowSize(1);
    QCOMPARE(stage.movie->size(), QSize(640, 480));
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseEngineLocale();
    TestMovieOffscreen test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_movie_offscreen_engine.moc"
