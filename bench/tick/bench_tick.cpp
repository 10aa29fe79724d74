// The status tick: the cost of one tick of our own code with each display (the
// CD, a MIDI file, a movie), over engines that cost next to nothing (the MCI
// device over a fake driver, a bare movie control); and the repaints of the
// window's labels while a movie plays with only its position changing.
//
// Goals: a tick under 20 microseconds, and no repaint of a label whose text
// did not change.
//
// Usage: bench_tick [TICKS]   (needs a display: run it through scripts/bench.sh)
// Prints the results and whether each goal was met; exits 0 either way.

#include "app/TMainForm.h"
#include "app/TOpenDialog.h"
#include "fakes/FakeMciDriver.h"
#include "platform/TMediaPlayer.h"
#include "platform/widgets/TGauge.h"
#include "support/FormFixture.h"
#include "support/PaintCounter.h"
#include "ui_main_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double TickGoalUs = 20;

// A movie control that only holds its values: what the tick reads costs a
// memory read, as the real control's cached values do.
class BareMovie : public TActiveMovie {
public:
    QString fileName;
    double duration = 600, position = 0, selectionStart = 0, rate = 1;
    int playCount = 1, state = Stopped, displayMode = 0, windowSize = 0;
    bool fullScreen = false;

    QString FileName() const override { return fileName; }
    void SetFileName(const QString& name) override {
        fileName = name;
        position = 0;
        state = Paused;
        emit OnOpenComplete();
    }
    double Duration() const override { return duration; }
    double CurrentPosition() const override { return position; }
    void SetCurrentPosition(double p) override { position = p; }
    int PlayCount() const override { return playCount; }
    void SetPlayCount(int n) override { playCount = n; }
    double SelectionStart() const override { return selectionStart; }
    void SetSelectionStart(double p) override { selectionStart = p; }
    int CurrentState() const override { return state; }
    double Rate() const override { return rate; }
    void SetRate(double r) override { rate = r; }
    int DisplayMode() const override { return displayMode; }
    void SetDisplayMode(int m) override { displayMode = m; }
    int MovieWindowSize() const override { return windowSize; }
    void SetMovieWindowSize(int s) override { windowSize = s; }
    bool FullScreenMode() const override { return fullScreen; }
    void SetFullScreenMode(bool on) override { fullScreen = on; }
    void Run() override { state = Running; }
    void Pause() override { state = Paused; }
    void Stop() override {
        state = Stopped;
        position = selectionStart;
    }
    QImage CurrentFrame() const override { return {}; }
};

// The window over the bare movie control and a fake MCI driver, its tick
// stopped: the bench runs each tick itself.
struct Rig {
    BareMovie* movie = new BareMovie;
    FormFixture fixture{movie};
    FakeMciDriverFactory* drivers = fixture.drivers;
    TMainForm& form = *fixture.form();

