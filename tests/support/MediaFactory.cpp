/*
 * Makes test media in two ways: by running ffmpeg, and by assembling an MP4 in memory. The
 * argument builders return plain lists that the makers join and pass through makeClip() to
 * runFfmpeg(), whose empty result means success. decodeFrame() uses the same runner to get a
 * reference picture, which meanDifference() can compare with another. The MP4 part nests byte
 * strings from the inside out, since each box begins with its own size.
 */
#include "support/MediaFactory.h"
#include "support/Waits.h"

#include <QtEndian>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>

namespace MediaFactory {
namespace {

// Runs ffmpeg quietly; why it did not run or did not succeed, or an empty
// string when it did.
QString runFfmpeg(const QStringList& args) {
    QProcess process;
    // Errors go to the error channel; merging it lets readAll() return them as the reason for a
    // failure.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-hide_banner", "-nostdin", "-v", "error", "-y"} + args);
    if (!process.waitForStarted(EventWaitMs))
        return QStringLiteral("ffmpeg did not start: ") + process.errorString();
    if (!process.waitForFinished(4 * EventWaitMs)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("ffmpeg took longer than two minutes");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("ffmpeg failed: ") + QString::fromLocal8Bit(process.readAll());
    return {};
}

QString number(double value) {
    // Ten significant digits keep durations that the default six would round: 1234.5678 stays
    // whole instead of becoming 1234.57.
    return QString::number(value, 'g', 10);
}

} // namespace

bool ffmpegAvailable() {
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

Made makeClip(const QString& dir, const QString& name, const QStringList& ffmpegArgs) {
    const QString path = QDir(dir).filePath(name);
    // The output path comes last because ffmpeg applies options to the file name that follows
    // them.
    if (QString error = runFfmpeg(ffmpegArgs + QStringList{path}); !error.isEmpty())
        return {QString(), error};
    return {path, QString()};
}

QStringList testPattern(double seconds, QSize size, int fps) {
    return {"-f", "lavfi", "-i",
            QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4")
                .arg(size.width())
                .arg(size.height())
                .arg(fps)
                .arg(number(seconds))};
}

// At X=100, Y=50 the brightness is 50 + 50 = 100 in frame 0 and 109 in frame 1. The pattern
// repeats exactly after 256 frames, so frames that far apart can't be told from each other. The
// backslash keeps the comma inside mod() from ending the filter.
QStringList framePattern(double seconds, QSize size, int fps) {
    // Brightness runs diagonally and moves nine steps a frame; colour varies
    // across and down, so a mirrored or channel-swapped picture shows too.
    return {"-f", "lavfi", "-i",
            QStringLiteral("nullsrc=size=%1x%2:rate=%3:duration=%4,format=yuv420p,"
                           "geq=lum='mod(X/2+Y+N*9\\,256)':cb='96+Y/4':cr='96+X/5'")
                .arg(size.width())
                .arg(size.height())
                .arg(fps)
                .arg(number(seconds))};
}

QStringList tone(double seconds, int frequency) {
    return {"-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2")
                .arg(frequency)
                .arg(number(seconds))};
}

Made makeVideoClip(const QString& dir, const QString& name, double seconds,
                   const QStringList& codecArgs, QSize size, int fps) {
    // Picture and tone are two separate inputs of equal length, and the codec arguments follow
    // both so that they apply to the output.
    return makeClip(dir, name, testPattern(seconds, size, fps) + tone(seconds) + codecArgs);
}

Made makeToneWav(const QString& dir, const QString& name, double seconds, int frequency) {
    return makeClip(dir, name, tone(seconds, frequency) + QStringList{"-c:a", "pcm_s16le"});
}

QImage decodeFrame(const QString& clip, int frame) {
    QTemporaryDir out;
    if (!out.isValid())
        return {};
    const QString png = out.filePath(QStringLiteral("frame.png"));
    const QString error =
        runFfmpeg({"-i", clip, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(frame), "-frames:v",
                   "1", "-pix_fmt", "rgb24", png});
    if (!error.isEmpty()) {
        qWarning("cannot decode frame %d of %s: %s", frame, qPrintable(clip), qPrintable(error));
        return {};
    }
    // Loaded before the temporary directory is removed. If the clip has no such frame there is no
    // picture to load, and the null image stays null through the conversion.
    QImage image(png);
    return image.convertToFormat(QImage::Format_RGB32);
}

double meanDifference(const QImage& a, const QImage& b) {
    // Two null pictures have equal sizes, so the null test is what prevents a division by zero at
    // the end.
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            sum += std::abs(qRed(p[col]) - qRed(q[col])) +
                   std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
        }
    }
    // Averaged over three channels per pixel: pictures that differ by 3 in red alone give 1.0.
    return sum / (3.0 * x.width() * x.height());
}

