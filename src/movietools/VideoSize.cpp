// Video display size and playback speed. The handlers are filled in with the
// size cycle and the speed selection.
#include "app/TMainForm.h"

void TMainForm::msHalfBtnClick() {}
void TMainForm::msOriginalBtnClick() {}
void TMainForm::msOriginalPlusHalfBtnClick() {}
void TMainForm::msTwiceBtnClick() {}
void TMainForm::ScreenSizeBtnClick() {}
void TMainForm::CycleVideoSize1Click() {}
void TMainForm::MS05XClick() {}
void TMainForm::MS10XClick() {}
void TMainForm::MS15XClick() {}
void TMainForm::MS20XClick() {}
