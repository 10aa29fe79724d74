// Which commands can be reached: the player decides, the menu entries show it
// and the buttons copy the entries.
#include "app/TMainForm.h"
#include "ui_main_form.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Switches the controlled entries and the cue-interval box, in this order.
void switchCommands(Ui::TMainForm& ui, bool on) {
    for (QAction* item :
         {ui.Play1, ui.Pause1, ui.Stop1, ui.Forward1, ui.Rewind1, ui.Loop1, ui.CueForward1,
          ui.CueReview1, ui.Shuffle1, ui.Snapshot1, ui.ToWallpaper1, ui.ToPrinter1})
        item->setEnabled(on);
    ui.Edit1->setEnabled(on);
    for (QAction* item : {ui.FS1, ui.CycleVideoSize1, ui.MS05X, ui.MS10X, ui.MS15X, ui.MS20X})
        item->setEnabled(on);
}
} // namespace

// Both show what the player says of the controlled commands: off once the
// device has closed for another open, on once an engine has taken media.
void TMainForm::UncheckEmAll() {
    switchCommands(*ui, m_player->commandsReachable());
}

void TMainForm::CheckEmAll() {
    switchCommands(*ui, m_player->commandsReachable());
    ButtonUpdate();
}

void TMainForm::ButtonUpdate() {
    const std::pair<QAction*, QWidget*> twins[] = {
        {ui->Play1, ui->PlayBtn},
        {ui->Pause1, ui->PauseBtn},
        {ui->Stop1, ui->StopBtn},
        {ui->Forward1, ui->ForwardBtn},
        {ui->Rewind1, ui->RewindBtn},
        {ui->Loop1, ui->LoopBtn},
        {ui->ProgressBar1, ui->BarGuageBtn},
        {ui->CueForward1, ui->FwdBtn},
        {ui->CueReview1, ui->RewBtn},
        {ui->Shuffle1, ui->ShuffleBtn},
        {ui->Snapshot1, ui->SnapBtn},
        {ui->ToWallpaper1, ui->WallpaperBtn},
        {ui->ToPrinter1, ui->PrintBtn},
        {ui->FS1, ui->FSBtn},
        {ui->CycleVideoSize1, ui->ScreenSizeBtn},
        {ui->MS05X, ui->msHalfBtn},
        {ui->MS10X, ui->msOriginalBtn},
        {ui->MS15X, ui->msOriginalPlusHalfBtn},
        {ui->MS20X, ui->msTwiceBtn},
    };
    for (const auto& [item, button] : twins)
        button->setEnabled(item->isEnabled());
}

namespace {
// The four speed entries of the Movie menu.
std::array<std::pair<QAction*, double>, 4> Speeds(const Ui::TMainForm& ui) {
    return {{{ui.MS05X, 0.5}, {ui.MS10X, 1.0}, {ui.MS15X, 1.5}, {ui.MS20X, 2.0}}};
}
} // namespace

// The nearest speed, by its entry's own click: it runs its handler only while
// the entry is enabled.
void TMainForm::ChooseSpeed(double rate) {
    const auto speeds = Speeds(*ui);
    const auto nearest =
        *std::min_element(speeds.begin(), speeds.end(), [rate](const auto& a, const auto& b) {
            return std::abs(a.second - rate) < std::abs(b.second - rate);
        });
    nearest.first->trigger();
}
