// CD track stepping, and the Loop and Shuffle options with the checks the
// status poll runs on the CD.
#include "app/TMainForm.h"
#include "ui_main_form.h"

namespace {

// The track whose start the device now stands on becomes the current track;
// away from every track start it stays as it was.
void FindCurrentTrack(TMainForm& form) {
    const qint64 position = form.MediaPlayer1->Position();
    for (int i = 1; i <= form.State.CDTrackCount; ++i) {
        if (form.MediaPlayer1->TrackPosition(i) == position)
            form.State.CDCurrentTrack = i;
    }
}

} // namespace

// Stopped, Next only seeks; the display shows the new track before play goes on.
void TMainForm::CDNextTrack() {
    MediaPlayer1->Stop();
    MediaPlayer1->Next();
    FindCurrentTrack(*this);
    CDDisplay();
    MediaPlayer1->Play();
}

// The first Previous goes to the start of this track (of the one before within
// the first second), the second to the start of the track before that.
void TMainForm::CDPriorTrack() {
    MediaPlayer1->Stop();
    MediaPlayer1->Previous();
    MediaPlayer1->Previous();
    FindCurrentTrack(*this);
    CDDisplay();
    MediaPlayer1->Play();
}

void TMainForm::LoopBtnClick() {
    ui->Loop1->setChecked(!ui->Loop1->isChecked());
    State.LoopOn = !State.LoopOn;
    ui->LoopBtn->setText(State.LoopOn ? QStringLiteral("No Loop") : QStringLiteral("Loop"));
}

// Switching shuffle on reopens the disc, which starts play at a random track.
void TMainForm::ShuffleBtnClick() {
    ui->Shuffle1->setChecked(!ui->Shuffle1->isChecked());
    State.ShuffleOn = !State.ShuffleOn;
    ui->ShuffleBtn->setText(State.ShuffleOn ? QStringLiteral("No Shuffle")
                                            : QStringLiteral("Shuffle"));
    if (State.ShuffleOn)
        CDAudio1Click();
}

void TMainForm::Loop1Click() {
    LoopBtnClick();
}
void TMainForm::Shuffle1Click() {
    ShuffleBtnClick();
}

// The disc has played on into another track than the one picked: pick again.
void TMainForm::ShuffleCheck() {
    if (State.CDPlayTrack != State.CDCurrentTrack && State.ShuffleOn) {
        MediaPlayer1->Stop();
        PlayBtnClick();
    }
}

// Stopped on the last track with loop on: start the disc again.
void TMainForm::LoopCheck() {
    if (MediaPlayer1->Mode() == mpStopped && State.CDCurrentTrack == State.CDTrackCount &&
        State.LoopOn)
        CDAudio1Click();
}
