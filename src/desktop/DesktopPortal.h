#pragma once

#include <QString>

// The desktop portal on the session bus (Flatpak's and the Wayland desktops'
// way to the desktop's services): its service, its object, and the
// interface of the request objects through which it answers.
namespace DesktopPortal {
inline const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString Path = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
} // namespace DesktopPortal
