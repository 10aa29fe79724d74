// Handlers still to be written; empty bodies keep the form whole.
#include "app/TMainForm.h"

void TMainForm::Timer1Timer() {}
void TMainForm::CDDisplay() {}
void TMainForm::MIDIDisplay() {}
void TMainForm::MovieDisplay() {}
