#pragma once

#include <QString>
#include <QtGlobal>

// The interval box's text as a whole number: leading blanks, an optional sign
// and digits, nothing else, within the range of a 32-bit integer. Throws
// EConvertError otherwise.
qint64 WholeNumber(const QString& text);

// The number at the start of the text: leading blanks, an optional sign,
// digits, an optional decimal part and exponent. Nothing usable, or a value
// out of range, gives 0.
double LeadingNumber(const QString& text);
