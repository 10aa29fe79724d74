#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>
#include <atomic>
#include <memory>

// An audio CD in a drive, or a disc image (BIN/CUE, cdrdao TOC, Nero NRG)
// that libcdio reads like one, or a CD rip (a CUE sheet naming audio files,
// decoded: CdRip). Positions are CD frames (sectors, 75 a
// second) counted from the start of track 1.
//
// The constructor and tracks() belong to the thread that made the disc;
// read() may run on one other thread (the player's reader), and trayOpen()
// from any thread.
class CdDisc {
public:
    static constexpr int FramesPerSecond = 75;
    static constexpr int SamplesPerFrame = 588; // stereo samples of 44.1 kHz audio
    static constexpr int BytesPerFrame = SamplesPerFrame * 4;

    // How audio is read: cdparanoia's verified reads for a drive (the Auto
    // choice for drives), or plain sector reads (the Auto choice for images).
    enum class ReadMethod { Auto, Paranoia, Direct };

    struct Track {
        qint64 start = 0;
        qint64 length = 0;
        bool audio = true; // a data track reads as silence
        // A rip's TITLE and PERFORMER (the disc's performer when the track
        // has none); empty elsewhere.
        QString title{};
        QString performer{};
    };

    // The device to use when none is named: VISTREL_CD_DEVICE, else the
    // system's default CD drive. Throws EMCIDeviceError when there is none.
    static QString defaultSource();

    // Opens a drive (/dev/sr0), an image file or a rip's sheet. Throws
    // EMCIDeviceError with a readable reason: no such drive or file, tray
    // open, no disc, no audio tracks, an image whose data file is missing or
    // unreadable, a rip whose files are missing, not audio or too short.
    explicit CdDisc(const QString& source, ReadMethod method = ReadMethod::Auto);

    // An image is staged in a folder of its own (vistrel-cd-XXXXXX in the
    // temporary folder) for as long as it is open; a run that dies leaves
    // it. Removes the staging folders whose owner process is gone (the
    // folder names its owner in a file; one without it is left alone).
    // Returns how many went. Any thread.
    static int removeLeftoverStaging();
    ~CdDisc();
    CdDisc(const CdDisc&) = delete;
    CdDisc& operator=(const CdDisc&) = delete;

    QString source() const;
    bool isImage() const;
    // A CUE sheet naming audio files (isImage() too).
    bool isRip() const;
    // A rip's TITLE and PERFORMER; empty elsewhere.
    QString title() const;
    QString performer() const;
    // The tracks from 1 to the last audio track.
    const QVector<Track>& tracks() const;
    // The end of the last audio track.
    qint64 length() const;

    // Reads up to `frames` CD frames from `pos` into `out` (SamplesPerFrame * 2
    // native-endian samples a frame), stopping at the end of the track that
    // holds pos. Returns the frames read, 0 at the end of the disc, or -1 when
    // the disc cannot be read. When *stop turns true the read ends after the
    // sector under way, with what it has (-1 for nothing).
    int read(qint64 pos, int16_t* out, int frames, const std::atomic<bool>* stop = nullptr);

    // For a drive: its tray is open, or it was opened and no readable disc has
    // come back since. Always false for an image.
    bool trayOpen() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
