// Help, the About box and the web-support entries.
#include "app/AboutBox.h"
#include "app/TMainForm.h"

void TMainForm::Help2Click() {}

void TMainForm::About1Click() {
    if (MediaAboutBox)
        MediaAboutBox->exec();
}

void TMainForm::TechSupport1Click() {}
void TMainForm::VistrelHomePage1Click() {}
void TMainForm::MTS2Click() {}
