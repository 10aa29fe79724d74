#pragma once

#include <QLoggingCategory>

// What the movie control logs: the real reasons behind the messages it shows.
Q_DECLARE_LOGGING_CATEGORY(lcMovie)
