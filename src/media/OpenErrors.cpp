// Handlers still to be written; empty bodies keep the form whole.
#include "app/TMainForm.h"

void TMainForm::MCIErrorTrap() {}
void TMainForm::Movie1Error(int, const QString&, const QString&) {}
