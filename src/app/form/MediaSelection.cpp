// Choosing the media kind: the Media menu and the file's extension.
#include "app/TMainForm.h"
#include "app/TOpenDialog.h"
#include "ui_main_form.h"

#include <algorithm>
#include <optional>

enum class SelectionStep { None, DisplayModeReset, OpenDisc };

// One Media entry: what its click sets up. A null text leaves its label as
// it is; no device type leaves the device's type as it is.
struct TMainForm::MediaKind {
    int filterIndex;
    bool hidesMovie;
    MediaRoute route;
    std::optional<TMPDeviceTypes> deviceType;
    bool enablesCueBox;
    const char* totalFrames;
    const char* intervalLabel;
    const char* intTypeLabel;
    SelectionStep last;
};

namespace {
using Click = void (TMainForm::*)();
using MediaKind = TMainForm::MediaKind;

const char* const LengthIn = QT_TRANSLATE_NOOP("TMainForm", "Length in ");
const char* const AudioCue = QT_TRANSLATE_NOOP("TMainForm", "Audio Cue Interval");
const char* const VideoCue = QT_TRANSLATE_NOOP("TMainForm", "Video Cue Interval");
const char* const InSeconds = QT_TRANSLATE_NOOP("TMainForm", "in Seconds");
const char* const Seconds = QT_TRANSLATE_NOOP("TMainForm", "Seconds");

const MediaKind MidiKind{1,        true,     mrAudio,   dtSequencer,        false,
                         LengthIn, AudioCue, InSeconds, SelectionStep::None};
const MediaKind WavKind{2,
                        false,
                        mrWavAudio,
                        std::nullopt,
                        false,
                        nullptr,
                        AudioCue,
                        InSeconds,
                        SelectionStep::DisplayModeReset};
const MediaKind AviKind{3,        false,    mrMovie, dtAVIVideo,         true,
                        LengthIn, VideoCue, Seconds, SelectionStep::None};
const MediaKind MpegVideoKind{4,        false,    mrMovie, std::nullopt,       true,
                              LengthIn, VideoCue, Seconds, SelectionStep::None};
const MediaKind MpegAudioKind{5,
                              false,
                              mrWavAudio,
                              std::nullopt,
                              false,
                              nullptr,
                              AudioCue,
                              InSeconds,
                              SelectionStep::DisplayModeReset};
const MediaKind QuickTimeKind{6,        false,    mrMovie, std::nullopt,       true,
                              LengthIn, VideoCue, Seconds, SelectionStep::None};
const MediaKind CDKind{
    7, true, mrCD, dtCDAudio, false, nullptr, nullptr, nullptr, SelectionStep::OpenDisc};
const MediaKind AiffKind{8,
                         false,
                         mrWavAudio,
                         std::nullopt,
                         false,
                         nullptr,
                         AudioCue,
                         InSeconds,
                         SelectionStep::DisplayModeReset};
const MediaKind OtherKind{9,       false,   mrOther, std::nullopt,       false,
                          nullptr, nullptr, nullptr, SelectionStep::None};

void setCaption(TLabel* label, const char* text) {
    if (text)
        label->setText(TMainForm::tr(text));
}

} // namespace

// An audio kind played by the movie control shows positions in seconds: if
// the control counts frames, the unit switches once, its commands enabled
// for the while.
void TMainForm::resetDisplayMode() {
    if (m_player->movieUnit() != 1)
        return;
    ui->FS1->setEnabled(true);
    ui->FSBtn->setEnabled(true);
    switchMovieUnit();
    ui->FS1->setEnabled(false);
    ui->FSBtn->setEnabled(false);
}

void TMainForm::selectMedia(QAction* item, const MediaKind& kind) {
    OpenFileDialog->SetFilterIndex(kind.filterIndex);
    if (kind.hidesMovie)
        Movie1->hide();
    UncheckAllMedia();
    item->setChecked(true);
    m_player->select(kind.route, kind.deviceType);
    if (kind.enablesCueBox)
        ui->Edit1->setEnabled(true);
    setCaption(ui->TotalFrames, kind.totalFrames);
    setCaption(ui->IntervalLabel, kind.intervalLabel);
    setCaption(ui->IntTypeLabel, kind.intTypeLabel);
    switch (kind.last) {
    case SelectionStep::None:
        break;
    case SelectionStep::DisplayModeReset:
        resetDisplayMode();
        break;
    case SelectionStep::OpenDisc:
        OpenCD();
        break;
    }
}

