#pragma once

#include <QLoggingCategory>

// The log of the desktop's session-bus services (media controls, screen
// blanking); its category is vistrel.desktop.
Q_DECLARE_LOGGING_CATEGORY(lcDesktopBus)
