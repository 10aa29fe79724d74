#pragma once

#include <QString>

// Which open routine and engine serve the current media.
enum MediaRoute { mrNone, mrMovie, mrCD, mrWavAudio, mrAudio, mrOther };

// The main window's state record. Zero values here; FormCreate gives the start
// values. Only touched on the UI thread.
struct PlayerState {
    MediaRoute Route = mrNone;
    bool OtherViaDevice = false;
    bool MovieOpened = false;
    bool ProgressBarOn = false;
    bool ShuffleOn = false;
    bool LoopOn = false;
    bool WasPlaying = false;
    bool DiscEjected = false;
    int VideoSizeStep = 0;
    int CDTrackCount = 0;
    int CDCurrentTrack = 0;
    int CDPlayTrack = 0;
    double CueInterval = 0.0;
    int PositionDecimals = 0;
    QString PositionUnitText;
    QString FileExtension;
    QString CDTrackTimeText;
    QString CDTrackLengthText;
};
