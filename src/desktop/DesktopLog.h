#pragma once

#include <QLoggingCategory>

// The desktop services: clipboard, wallpaper, printer, help and web pages,
// the media controls and screen blanking on the session bus.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