namespace {

// The extension of a file name: from the last dot of the name part (after
// the last "/", "\" or ":") to the end, dot included; empty without a dot.
QString fileExtension(const QString& fileName) {
    const qsizetype nameStart =
        std::max({fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')),
                  fileName.lastIndexOf(QLatin1Char(':'))}) +
        1;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= nameStart ? fileName.mid(dot) : QString();
}
} // namespace

void TMainForm::UncheckAllMedia() {
    for (QAction* item : {ui->CDAudio1, ui->MIDI1, ui->WAV1, ui->VideoAVI1, ui->MPEGVideo1,
                          ui->MPEGAudio1, ui->AIFF1, ui->QuickTimeVideo1, ui->Other1})
        item->setChecked(false);
    m_player->select(mrNone);
}

void TMainForm::MIDI1Click() {
    selectMedia(ui->MIDI1, MidiKind);
}

void TMainForm::WAV1Click() {
    selectMedia(ui->WAV1, WavKind);
}

void TMainForm::VideoAVI1Click() {
    selectMedia(ui->VideoAVI1, AviKind);
}

void TMainForm::MPEGVideo1Click() {
    selectMedia(ui->MPEGVideo1, MpegVideoKind);
}

void TMainForm::MPEGAudio1Click() {
    selectMedia(ui->MPEGAudio1, MpegAudioKind);
}

void TMainForm::QuickTimeVideo1Click() {
    selectMedia(ui->QuickTimeVideo1, QuickTimeKind);
}

void TMainForm::CDAudio1Click() {
    reopenDisc();
}

void TMainForm::reopenDisc() {
    selectMedia(ui->CDAudio1, CDKind);
}

void TMainForm::AIFF1Click() {
    selectMedia(ui->AIFF1, AiffKind);
}

void TMainForm::Other1Click() {
    selectMedia(ui->Other1, OtherKind);
}

void TMainForm::DoubleCheckExtension() {
    State.FileExtension = fileExtension(OpenFileDialog->FileName());

    // Exact, case-sensitive forms: all capitals or all small letters.
    const std::pair<const char*, Click> forms[] = {
        {".CDA", &TMainForm::CDAudio1Click},
        {".cda", &TMainForm::CDAudio1Click},
        {".MID", &TMainForm::MIDI1Click},
        {".mid", &TMainForm::MIDI1Click},
        {".RMI", &TMainForm::MIDI1Click},
        {".rmi", &TMainForm::MIDI1Click},
        {".MP3", &TMainForm::MPEGAudio1Click},
        {".mp3", &TMainForm::MPEGAudio1Click},
        {".MP2", &TMainForm::MPEGAudio1Click},
        {".mp2", &TMainForm::MPEGAudio1Click},
        {".MPA", &TMainForm::MPEGAudio1Click},
        {".mpa", &TMainForm::MPEGAudio1Click},
        {".AIFF", &TMainForm::AIFF1Click},
        {".aiff", &TMainForm::AIFF1Click},
        {".WAV", &TMainForm::WAV1Click},
        {".wav", &TMainForm::WAV1Click},
        {".AVI", &TMainForm::VideoAVI1Click},
        {".avi", &TMainForm::VideoAVI1Click},
        {".MPG", &TMainForm::MPEGVideo1Click},
        {".mpg", &TMainForm::MPEGVideo1Click},
        {".MPE", &TMainForm::MPEGVideo1Click},
        {".mpe", &TMainForm::MPEGVideo1Click},
        {".MPV", &TMainForm::MPEGVideo1Click},
        {".mpv", &TMainForm::MPEGVideo1Click},
        {".MPEG", &TMainForm::MPEGVideo1Click},
        {".mpeg", &TMainForm::MPEGVideo1Click},
        {".MOV", &TMainForm::QuickTimeVideo1Click},
        {".mov", &TMainForm::QuickTimeVideo1Click},
        {".QT", &TMainForm::QuickTimeVideo1Click},
        {".qt", &TMainForm::QuickTimeVideo1Click},
    };
    for (const auto& [form, click] : forms) {
        if (State.FileExtension == QLatin1String(form)) {
            (this->*click)();
            return;
        }
    }
    Other1Click();
}
