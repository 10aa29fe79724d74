#pragma once

#include "platform/mci/CdDisc.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <atomic>
#include <memory>
#include <mutex>

class RipDecoder;

// A CD rip played as a disc: a CUE sheet whose FILE lines name audio files
// (one for the whole disc, or one a track) beside it. The tracks and their
// lengths come from the sheet's INDEX 01 times, exact to the CD frame; the
// last track of a file runs to the file's end; PREGAP and POSTGAP are
// silence, INDEX 00 counts in the track before, as on a disc's table of
// contents. The files are decoded (RipDecoder) instead of read as sectors.
//
// Made on one thread; read() runs on one other (the player's reader).
class CdRip {
public:
    // Whether the file is a CUE sheet that names audio files rather than a
    // sector image. Reads the sheet; false when it cannot.
    static bool isRip(const QString& cuePath);

    // Reads the sheet, finds its files in the sheet's own folder and reads
    // their lengths. Throws EMCIDeviceError with a readable reason, the real
    // one going to the log.
    explicit CdRip(const QString& cuePath);
    ~CdRip();
    CdRip(const CdRip&) = delete;
    CdRip& operator=(const CdRip&) = delete;

    // The tracks, positions counted from the start of track 1, with the
    // sheet's TITLE and PERFORMER.
    const QVector<CdDisc::Track>& tracks() const { return m_tracks; }
    qint64 length() const { return m_length; }
    QString title() const { return m_title; }
    QString performer() const { return m_performer; }

    // Reads exactly `frames` CD frames from `pos` (inside the disc), as
    // CdDisc::read. Returns frames, or -1 when the audio cannot be decoded
    // there (or the read was stopped).
    int read(qint64 pos, int16_t* out, int frames, const std::atomic<bool>* stop);

    // The file a sheet names, in the sheet's folder: a plain name only (no
    // folder, no "..", no absolute path, no URL); one that differs in case
    // only, or in its extension (a sheet written for a WAV beside its FLAC),
    // is found too. Throws EMCIDeviceError. Returns the file's path.
    static QByteArray resolveFile(const QString& sheetPath, const QByteArray& named);

private:
    struct File {
        QByteArray path;
        QString shown;
        qint64 samples = 0;
    };
    // A stretch of the disc: audio of a file from `offset` (frames), or
    // silence (file -1).
    struct Segment {
        qint64 start = 0;
        qint64 length = 0;
        int file = -1;
        qint64 offset = 0;
    };
    int readFile(int file, qint64 offset, int16_t* out, int frames, const std::atomic<bool>* stop);

    QString m_shown;
    QVector<File> m_files;
    QVector<Segment> m_segments;
    QVector<CdDisc::Track> m_tracks;
    qint64 m_length = 0;
    QString m_title;
    QString m_performer;

    std::mutex m_mutex;
    std::unique_ptr<RipDecoder> m_decoder;
    int m_decoderFile = -1;
};
