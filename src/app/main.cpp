// The program entry.
#include "app/AboutBox.h"
#include "app/CommandLine.h"
#include "app/Help.h"
#include "app/MprisService.h"
#include "app/TMainForm.h"
#include "platform/Engines.h"

#include <QApplication>
#include <QMessageBox>
#include <clocale>
#include <cstdio>

namespace {
// Prints what the command line asked for and gives the exit code.
int Answer(const CommandLine& command) {
    std::fputs(command.output.toLocal8Bit().constData(), stdout);
    std::fputs(command.errors.toLocal8Bit().constData(), stderr);
    return *command.exitCode;
}
} // namespace

int main(int argc, char* argv[]) {
    // --version and --help answer before any window, so without a display too.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    if (AsksForInformation(rawArguments))
        return Answer(ParseCommandLine(rawArguments));

    QApplication app(argc, argv);
    // Qt has taken its own options (-platform, -style ...) out of the list.
    const CommandLine command = ParseCommandLine(QApplication::arguments());
    if (command.exitCode)
        return Answer(command);
    // The engines read and write numbers in the C locale.
    std::setlocale(LC_NUMERIC, "C");

    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vistrel"));
    app.setProperty("helpFile", QString::fromLatin1(HelpContentsPage));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.morvane.Vistrel"));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(TMediaAboutBox::ProgramPicture())));

    TActiveMovie* movie = CreateMovieControl();
    std::unique_ptr<MciDriverFactory> drivers = CreateMciDriverFactory();
    if (!movie || !drivers) {
        delete movie;
        QMessageBox::critical(nullptr, QStringLiteral("Vistrel"),
                              QStringLiteral("The media engines could not be started."));
        return 1;
    }
    TMainForm MainForm(movie, new TMediaPlayer(std::move(drivers)));

    TMediaAboutBox MediaAboutBox(&MainForm);
    MainForm.MediaAboutBox = &MediaAboutBox;

    // The media keys and the desktop's media controls; nothing without a bus.
    const std::unique_ptr<MprisService> desktopControls = MprisService::Start(MainForm);

    MainForm.show();
    if (!command.file.isEmpty())
        OpenFromOutside(MainForm, command.file);
    return app.exec();
}
