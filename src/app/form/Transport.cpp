// Play, Pause, Stop, Forward and Rewind and their menu twins: the player
// carries each command out (on the disc, Forward and Rewind step a track); the
// window shows what it says.
#include "app/TMainForm.h"
#include "ui_main_form.h"

void TMainForm::PlayBtnClick() {
    m_player->play();
}

void TMainForm::PauseBtnClick() {
    m_player->pause();
}

void TMainForm::StopBtnClick() {
    m_player->stop();
}

void TMainForm::ForwardBtnClick() {
    m_player->forward();
}

void TMainForm::RewindBtnClick() {
    m_player->rewind();
}

void TMainForm::Play1Click() {
    m_player->play();
}
void TMainForm::Pause1Click() {
    m_player->pause();
}
void TMainForm::Stop1Click() {
    m_player->stop();
}
void TMainForm::Forward1Click() {
    m_player->forward();
}
void TMainForm::Rewind1Click() {
    m_player->rewind();
}
