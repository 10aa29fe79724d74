// The program entry.
#include "app/AboutBox.h"
#include "app/CommandLine.h"
#include "app/QuitOnSignal.h"
#include "app/TMainForm.h"
#include "app/Translations.h"
#include "desktop/MprisService.h"
#include "platform/Engines.h"
#include "platform/UiPost.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <clocale>
#include <cstdio>
#include <functional>

namespace {
// Prints what the command line asked for and gives the exit code.
int Answer(const CommandLine& command) {
    std::fputs(command.output.toLocal8Bit().constData(), stdout);
    std::fputs(command.errors.toLocal8Bit().constData(), stderr);
    return *command.exitCode;
}

// Runs a job once the watched window has drawn itself for the first time, so
// that what the window does not need for its first picture does not hold it
// back.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> job)
        : QObject(window), m_job(std::move(job)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_job) {
            watched->removeEventFilter(this);
            // The paint in hand finishes and reaches the screen first.
            UiPost::queue(this, [this] {
                std::function<void()> job = std::move(m_job);
                m_job = nullptr;
                job();
            });
        }
        return false;
    }

private:
    std::function<void()> m_job;
};

} // namespace

int main(int argc, char* argv[]) {
    // --version and --help answer before any window, so without a display too.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    if (AsksForInformation(rawArguments)) {
        // The answers speak the user's language; that needs an application,
        // but no window system.
        QCoreApplication information(argc, argv);
        InstallTranslations(QLocale::system());
        return Answer(ParseCommandLine(rawArguments));
    }

    // The movie's OpenGL view keeps its context across windows (full screen);
    // where the movie draws in software, no OpenGL is loaded at all.
    if (PrepareMovieControl())
        QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // A session ends its programs with SIGTERM at logout, a terminal with
    // SIGINT or SIGHUP: each ends the program as File, Exit does, so that the
    // engines close and leave nothing behind. The handlers stay until every
    // other object of the program has gone, so a second signal while it ends
    // is taken too (and dropped).
    TMainForm* exitCommand = nullptr;
    const QuitOnSignal quitOnSignal([&exitCommand](int) {
        if (exitCommand)
            exitCommand->RunHandler([exitCommand] { exitCommand->Exit1Click(); });
        else
            QCoreApplication::quit();
    });
    // The user's locale chooses the language of the program and of Qt's
    // dialogs before the first text is made.
    InstallTranslations(QLocale::system());
    // Qt has taken its own options (-platform, -style ...) out of the list.
    const CommandLine command = ParseCommandLine(QApplication::arguments());
    if (command.exitCode)
        return Answer(command);
    // The engines read and write numbers in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    // libmpv, for the movie control and the generic driver; opened when first
    // used or by the preload.
    const std::shared_ptr<MpvLibrary> mpv = CreateMpvLibrary();
    // A file to open: the engine libraries load while the window is built, so
    // that the open finds them loaded. Without one they wait for the window's
    // first picture (below).
    if (!command.file.isEmpty())
        PreloadEngineLibraries(mpv);

    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vistrel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.morvane.Vistrel"));

    TActiveMovie* movie = CreateMovieControl(mpv);
    // The sequencers' library, opened after the first picture (below).
    const std::shared_ptr<FluidSynth> fluidSynth = CreateFluidSynth();
    std::unique_ptr<MciDriverFactory> drivers = CreateMciDriverFactory(mpv, fluidSynth);
    if (!movie || !drivers) {
        delete movie;
        QMessageBox::critical(
            nullptr, QStringLiteral("Vistrel"),
            QCoreApplication::translate("main", "The media engines could not be started."));
        return 1;
    }
    TMainForm MainForm(movie, new TMediaPlayer(std::move(drivers)));
    exitCommand = &MainForm;
    RemoveEngineLeftovers();

    // The media keys and the desktop's media controls; nothing without a bus.
    const std::unique_ptr<MprisService> desktopControls = MprisService::Start(MainForm);

    // The buttons copy their commands' state on every tick; the copy the
    // first tick would make comes before the first picture, so the window
    // shows its final state at once.
    MainForm.ButtonUpdate();
    MainForm.show();

    // The window maps first. The engine libraries, the program's icon and the
    // hidden About box come right after its first picture; the About entry
    // makes the box itself if it is chosen before that.
    new AfterFirstPaint(&MainForm, [&MainForm, mpv, fluidSynth] {
        PreloadEngineLibraries(mpv, fluidSynth);
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(TMediaAboutBox::ProgramPicture())));
        if (!MainForm.HasAboutBox())
            MainForm.SetAboutBox(new TMediaAboutBox(&MainForm));
    });
    if (!command.file.isEmpty())
        OpenFromOutside(MainForm, command.file);
    const int status = app.exec();
    if (command.stats) {
        const TActiveMovie::FramesPlayed frames = movie->Frames();
        std::printf("frames_shown %lld\nframes_dropped %lld\n",
                    static_cast<long long>(frames.shown), static_cast<long long>(frames.dropped));
        std::fflush(stdout);
    }
    // The window goes before the handlers do.
    exitCommand = nullptr;
    return status;
}
