/*
 * Defines the desktop services' shared logging category, whose messages are filtered by name.
 */
#include "desktop/DesktopLog.h"

Q_LOGGING_CATEGORY(lcDesktop, "vistrel.desktop")
