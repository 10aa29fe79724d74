#pragma once

#include <QString>

// What the main window keeps of its own view: whether the gauge shows, and how
// movie positions are written. What is playing, and the rules of play, are the
// player's. Zero values here; FormCreate gives the start values. Only touched
// on the UI thread.
struct ViewState {
    bool ProgressBarOn = false;
    int PositionDecimals = 0;
    QString PositionUnitText;
};
