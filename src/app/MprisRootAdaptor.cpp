/*
 * Answers the MPRIS root interface: fixed facts about the program, plus Raise and Quit, which are
 * handed to the service's MediaControls.
 */
#include "app/MprisRootAdaptor.h"

#include "app/MprisService.h"

MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), m_service(service) {}

QString MprisRootAdaptor::Identity() const {
    return QStringLiteral("Vistrel");
}

// The installed desktop entry is vistrel.desktop.
QString MprisRootAdaptor::DesktopEntry() const {
    // The entry's base name, without the .desktop suffix, as MPRIS expects.
    return QStringLiteral("vistrel");
}

QStringList MprisRootAdaptor::SupportedUriSchemes() const {
    // Has to agree with MediaControls::LocalFileOf, which accepts no other scheme.
    return {QStringLiteral("file")};
}

// The kinds the Media menu names, and the common ones that the movie control
// plays as other media.
QStringList MprisRootAdaptor::SupportedMimeTypes() const {
    // This list only informs clients: MediaControls::OpenUri tests the path, not the type.
    return {
        QStringLiteral("audio/midi"),       QStringLiteral("audio/x-midi"),
        QStringLiteral("audio/x-wav"),      QStringLiteral("audio/wav"),
        QStringLiteral("video/x-msvideo"),  QStringLiteral("video/mpeg"),
        QStringLiteral("audio/mpeg"),       QStringLiteral("video/quicktime"),
        QStringLiteral("audio/x-aiff"),     QStringLiteral("audio/aiff"),
        QStringLiteral("video/mp4"),        QStringLiteral("video/webm"),
        QStringLiteral("video/x-matroska"), QStringLiteral("video/ogg"),
        QStringLiteral("audio/ogg"),        QStringLiteral("audio/flac"),
        QStringLiteral("audio/mp4"),
    };
}

void MprisRootAdaptor::Raise() {
    m_service->controls().Raise();
}

// Runs as the Exit command, so it has no effect while a modal dialog is open or the player is
// ending.
void MprisRootAdaptor::Quit() {
    m_service->controls().Quit();
}
