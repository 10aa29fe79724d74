// CD track stepping, and the Loop and Shuffle options with the checks the
// status poll runs on the CD. The player decides; the window shows.
#include "app/TMainForm.h"
#include "ui_main_form.h"

// Stopped, the device seeks; the display shows the new track before play goes
// on.
void TMainForm::CDNextTrack() {
    m_player->seekNextTrack();
    CDDisplay();
    m_player->resume();
}

void TMainForm::CDPriorTrack() {
    m_player->seekPriorTrack();
    CDDisplay();
    m_player->resume();
}

void TMainForm::LoopBtnClick() {
    ui->Loop1->setChecked(!ui->Loop1->isChecked());
    const bool on = m_player->toggleLoop();
    ui->LoopBtn->setText(on ? tr("No Loop") : tr("Loop"));
}

// Switching shuffle on reopens the disc, which starts play at a random track.
void TMainForm::ShuffleBtnClick() {
    ui->Shuffle1->setChecked(!ui->Shuffle1->isChecked());
    const bool on = m_player->toggleShuffle();
    ui->ShuffleBtn->setText(on ? tr("No Shuffle") : tr("Shuffle"));
    if (on)
        reopenDisc();
}

void TMainForm::Loop1Click() {
    LoopBtnClick();
}
void TMainForm::Shuffle1Click() {
    ShuffleBtnClick();
}

// The disc has played on into another track than the one picked: pick again.
void TMainForm::ShuffleCheck() {
    if (m_player->picksAgain()) {
        m_player->stopDevice();
        startPlay();
    }
}

// Stopped on the last track with loop on: start the disc again.
void TMainForm::LoopCheck() {
    if (m_player->restartsStoppedDisc())
        reopenDisc();
}
