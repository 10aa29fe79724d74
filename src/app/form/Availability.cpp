// Which commands can be reached: the player decides, the menu entries show it
// and the buttons copy the entries.
#include "app/TMainForm.h"
#include "ui_main_form.h"

#include <algorithm>
#include <array>
#include <cmath>

void TMainForm::showReachable() {
    using Command = Player::Command;
    const Player& player = *m_player;
    const std::pair<QList<QAction*>, Command> entries[] = {
        {{ui->Play1, ui->Pause1, ui->Stop1, ui->Forward1, ui->Rewind1}, Command::Play},
        {{ui->Loop1}, Command::Loop},
        {{ui->CueForward1, ui->CueReview1}, Command::CueForward},
        {{ui->Shuffle1}, Command::Shuffle},
        {{ui->Snapshot1, ui->ToWallpaper1, ui->ToPrinter1}, Command::Capture},
        {{ui->FS1}, Command::Units},
        {{ui->CycleVideoSize1}, Command::Sizes},
        {{ui->MS05X, ui->MS10X, ui->MS15X, ui->MS20X}, Command::Speeds},
    };
    bool allOn = player.reachable(Command::CueBox);
    bool allOff = !allOn;
    for (const auto& [items, command] : entries) {
        const bool on = player.reachable(command);
        allOn = allOn && on;
        allOff = allOff && !on;
        for (QAction* item : items)
            item->setEnabled(on);
    }
    ui->Edit1->setEnabled(player.reachable(Command::CueBox));
    // Switched all together, the buttons follow at once; a command switched
    // on its own shows on its button from the next tick.
    if (allOn || allOff)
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
