#pragma once

#include <QImage>
#include <QString>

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

// Where printing to a file goes unless the user says otherwise: Vistrel.pdf
// in the user's documents folder, or pictures folder, or else the home
// folder (the first of them that exists). Always a file, never a folder.
QString DefaultPrintFileName();

// Gives `printer` the default file to print to when it has none, for the
// print dialog to offer; a printer it prints on stays chosen.
void OfferPrintFile(QPrinter& printer);
