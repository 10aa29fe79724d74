#pragma once

// The program's main window over the real engines (libmpv, FluidSynth,
// libcdio), shown, for the whole-program engine tests. Needs a display and a
// sound server (scripts/services.sh).

#include "app/TMainForm.h"
#include "app/TOpenDialog.h"
#include "platform/Engines.h"
#include "support/EngineLocale.h"
#include "support/Waits.h"
#include "ui_main_form.h"

#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

// Error boxes and the end of the program are recorded; the open dialog
// answers with `answer`.
struct Program {
    std::unique_ptr<TMainForm> form;
    QStringList errors;
    int terminations = 0;
    QString answer;
    bool exposed = false;

    Program() {
        UseEngineLocale();
        // One libmpv for the movie control and the device, as the program
        // entry makes them.
        const std::shared_ptr<MpvLibrary> mpv = CreateMpvLibrary();
        TActiveMovie* movie = CreateMovieControl(mpv);
        std::unique_ptr<MciDriverFactory> drivers = CreateMciDriverFactory(mpv);
        if (!movie || !drivers) {
            delete movie;
            return;
        }
        form = std::make_unique<TMainForm>(movie, new TMediaPlayer(std::move(drivers)));
        form->ShowErrorBox = [this](const QString& message) { errors << message; };
        form->Terminate = [this] { ++terminations; };
        form->OpenFileDialog->Answer = [this](const TOpenDialog&) -> std::optional<QString> {
            return answer;
        };
        form->show();
        exposed = QTest::qWaitForWindowExposed(form.get(), EventWaitMs);
    }
    Ui::TMainForm& ui() { return *form->ui; }
    TActiveMovie* movie() { return form->Movie1; }
    TMediaPlayer* device() { return form->MediaPlayer1; }
    QTimer* timer() { return form->Timer1; }
    const QImage& frameBitmap() { return form->FrameBitmap; }
    const ViewState& state() { return form->State; }
    void setTerminate(std::function<void()> terminate) { form->Terminate = std::move(terminate); }
    void setPrintDialog(std::function<bool(QPrinter&)> exec) {
        form->ExecPrintDialog = std::move(exec);
    }
    TMainForm* operator->() { return form.get(); }
    // The form's own routines, run as the form runs them.
    void cleanUpForm() { form->CleanUpForm(); }
    QImage silverPanelPicture() { return form->SilverPanelPicture(); }
    void open(const QString& path) {
        answer = path;
        form->Open1Click();
    }
    // The Open command on a movie, and a bounded wait until it is open.
    bool openMovie(const QString& path, int waitMs = EventWaitMs) {
        open(path);
        return QTest::qWaitFor([this] { return form->player().movieOpen(); }, waitMs);
    }
};
