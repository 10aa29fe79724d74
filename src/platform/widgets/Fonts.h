#pragma once

#include <QFont>

class QWidget;

// The desktop's default sans-serif font at a character height in pixels; it
// stands for the "System" and "MS Sans Serif" fonts of the form.
QFont SystemFont(int pixelSize, bool bold = false);

// Gives every widget under `root` that carries the dynamic property
// "fontPixelSize" its font at that pixel size (the form description can only
// say point sizes).
void ApplyFontPixelSizes(QWidget* root);
