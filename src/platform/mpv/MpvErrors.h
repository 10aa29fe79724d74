#pragma once

#include <QString>

class MpvLibrary;

// What libmpv's error codes mean, in the program's words: one table for the
// movie control and the generic device driver.

// A sentence about the file named `name` (its name as shown, not its path).
QString mpvErrorSentence(int code, const QString& name);
// The reason alone, to follow "... cannot be played: "; libmpv's own text
// (from `library`) for a code the table does not know.
QString mpvErrorReason(int code, MpvLibrary& library);
// libmpv's own text for the code, for the log.
const char* mpvErrorText(int code, MpvLibrary& library);
