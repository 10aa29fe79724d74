// Choosing the media kind: the Media menu asks the player, which chooses it
// (from the menu, or by the file's extension); the window shows the choice.
#include "app/TMainForm.h"
#include "app/TOpenDialog.h"
#include "ui_main_form.h"

namespace {

// These are only marked for translation here and stay in the source language; setCaption looks
// them up when a label is set. The context must remain "TMainForm", because TMainForm::tr searches
// under that name.
const char* const LengthIn = QT_TRANSLATE_NOOP("TMainForm", "Length in ");
const char* const AudioCue = QT_TRANSLATE_NOOP("TMainForm", "Audio Cue Interval");
const char* const VideoCue = QT_TRANSLATE_NOOP("TMainForm", "Video Cue Interval");
const char* const InSeconds = QT_TRANSLATE_NOOP("TMainForm", "in Seconds");
const char* const Seconds = QT_TRANSLATE_NOOP("TMainForm", "Seconds");

// How the window shows a kind: the open dialog's filter, and the labels (a
// null text leaves its label as it is).
struct KindView {
    int filterIndex;
    const char* totalFrames;
    const char* intervalLabel;
    const char* intTypeLabel;
};

// The filter index counts from 1 in an order of its own: CDAudio is 7 here, yet its action comes
// first in showKind's array. Neither number can stand in for the other.
KindView ViewOf(Player::Kind kind) {
    using K = Player::Kind;
    switch (kind) {
    case K::MIDI:
        return {1, LengthIn, AudioCue, InSeconds};
    case K::WAV:
        return {2, nullptr, AudioCue, InSeconds};
    case K::VideoAVI:
        return {3, LengthIn, VideoCue, Seconds};
    case K::MPEGVideo:
        return {4, LengthIn, VideoCue, Seconds};
    case K::MPEGAudio:
        return {5, nullptr, AudioCue, InSeconds};
    case K::QuickTime:
        return {6, LengthIn, VideoCue, Seconds};
    case K::CDAudio:
        return {7, nullptr, nullptr, nullptr};
    case K::AIFF:
        return {8, nullptr, AudioCue, InSeconds};
    // Other shares the final return with any value outside the enumeration: filter 9 and no label
    // changes. Without a default case, a compiler can warn when a new kind is not handled.
    case K::Other:
        break;
    }
    return {9, nullptr, nullptr, nullptr};
}

void setCaption(TLabel* label, const char* text) {
    if (text)
        label->setText(TMainForm::tr(text));
}

} // namespace

void TMainForm::showKind(Player::Kind kind) {
    const KindView view = ViewOf(kind);
    OpenFileDialog->SetFilterIndex(view.filterIndex);
    // The order is a rule: int(kind) indexes this array below, so each action must sit at its
    // kind's numeric value. A new kind needs its action here too, or the index runs past the end.
    QAction* const entries[] = {ui->CDAudio1,        ui->MIDI1,      ui->WAV1,
                                ui->VideoAVI1,       ui->MPEGVideo1, ui->MPEGAudio1,
                                ui->QuickTimeVideo1, ui->AIFF1,      ui->Other1};
    for (QAction* item : entries)
        item->setChecked(false);
    entries[int(kind)]->setChecked(true);
    // Null texts make the result depend on the kind shown before: CDAudio after VideoAVI leaves
    // "Video Cue Interval" standing.
    setCaption(ui->TotalFrames, view.totalFrames);
    setCaption(ui->IntervalLabel, view.intervalLabel);
    setCaption(ui->IntTypeLabel, view.intTypeLabel);
}

// Order does not matter in this list, since nothing indexes it. The labels and the dialog's filter
// are not reset here.
void TMainForm::UncheckAllMedia() {
    for (QAction* item : {ui->CDAudio1, ui->MIDI1, ui->WAV1, ui->VideoAVI1, ui->MPEGVideo1,
                          ui->MPEGAudio1, ui->AIFF1, ui->QuickTimeVideo1, ui->Other1})
        item->setChecked(false);
    m_player->chooseNothing();
}

// Like the handlers below, this sets no check mark itself; showKind does that.
void TMainForm::CDAudio1Click() {
    m_player->choose(Player::Kind::CDAudio);
}

void TMainForm::MIDI1Click() {
    m_player->choose(Player::Kind::MIDI);
}

void TMainForm::WAV1Click() {
    m_player->choose(Player::Kind::WAV);
}

void TMainForm::VideoAVI1Click() {
    m_player->choose(Player::Kind::VideoAVI);
}

void TMainForm::MPEGVideo1Click() {
    m_player->choose(Player::Kind::MPEGVideo);
}

void TMainForm::MPEGAudio1Click() {
    m_player->choose(Player::Kind::MPEGAudio);
}

void TMainForm::QuickTimeVideo1Click() {
    m_player->choose(Player::Kind::QuickTime);
}

void TMainForm::AIFF1Click() {
    m_player->choose(Player::Kind::AIFF);
}

void TMainForm::Other1Click() {
    m_player->choose(Player::Kind::Other);
}
