// The Open command, the open routine of each route and the movie control's
// open-complete event. Each open routine switches its own engine on and the
// other one off, then enables the commands its media can use.
#include "app/TMainForm.h"
#include "app/TOpenDialog.h"
#include "platform/mci/MciLog.h"
#include "playback/PlaybackText.h"
#include "ui_main_form.h"

#include <initializer_list>

namespace {

void Disable(std::initializer_list<QAction*> actions) {
    for (QAction* action : actions)
        action->setEnabled(false);
}

// The commands that only a movie control with a picture can serve: capture.
void DisableCapture(TMainForm& form) {
    Disable({form.ui->Snapshot1, form.ui->ToWallpaper1, form.ui->ToPrinter1});
}

// The commands that need the movie control at all: size, speeds and units.
void DisableMovieCommands(TMainForm& form) {
    Disable({form.ui->CycleVideoSize1, form.ui->MS05X, form.ui->MS10X, form.ui->MS15X,
             form.ui->MS20X, form.ui->FS1});
    DisableCapture(form);
}

// Opens the MCI device and runs what follows a successful open; any failure on
// the way is reported by MCIErrorTrap, which ends the program.
template <class Steps> void OpenDeviceGuarded(TMainForm& form, Steps steps) {
    try {
        form.MediaPlayer1->Open();
        form.CheckEmAll();
        steps();
    } catch (const std::exception& e) {
        // The box says what every failed open says; the log says why.
        qCWarning(lcMci).noquote()
            << "The device could not open" << form.MediaPlayer1->FileName() << "-" << e.what();
        form.MCIErrorTrap();
    }
}

// Hands the dialog's file to the movie control (video and sampled audio).
void GiveToMovieControl(TMainForm& form) {
    form.MediaPlayer1->SetEnabled(false);
    form.Movie1->SetEnabled(true);
    form.Movie1->show();
    form.Movie1->SetFileName(form.OpenFileDialog->FileName());
    form.CheckEmAll();
}

// The open-complete event may already have come while the file name was set.
void ShowMovieFileName(TMainForm& form) {
    if (form.State.MovieOpened)
        form.ui->FilePlaying->setText(FileNamePart(form.Movie1->FileName()));
}

} // namespace

void TMainForm::Open1Click() {
    StopDeviceForOpen();
    if (!OpenFileDialog->Execute())
        return;
    OpenChosenFile();
}

void TMainForm::OpenNamedFile(const QString& fileName) {
    StopDeviceForOpen();
    OpenFileDialog->SetFileName(fileName);
    OpenChosenFile();
}

void TMainForm::StopDeviceForOpen() {
    State.OtherViaDevice = false;
    // Stop and close what the MCI device holds. A device left enabled without
    // open media (a fallback that had no file name) has nothing to stop.
    const MediaRoute route = State.Route;
    if ((route == mrAudio || route == mrCD || route == mrOther) && MediaPlayer1->Enabled() &&
        MediaPlayer1->IsOpen()) {
        StopBtnClick();
        MIDIDisplay();
        UncheckEmAll();
        ButtonUpdate();
        MediaPlayer1->Close();
        MediaPlayer1->SetEnabled(false);
    }
}

void TMainForm::OpenChosenFile() {
    MediaPlayer1->SetNotify(false);
    MediaPlayer1->SetEnabled(false);
    Movie1->SetEnabled(false);
    State.MovieOpened = false;
    Movie1->hide();
    ui->FilePlaying->setText(FileNamePart(OpenFileDialog->FileName()));
    DoubleCheckExtension();
    switch (State.Route) {
    case mrMovie:
        OpenMovie();
        break;
    case mrCD:
        OpenCD();
        break;
    case mrWavAudio:
        OpenWavAudio();
        break;
    case mrAudio:
        OpenAudio();
        break;
    case mrOther:
        OpenOther();
        break;
    case mrNone:
        break;
    }
}

// Video: AVI, MPEG video, QuickTime.
void TMainForm::OpenMovie() {
    GiveToMovieControl(*this);
    ui->Shuffle1->setEnabled(false);
    ui->TotalFrames->setText(QStringLiteral("Length in "));
    ui->msCapLabel->setText(QStringLiteral("Video Speed"));
    ShowMovieFileName(*this);
}

// Sampled audio in the movie control: WAV, MPEG audio, AIFF.
void TMainForm::OpenWavAudio() {
    GiveToMovieControl(*this);
    DisableCapture(*this);
    Disable({ui->Shuffle1, ui->FS1});
    ui->TotalFrames->setText(QStringLiteral("Length in "));
    ui->msCapLabel->setText(QStringLiteral("Audio Speed"));
    ShowMovieFileName(*this);
}

// MIDI: opened and left waiting for Play.
void TMainForm::OpenAudio() {
    Movie1->SetEnabled(false);
    MediaPlayer1->SetEnabled(true);
    MediaPlayer1->SetFileName(OpenFileDialog->FileName());
    if (!MediaPlayer1->FileName().isEmpty()) {
        OpenDeviceGuarded(*this, [this] {
            DisableMovieCommands(*this);
            ui->Shuffle1->setEnabled(false);
            MIDIDisplay();
        });
    }
}

// The audio CD, opened as a whole and started at once.
void TMainForm::OpenCD() {
    Movie1->SetEnabled(false);
    MediaPlayer1->SetEnabled(true);
    MediaPlayer1->SetFileName(QString());
    OpenDeviceGuarded(*this, [this] {
        DisableMovieCommands(*this);
        ui->Edit1->setEnabled(false);
        State.CDCurrentTrack = 1;
        State.CDPlayTrack = 1;
        Disable({ui->CueReview1, ui->CueForward1});
        CDDisplay();
        PlayBtnClick();
    });
}

// Any other file: the movie control first; after it has reported an error
// (OtherViaDevice), the MCI device. The two branches are tested one after the
// other: an error raised while the movie control takes the file name runs this
// routine nested, and the outer run then ends on the device as well.
void TMainForm::OpenOther() {
    MediaPlayer1->SetFileName(OpenFileDialog->FileName());
    if (!State.OtherViaDevice) {
        Movie1->show();
        Movie1->SetFileName(OpenFileDialog->FileName());
        MediaPlayer1->SetEnabled(false);
        Movie1->SetEnabled(true);
        CheckEmAll();
        DisableCapture(*this);
        Disable({ui->Shuffle1, ui->FS1});
        ui->TotalFrames->setText(QStringLiteral("Length in "));
        ui->msCapLabel->setText(QStringLiteral("Audio Speed"));
        ShowMovieFileName(*this);
    }
    if (State.OtherViaDevice) {
        Movie1->SetEnabled(false);
        MediaPlayer1->SetEnabled(true);
        if (!MediaPlayer1->FileName().isEmpty()) {
            OpenDeviceGuarded(*this, [this] {
                DisableMovieCommands(*this);
                ui->Edit1->setEnabled(false);
                ui->Shuffle1->setEnabled(false);
                MIDIDisplay();
            });
        }
    }
}

// The file is open: fit the silver frame around the picture and wait paused.
// The dialog's name is emptied, so the next dialog starts with an empty field.
void TMainForm::Movie1OpenComplete() {
    State.MovieOpened = true;
    CleanUpForm();
    Movie1->Pause();
    OpenFileDialog->SetFileName(QString());
}
