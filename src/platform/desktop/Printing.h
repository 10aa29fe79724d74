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
// its `size` pixels (the picture is drawn at that size whatever its own) takes
// printer dpi div `pixelsPerInch` printer dots in each direction, and at least
// one. Returns false, with the reason logged, when no job could be started.
bool PrintPicture(QPrinter& printer, const QImage& picture, const QSize& size, int pixelsPerInch);
