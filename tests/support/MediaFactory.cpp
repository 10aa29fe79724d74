#include "support/MediaFactory.h"
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>

namespace MediaFactory {
namespace {

QString g_lastError;

// Runs ffmpeg quietly; false (with lastError set) unless it ran and succeeded.
bool runFfmpeg(const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-hide_banner", "-nostdin", "-v", "error", "-y"} + args);
    if (!process.waitForStarted(10000)) {
        g_lastError = QStringLiteral("ffmpeg did not start: ") + process.errorString();
        return false;
    }
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        g_lastError = QStringLiteral("ffmpeg took longer than a minute");
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        g_lastError = QStringLiteral("ffmpeg failed: ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

QString number(double value) {
    return QString::number(value, 'g', 10);
}

} // namespace

bool ffmpegAvailable() {
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

QString lastError() {
    return g_lastError;
}

QString makeClip(const QString& dir, const QString& name, const QStringList& ffmpegArgs) {
    const QString path = QDir(dir).filePath(name);
    if (!runFfmpeg(ffmpegArgs + QStringList{path}))
        return {};
    return path;
}

QStringList testPattern(double seconds, QSize size, int fps) {
    return {"-f", "lavfi", "-i",
            QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4")
                .arg(size.width())
                .arg(size.height())
                .arg(fps)
                .arg(number(seconds))};
}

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

QString makeVideoClip(const QString& dir, const QString& name, double seconds,
                      const QStringList& codecArgs, QSize size, int fps) {
    return makeClip(dir, name, testPattern(seconds, size, fps) + tone(seconds) + codecArgs);
}

QString makeToneWav(const QString& dir, const QString& name, double seconds, int frequency) {
    return makeClip(dir, name, tone(seconds, frequency) + QStringList{"-c:a", "pcm_s16le"});
}

QImage decodeFrame(const QString& clip, int frame) {
    QTemporaryDir out;
    if (!out.isValid())
        return {};
    const QString png = out.filePath(QStringLiteral("frame.png"));
    if (!runFfmpeg({"-i", clip, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(frame), "-frames:v",
                    "1", "-pix_fmt", "rgb24", png}))
        return {};
    QImage image(png);
    return image.convertToFormat(QImage::Format_RGB32);
}

double meanDifference(const QImage& a, const QImage& b) {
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
    return sum / (3.0 * x.width() * x.height());
}

} // namespace MediaFactory
