#pragma once

#include <QLoggingCategory>

// The PCM output and the sound server behind it.
Q_DECLARE_LOGGING_CATEGORY(lcAudio)
