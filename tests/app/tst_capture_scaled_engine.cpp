// Frame capture at a device pixel ratio of 2 (QT_SCALE_FACTOR=2, set before
// the application starts) on the real movie control, with each of its views:
// the clipboard, the wallpaper file and the printed page hold the whole video
// frame, at the screen's resolution.
#include "app/TMainForm.h"
#include "support/DesktopReaders.h"
#include "support/MediaFactory.h"
#include "support/MovieTestKit.h"
#include "support/RealProgram.h"
#include "support/ScopedEnv.h"
#include "support/Waits.h"
#include "ui_main_form.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int Ratio = 2;

// The part of `picture` at `place` (in the form's pixels, `factor` of the
// picture's to each), as many pixels as the frame has on the screen.
QImage PartAt(const QImage& picture, const QRect& place, int factor) {
    const QImage part = picture.copy(QRect(place.topLeft() * factor, place.size() * factor));
    return part.scaled(place.size() * Ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

class TstCaptureScaledEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void capturesHoldTheVideo_data();
    void capturesHoldTheVideo();

private:
    MovieClips m_clips;
    QTemporaryDir m_home;
};

void TstCaptureScaledEngine::initTestCase() {
    QVERIFY2(MediaFactory::ffmpegAvailable(), "ffmpeg is needed to make the test media");
    QVERIFY(m_clips.isValid());
    QVERIFY(m_home.isValid());
    QCOMPARE(qApp->devicePixelRatio(), qreal(Ratio));
    // The wallpaper goes to this test's own folder and onto the X root window.
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
}

void TstCaptureScaledEngine::capturesHoldTheVideo_data() {
    addViewRows();
}

void TstCaptureScaledEngine::capturesHoldTheVideo() {
    QFETCH(QByteArray, view);
    ScopedEnv render("VISTREL_MOVIE_RENDER", view);
    Program p;
    QVERIFY(p.form);
    QVERIFY(p.exposed);
    const QString clip = m_clips.path(QStringLiteral("frames.avi"));
    QVERIFY(p.openMovie(clip));
    // Frame 40, in seconds at 25 frames a second, shown paused.
    p.movie()->SetCurrentPosition(1.6);
    const QRect movie = p.movie()->geometry();
    const QImage decoded = MediaFactory::decodeFrame(clip, 40);
    QVERIFY(!decoded.isNull());
    const QImage expected =
        decoded.scaled(movie.size() * Ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QTRY_VERIFY_WITH_TIMEOUT(
        MediaFactory::meanDifference(PartAt(p.silverPanelPicture(), movie, Ratio), expected) < 10,
        EventWaitMs);

    // The wallpaper takes a snapshot first: the clipboard, the file and the
    // root window all get it.
    const QString wallpaper = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                              QStringLiteral("/VISTREL.BMP");
    QFile::remove(wallpaper);
    p.ui().WallpaperBtn->click();
    QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
    const QImage shot = p.frameBitmap();
    QCOMPARE(shot.size(), p.ui().SilverPanel->size() * Ratio);
    double difference = MediaFactory::meanDifference(PartAt(shot, movie, Ratio), expected);
    QVERIFY2(difference < 10, qPrintable(QString::number(difference)));
    const QImage pasted = QImage::fromData(ReadClipboard(QStringLiteral("image/png")));
    QCOMPARE(pasted.convertToFormat(QImage::Format_RGB32), shot);
    const QImage saved(wallpaper, "BMP");
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), shot);

    // Printed at 600 dpi: six dots to each of the form's pixels.
    constexpr int Dpi = 600, Factor = 6;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    QRect printable;
    p.setPrintDialog(PrintToPdfFile(pdf, Dpi, &printable));
    p.ui().PrintBtn->click();
    QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
    const QImage page =
        RenderPdfArea(pdf, Dpi, QRect(printable.topLeft(), p.ui().SilverPanel->size() * Factor));
    QVERIFY(!page.isNull());
    // 256 colours stand in for the screen's: near, not equal.
    difference = MediaFactory::meanDifference(PartAt(page, movie, Factor), expected);
    QVERIFY2(difference < 16, qPrintable(QString::number(difference)));
}

int main(int argc, char** argv) {
    // Every window at twice its size in device pixels, as on a high-DPI
    // screen; read once, when the application starts.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(Ratio));
    ShareContextsLikeTheProgram();
    QApplication app(argc, argv);
    TstCaptureScaledEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capture_scaled_engine.moc"
