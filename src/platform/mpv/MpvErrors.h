#pragma once

#include <QString>

// What libmpv's error codes mean, in the program's words: one table for the
// movie control and the generic device driver.

// A sentence about the file named `name` (its name as shown, not its path).
QString mpvErrorSentence(int code, const QString& name);
// The reason alone, to follow "... cannot be played: ".
QString mpvErrorReason(int code);
