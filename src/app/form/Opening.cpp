// The Open command, the open routine of each route and the movie control's
// open-complete event. Each open routine switches its own engine on and the
// other one off, then enables the commands its media can use.
#include "app/TMainForm.h"
#include "app/TOpenDialog.h"
#include "app/form/PlaybackText.h"
#include "platform/mci/MciLog.h"
#include "ui_main_form.h"

#include <initializer_list>

namespace {

// Shows whether the player offers these commands.
void Show(std::initializer_list<QAction*> actions, bool reachable) {
    for (QAction* action : actions)
        action->setEnabled(reachable);
}

void Disable(std::initializer_list<QAction*> actions) {
    Show(actions, false);
}

// The commands that only a movie control with a picture can serve: capture.
void DisableCapture(Ui::TMainForm& ui) {
    Disable({ui.Snapshot1, ui.ToWallpaper1, ui.ToPrinter1});
}

// The commands that need the movie control at all: size, speeds (as the
// player offers them on the device: not) and units.
void DisableMovieCommands(Ui::TMainForm& ui, const Player& player) {
    Disable({ui.CycleVideoSize1});
    Show({ui.MS05X, ui.MS10X, ui.MS15X, ui.MS20X}, player.speedsReachable());
    Disable({ui.FS1});
    DisableCapture(ui);
}

} // namespace

template <class Steps> void TMainForm::openDeviceGuarded(Steps steps) {
    try {
        m_player->openDevice();
        CheckEmAll();
        steps();
    } catch (const std::exception& e) {
        // The box says what every failed open says; the log says why.
        qCWarning(lcMci).noquote()
            << "The device could not open" << m_player->deviceFileName() << "-" << e.what();
        MCIErrorTrap();
    }
}

// The media the device opened is known now: its length and state show, as
// right after an open that knew them at once.
void TMainForm::MediaPlayer1OpenComplete() {
    const MediaRoute route = m_player->route();
    if (m_player->ending() || !m_player->onDevice() || (route != mrAudio && route != mrOther))
        return;
    m_player->poll();
    MIDIDisplay();
}

// The device found it cannot open the media after all: reported as an open
// that fails at once is.
void TMainForm::MediaPlayer1OpenError(const QString& message) {
    if (m_player->ending())
        return;
    qCWarning(lcMci).noquote() << "The device could not open" << m_player->deviceFileName() << "-"
                               << message;
    MCIErrorTrap();
}

// Hands the dialog's file to the movie control (video and sampled audio); the
// open-complete event may already have come while the file name was set.
void TMainForm::giveToMovieControl() {
    m_player->giveToMovie(OpenFileDialog->FileName());
    CheckEmAll();
}

void TMainForm::showMovieFileName() {
    if (m_player->movieOpen())
        ui->FilePlaying->setText(FileNamePart(m_player->loadedFileName()));
}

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
    // Stop and close what the MCI device holds. A device left switched on
    // without open media (a fallback that had no file name) has nothing to stop.
    const MediaRoute route = m_player->route();
    if ((route == mrAudio || route == mrCD || route == mrOther) && m_player->onDevice() &&
        m_player->deviceOpen()) {
        m_player->stop();
        MIDIDisplay();
        m_player->withdrawCommands();
        UncheckEmAll();
        ButtonUpdate();
        m_player->closeDevice();
    }
}

void TMainForm::OpenChosenFile() {
    m_player->switchOff();
    ui->FilePlaying->setText(FileNamePart(OpenFileDialog->FileName()));
    DoubleCheckExtension();
    switch (m_player->route()) {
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
    giveToMovieControl();
    ui->Shuffle1->setEnabled(false);
    ui->TotalFrames->setText(tr("Length in "));
    ui->msCapLabel->setText(tr("Video Speed"));
    showMovieFileName();
}

// Sampled audio in the movie control: WAV, MPEG audio, AIFF.
void TMainForm::OpenWavAudio() {
    giveToMovieControl();
    DisableCapture(*ui);
    Disable({ui->Shuffle1, ui->FS1});
    ui->TotalFrames->setText(tr("Length in "));
    ui->msCapLabel->setText(tr("Audio Speed"));
    showMovieFileName();
}

// MIDI: opened and left waiting for Play.
void TMainForm::OpenAudio() {
    const QString fileName = OpenFileDialog->FileName();
    m_player->switchToDevice(fileName);
    if (!fileName.isEmpty()) {
        openDeviceGuarded([this] {
            DisableMovieCommands(*ui, *m_player);
            ui->Shuffle1->setEnabled(false);
            MIDIDisplay();
        });
    }
}

// The audio CD, opened as a whole and started at once.
void TMainForm::OpenCD() {
    m_player->switchToDevice(QString());
    openDeviceGuarded([this] {
        DisableMovieCommands(*ui, *m_player);
        ui->Edit1->setEnabled(false);
        m_player->discOpened();
        Show({ui->CueReview1, ui->CueForward1}, m_player->reachable(Player::Command::CueReview));
        CDDisplay();
        startPlay();
    });
}

// Any other file: the movie control first; after it has reported an error,
// the MCI device. An error raised while the movie control takes the file name
// runs the fallback nested, and this run then ends on the device as well.
void TMainForm::OpenOther() {
    openOther(false);
}

void TMainForm::openOther(bool viaDevice) {
    const QString fileName = OpenFileDialog->FileName();
    bool toDevice = viaDevice;
    if (!viaDevice) {
        toDevice = m_player->giveOtherToMovie(fileName);
        CheckEmAll();
        DisableCapture(*ui);
        Disable({ui->Shuffle1, ui->FS1});
        ui->TotalFrames->setText(tr("Length in "));
        ui->msCapLabel->setText(tr("Audio Speed"));
        showMovieFileName();
    }
    if (toDevice) {
        m_player->switchToDevice(fileName);
        if (!fileName.isEmpty()) {
            openDeviceGuarded([this] {
                DisableMovieCommands(*ui, *m_player);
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
    m_player->movieOpened();
    CleanUpForm();
    m_player->holdMovie();
    OpenFileDialog->SetFileName(QString());
}