namespace {

QByteArray be32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray box(const char* type, const QByteArray& body) {
    // The size counts the 8 bytes of size and type as well, so an 8-byte body makes a box of size
    // 16. Exactly four characters of the type are read.
    return be32(quint32(8 + body.size())) + QByteArray(type, 4) + body;
}

// A box with version 0 and the given flags before its body.
QByteArray fullBox(const char* type, quint32 flags, const QByteArray& body) {
    // Version and flags share one 32-bit word with the version in the top byte, so it stays 0 as
    // long as the flags fit in 24 bits.
    return box(type, be32(flags) + body);
}

QByteArray unityMatrix() {
    // The ones on the diagonal are 0x10000 in 16.16 fixed point, except the last, which the format
    // stores as 2.30 and so is 0x40000000.
    return be32(0x10000) + be32(0) + be32(0) + be32(0) + be32(0x10000) + be32(0) + be32(0) +
           be32(0) + be32(0x40000000);
}

} // namespace

QByteArray mp4ClaimingSamples(quint32 sizes, quint32 times, quint32 perChunk) {
    const QByteArray ftyp = box("ftyp", QByteArray("isom") + be32(0x200) + "isommp41");
    // Strings with zero bytes in them need an explicit length, or QByteArray would stop at the
    // first zero.
    const QByteArray mvhd = fullBox("mvhd", 0,
                                    be32(0) + be32(0) + be32(1000) + be32(1000) + be32(0x10000) +
                                        QByteArray("\x01\x00", 2) + QByteArray(10, '\0') +
                                        unityMatrix() + QByteArray(24, '\0') + be32(2));
    const QByteArray tkhd =
        fullBox("tkhd", 3,
                be32(0) + be32(0) + be32(1) + be32(0) + be32(1000) + QByteArray(16, '\0') +
                    unityMatrix() + be32(160 << 16) + be32(120 << 16));
    // At 25 units a second and one unit per sample in stts, 50 times make a media duration of 2
    // seconds. The movie and track headers keep their fixed duration whatever the counts.
    const QByteArray mdhd =
        fullBox("mdhd", 0, be32(0) + be32(0) + be32(25) + be32(times) + be32(0x55c40000));
    const QByteArray hdlr = fullBox(
        "hdlr", 0, be32(0) + QByteArray("vide") + QByteArray(12, '\0') + QByteArray(1, '\0'));
    const QByteArray vmhd = fullBox("vmhd", 1, QByteArray(8, '\0'));
    const QByteArray dinf = box("dinf", fullBox("dref", 0, be32(1) + fullBox("url ", 1, {})));
    const QByteArray sampleEntry =
        box("mp4v", QByteArray(6, '\0') + QByteArray("\x00\x01", 2) + QByteArray(16, '\0') +
                        QByteArray("\x00\xa0\x00\x78", 4) + be32(0x480000) + be32(0x480000) +
                        be32(0) + QByteArray("\x00\x01", 2) + QByteArray(32, '\0') +
                        QByteArray("\x00\x18\xff\xff", 4));
    const QByteArray data("\x00\x00\x01\xb6\x00\x00\x00\x00", 8);
    // The chunk's offset: the media data follows the index.
    auto stbl = [&](quint32 offset) {
        // Each table has a single entry, and stsz gives one common size instead of a list, so the
        // file stays equally small for any counts. The counts are written as given and not
        // compared with each other or with the 8 bytes of media data.
        return box("stbl", fullBox("stsd", 0, be32(1) + sampleEntry) +
                               fullBox("stts", 0, be32(1) + be32(times) + be32(1)) +
                               fullBox("stsc", 0, be32(1) + be32(1) + be32(perChunk) + be32(1)) +
                               fullBox("stsz", 0, be32(1) + be32(sizes)) +
                               fullBox("stco", 0, be32(1) + be32(offset)));
    };
    auto moov = [&](quint32 offset) {
        return box(
            "moov",
            mvhd + box("trak",
                       tkhd + box("mdia", mdhd + hdlr + box("minf", vmhd + dinf + stbl(offset)))));
    };
    // moov holds the offset but also determines it, so it is built once with 0 just to be
    // measured; the offset field has a fixed width and the size can't change. The last 8 bytes
    // skip the mdat header: ftyp takes 24 bytes, so the data starts at the size of moov plus 32.
    const quint32 offset = quint32(ftyp.size() + moov(0).size() + 8);
    return ftyp + moov(offset) + box("mdat", data);
}

} // namespace MediaFactory
