// Which commands can be reached: the menu entries hold the state, the buttons
// copy it.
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

void TMainForm::UncheckEmAll() {
    switchCommands(*ui, false);
}

void TMainForm::CheckEmAll() {
    switchCommands(*ui, true);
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

bool TMainForm::CommandEnabled(Command command) const {
    switch (command) {
    case Command::Open:
        return ui->Open1->isEnabled();
    case Command::Exit:
        return ui->Exit1->isEnabled();
    case Command::Play:
        return ui->Play1->isEnabled();
    case Command::Pause:
        return ui->Pause1->isEnabled();
    case Command::Stop:
        return ui->Stop1->isEnabled();
    case Command::Forward:
        return ui->Forward1->isEnabled();
    case Command::Rewind:
        return ui->Rewind1->isEnabled();
    case Command::CueForward:
        return ui->CueForward1->isEnabled();
    case Command::CueReview:
        return ui->CueReview1->isEnabled();
    }
    return false;
}

bool TMainForm::SpeedsEnabled() const {
    return ui->MS10X->isEnabled();
}

double TMainForm::CheckedSpeed() const {
    double rate = 1.0;
    for (const auto& [entry, speed] : Speeds(*ui)) {
        if (entry->isChecked())
            rate = speed;
    }
    return rate;
}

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
