#include "desktop/Printing.h"

#include "desktop/DesktopLog.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>

QImage GrabScreenArea(const QWidget* widget) {
    if (!widget || !widget->isVisible())
        return {};
    // A Wayland compositor shows no program the screen.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return {};
    QScreen* screen = widget->screen();
    if (!screen)
        return {};
    const QPoint place = widget->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
    const QPixmap shot =
        screen->grabWindow(0, place.x(), place.y(), widget->width(), widget->height());
    if (shot.isNull()) {
        qCWarning(lcDesktop) << "The screen could not be read on"
                             << QGuiApplication::platformName();
        return {};
    }
    return shot.toImage();
}

bool PrintPicture(QPrinter& printer, const QImage& picture, const QSize& size, int pixelsPerInch) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        qCWarning(lcDesktop) << "Printing: no job could be started on" << printer.printerName()
                             << printer.outputFileName();
        return false;
    }
    // A printer coarser than the screen still gets the picture at its size in
    // dots rather than an empty page.
    const int fx = std::max(1, printer.logicalDpiX() / pixelsPerInch);
    const int fy = std::max(1, printer.logicalDpiY() / pixelsPerInch);
    const QRect place(0, 0, fx * size.width(), fy * size.height());
    // The whole picture fills the place, whatever its pixels (a picture taken
    // at a device pixel ratio of 2 has twice as many each way): each pixel
    // prints as a block where the dots divide evenly among them, and smoothed
    // where they do not.
    const bool blocks = !picture.isNull() && place.width() % picture.width() == 0 &&
                        place.height() % picture.height() == 0;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !blocks);
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.drawImage(QRectF(place), picture, QRectF(picture.rect()));
    return painter.end();
}

QString DefaultPrintFileName() {
    const QString name = QStringLiteral("Vistrel.pdf");
    for (const auto place : {QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation}) {
        const QString folder = QStandardPaths::writableLocation(place);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return QDir(folder).filePath(name);
    }
    return QDir::home().filePath(name);
}

void OfferPrintFile(QPrinter& printer) {
    if (!printer.outputFileName().isEmpty())
        return;
    // A .pdf name turns the printer into a PDF writer: the printer it had
    // (the desktop's default one, or the one chosen last time) is taken back,
    // keeping the name for the dialog's file choice. With no printer at all it
    // stays a PDF writer.
    const QPrinter::OutputFormat format = printer.outputFormat();
    const QString printerName = printer.printerName();
    printer.setOutputFileName(DefaultPrintFileName());
    if (format == QPrinter::NativeFormat) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        if (!printerName.isEmpty())
            printer.setPrinterName(printerName);
    }
}
