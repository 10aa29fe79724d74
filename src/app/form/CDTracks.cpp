// The Loop and Shuffle options: the player keeps them and applies their rules;
// the window shows their check marks and captions.
#include "app/TMainForm.h"
#include "ui_main_form.h"

void TMainForm::LoopBtnClick() {
    m_player->toggleLoop();
}

// Switching shuffle on reopens the disc, which starts play at a random track.
void TMainForm::ShuffleBtnClick() {
    m_player->toggleShuffle();
}

void TMainForm::Loop1Click() {
    m_player->toggleLoop();
}
void TMainForm::Shuffle1Click() {
    m_player->toggleShuffle();
}

void TMainForm::showLoop(bool on) {
    ui->Loop1->setChecked(on);
    ui->LoopBtn->setText(on ? tr("No Loop") : tr("Loop"));
}

void TMainForm::showShuffle(bool on) {
    ui->Shuffle1->setChecked(on);
    ui->ShuffleBtn->setText(on ? tr("No Shuffle") : tr("Shuffle"));
}
