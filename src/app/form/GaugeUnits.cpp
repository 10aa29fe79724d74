// The progress gauge switch and the seconds/frames switch of movie positions.
#include "app/TMainForm.h"
#include "ui_main_form.h"

void TMainForm::BarGuageBtnClick() {
    toggleGauge();
}

void TMainForm::ProgressBar1Click() {
    toggleGauge();
}

void TMainForm::toggleGauge() {
    ui->ProgressBar1->setChecked(!ui->ProgressBar1->isChecked());
    State.ProgressBarOn = !State.ProgressBarOn;
    ui->BarGuageBtn->setText(State.ProgressBarOn ? tr("No Progress Bar") : tr("Progress Bar"));
    // Hidden, the gauge still follows the position (the displays keep setting it).
    ui->GuagePanel->setVisible(State.ProgressBarOn);
    ui->PosGuage->setVisible(State.ProgressBarOn);
}

// The movie control counts in the other unit; the menu entry names the unit in
// force, the button the one it switches to. No value is converted.
void TMainForm::FSBtnClick() {
    m_player->switchMovieUnit();
}

void TMainForm::FS1Click() {
    m_player->switchMovieUnit();
}

void TMainForm::showUnit(int unit) {
    if (unit == 0 || unit == 1) {
        const bool seconds = unit == 0;
        State.PositionDecimals = seconds ? 2 : 0;
        State.PositionUnitText = seconds ? tr("Seconds: ") : tr("Frames: ");
        ui->FS1->setText(seconds ? tr("Seconds") : tr("Frames"));
        ui->FS1->setChecked(false);
        ui->FSBtn->setText(seconds ? tr("Frames") : tr("Seconds"));
        ui->IntTypeLabel->setText(seconds ? tr("in Seconds") : tr("in Frames"));
    }
    ButtonUpdate();
}
