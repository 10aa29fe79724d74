/*
 * Turns a list of tracks into raw samples and the text sheets that describe them. write() produces
 * the BIN in track order and then the CUE, while both sheet builders walk the same list with a
 * running frame count. Their positions fit the BIN because pregap comes before tone in each of
 * these walks, so a change of layout has to be made in all three. write() also keeps the list,
 * from which the track and disc times are computed later.
 */
#include "support/CdImage.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Minutes, seconds and frames, padded to two digits: 270 frames are 3 whole seconds and 45 frames,
// so 00:03:45.
QByteArray msf(qint64 frames) {
    const qint64 m = frames / (60 * CdImage::FramesPerSecond);
    const qint64 s = frames / CdImage::FramesPerSecond % 60;
    const qint64 f = frames % CdImage::FramesPerSecond;
    return QStringLiteral("%1:%2:%3")
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'))
        .arg(f, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

// Appends `frames` CD frames of a sine tone (0 Hz: silence) to the file.
bool writeTone(QSaveFile& out, double hz, qint64 frames) {
    const qint64 samples = frames * CdImage::SamplesPerFrame;
    std::vector<qint16> chunk;
    qint64 done = 0;
    while (done < samples) {
        const qint64 n = std::min<qint64>(samples - done, 44100);
        chunk.resize(static_cast<size_t>(n) * 2);
        for (qint64 i = 0; i < n; ++i) {
            // Time counts from the start of the call, not of the chunk, so the wave has no jump
            // where two chunks meet.
            const double t = static_cast<double>(done + i) / 44100.0;
            const double v = hz > 0 ? 0.5 * std::sin(2 * std::numbers::pi * hz * t) : 0.0;
            const qint16 s = qToLittleEndian(static_cast<qint16>(std::lround(v * 32767)));
            chunk[static_cast<size_t>(i) * 2] = s;
            chunk[static_cast<size_t>(i) * 2 + 1] = s;
        }
        const qint64 bytes = n * 4;
        if (out.write(reinterpret_cast<const char*>(chunk.data()), bytes) != bytes)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QVector<CdImage::Track> CdImage::threeTones() {
    return {
        {440, 0, 225},  // 3.0 s
        {660, 45, 315}, // 0.6 s pregap, 4.2 s
        {880, 0, 195},  // 2.6 s
    };
}

QByteArray CdImage::cueSheet(const QString& binName, const QVector<Track>& tracks) {
    QByteArray cue = "FILE \"" + binName.toUtf8() + "\" BINARY\r\n";
    qint64 at = 0;
    for (int i = 0; i < tracks.size(); ++i) {
        cue +=
            QStringLiteral("  TRACK %1 AUDIO\r\n").arg(i + 1, 2, 10, QLatin1Char('0')).toLatin1();
        if (tracks[i].pregap > 0) {
            // In threeTones() the second track has INDEX 00 at frame 225 (00:03:00) and INDEX 01
            // at 270 (00:03:45).
            cue += "    INDEX 00 " + msf(at) + "\r\n";
            at += tracks[i].pregap;
        }
        cue += "    INDEX 01 " + msf(at) + "\r\n";
        at += tracks[i].frames;
    }
    return cue;
}

QByteArray CdImage::tocSheet(const QString& binName, const QVector<Track>& tracks) {
    QByteArray toc = "CD_DA\n";
    qint64 at = 0;
    for (const Track& t : tracks) {
        // The length includes the pregap, and START tells how much of it to skip: the second track
        // of threeTones() reads 00:03:00 00:04:60, then START 00:00:45.
        toc += "TRACK AUDIO\nFILE \"" + binName.toUtf8() + "\" " + msf(at) + " " +
               msf(t.pregap + t.frames) + "\n";
        if (t.pregap > 0)
            toc += "START " + msf(t.pregap) + "\n";
        at += t.pregap + t.frames;
    }
    return toc;
}

bool CdImage::write(const QString& dir, const QString& cueName, const QString& binName,
                    const QVector<Track>& tracks) {
    m_tracks = tracks;
    m_cuePath = QDir(dir).filePath(cueName);
    m_binPath = QDir(dir).filePath(binName);

    QSaveFile bin(m_binPath);
    if (!bin.open(QIODevice::WriteOnly)) {
        qWarning("CdImage: cannot write %s", qPrintable(m_binPath));
        return false;
    }
    for (const Track& t : tracks) {
        if (!writeTone(bin, 0, t.pregap) || !writeTone(bin, t.toneHz, t.frames)) {
            qWarning("CdImage: cannot write %s", qPrintable(m_binPath));
            return false;
        }
    }
    // Returning before commit() discards what was written so far, and the CUE is started only once
    // its BIN is in place.
    if (!bin.commit())
        return false;

    QSaveFile cue(m_cuePath);
    if (!cue.open(QIODevice::WriteOnly) || cue.write(cueSheet(binName, tracks)) < 0 ||
        !cue.commit()) {
        qWarning("CdImage: cannot write %s", qPrintable(m_cuePath));
        return false;
    }
    return true;
}

qint64 CdImage::trackStart(int track) const {
    // Relative to the start of track 1: a pregap before it is not part of the disc's time.
    qint64 at = -m_tracks.value(0).pregap;
    // The asked track adds its pregap but not its tone: track 3 of threeTones() starts at 225 + 45
    // + 315 = 585. The number must not exceed the track count.
    for (int i = 0; i < track; ++i)
        at += m_tracks[i].pregap + (i + 1 < track ? m_tracks[i].frames : 0);
    return at;
}

qint64 CdImage::trackLength(int track) const {
    // The last track has no successor and runs to the end of the disc: 780 - 585 = 195 frames.
    const qint64 next = track < m_tracks.size() ? trackStart(track + 1) : discLength();
    return next - trackStart(track);
}

qint64 CdImage::discLength() const {
    qint64 total = 0;
    for (const Track& t : m_tracks)
        total += t.pregap + t.frames;
    return total - m_tracks.value(0).pregap;
}
