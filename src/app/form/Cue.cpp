// Cue forward and cue review by the interval typed into Edit1, and the entry of
// that interval.
#include "app/TMainForm.h"
#include "app/form/PlaybackText.h"
#include "ui_main_form.h"

void TMainForm::FwdBtnClick() {
    m_player->cueForward(ui->Edit1->text());
}

void TMainForm::RewBtnClick() {
    m_player->cueBack(ui->Edit1->text());
}

void TMainForm::CueForward1Click() {
    m_player->cueForward(ui->Edit1->text());
}
void TMainForm::CueReview1Click() {
    m_player->cueBack(ui->Edit1->text());
}

// Judged on every change of the text, also while it is typed. An interval of 0
// or one longer than the media resets the box to 1 in the unit shown; writing
// that text runs this handler once more, where it stands.
void TMainForm::Edit1Change() {
    if (m_player->takeCueInterval(ui->Edit1->text()))
        ui->Edit1->setText(FixedText(1.0, m_player->movieUnit() == 0 ? 2 : 0, 12));
}
