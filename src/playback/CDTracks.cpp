// Handlers still to be written; empty bodies keep the form whole.
#include "app/TMainForm.h"

void TMainForm::CDNextTrack() {}
void TMainForm::CDPriorTrack() {}
void TMainForm::LoopBtnClick() {}
void TMainForm::ShuffleBtnClick() {}
void TMainForm::Loop1Click() {}
void TMainForm::Shuffle1Click() {}
void TMainForm::ShuffleCheck() {}
void TMainForm::LoopCheck() {}
