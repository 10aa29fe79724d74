// Open/close soak: the MCI device opens and closes a movie (generic driver),
// a MIDI file (sequencer) and a disc image (CD audio) many times each, played
// for a moment every tenth time, then the same number of failed opens (a TOC
// that runs past its BIN, a Nero image with a damaged track list, a junk
// SoundFont). Open files, threads and resident memory are reported at the
// start and the end of each round: a leak shows as a figure that grows with
// the number of opens. The first round is a warm-up of each kind (libraries
// load, caches fill) so that its growth is not counted.
//
// Usage: bench_soak [OPENS]   (default 200)
#include "platform/Engines.h"
#include "platform/TMediaPlayer.h"
#include "platform/VistrelError.h"
#include "support/CdImage.h"
#include "support/EngineLocale.h"
#include "support/MediaFactory.h"
#include "support/MidiWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

struct Usage {
    int fds = 0;
    int threads = 0;
    qint64 rssKb = 0;
};

int entries(const char* dir) {
    return int(
        QDir(QString::fromLatin1(dir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

Usage usage() {
    Usage u;
    u.fds = entries("/proc/self/fd");
    u.threads = entries("/proc/self/task");
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> parts = statm.readAll().split(' ');
        if (parts.size() > 1)
            u.rssKb = parts[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
    }
    return u;
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Opens (and now and then plays) `fileName` `opens` times; returns how many
// opens failed.
int soak(const QString& label, TMPDeviceTypes type, const QString& fileName, int opens,
         bool expectFailure, const std::function<void()>& before = {}) {
    TMediaPlayer player(CreateMciDriverFactory(CreateMpvLibrary()));
    // One open first, so libraries and caches are loaded before measuring.
    const auto openOnce = [&](bool play) {
        if (before)
            before();
        player.SetDeviceType(type);
        player.SetFileName(fileName);
        try {
            player.Open();
        } catch (const EMCIDeviceError&) {
            return false;
        }
        if (play) {
            player.Play();
            QEventLoop loop;
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
        }
        player.Close();
        return true;
    };
    openOnce(true);
    QCoreApplication::processEvents();
    const Usage start = usage();
    QElapsedTimer clock;
    clock.start();
    int failed = 0;
    for (int i = 0; i < opens; ++i) {
        if (!openOnce(i % 10 == 0))
            ++failed;
        QCoreApplication::processEvents();
    }
    const Usage end = usage();
    std::printf("%-26s %4d opens %6.1f ms each  fds %3d -> %3d  threads %3d -> %3d  "
                "RSS %7lld -> %7lld kB (%+lld)\n",
                qPrintable(label), opens, double(clock.elapsed()) / opens, start.fds, end.fds,
                start.threads, end.threads, start.rssKb, end.rssKb, end.rssKb - start.rssKb);
    std::fflush(stdout);
    if (expectFailure ? failed != opens : failed != 0)
        std::printf("  !! %d of %d opens failed\n", failed, opens);
    return failed;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    UseEngineLocale();
    const int opens = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    const MediaFactory::Made made =
        MediaFactory::makeVideoClip(dir.path(), QStringLiteral("clip.avi"), 1.0,
                                    {QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                                     QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")});
    const QString movie = made.path;
    MidiWriter song(1, 96);
    song.addTrack();
    const int t = song.addTrack();
    song.program(t, 0, 0, 19);
    song.note(t, 0, 0, 69, 100, 192);
    const QString midi = dir.filePath(QStringLiteral("song.mid"));
    CdImage image;
    if (movie.isEmpty() || !song.save(midi) ||
        !image.write(dir.path(), QStringLiteral("disc.cue"), QStringLiteral("tones.bin"))) {
        std::fprintf(stderr, "cannot make the media: %s\n", qPrintable(made.error));
        return 1;
    }
    QByteArray toc = CdImage::tocSheet(QStringLiteral("tones.bin"), CdImage::threeTones());
    toc.replace("00:02:45", "09:02:45");
    const QString badToc = dir.filePath(QStringLiteral("long.toc"));
    const QString badNrg = dir.filePath(QStringLiteral("bad.nrg"));
    const QString junkFont = dir.filePath(QStringLiteral("junk.sf2"));
    QByteArray nrg(2352 * 75, '\0');
    const qint64 chunks = nrg.size();
    nrg +=
        QByteArray("ETNF\0\0\x09\x60", 8) + QByteArray(2400, '\0') + QByteArray("END!\0\0\0\0", 8);
    nrg += "NERO";
    for (int shift : {24, 16, 8, 0})
        nrg += char(chunks >> shift);
    if (!write(badToc, toc) || !write(badNrg, nrg) ||
        !write(junkFont, QByteArray("RIFF\0\0\0\0sfbk nonsense", 20)))
        return 1;

    std::printf("Open/close soak: %d opens of each kind\n", opens);
    const QByteArray font = qgetenv("VISTREL_SOUNDFONT");
    const auto cdDevice = [](const QString& source) {
        return [source] { qputenv("VISTREL_CD_DEVICE", QFile::encodeName(source)); };
    };
    soak(QStringLiteral("movie (generic driver)"), dtAutoSelect, movie, opens, false);
    soak(QStringLiteral("MIDI (sequencer)"), dtSequencer, midi, opens, false);
    soak(QStringLiteral("disc image (CD audio)"), dtCDAudio, QString(), opens, false,
         cdDevice(image.cuePath()));
    soak(QStringLiteral("failed: TOC past its BIN"), dtCDAudio, QString(), opens, true,
         cdDevice(badToc));
    soak(QStringLiteral("failed: damaged NRG"), dtCDAudio, QString(), opens, true,
         cdDevice(badNrg));
    qputenv("VISTREL_SOUNDFONT", QFile::encodeName(junkFont));
    soak(QStringLiteral("failed: junk SoundFont"), dtSequencer, midi, opens, true);
    qputenv("VISTREL_SOUNDFONT", font);
    return 0;
}
