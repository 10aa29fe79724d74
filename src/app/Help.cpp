// Help, the About box and the web-support entries.
#include "app/AboutBox.h"
#include "app/TMainForm.h"

void TMainForm::Help2Click() {}

void TMainForm::About1Click() {
    // The program entry makes the box right after the window first shows; a
    // click before that makes it here.
    if (!MediaAboutBox)
        MediaAboutBox = new TMediaAboutBox(this);
    MediaAboutBox->exec();
}

void TMainForm::TechSupport1Click() {}
void TMainForm::VistrelHomePage1Click() {}
void TMainForm::MTS2Click() {}