    Rig() {
        fixture.setErrorBox([](const QString& message) {
            std::fprintf(stderr, "error: %s\n", qPrintable(message));
        });
        form.show();
        QCoreApplication::processEvents();
    }
    void open(const QString& path) {
        fixture.answerDialog(path);
        form.Open1Click();
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Microseconds per tick: the median over batches of `ticks` ticks. Before each
// tick `advance` moves the media on by 100 ms; the window's events (painting)
// are handled between ticks, outside the measured time.
template <class Advance> double TickCost(Rig& p, int ticks, Advance advance) {
    std::vector<double> batches;
    QElapsedTimer clock;
    for (int batch = 0; batch < 7; ++batch) {
        qint64 ns = 0;
        for (int i = 0; i < ticks; ++i) {
            advance();
            clock.start();
            p.form.Timer1Timer();
            ns += clock.nsecsElapsed();
            if (i % 16 == 0)
                QCoreApplication::processEvents();
        }
        batches.push_back(double(ns) / ticks / 1000);
    }
    return median(batches);
}

bool Report(const char* what, double us) {
    const bool ok = us < TickGoalUs;
    std::printf("tick, %-28s %7.2f us   (goal < %.0f us: %s)\n", what, us, TickGoalUs,
                ok ? "met" : "MISSED");
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int ticks = argc > 1 ? std::max(100, atoi(argv[1])) : 2000;
    QTemporaryDir dir;
    const QString midi = dir.filePath(QStringLiteral("song.mid"));
    {
        QFile f(midi);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write("MThd");
    }
    bool ok = true;

    {
        Rig p;
        p.drivers->setScript(MciDriverFactory::CDAudio,
                             FakeMciDriver::Script::cd(QVector<int>(20, 3600)));
        p.form.CDAudio1Click();
        ok &= Report("CD display", TickCost(p, ticks, [&] { p.drivers->clock().advance(100); }));
    }
    {
        Rig p;
        p.drivers->setScript(MciDriverFactory::Sequencer,
                             FakeMciDriver::Script::file(24LL * 3600 * 1000));
        p.open(midi);
        p.form.PlayBtnClick();
        ok &= Report("device display (MIDI)",
                     TickCost(p, ticks, [&] { p.drivers->clock().advance(100); }));
    }
    {
        Rig p;
        p.movie->duration = 1e6;
        p.open(dir.filePath(QStringLiteral("clip.avi")));
        p.form.PlayBtnClick();
        ok &= Report("movie display", TickCost(p, ticks, [&] { p.movie->position += 0.1; }));
    }

    // Repaints while a movie plays: the real 100 ms tick for three seconds,
    // the position moving 0.1 s a tick through a 100 s movie.
    {
        Rig p;
        p.movie->duration = 100;
        p.open(dir.filePath(QStringLiteral("clip.avi")));
        p.form.PlayBtnClick();
        p.form.Timer1Timer();
        QCoreApplication::processEvents();

        Ui::TMainForm& ui = p.fixture.ui();
        struct Watched {
            const char* name;
            QWidget* widget;
            bool changes; // its text or value changes while the movie plays
            PaintCounter counter;
        };
        Watched watched[] = {
            {"NowPlayLabel", ui.NowPlayLabel, false, {}},
            {"FilePlaying", ui.FilePlaying, false, {}},
            {"CurrentPosition", ui.CurrentPosition, false, {}},
            {"TrackLength (position)", ui.TrackLength, true, {}},
            {"TotalFrames", ui.TotalFrames, false, {}},
            {"Time (length)", ui.Time, false, {}},
            {"PosGuage", ui.PosGuage, true, {}},
        };
        for (Watched& w : watched)
            w.counter.watch(w.widget);

        QTimer mover;
        QObject::connect(&mover, &QTimer::timeout, [&] { p.movie->position += 0.1; });
        mover.start(100);
        p.fixture.startTimer();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double seconds = double(clock.elapsed()) / 1000;
        p.fixture.timer()->stop();

        std::printf("\nrepaints per second while a movie plays (position only changing):\n");
        for (const Watched& w : watched) {
            const double rate = w.counter.paints / seconds;
            const bool bad = !w.changes && w.counter.paints > 0;
            ok &= !bad;
            std::printf("  %-24s %6.1f /s%s\n", w.name, rate,
                        bad ? "   (text unchanged: goal MISSED)" : "");
            if (bad) {
                // Usually an overlapping neighbour whose text did change.
                for (const Watched& other : watched) {
                    if (&other != &w && other.changes &&
                        other.widget->parentWidget() == w.widget->parentWidget() &&
                        other.widget->geometry().intersects(w.widget->geometry()))
                        std::printf("  %-24s overlaps %s, which repaints\n", "", other.name);
                }
            }
        }
    }
    // The numbers are the result; a missed goal is reported, not an error.
    std::printf("\ngoals: %s\n", ok ? "all met" : "some MISSED (see above)");
    return 0;
}
