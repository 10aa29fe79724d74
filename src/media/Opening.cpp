// Handlers still to be written; empty bodies keep the form whole.
#include "app/TMainForm.h"

void TMainForm::Open1Click() {}
void TMainForm::OpenMovie() {}
void TMainForm::OpenCD() {}
void TMainForm::OpenWavAudio() {}
void TMainForm::OpenAudio() {}
void TMainForm::OpenOther() {}
void TMainForm::Movie1OpenComplete() {}
