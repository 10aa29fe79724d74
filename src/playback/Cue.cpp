// Handlers still to be written; empty bodies keep the form whole.
#include "app/TMainForm.h"

void TMainForm::FwdBtnClick() {}
void TMainForm::RewBtnClick() {}
void TMainForm::CueForward1Click() {}
void TMainForm::CueReview1Click() {}
void TMainForm::Edit1Change() {}
