// Play, Pause, Stop, Forward and Rewind, their menu twins, and the device's
// completion notice. Each step names its route and engine switch and is tested
// on its own; a failed condition only skips that step.
#include "app/TMainForm.h"
#include "playback/PlaybackText.h"
#include "ui_main_form.h"

#include <chrono>
#include <random>

namespace {

// Draws a track index 0..count-1 from a generator seeded afresh; a disc without
// tracks gives 0.
int ShuffleDraw(unsigned seed, int count) {
    if (count < 1)
        return 0;
    std::mt19937 generator(seed);
    return std::uniform_int_distribution<int>(0, count - 1)(generator);
}

unsigned ClockSeed() {
    return unsigned(std::chrono::system_clock::now().time_since_epoch().count());
}

// Whether the device stands stopped at the end of its media, counted as the
// status display's loop rule counts it: within the last 100 ms.
bool StoppedAtEnd(TMediaPlayer& device) {
    if (device.Mode() != mpStopped)
        return false;
    const TMPTimeFormats format = device.TimeFormat();
    device.SetTimeFormat(tfMilliseconds);
    const bool atEnd = device.Position() >= device.Length() - 100;
    device.SetTimeFormat(format);
    return atEnd;
}

} // namespace

void TMainForm::PlayBtnClick() {
    const MediaRoute route = State.Route;
    // Shuffle pick: any track, the current one included. The device counts in
    // tracks here, so n + 1 is the start of track n + 1.
    if (route == mrCD && State.ShuffleOn && MediaPlayer1->Enabled()) {
        const int n = ShuffleDraw(ShuffleSeed ? ShuffleSeed() : ClockSeed(), State.CDTrackCount);
        MediaPlayer1->SetPosition(n + 1);
        State.CDPlayTrack = int(MediaPlayer1->Position() & 0xFF);
    }
    if (MovieControlRoute(route) && Movie1->Enabled() && State.MovieOpened)
        Movie1->Run();
    if (route != mrMovie && MediaPlayer1->Enabled()) {
        MediaPlayer1->Play();
        MediaPlayer1->SetNotify(true);
    }
    if (route == mrCD)
        ui->FilePlaying->setText(QStringLiteral("CD Audio File"));
}

void TMainForm::PauseBtnClick() {
    if (MovieControlRoute(State.Route) && Movie1->Enabled())
        Movie1->Pause();
    if (State.Route != mrMovie && MediaPlayer1->Enabled())
        MediaPlayer1->Pause();
}

void TMainForm::StopBtnClick() {
    const MediaRoute route = State.Route;
    if (MovieControlRoute(route) && Movie1->Enabled())
        Movie1->Stop();
    // On the CD, Stop goes back to the start of the track (or, playing, of the
    // track before), then stops.
    if (route == mrCD && State.CDTrackTimeText != QLatin1String("0:00") && MediaPlayer1->Enabled())
        MediaPlayer1->Previous();
    if (route == mrCD && MediaPlayer1->Enabled() && MediaPlayer1->Mode() != mpStopped)
        MediaPlayer1->Previous();
    if (route == mrAudio && MediaPlayer1->Enabled())
        MediaPlayer1->SetPosition(0);
    if (route != mrMovie && MediaPlayer1->Enabled())
        MediaPlayer1->Stop();
}

void TMainForm::ForwardBtnClick() {
    const MediaRoute route = State.Route;
    if (route == mrCD && MediaPlayer1->Enabled())
        CDNextTrack();
    if (MovieControlRoute(route) && Movie1->Enabled())
        Movie1->SetCurrentPosition(Movie1->Duration());
    if (route == mrAudio && MediaPlayer1->Enabled()) {
        MediaPlayer1->Stop();
        MediaPlayer1->SetPosition(MediaPlayer1->Length());
    }
}

void TMainForm::RewindBtnClick() {
    const MediaRoute route = State.Route;
    if (route == mrCD && MediaPlayer1->Enabled())
        CDPriorTrack();
    if (MovieControlRoute(route) && Movie1->Enabled())
        Movie1->SetCurrentPosition(Movie1->SelectionStart());
    if (route == mrAudio && MediaPlayer1->Enabled()) {
        MediaPlayer1->Stop();
        MediaPlayer1->SetPosition(0);
    }
}

void TMainForm::Play1Click() {
    PlayBtnClick();
}
void TMainForm::Pause1Click() {
    PauseBtnClick();
}
void TMainForm::Stop1Click() {
    StopBtnClick();
}
void TMainForm::Forward1Click() {
    ForwardBtnClick();
}
void TMainForm::Rewind1Click() {
    RewindBtnClick();
}

// A play that ran to its end restarts while loop is on (the device rewinds
// first). Other notified commands complete successfully too - a Pause or a
// Stop right after Play - and must not undo themselves; nor does a notice that
// arrives after the device was closed or switched off.
void TMainForm::MediaPlayer1Notify() {
    if (MediaPlayer1->NotifyValue() == nvSuccessful && State.LoopOn && MediaPlayer1->Enabled() &&
        MediaPlayer1->IsOpen() && StoppedAtEnd(*MediaPlayer1))
        PlayBtnClick();
}
