// MIDI on the MCI device beside FluidSynth's own command-line player:
//  - CPU per minute of playback, both playing the same song in real time to
//    the sound server;
//  - the open time of a large MIDI file, beside FluidSynth loading the same
//    file (with the SoundFont) and rendering it as fast as it can.
// Prints one line per measure with the ratio ours / fluidsynth.
#include "Measure.h"
#include "platform/TMediaPlayer.h"
#include "platform/mci/SequencerDriver.h"
#include "support/MidiWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {
class SequencerFactory : public MciDriverFactory {
public:
    std::unique_ptr<MciDriver> create(Kind kind) override {
        return kind == Sequencer ? std::make_unique<SequencerDriver>() : nullptr;
    }
};

// A busy song: eight instruments, chords and a running line, `seconds` long.
MidiWriter busySong(int seconds) {
    MidiWriter w(1, 480);
    const int conductor = w.addTrack();
    w.tempo(conductor, 0, 500000); // 2 quarters a second
    const int quarters = seconds * 2;
    const int programs[] = {0, 19, 33, 48, 56, 73, 24, 40};
    for (int ch = 0; ch < 8; ++ch) {
        const int t = w.addTrack();
        w.program(t, 0, ch, programs[ch]);
        for (int q = 0; q < quarters; ++q)
            for (int n = 0; n < 3; ++n)
                w.note(t, q * 480 + n * 160, ch, 48 + (q * 7 + ch * 5 + n * 4) % 36, 90, 300);
    }
    const int drums = w.addTrack();
    for (int q = 0; q < quarters * 2; ++q)
        w.note(drums, q * 240, 9, q % 2 ? 38 : 36, 100, 120);
    return w;
}

// A large file: controller sweeps on sixteen channels, a thousand events a
// second each, and a few long notes, over `seconds`. Reading it is what costs.
MidiWriter largeSong(int seconds) {
    MidiWriter w(1, 500);
    const int conductor = w.addTrack();
    w.tempo(conductor, 0, 500000); // a tick is a millisecond
    for (int ch = 0; ch < 16; ++ch) {
        const int t = w.addTrack();
        w.program(t, 0, ch, ch * 8);
        for (int i = 0; i < seconds * 1000; ++i)
            w.controller(t, i, ch, i % 2 ? 1 : 11, (i / 2) % 128);
        for (int i = 0; i < seconds * 1000; i += 5000)
            w.note(t, i, ch, 48 + ch, 64, 4000);
    }
    return w;
}

// The same length with almost nothing in it.
MidiWriter sparseSong(int seconds) {
    MidiWriter w(0, 500);
    const int t = w.addTrack();
    w.tempo(t, 0, 500000);
    w.note(t, 0, 0, 60, 64, 1000);
    w.endAt(t, seconds * 1000);
    return w;
}

int runFluidsynth(const QStringList& args, double* wallMs, double* cpu) {
    return runMeasured(QStringLiteral("fluidsynth"), args, wallMs, cpu);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString soundFont = SequencerDriver::soundFontPath();
    const int seconds = qEnvironmentVariableIntValue("VISTREL_BENCH_MIDI_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("VISTREL_BENCH_MIDI_SECONDS")
                            : 20;
    std::printf("sound font: %s\n", qPrintable(soundFont));

    // CPU per minute of playback.
    const QString song = dir.filePath(QStringLiteral("busy.mid"));
    busySong(seconds).save(song);
    TMediaPlayer player(std::make_unique<SequencerFactory>());
    player.SetDeviceType(dtSequencer);
    player.SetFileName(song);
    player.Open();
    QEventLoop loop;
    QObject::connect(&player, &TMediaPlayer::OnNotify, &loop, &QEventLoop::quit);
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    player.Play();
    QTimer::singleShot((seconds + 30) * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double oursWall = double(clock.elapsed()) / 60000.0;
    const double oursCpu = (cpuSeconds(RUSAGE_SELF) - cpuBefore) / oursWall;
    player.Close();

    double fsWallMs = 0, fsCpu = 0;
    if (runFluidsynth(
            {"-ni", "-q", "-a", "pulseaudio", "-r", "44100", "-g", "0.6", soundFont, song},
            &fsWallMs, &fsCpu) != 0) {
        std::fprintf(stderr, "fluidsynth did not play the song\n");
        return 1;
    }
    fsCpu /= fsWallMs / 60000.0;
    // FluidSynth's synthesis alone, rendering the song to no device.
    double renderWallMs = 0, renderCpu = 0;
    if (runFluidsynth({"-ni", "-q", "-F", "/dev/null", "-T", "raw", "-r", "44100", "-g", "0.6",
                       soundFont, song},
                      &renderWallMs, &renderCpu) != 0) {
        std::fprintf(stderr, "fluidsynth did not render the song\n");
        return 1;
    }
    renderCpu /= seconds / 60.0;
    std::printf("midi playback, CPU seconds per minute of playback: ours %.2f, fluidsynth -ni %.2f "
                "(ratio %.2f), fluidsynth -F rendering only %.2f (ratio %.2f)\n",
                oursCpu, fsCpu, oursCpu / fsCpu, renderCpu, oursCpu / renderCpu);

    // Open time of a large file.
    const int largeSeconds = 40;
    const QString large = dir.filePath(QStringLiteral("large.mid"));
    const QString sparse = dir.filePath(QStringLiteral("sparse.mid"));
    const QByteArray bytes = largeSong(largeSeconds).bytes();
    {
        QFile f(large);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    sparseSong(largeSeconds).save(sparse);
    const int runs = 3;
    double oursOpen = 0;
    for (int i = 0; i < runs; ++i) {
        TMediaPlayer p(std::make_unique<SequencerFactory>());
        p.SetDeviceType(dtSequencer);
        p.SetFileName(large);
        QElapsedTimer t;
        t.start();
        p.Open();
        oursOpen += double(t.nsecsElapsed()) / 1e6 / runs;
    }
    // FluidSynth has no open of its own to time: it loads the SoundFont and
    // the file and renders it as fast as it can. The same length with almost
    // no events shows how much of that is the file.
    double fsLarge = 0, fsSparse = 0;
    for (int i = 0; i < runs; ++i) {
        double wall = 0, cpu = 0;
        for (auto [file, total] : {std::pair{large, &fsLarge}, std::pair{sparse, &fsSparse}}) {
            if (runFluidsynth(
                    {"-ni", "-q", "-F", "/dev/null", "-T", "raw", "-r", "44100", soundFont, file},
                    &wall, &cpu) != 0) {
                std::fprintf(stderr, "fluidsynth did not render %s\n", qPrintable(file));
                return 1;
            }
            *total += wall / runs;
        }
    }
    std::printf("large midi (%.1f MB) open, ms: ours %.1f; fluidsynth -ni -F loading and "
                "rendering it %.1f (ratio %.2f), of which the file's part %.1f (ratio %.2f)\n",
                double(bytes.size()) / 1e6, oursOpen, fsLarge, oursOpen / fsLarge,
                fsLarge - fsSparse, oursOpen / std::max(1.0, fsLarge - fsSparse));
    return 0;
}
