#pragma once

#include "core/MediaRoute.h"

#include <QString>

// What the main window keeps of its own: the options it shows and the units of
// its displays. What is playing, and the rules of play, are the player's.
// Zero values here; FormCreate gives the start values. Only touched on the UI
// thread.
struct PlayerState {
    bool ProgressBarOn = false;
    int VideoSizeStep = 0;
    int PositionDecimals = 0;
    QString PositionUnitText;
    QString FileExtension;
};
