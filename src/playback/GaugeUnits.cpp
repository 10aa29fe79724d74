// Handlers still to be written; empty bodies keep the form whole.
#include "app/TMainForm.h"

void TMainForm::BarGuageBtnClick() {}
void TMainForm::FSBtnClick() {}
void TMainForm::ProgressBar1Click() {}
void TMainForm::FS1Click() {}
