#pragma once

#include "app/PlayerState.h"

#include <QString>

// Small pieces shared by the open routines, the transport and cue commands and
// the status displays.

// The routes the movie control can serve. The Other route counts only while the
// movie control is its engine (its Enabled switch is on).
inline bool MovieControlRoute(MediaRoute route) {
    return route == mrMovie || route == mrWavAudio || route == mrOther;
}

// The file-name part of a path, without its folder.
QString FileNamePart(const QString& path);

// value in fixed-point notation with `decimals` decimals, right-aligned in a
// field of at least `width` characters.
QString FixedText(double value, int decimals, int width);
