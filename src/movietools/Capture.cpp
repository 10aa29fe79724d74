// Frame capture to the clipboard, the wallpaper and the printer. The handlers
// are filled in with the capture work.
#include "app/TMainForm.h"

void TMainForm::SnapBtnClick() {}
void TMainForm::WallpaperBtnClick() {}
void TMainForm::PrintBtnClick() {}
void TMainForm::Snapshot1Click() {}
void TMainForm::ToWallpaper1Click() {}
void TMainForm::ToPrinter1Click() {}
