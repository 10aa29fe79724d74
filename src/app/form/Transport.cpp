// Play, Pause, Stop, Forward and Rewind, their menu twins, and the device's
// completion notice: the player carries each command out; the window shows
// what changed.
#include "app/TMainForm.h"
#include "ui_main_form.h"

void TMainForm::startPlay() {
    m_player->play();
    if (m_player->route() == mrCD)
        ui->FilePlaying->setText(tr("CD Audio File"));
}

void TMainForm::PlayBtnClick() {
    startPlay();
}

void TMainForm::PauseBtnClick() {
    m_player->pause();
}

void TMainForm::StopBtnClick() {
    m_player->stop();
}

void TMainForm::ForwardBtnClick() {
    if (m_player->route() == mrCD && m_player->onDevice())
        CDNextTrack();
    m_player->forward();
}

void TMainForm::RewindBtnClick() {
    if (m_player->route() == mrCD && m_player->onDevice())
        CDPriorTrack();
    m_player->rewind();
}

void TMainForm::Play1Click() {
    PlayBtnClick();
}
void TMainForm::Pause1Click() {
    PauseBtnClick();
}
void TMainForm::Stop1Click() {
    StopBtnClick();
}
void TMainForm::Forward1Click() {
    ForwardBtnClick();
}
void TMainForm::Rewind1Click() {
    RewindBtnClick();
}

// A play that ran to its end restarts while loop is on (the device rewinds
// first).
void TMainForm::MediaPlayer1Notify() {
    if (m_player->replaysAfterNotice())
        startPlay();
}
