#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>

class QMimeData;
class TMainForm;

// What the program's command line asks:
// `vistrel [--version] [--help] [--stats] [FILE]`.
struct CommandLine {
    // Its texts are in the user's language (CommandLine::tr).
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    // The media file to open, as an absolute path; empty for none.
    QString file;
    // Print the movie's frames shown and dropped when the program ends.
    bool stats = false;
    // Set when the program ends at once with this code (after --version,
    // --help or a wrong argument), printing `output` and `errors` first.
    std::optional<int> exitCode;
    QString output;
    QString errors;
};

// Reads the program's arguments, the program's own name first. A relative
// FILE is taken from the current folder; a file: URL names its local file.
CommandLine ParseCommandLine(const QStringList& arguments);

// True when the arguments ask only for the version or the help text, which
// the program answers before it opens its window (and so without a display).
bool AsksForInformation(const QStringList& arguments);

// The local file named by a drop, or an empty text when it names none.
QString DroppedFile(const QMimeData* data);

// Opens `file` from outside the window (the command line, a drop) on the same
// road as File, Open after its dialog, once the event loop has the control:
// a failed open shows the program's message and ends it, as from the dialog.
void OpenFromOutside(TMainForm& form, const QString& file);
