// The program entry.
#include "app/AboutBox.h"
#include "app/TMainForm.h"
#include "platform/Engines.h"

#include <QApplication>
#include <QMessageBox>
#include <clocale>

int main(int argc, char* argv[]) {
    // The movie's OpenGL view keeps its context across windows (full screen);
    // where the movie draws in software, no OpenGL is loaded at all.
    if (PrepareMovieControl())
        QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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

    MainForm.show();
    return app.exec();
}
