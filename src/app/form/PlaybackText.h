#pragma once

#include <QString>

// Small pieces shared by the open routines and the status displays.

// The file-name part of a path, without its folder.
QString FileNamePart(const QString& path);

// value in fixed-point notation with `decimals` decimals, right-aligned in a
// field of at least `width` characters.
QString FixedText(double value, int decimals, int width);
