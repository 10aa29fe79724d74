#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <memory>

// One audio file of a CD rip (FLAC, WAV, AIFF, MP3, or any other audio FFmpeg
// reads), decoded to what a disc holds: 44.1 kHz stereo 16-bit samples,
// converted when the file differs. Positions are samples of that audio from
// the file's first one, and a read at a position gives exactly the samples a
// read from the start would give there (files at 44.1 kHz; a resampled file
// may be a few samples off after a seek).
//
// Only local files, and only audio demuxers: no network, no playlist that
// would open other files. The decoder runs on one thread (single-threaded
// decoding: it leaves no thread behind); it may be made on another.
class RipDecoder {
public:
    static constexpr int Rate = 44100;

    // Opens and probes the file. Returns null, with the reason in *why, for a
    // file that cannot be opened or holds no audio. `stop`, when set, ends a
    // long probe; `timeoutMs` bounds it (0: no bound).
    static std::unique_ptr<RipDecoder> open(const QByteArray& path, QString* why, int timeoutMs = 0,
                                            const std::atomic<bool>* stop = nullptr);
    ~RipDecoder();
    RipDecoder(const RipDecoder&) = delete;
    RipDecoder& operator=(const RipDecoder&) = delete;

    // The length the file gives itself, in samples.
    qint64 length() const;
    // A line for the log: the container and codec.
    QString description() const;

    // Reads up to `count` stereo samples from `at` into out (interleaved).
    // Returns how many, fewer only where the audio ends, or -1 with the
    // reason in *why: the file cannot be read or decoded there, or audio is
    // missing from it. A read that *stop ends returns -1.
    qint64 read(qint64 at, int16_t* out, qint64 count, const std::atomic<bool>* stop, QString* why);

private:
    RipDecoder();
    struct Private;
    std::unique_ptr<Private> d;
};
