// The program entry.
#include "app/AboutBox.h"
#include "app/MprisService.h"
#include "app/TMainForm.h"
#include "platform/Engines.h"

#include <QApplication>
#include <QMessageBox>
#include <clocale>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The engines read and write numbers in the C locale.
    std::setlocale(LC_NUMERIC, "C");

    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vistrel"));
    app.setProperty("helpFile", QStringLiteral("Vistrel.chm"));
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
    return app.exec();
}
