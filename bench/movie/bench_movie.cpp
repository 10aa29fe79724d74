// One run of the movie control, for bench/movie/run.sh:
//   bench_movie open FILE   prints "open_ms N": from handing the control the
//                           file to the first frame of it on the screen
//   bench_movie play FILE   opens and plays FILE to its end, reading the
//                           state and position ten times a second as the
//                           status display does; run.sh measures the process
// The control fills a window of the video's own size, as mpv's window is.
#include "platform/Engines.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QTimer>

#include <cstdio>

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "bench_movie: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3)
        return fail("usage: bench_movie open|play FILE");
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);

    QWidget panel;
    panel.resize(1280, 720); // the clip's size
    TActiveMovie* movie = CreateMovieControl(&panel);
    panel.show();
    int status = 0;
    QObject::connect(movie, &TActiveMovie::OnError, &app,
                     [&](int, const QString& description, const QString&) {
                         std::fprintf(stderr, "bench_movie: %s\n", qPrintable(description));
                         status = 1;
                         app.quit();
                     });

    QElapsedTimer clock;
    if (mode == QLatin1String("open")) {
        auto* view = movie->findChild<QOpenGLWidget*>();
        if (!view)
            return fail("the control draws without OpenGL here");
        bool opened = false;
        QObject::connect(movie, &TActiveMovie::OnOpenComplete, &app, [&] {
            opened = true;
            movie->Pause();
        });
        // The first frame composed onto the screen after the open.
        QObject::connect(view, &QOpenGLWidget::frameSwapped, &app, [&] {
            if (!opened)
                return;
            std::printf("open_ms %.3f\n", double(clock.nsecsElapsed()) / 1e6);
            app.quit();
        });
        // Hand over the file once the window is up, as the form does.
        QTimer::singleShot(200, &app, [&] {
            clock.start();
            movie->SetFileName(file);
        });
    } else if (mode == QLatin1String("play")) {
        QObject::connect(movie, &TActiveMovie::OnOpenComplete, &app, [&] { movie->Run(); });
        auto* tick = new QTimer(&app);
        QObject::connect(tick, &QTimer::timeout, &app, [&] {
            (void)movie->CurrentPosition();
            (void)movie->Duration();
            if (clock.elapsed() > 1000 && movie->CurrentState() == TActiveMovie::Stopped)
                app.quit();
        });
        clock.start();
        movie->SetFileName(file);
        tick->start(100);
    } else {
        return fail("usage: bench_movie open|play FILE");
    }
    QTimer::singleShot(120000, &app, [&] {
        status = fail("no result within two minutes");
        app.quit();
    });
    app.exec();
    return status;
}
