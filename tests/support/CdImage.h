#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

// Writes audio CD images (BIN/CUE) for the tests and benchmarks: one sine tone
// per track, optional pregaps (INDEX 00 before INDEX 01, silence in the BIN),
// and a BIN whose name differs from the CUE's.
//
// Units are CD frames: 75 a second, 588 stereo 44.1 kHz samples each.
class CdImage {
public:
    static constexpr int FramesPerSecond = 75;
    static constexpr int SamplesPerFrame = 588;
    static constexpr int BytesPerFrame = SamplesPerFrame * 4;

    struct Track {
        double toneHz = 440;
        qint64 pregap = 0; // frames of silence before the track's INDEX 01
        qint64 frames = 0; // frames of tone from INDEX 01 on
    };

    // The three-track disc most tests use: 440 Hz for 3.0 s, then a 0.6 s
    // pregap and 660 Hz for 4.2 s, then 880 Hz for 2.6 s.
    static QVector<Track> threeTones();

    // Writes dir/cueName and dir/binName. Returns false (with a warning) when
    // a file cannot be written.
    bool write(const QString& dir, const QString& cueName, const QString& binName,
               const QVector<Track>& tracks = threeTones());

    QString cuePath() const { return m_cuePath; }
    QString binPath() const { return m_binPath; }
    const QVector<Track>& tracks() const { return m_tracks; }

    // What a drive's table of contents says, counted from the start of track
    // 1: a track starts at its INDEX 01 and lasts until the next track's
    // INDEX 01, so a pregap counts in the track before it. Tracks are
    // numbered from 1.
    qint64 trackStart(int track) const;
    qint64 trackLength(int track) const;
    qint64 discLength() const;

    // The CUE text for the tracks, naming binName in its FILE line.
    static QByteArray cueSheet(const QString& binName, const QVector<Track>& tracks);
    // The same disc as a cdrdao TOC sheet.
    static QByteArray tocSheet(const QString& binName, const QVector<Track>& tracks);

private:
    QString m_cuePath;
    QString m_binPath;
    QVector<Track> m_tracks;
};
