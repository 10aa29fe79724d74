#pragma once

#include <QLoggingCategory>

// The desktop services: clipboard, wallpaper, printer.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
