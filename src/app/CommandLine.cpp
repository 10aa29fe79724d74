// Files that come from outside the window: the command line and drops.
#include "app/CommandLine.h"

#include "app/Help.h"
#include "app/TMainForm.h"
#include "platform/UiPost.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// VISTREL_VERSION must be a string literal, since the compiler joins it to the text before it.
const QString VersionText = QStringLiteral("Vistrel " VISTREL_VERSION);

bool IsOption(const QString& argument, const char* shortName, const char* longName) {
    return argument == QLatin1String(shortName) || argument == QLatin1String(longName);
}

} // namespace

// Compares whole arguments without making a parser, skipping the program's name at index 0. After
// "--" the rest are file names: "vistrel --stats -h" gives true, "vistrel -- -h" false.
bool AsksForInformation(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--"))
            return false;
        if (IsOption(argument, "-v", "--version") || IsOption(argument, "-h", "--help"))
            return true;
    }
    return false;
}

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine result;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        CommandLine::tr("Vistrel plays video, sampled sound, MIDI songs and audio CDs."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     CommandLine::tr("Displays the version of Vistrel."));
    parser.addOption(version);
    const QCommandLineOption stats(
        QStringLiteral("stats"),
        CommandLine::tr("Prints the movie frames shown and dropped when Vistrel ends."));
    parser.addOption(stats);
    parser.addPositionalArgument(CommandLine::tr("FILE"),
                                 CommandLine::tr("A media file to open, as File, Open does."),
                                 CommandLine::tr("[FILE]"));

    // parse() reports a failure by its result, where process() would print and exit by itself;
    // here the caller gets the text and the code.
    if (!parser.parse(arguments)) {
        result.errors =
            CommandLine::tr("vistrel: %1\nTry 'vistrel --help'.\n").arg(parser.errorText());
        result.exitCode = 2;
        return result;
    }
    // Version is tested before help, and both before the files are counted: "-v -h" gives only the
    // version, and "--help a b" still ends with code 0.
    if (parser.isSet(version)) {
        result.output = VersionText + QLatin1Char('\n');
        result.exitCode = 0;
        return result;
    }
    if (parser.isSet(help)) {
        // The parser names the program by its file only once Qt runs.
        QString text = parser.helpText();
        // Swaps the parser's first line for the fixed usage line; mid() starts at the newline, so
        // the rest follows on unchanged.
        text = CommandLine::tr("Usage: vistrel [options] [FILE]") + text.mid(text.indexOf('\n'));
        const QString book = HelpContentsPath();
        result.output = text + CommandLine::tr("\nHelp book: %1\n")
                                   .arg(book.isEmpty() ? CommandLine::tr("not found") : book);
        result.exitCode = 0;
        return result;
    }

    result.stats = parser.isSet(stats);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        result.errors = CommandLine::tr("vistrel: one file at a time, please.\n");
        result.exitCode = 2;
        return result;
    }
    // With no file the exit code stays unset, so the program goes on with nothing to open.
    if (files.isEmpty())
        return result;

    QString file = files.first();
    // An empty argument, as in vistrel "", is refused rather than taken for no file.
    if (file.isEmpty()) {
        result.errors = CommandLine::tr("vistrel: the file name is empty.\n");
        result.exitCode = 2;
        return result;
    }
    // A URL of a scheme (two letters or more) other than file: names no file here.
    const QUrl url(file);
    // A leading slash always means a path. A one-letter scheme does not count, so "a:b.mid" stays
    // a relative file name, while an http: URL is refused.
    if (!file.startsWith(QLatin1Char('/')) && url.isValid() && url.scheme().size() > 1) {
        if (!url.isLocalFile()) {
            result.errors =
                CommandLine::tr("vistrel: only local files can be opened: %1\n").arg(file);
            result.exitCode = 2;
            return result;
        }
        file = url.toLocalFile();
    }
    // Only the text is tidied: "music/../a.mid" started in /tmp becomes "/tmp/a.mid". Whether the
    // file exists is not checked here.
    result.file = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    return result;
}

// The first local file in the drop wins; other URLs are passed over and further files ignored.
// Null data gives an empty text.
QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return url.toLocalFile();
    }
    return {};
}

// The path is captured by copy because the caller's string may be gone when the queued call runs.
// The form is captured by reference, so it must still exist then.
void OpenFromOutside(TMainForm& form, const QString& file) {
    // Queued: the event loop must run for a failed open to end the program,
    // and a drop must be finished with its source before a message box shows.
    UiPost::queue(&form, [&form, file] { form.RunHandler([&] { form.OpenNamedFile(file); }); });
}
