#pragma once

#include <QImage>

class QPrinter;
class QSize;
class QWidget;

// What the screen shows where `widget` stands, read from the screen itself
// (other windows on top included). Null where the screen cannot be read, as
// on Wayland, or while the widget is not on the screen.
QImage GrabScreenArea(const QWidget* widget);

// Prints `picture` on one page at the top-left of the printable area. Each of
// the form's `size` pixels takes printer dpi div `pixelsPerInch` printer dots
// in each direction, and at least one; the whole picture fills that place
// whatever its own size (one taken at a device pixel ratio above 1 is
// sharper). Returns false, with the reason logged, when no job could be
// started.
bool PrintPicture(QPrinter& printer, const QImage& picture, const QSize& size, int pixelsPerInch);

