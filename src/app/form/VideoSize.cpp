// Video display size and playback speed. Both act on the movie control
// directly; the commands are enabled only while it holds the media.
#include "app/TMainForm.h"
#include "ui_main_form.h"

namespace {

struct SizeStep {
    const char* caption;
    int movieWindowSize;
};

// The size cycle, one entry per step: the caption names the size now shown.
// Step 5 is full screen at the original size.
constexpr SizeStep SizeSteps[] = {
    {QT_TRANSLATE_NOOP("TMainForm", "Original Size"), 0},
    {QT_TRANSLATE_NOOP("TMainForm", "Twice Original"), 1},
    {QT_TRANSLATE_NOOP("TMainForm", "Sixteenth Screen"), 2},
    {QT_TRANSLATE_NOOP("TMainForm", "Quarter Screen"), 3},
    {QT_TRANSLATE_NOOP("TMainForm", "Half Screen"), 4},
    {QT_TRANSLATE_NOOP("TMainForm", "Full Screen"), 0},
};
constexpr int SizeStepCount = int(std::size(SizeSteps));
constexpr int FullScreenStep = 5;

} // namespace

void TMainForm::ScreenSizeBtnClick() {
    const int state = Movie1->CurrentState();
    const double position = Movie1->CurrentPosition();
    Movie1->Stop();

    State.VideoSizeStep = (State.VideoSizeStep + 1) % SizeStepCount;
    const int step = State.VideoSizeStep;
    const SizeStep& size = SizeSteps[step];
    if (step == 0) {
        Movie1->SetFullScreenMode(false);
        ui->ScreenSizeBtn->setText(tr(size.caption));
        Movie1->SetMovieWindowSize(size.movieWindowSize);
        CleanUpForm();
    } else if (step < FullScreenStep) {
        ui->ScreenSizeBtn->setText(tr(size.caption));
        Movie1->SetMovieWindowSize(size.movieWindowSize);
        CleanUpForm();
    } else {
        // The original size first, then full screen.
        Movie1->SetMovieWindowSize(size.movieWindowSize);
        CleanUpForm();
        ui->ScreenSizeBtn->setText(tr(size.caption));
        Movie1->SetFullScreenMode(true);
    }

    Movie1->SetCurrentPosition(position);
    if (state == TActiveMovie::Paused)
        Movie1->Pause();
    else if (state == TActiveMovie::Running)
        Movie1->Run();
}

void TMainForm::CycleVideoSize1Click() {
    ScreenSizeBtnClick();
}

// A radio button's handler runs whenever it becomes checked: it sends its rate
// and checks its menu entry. A menu entry checks its radio button, which sends
// the rate only when the selection changes.
void TMainForm::msHalfBtnClick() {
    m_player->setRate(0.5);
    ui->MS05X->setChecked(true);
}

void TMainForm::msOriginalBtnClick() {
    m_player->setRate(1.0);
    ui->MS10X->setChecked(true);
}

void TMainForm::msOriginalPlusHalfBtnClick() {
    m_player->setRate(1.5);
    ui->MS15X->setChecked(true);
}

void TMainForm::msTwiceBtnClick() {
    m_player->setRate(2.0);
    ui->MS20X->setChecked(true);
}

void TMainForm::MS05XClick() {
    ui->msHalfBtn->setChecked(true);
    ui->MS05X->setChecked(true);
}

void TMainForm::MS10XClick() {
    ui->msOriginalBtn->setChecked(true);
    ui->MS10X->setChecked(true);
}

void TMainForm::MS15XClick() {
    ui->msOriginalPlusHalfBtn->setChecked(true);
    ui->MS15X->setChecked(true);
}

void TMainForm::MS20XClick() {
    ui->msTwiceBtn->setChecked(true);
    ui->MS20X->setChecked(true);
}
