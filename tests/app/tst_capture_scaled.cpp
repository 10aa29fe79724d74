// Frame capture at a device pixel ratio of 2 (QT_SCALE_FACTOR=2, set before
// the application starts), over the fake movie control: the snapshot on the
// clipboard, the wallpaper file and the printed page each hold the whole
// frame, at the screen's resolution, never a part of it blown up.
#include "support/DesktopReaders.h"
#include "support/PlaybackSetup.h"
#include "support/Waits.h"
#include "ui_main_form.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr qreal Ratio = 2;

// The frame's four quarters, each of its own colour: a picture that holds only
// a part of the frame, or the frame out of place, shows a wrong colour in one
// of them.
const QColor QuarterColours[4] = {QColor(220, 30, 40), QColor(30, 200, 50), QColor(40, 60, 220),
                                  QColor(240, 220, 30)};

QImage QuarteredFrame(QSize size) {
    QImage frame(size, QImage::Format_RGB32);
    QPainter painter(&frame);
    const int w = size.width() / 2, h = size.height() / 2;
    for (int q = 0; q < 4; ++q)
        painter.fillRect(QRect((q % 2) * w, (q / 2) * h, w, h), QuarterColours[q]);
    return frame;
}

bool Near(QRgb a, const QColor& b, int tolerance) {
    return std::abs(qRed(a) - b.red()) <= tolerance &&
           std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// Whether `picture` shows the whole quartered frame in `place` (in its own
// pixels): each quarter's colour at the middle of its quarter and close to
// its outer corner. Empty when it does, else what was wrong.
QString WholeFrameFault(const QImage& picture, const QRectF& place, int tolerance) {
    const qreal w = place.width() / 2, h = place.height() / 2;
    const qreal inset = 3;
    for (int q = 0; q < 4; ++q) {
        const QRectF quarter(place.x() + (q % 2) * w, place.y() + (q / 2) * h, w, h);
        const QPointF corner(q % 2 ? quarter.right() - inset : quarter.left() + inset,
                             q / 2 ? quarter.bottom() - inset : quarter.top() + inset);
        for (const QPointF at : {quarter.center(), corner}) {
            const QPoint p = at.toPoint();
            const QRgb seen = picture.valid(p) ? picture.pixel(p) : 0;
            if (!Near(seen, QuarterColours[q], tolerance))
                return QStringLiteral("at (%1, %2) of a %3 x %4 picture: %5, not %6")
                    .arg(p.x())
                    .arg(p.y())
                    .arg(picture.width())
                    .arg(picture.height())
                    .arg(QColor(seen).name(), QuarterColours[q].name());
        }
    }
    return {};
}

QRectF Scaled(const QRect& rect, qreal factor) {
    return QRectF(QPointF(rect.topLeft()) * factor, QSizeF(rect.size()) * factor);
}

// A movie open on the fake control, showing the quartered frame.
void OpenQuarteredMovie(FormFixture& f, bool show) {
    f.movie->frame = QuarteredFrame(f.movie->pictureSize);
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    if (show) {
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form(), EventWaitMs));
    }
}

QString WallpaperPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/VISTREL.BMP");
}

} // namespace

class TstCaptureScaled : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pictureHoldsTheWholeFrame_data();
    void pictureHoldsTheWholeFrame();
    void printHoldsTheWholeFrame_data();
    void printHoldsTheWholeFrame();

private:
    QTemporaryDir m_home;
};

void TstCaptureScaled::initTestCase() {
    QVERIFY(m_home.isValid());
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             "the capture tests need an X display (QT_QPA_PLATFORM=xcb)");
    QCOMPARE(qApp->devicePixelRatio(), Ratio);
    // The wallpaper goes to this test's own folder and onto the X root window.
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
}

void TstCaptureScaled::pictureHoldsTheWholeFrame_data() {
    QTest::addColumn<bool>("wallpaper");
    QTest::addColumn<bool>("shown");
    QTest::newRow("Snapshot, window shown") << false << true;
    QTest::newRow("Snapshot, window not shown") << false << false;
    QTest::newRow("To Wallpaper") << true << true;
}

void TstCaptureScaled::pictureHoldsTheWholeFrame() {
    QFETCH(bool, wallpaper);
    QFETCH(bool, shown);
    FormFixture f;
    OpenQuarteredMovie(f, shown);
    auto& ui = f.ui();
    QFile::remove(WallpaperPath());

    if (wallpaper)
        ui.WallpaperBtn->click();
    else
        ui.SnapBtn->click();
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));

    // At the screen's resolution: twice the panel's size each way.
    const QImage shot = f.frameBitmap();
    QCOMPARE(shot.size(), ui.SilverPanel->size() * Ratio);
    const QRectF place = Scaled(f.movie->geometry(), Ratio);
    QString fault = WholeFrameFault(shot, place, 0);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // The silver frame around the video.
    QVERIFY(Near(shot.pixel(QPointF(place.left() - 3, place.center().y()).toPoint()),
                 QColor(0xc0, 0xc0, 0xc0), 0));

    // What another program pastes, and the wallpaper file, are that picture.
    const QImage pasted = QImage::fromData(ReadClipboard(QStringLiteral("image/png")));
    QCOMPARE(pasted.convertToFormat(QImage::Format_RGB32), shot);
    QCOMPARE(QFile::exists(WallpaperPath()), wallpaper);
    if (wallpaper) {
        const QImage saved(WallpaperPath(), "BMP");
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), shot);
        fault = WholeFrameFault(saved, place, 0);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

void TstCaptureScaled::printHoldsTheWholeFrame_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("factor");
    QTest::addColumn<bool>("onScreen");
    // Three dots to each of the picture's pixels: blocks.
    QTest::newRow("600 dpi, from the screen") << 600 << 6 << true;
    QTest::newRow("600 dpi, window not on the screen") << 600 << 6 << false;
    // One and a half dots to each: smoothed.
    QTest::newRow("300 dpi, window not on the screen") << 300 << 3 << false;
}

void TstCaptureScaled::printHoldsTheWholeFrame() {
    QFETCH(int, dpi);
    QFETCH(int, factor);
    QFETCH(bool, onScreen);
    FormFixture f;
    OpenQuarteredMovie(f, onScreen);
    const QSize panel = f.ui().SilverPanel->size();

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    QRect printable;
    f.setPrintDialog(PrintToPdfFile(pdf, dpi, &printable));
    f.ui().PrintBtn->click();
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));

    // The page keeps the form's size on paper (factor dots to each of its
    // pixels) with the whole frame in the movie's place, and white paper
    // right of it and below it.
    const QSize printed = panel * factor;
    const QImage page =
        RenderPdfArea(pdf, dpi, QRect(printable.topLeft(), printed + QSize(4, 4) * factor));
    QVERIFY(!page.isNull());
    // 256 colours stand in for the screen's: near, not equal.
    const QString fault = WholeFrameFault(page, Scaled(f.movie->geometry(), factor), 40);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    for (const QPoint beyond : {QPoint(printed.width() + factor, printed.height() / 2),
                                QPoint(printed.width() / 2, printed.height() + factor)})
        QCOMPARE(QColor(page.pixel(beyond)), QColor(Qt::white));
}

int main(int argc, char** argv) {
    // Every window at twice its size in device pixels, as on a high-DPI
    // screen; read once, when the application starts.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(Ratio));
    QApplication app(argc, argv);
    TstCaptureScaled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capture_scaled.moc"
