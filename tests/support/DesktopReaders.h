#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;

// Other programs reading what the program under test gave the desktop: the
// clipboard (xclip) and printed PDF files (poppler-utils).

// Runs a program while our event loop answers its requests (the clipboard is
// served from this process), bounded. Returns its output; empty when it
// failed.
QByteArray RunServed(const QString& program, const QStringList& arguments);

// The clipboard's content of this type as another program reads it.
QByteArray ReadClipboard(const QString& type);

// Stands in for the print dialog (TMainForm::ExecPrintDialog): the printer
// writes the PDF file `pdf` at `dpi`, and `printable`, when given, gets the
// printable area of its page in dots.
std::function<bool(QPrinter&)> PrintToPdfFile(const QString& pdf, int dpi, QRect* printable);

// `area` (in dots from the page's corner) of the first page of a PDF file
// drawn at `dpi`; null when it could not be drawn.
QImage RenderPdfArea(const QString& pdf, int dpi, const QRect& area);
