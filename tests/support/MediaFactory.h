#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// Makes small media clips for engine tests with ffmpeg, into a directory the
// test owns (a QTemporaryDir). Every maker tells what it made (Made).
namespace MediaFactory {

bool ffmpegAvailable();

// The full path of the file made; empty when ffmpeg failed, and `error` says
// why.
struct Made {
    QString path;
    QString error;
    bool ok() const { return !path.isEmpty(); }
};

// Runs "ffmpeg -y <ffmpegArgs> <dir>/<name>": the arguments give the inputs
// and codecs, the name's extension (or a -f in the arguments) the container.
Made makeClip(const QString& dir, const QString& name, const QStringList& ffmpegArgs);

// ffmpeg input arguments for a test pattern and a tone.
QStringList testPattern(double seconds, QSize size = {320, 240}, int fps = 25);
// A pattern whose every frame differs from its neighbours all over the
// picture, for telling frames apart by their pixels.
QStringList framePattern(double seconds, QSize size = {320, 240}, int fps = 25);
QStringList tone(double seconds, int frequency = 440);

// A video with sound: the test pattern (or codecArgs' own inputs before it)
// encoded with codecArgs, e.g. {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}.
Made makeVideoClip(const QString& dir, const QString& name, double seconds,
                   const QStringList& codecArgs, QSize size = {320, 240}, int fps = 25);
// A 16-bit PCM WAV file holding a sine tone.
Made makeToneWav(const QString& dir, const QString& name, double seconds = 2, int frequency = 440);

// ffmpeg's own decode of frame number `frame` (counted from 0) of a clip, as
// RGB; null on failure (with ffmpeg's reason as a warning).
QImage decodeFrame(const QString& clip, int frame);

// Mean absolute difference of the colour channels of two pictures of the
// same size, 0 to 255; 255 when the sizes differ.
double meanDifference(const QImage& a, const QImage& b);

// A small MP4 file of one MPEG-4 video track whose index tables claim the
// given counts of samples (written here, byte by byte, no ffmpeg): the sample
// sizes (stsz), the sample times (stts) and the samples of its one chunk
// (stsc). Equal counts make a sane index of that many one-byte samples.
QByteArray mp4ClaimingSamples(quint32 sizes, quint32 times, quint32 perChunk);

} // namespace MediaFactory
