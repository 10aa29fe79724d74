// Frame capture: the picture of the silver panel, with the current video
// frame in it, to the clipboard, the desktop wallpaper and a printer.
#include "app/Guard.h"
#include "app/TMainForm.h"
#include "desktop/Clipboard.h"
#include "desktop/DesktopLog.h"
#include "desktop/Printing.h"
#include "desktop/Wallpaper.h"
#include "platform/VistrelError.h"
#include "ui_main_form.h"

#include <QDBusConnection>
#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The form is laid out in pixels at 96 to the inch; a printed picture keeps
// that size in whole printer dots per pixel.
constexpr int FormPixelsPerInch = 96;

const char* const WallpaperFileName = "VISTREL.BMP";

VistrelError WallpaperNotSet() {
    return VistrelError(
        TMainForm::tr("Failed to set data for '%1'").arg(TMainForm::tr("Wallpaper")));
}

} // namespace

QImage TMainForm::SilverPanelPicture() {
    TPanel* panel = ui->SilverPanel;
    // At the screen's own resolution: the panel's size in device pixels.
    // While the frame is drawn in, the picture has the screen's device pixel
    // ratio, so that drawing into it goes by the panel's own coordinates.
    const qreal ratio = panel->devicePixelRatioF();
    const QSize pixels = (QSizeF(panel->size()) * ratio).toSize();
    QImage picture = panel->grab().toImage();
    if (picture.size() != pixels)
        picture = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture = picture.convertToFormat(QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    // Not every view of the movie shows in a grab (an OpenGL surface, a
    // picture shown in the full-screen window): the frame the control shows
    // is drawn into its place, the whole frame whatever its own size.
    if (Movie1->isVisibleTo(panel)) {
        QImage frame = Movie1->CurrentFrame().convertToFormat(QImage::Format_RGB32);
        if (!frame.isNull()) {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(Movie1->geometry()), frame, QRectF(frame.rect()));
        }
    }
    // Handed out as plain pixels, as other programs take it.
    picture.setDevicePixelRatio(1);
    return picture;
}

QPrinter& TMainForm::PrintDialog1() {
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Printing to a file offers a file, on every desktop.
    OfferPrintFile(*m_printer);
    return *m_printer;
}

void TMainForm::Snapshot1Click() {
    snapshot();
}

void TMainForm::snapshot() {
    FrameBitmap = SilverPanelPicture();
    PutImageOnClipboard(FrameBitmap);
}

void TMainForm::ToWallpaper1Click() {
    toWallpaper();
}

void TMainForm::toWallpaper() {
    // The user's own data folder: never a folder of the system's.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (ui->Snapshot1->isEnabled())
        snapshot();

    const QString path = QDir(folder).filePath(QString::fromLatin1(WallpaperFileName));
    const QString cannotCreate = tr("Cannot create file %1").arg(path);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qCWarning(lcDesktop) << "Wallpaper: cannot make the folder" << folder;
        throw VistrelError(cannotCreate);
    }
    // Written whole, then put in place of the last one: the desktop never
    // reads half a picture.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !FrameBitmap.save(&file, "BMP") || !file.commit()) {
        qCWarning(lcDesktop) << "Wallpaper: cannot write" << path << ':' << file.errorString();
        throw VistrelError(cannotCreate);
    }

    if (DesktopSetsWallpaperItself()) {
        if (!SetTiledWallpaper(path, FrameBitmap))
            throw WallpaperNotSet();
        return;
    }
    // Elsewhere the desktop portal sets it, and answers later: a failure
    // then shows as any handler's error does.
    auto* request = new WallpaperPortalRequest(QDBusConnection::sessionBus(), path,
                                               WallpaperPortalRequest::DefaultTimeoutMs, this);
    connect(request, &WallpaperPortalRequest::finished, this, [this, request](bool ok) {
        request->deleteLater();
        if (!ok)
            m_guard->Run([] { throw WallpaperNotSet(); });
    });
    request->start();
}

void TMainForm::ToPrinter1Click() {
    toPrinter();
}

void TMainForm::toPrinter() {
    // The frame is taken before the print dialog can cover it: from the
    // screen, or where the screen cannot be read, from the panel itself.
    TPanel* panel = ui->SilverPanel;
    const QSize size = panel->size();
    QImage picture = GrabScreenArea(panel);
    if (picture.isNull())
        picture = SilverPanelPicture();
    picture = picture.convertToFormat(QImage::Format_Indexed8);

    QPrinter& printer = PrintDialog1();
    if (!ExecPrintDialog || !ExecPrintDialog(printer))
        return;
    printer.setDocName(QString());
    if (!PrintPicture(printer, picture, size, FormPixelsPerInch))
        throw VistrelError(tr("Cannot print: the printer did not start the job"));
}

// The buttons act as their menu entries do, and only while those are enabled.
void TMainForm::SnapBtnClick() {
    if (ui->Snapshot1->isEnabled())
        snapshot();
}

void TMainForm::WallpaperBtnClick() {
    if (ui->ToWallpaper1->isEnabled())
        toWallpaper();
}

void TMainForm::PrintBtnClick() {
    if (ui->ToPrinter1->isEnabled())
        toPrinter();
}
