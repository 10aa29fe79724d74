// Video display size and playback speed: the player sets them on the movie
// control; the window names the size and checks the speed. The commands are
// offered only while the movie control holds the media.
#include "app/TMainForm.h"
#include "ui_main_form.h"

#include <array>

namespace {

// The caption of each size step: the size now shown. Step 5 is full screen at
// the original size.
constexpr const char* SizeCaptions[] = {
    QT_TRANSLATE_NOOP("TMainForm", "Original Size"),
    QT_TRANSLATE_NOOP("TMainForm", "Twice Original"),
    QT_TRANSLATE_NOOP("TMainForm", "Sixteenth Screen"),
    QT_TRANSLATE_NOOP("TMainForm", "Quarter Screen"),
    QT_TRANSLATE_NOOP("TMainForm", "Half Screen"),
    QT_TRANSLATE_NOOP("TMainForm", "Full Screen"),
};

} // namespace

void TMainForm::ScreenSizeBtnClick() {
    m_player->nextSize();
}

void TMainForm::CycleVideoSize1Click() {
    m_player->nextSize();
}

// The movie has its new size: the silver frame fits around it.
void TMainForm::showSize(int step) {
    if (step >= 0 && step < int(std::size(SizeCaptions)))
        ui->ScreenSizeBtn->setText(tr(SizeCaptions[step]));
    CleanUpForm();
}

// A radio button's handler runs whenever it becomes checked: it sends its
// rate. A menu entry sends its rate only when the speed changes; the radio
// button and the entry of the speed in force are checked once it has.
void TMainForm::msHalfBtnClick() {
    m_player->setRate(0.5);
}

void TMainForm::msOriginalBtnClick() {
    m_player->setRate(1.0);
}

void TMainForm::msOriginalPlusHalfBtnClick() {
    m_player->setRate(1.5);
}

void TMainForm::msTwiceBtnClick() {
    m_player->setRate(2.0);
}

void TMainForm::MS05XClick() {
    chooseSpeed(0.5);
}

void TMainForm::MS10XClick() {
    chooseSpeed(1.0);
}

void TMainForm::MS15XClick() {
    chooseSpeed(1.5);
}

void TMainForm::MS20XClick() {
    chooseSpeed(2.0);
}

void TMainForm::chooseSpeed(double rate) {
    if (m_player->rate() != rate)
        m_player->setRate(rate);
    showRate(rate);
}

void TMainForm::showRate(double rate) {
    const std::array<std::pair<QAbstractButton*, QAction*>, 4> speeds{{
        {ui->msHalfBtn, ui->MS05X},
        {ui->msOriginalBtn, ui->MS10X},
        {ui->msOriginalPlusHalfBtn, ui->MS15X},
        {ui->msTwiceBtn, ui->MS20X},
    }};
    const double rates[] = {0.5, 1.0, 1.5, 2.0};
    for (int i = 0; i < 4; ++i) {
        if (rates[i] != rate)
            continue;
        // Checked here, the radio button's handler has nothing left to send.
        const QSignalBlocker quiet(speeds[i].first);
        speeds[i].first->setChecked(true);
        speeds[i].second->setChecked(true);
    }
}
