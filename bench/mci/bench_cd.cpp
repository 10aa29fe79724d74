// Audio CD on the MCI device: CPU per minute of playback from a disc image
// written here, through the real device and driver, with plain sector reads
// (how images are read) and with cdparanoia's verified reads (how drives are
// read). Beside it, the mpv player playing the same audio from the same BIN
// as raw PCM. Each figure is the median of a few runs; ratios are ours / mpv.
#include "Measure.h"
#include "platform/TMediaPlayer.h"
#include "platform/mci/CdAudioDriver.h"
#include "support/CdImage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace {

class CdFactory : public MciDriverFactory {
public:
    explicit CdFactory(CdDisc::ReadMethod method) : m_method(method) {}
    std::unique_ptr<MciDriver> create(Kind kind) override {
        return kind == CDAudio ? std::make_unique<CdAudioDriver>(m_method) : nullptr;
    }

private:
    CdDisc::ReadMethod m_method;
};

// Plays `seconds` of the disc from track 2 on; CPU seconds per minute.
double playDisc(CdDisc::ReadMethod method, int seconds) {
    TMediaPlayer player(std::make_unique<CdFactory>(method));
    player.SetDeviceType(dtCDAudio);
    player.Open();
    player.SetPosition(player.TrackPosition(2));
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const double before = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    player.Play();
    loop.exec();
    player.Stop();
    const double cpu = cpuSeconds(RUSAGE_SELF) - before;
    return cpu / (double(clock.elapsed()) / 60000.0);
}

// mpv playing the BIN as raw CD audio for `seconds`: CPU and wall seconds,
// false when it did not run.
bool runMpv(const QString& bin, int seconds, double* cpu, double* wall) {
    double wallMs = 0;
    const int code = runMeasured(QStringLiteral("mpv"),
                                 {QStringLiteral("--no-config"), QStringLiteral("--really-quiet"),
                                  QStringLiteral("--no-video"), QStringLiteral("--ao=pulse"),
                                  QStringLiteral("--demuxer=rawaudio"),
                                  QStringLiteral("--demuxer-rawaudio-format=s16le"),
                                  QStringLiteral("--demuxer-rawaudio-rate=44100"),
                                  QStringLiteral("--demuxer-rawaudio-channels=2"),
                                  QStringLiteral("--length=%1").arg(seconds), bin},
                                 &wallMs, cpu, (seconds + 30) * 1000);
    *wall = wallMs / 1000.0;
    return code == 0;
}

// mpv's CPU seconds per minute of playback, its start-up taken out (a run of
// one second is subtracted); negative when it did not run.
double playWithMpv(const QString& bin, int seconds) {
    double longCpu = 0, longWall = 0, shortCpu = 0, shortWall = 0;
    if (!runMpv(bin, seconds, &longCpu, &longWall) || !runMpv(bin, 1, &shortCpu, &shortWall) ||
        longWall <= shortWall)
        return -1;
    return (longCpu - shortCpu) / ((longWall - shortWall) / 60.0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIntValue("VISTREL_BENCH_CD_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("VISTREL_BENCH_CD_SECONDS")
                            : 15;
    const int runs = 3;

    // A longer disc: ten tracks of 20 s, each after a 2 s pregap.
    QTemporaryDir dir;
    QVector<CdImage::Track> tracks;
    for (int i = 0; i < 10; ++i)
        tracks.append({220.0 + 55.0 * i, i ? 150 : 0, 20 * 75});
    CdImage image;
    if (!image.write(dir.path(), QStringLiteral("bench disc.cue"), QStringLiteral("audio.bin"),
                     tracks)) {
        std::fprintf(stderr, "cannot write the disc image\n");
        return 1;
    }
    qputenv("VISTREL_CD_DEVICE", QFile::encodeName(image.cuePath()));

    std::vector<double> direct, paranoia, mpv;
    for (int i = 0; i < runs; ++i) {
        direct.push_back(playDisc(CdDisc::ReadMethod::Direct, seconds));
        paranoia.push_back(playDisc(CdDisc::ReadMethod::Paranoia, seconds));
        const double m = playWithMpv(image.binPath(), seconds);
        if (m >= 0)
            mpv.push_back(m);
    }
    const double ours = median(direct);
    const double verified = median(paranoia);
    std::printf("cd audio playback from an image, CPU seconds per minute (median of %d runs of "
                "%d s): ours %.3f, with paranoia reads %.3f",
                runs, seconds, ours, verified);
    if (mpv.empty()) {
        std::printf("; mpv did not run\n");
    } else {
        const double theirs = median(mpv);
        std::printf("; mpv on the same audio %.3f (ratio %.2f, with paranoia %.2f)\n", theirs,
                    ours / theirs, verified / theirs);
    }
    return 0;
}
