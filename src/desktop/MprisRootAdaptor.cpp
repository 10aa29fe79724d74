#include "desktop/MprisRootAdaptor.h"

#include "desktop/MprisService.h"

#include <QGuiApplication>

MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), m_service(service) {}

QString MprisRootAdaptor::Identity() const {
    return QStringLiteral("Vistrel");
}

// The installed desktop entry, named as the program names itself to the
// desktop.
QString MprisRootAdaptor::DesktopEntry() const {
    const QString name = QGuiApplication::desktopFileName();
    return name.isEmpty() ? QStringLiteral("com.morvane.Vistrel") : name;
}

QStringList MprisRootAdaptor::SupportedUriSchemes() const {
    return {QStringLiteral("file")};
}

// The kinds of the Media menu, as the desktop entry lists them.
QStringList MprisRootAdaptor::SupportedMimeTypes() const {
    return QStringLiteral("video/x-msvideo;video/avi;video/msvideo;video/mpeg;video/x-mpeg;"
                          "video/quicktime;audio/x-wav;audio/wav;audio/vnd.wave;audio/mpeg;"
                          "audio/x-mpeg;audio/mp3;audio/x-mp3;audio/mp2;audio/x-mp2;audio/x-aiff;"
                          "audio/aiff;audio/midi;audio/x-midi;audio/sp-midi")
        .split(QLatin1Char(';'));
}

void MprisRootAdaptor::Raise() {
    m_service->controls().Raise();
}

void MprisRootAdaptor::Quit() {
    m_service->controls().Quit();
}
