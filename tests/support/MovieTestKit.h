#pragma once

#include "platform/TActiveMovie.h"
#include "support/EngineLocale.h"

#include <QApplication>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <functional>

// What the tests of the real movie control share: a window standing in for
// the silver panel, a wait for the control's answer to a file, and the clips.

// Before the application object of a test that shows the real movie control:
// shares OpenGL contexts among windows, as the program entry does for a
// control that draws with OpenGL. runOnEachView() calls it; a test with
// QTEST_MAIN calls it from its initMain(), which QtTest runs first.
inline void ShareContextsLikeTheProgram() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// main() of a test of the movie control: runs every case once on each view,
// the OpenGL one and the software one (VISTREL_MOVIE_RENDER), so that both
// keep everything the control promises. Nonzero when a case failed.
template <typename Test> int runOnEachView(int argc, char** argv) {
    ShareContextsLikeTheProgram();
    QApplication app(argc, argv);
    UseEngineLocale();
    int failed = 0;
    QStringList arguments = app.arguments();
    for (const char* view : {"opengl", "software"}) {
        qputenv("VISTREL_MOVIE_RENDER", view);
        // A fresh test object each time: its clips and files start anew.
        Test test;
        failed += QTest::qExec(&test, arguments);
        // QtTest's crash handler, installed again by a second run in the
        // same process, never ends on a fatal signal: an abort after the
        // runs (LeakSanitizer's report at exit) would print stack traces,
        // each through gdb, until ctest kills the test. The first run's
        // handler is enough.
        arguments.append(QStringLiteral("-nocrashhandler"));
    }
    qunsetenv("VISTREL_MOVIE_RENDER");
    return failed;
}

// The rows of a test's _data function that runs a case once on each view: a
// column "view" with VISTREL_MOVIE_RENDER's value for it.
void addViewRows();

// A shown window with the movie control inside at its design place.
struct MovieStage {
    QWidget panel;
    QWidget otherWindow;
    TActiveMovie* movie;
    MovieStage();
    // The part of the picture of the control's window (QWidget::grab) where
    // the control sits.
    QImage pictureOfMovie();
    // Shows otherWindow and moves the control into it; false when the window
    // did not come up.
    bool moveToOtherWindow();
    // A visible top-level window other than the panel (the full-screen one).
    QWidget* otherShownWindow() const;
};

// Gives the control a file and waits for its answer; true when it opened
// without error.
bool openMedia(TActiveMovie* movie, const QString& path);

// Runs the application's event loop, as the program does, and does `quit`
// from inside it: the loop's exit code, or 1 when it still ran `waitMs` later
// (a quit that was refused).
int runLoopAndQuit(const std::function<void()>& quit, int waitMs);

class MovieClips;

// Opens clips.path("frames.avi") unless it is open, seeks to the frame (in
// frames mode) and waits until the panel shows it. Returns the difference to
// ffmpeg's decode of that frame, or 255 when the next frame is as close.
double showFrame(MovieStage& stage, MovieClips& clips, int frame);

// The test clips, each made with ffmpeg the first time it is asked for, in a
// temporary directory that lives as long as this object.
class MovieClips {
public:
    MovieClips();
    bool isValid() const { return m_dir.isValid(); }
    QString dir() const { return m_dir.path(); }
    // The path of the named clip, or empty when it could not be made:
    //   clip.avi        5 s test pattern, MPEG-4 part 2 and PCM
    //   mpeg1.mpg       5 s, MPEG-1 program stream
    //   mpeg2.mpg       5 s, MPEG-2 program stream
    //   clip.mov        5 s, QuickTime, H.264 and AAC
    //   clip.mp4        5 s, MP4, H.264 and AAC (index at the end)
    //   faststart.mp4   the same with its index first
    //   short.avi       2 s test pattern, MPEG-4 part 2 and PCM
    //   video-only.avi  2 s test pattern without sound
    //   frames.avi, frames-mpeg1.mpg, frames-mpeg2.mpg
    //                   5 s of MediaFactory::framePattern, no sound
    //   tone.wav, tone.mp3, tone.mp2, tone.aiff   3 s of 440 Hz
    // All pictures are 320 x 240 at 25 frames a second.
    QString path(const QString& name);

private:
    QTemporaryDir m_dir;
    QHash<QString, QString> m_made;
};
