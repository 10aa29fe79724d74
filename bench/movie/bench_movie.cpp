// One run of the movie control, for bench/movie/run.sh:
//   bench_movie open FILE        prints "open_ms N": from handing the control
//                                the file to the first frame of it painted
//   bench_movie play FILE        opens and plays FILE to its end, reading the
//                                state and position ten times a second as the
//                                status display does; prints the view and the
//                                control's counts of frames shown and dropped.
//                                run.sh measures the process.
//   bench_movie fullscreen FILE  the same with the control at full screen
//   bench_movie busy FILE        the same as play, with the UI thread kept
//                                busy for 300 ms every 2 s while it plays (a
//                                dialog being built, a relayout); prints the
//                                number of such stalls too
//   bench_movie idle FILE        opens FILE, shows its first frame paused and
//                                prints "idle_cpu_percent N": the process's
//                                CPU time over the next 10 s, in % of a core
// The control fills a window of the video's own size, as mpv's window does.
// Nothing is set in the environment: the control picks its view itself.
#include "platform/Engines.h"
#include "platform/mpv/MpvMovie.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <clocale>

#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "bench_movie: %s\n", what);
    return 1;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Calls `check` after every paint of `widget` (the video), once the paint is
// done and flushed.
class AfterPaint : public QObject {
public:
    AfterPaint(QWidget* widget, std::function<void()> check) : m_check(std::move(check)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, m_check);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_check;
};

} // namespace

int main(int argc, char** argv) {
    // As the program entry does.
    if (PrepareMovieControl())
        QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // libmpv starts only where numbers are formatted the C way, as the
    // program's entry sets them.
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 3)
        return fail("usage: bench_movie open|play|fullscreen|busy|idle FILE");
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);

    QWidget panel;
    panel.resize(1280, 720); // the clip's size
    const std::shared_ptr<MpvLibrary> mpv = CreateMpvLibrary();
    auto* movie = static_cast<MpvMovie*>(CreateMovieControl(mpv, &panel));
    panel.show();
    // As the program does once its window is up: the engine libraries load
    // in the background before the first open.
    QTimer::singleShot(0, &app, [mpv] { PreloadEngineLibraries(mpv); });
    int status = 0;
    QObject::connect(movie, &TActiveMovie::OnError, &app,
                     [&](int, const QString& description, const QString&) {
                         std::fprintf(stderr, "bench_movie: %s\n", qPrintable(description));
                         status = 1;
                         app.quit();
                     });

    QElapsedTimer clock;
    std::unique_ptr<AfterPaint> afterPaint;
    if (mode == QLatin1String("open")) {
        bool opened = false;
        bool reported = false;
        qint64 shownBefore = 0;
        QObject::connect(movie, &TActiveMovie::OnOpenComplete, &app, [&] {
            opened = true;
            movie->Pause();
        });
        // Hand over the file once the window is up, as the form does.
        QTimer::singleShot(200, &app, [&] {
            QWidget* view = movie->findChild<QWidget*>();
            if (!view) {
                status = fail("the control has no view");
                app.quit();
                return;
            }
            // The first frame of the file painted after the open.
            const auto check = [&] {
                if (!opened || reported || movie->frameCounts().shown <= shownBefore)
                    return;
                reported = true;
                std::printf("open_ms %.3f\n", double(clock.nsecsElapsed()) / 1e6);
                app.quit();
            };
            afterPaint = std::make_unique<AfterPaint>(view, check);
            // The software view on X11 puts its frames on the screen from a
            // thread of its own, without painting the widget: looked for
            // every millisecond as well.
            auto* poll = new QTimer(&app);
            QObject::connect(poll, &QTimer::timeout, &app, check);
            poll->start(1);
            shownBefore = movie->frameCounts().shown;
            clock.start();
            movie->SetFileName(file);
        });
    } else if (mode == QLatin1String("play") || mode == QLatin1String("fullscreen") ||
               mode == QLatin1String("busy")) {
        auto* stall = new QTimer(&app);
        int stalls = 0;
        stall->setInterval(2000);
        QObject::connect(stall, &QTimer::timeout, &app, [&] {
            if (movie->CurrentState() != TActiveMovie::Running)
                return;
            ++stalls;
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < 300) {
            }
        });
        QObject::connect(movie, &TActiveMovie::OnOpenComplete, &app, [&] {
            if (mode == QLatin1String("fullscreen"))
                movie->SetFullScreenMode(true);
            movie->Run();
            if (mode == QLatin1String("busy"))
                stall->start();
        });
        auto* tick = new QTimer(&app);
        QObject::connect(tick, &QTimer::timeout, &app, [&, tick] {
            (void)movie->CurrentPosition();
            (void)movie->Duration();
            if (clock.elapsed() > 1000 && movie->CurrentState() == TActiveMovie::Stopped) {
                // Once: the loop may still run a tick or two before it ends.
                tick->stop();
                stall->stop();
                if (mode == QLatin1String("busy"))
                    std::printf("stalls %d\n", stalls);
                const MpvMovie::FrameCounts counts = movie->frameCounts();
                std::printf("view %s\nframes_shown %lld\nframes_dropped %lld\n",
                            movie->softwareRendering() ? "software" : "opengl",
                            static_cast<long long>(counts.shown),
                            static_cast<long long>(counts.dropped));
                std::fflush(stdout);
                app.quit();
            }
        });
        clock.start();
        movie->SetFileName(file);
        tick->start(100);
    } else if (mode == QLatin1String("idle")) {
        QObject::connect(movie, &TActiveMovie::OnOpenComplete, &app, [&] {
            movie->Pause();
            // Let the first frame come and the window settle, then measure.
            QTimer::singleShot(1000, &app, [&] {
                const double start = cpuSeconds();
                clock.start();
                QTimer::singleShot(10000, &app, [&, start] {
                    const double used = cpuSeconds() - start;
                    std::printf("idle_cpu_percent %.3f\n",
                                100.0 * used / (double(clock.nsecsElapsed()) / 1e9));
                    app.quit();
                });
            });
        });
        movie->SetFileName(file);
    } else {
        return fail("usage: bench_movie open|play|fullscreen|busy|idle FILE");
    }
    QTimer::singleShot(120000, &app, [&] {
        status = fail("no result within two minutes");
        app.quit();
    });
    app.exec();
    return status;
}
