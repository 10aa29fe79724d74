/*
 * Turns libmpv's error codes into text for the user or the log. A code is looked up in one fixed
 * table, and the row found supplies either a full sentence with the file's name or a short reason.
 * Where the row has no reason, libmpv's own text for the code is used.
 */
#include "platform/mpv/MpvErrors.h"

#include "platform/mpv/MpvLibrary.h"

#include <QCoreApplication>

#include <iterator>

namespace {

// Both strings are untranslated source text: QT_TRANSLATE_NOOP only marks them for extraction, and
// the functions below translate them at each call. A null reason means that libmpv's text is to be
// used.
struct ErrorText {
    int code;
    const char* sentence; // %1: the file's name
    const char* reason;
};

// The last row stands for every other code.
constexpr ErrorText Table[] = {
    {MPV_ERROR_UNKNOWN_FORMAT,
     QT_TRANSLATE_NOOP("MpvError", "The file \"%1\" is not in a media format that can be "
                                   "played, or it is damaged."),
     QT_TRANSLATE_NOOP("MpvError", "it is not in a format this program can play")},
    {MPV_ERROR_NOTHING_TO_PLAY,
     QT_TRANSLATE_NOOP("MpvError", "The file \"%1\" holds no sound or picture that can be "
                                   "played: it is damaged or its format is not supported."),
     QT_TRANSLATE_NOOP("MpvError", "it holds no audio or video that can be played")},
    {MPV_ERROR_LOADING_FAILED,
     QT_TRANSLATE_NOOP("MpvError", "The file \"%1\" could not be opened."),
     QT_TRANSLATE_NOOP("MpvError", "it could not be loaded")},
    {MPV_ERROR_AO_INIT_FAILED,
     QT_TRANSLATE_NOOP("MpvError", "No sound output could be opened to play \"%1\"."),
     QT_TRANSLATE_NOOP("MpvError", "no audio output could be opened")},
    {MPV_ERROR_VO_INIT_FAILED,
     QT_TRANSLATE_NOOP("MpvError", "No video output could be opened to show \"%1\"."),
     QT_TRANSLATE_NOOP("MpvError", "no video output could be opened")},
    {0,
     QT_TRANSLATE_NOOP("MpvError", "Playing \"%1\" failed: the file is damaged or its format is "
                                   "not supported."),
     nullptr},
};

// Falls back to the last row when no code matches, so that row must stay last. Code 0 gets the
// same row by an ordinary match.
const ErrorText& find(int code) {
    for (const ErrorText& row : Table)
        if (row.code == code)
            return row;
    return Table[std::size(Table) - 1];
}

} // namespace

// The name goes in after translation, because the lookup needs the sentence exactly as it stands
// in the table.
QString mpvErrorSentence(int code, const QString& name) {
    return QCoreApplication::translate("MpvError", find(code).sentence).arg(name);
}

QString mpvErrorReason(int code, MpvLibrary& library) {
    const ErrorText& row = find(code);
    if (!row.reason)
        return QString::fromUtf8(mpvErrorText(code, library));
    return QCoreApplication::translate("MpvError", row.reason);
}

const char* mpvErrorText(int code, MpvLibrary& library) {
    return library.functions().mpv_error_string(code);
}
