#include "desktop/Clipboard.h"

#include "desktop/DesktopLog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

void PutImageOnClipboard(const QImage& picture) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        qCWarning(lcDesktop) << "No clipboard: the picture was not copied";
        return;
    }
    // The image itself: Qt offers it to other programs as image/png,
    // image/bmp and the other types it can write, converted when asked.
    auto* data = new QMimeData;
    data->setImageData(picture);
    clipboard->setMimeData(data, QClipboard::Clipboard);
}
