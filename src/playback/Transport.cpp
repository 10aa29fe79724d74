// Handlers still to be written; empty bodies keep the form whole.
#include "app/TMainForm.h"

void TMainForm::PlayBtnClick() {}
void TMainForm::PauseBtnClick() {}
void TMainForm::StopBtnClick() {}
void TMainForm::ForwardBtnClick() {}
void TMainForm::RewindBtnClick() {}
void TMainForm::Play1Click() {}
void TMainForm::Pause1Click() {}
void TMainForm::Stop1Click() {}
void TMainForm::Forward1Click() {}
void TMainForm::Rewind1Click() {}
void TMainForm::MediaPlayer1Notify() {}
