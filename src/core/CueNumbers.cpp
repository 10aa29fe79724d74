/*
 * Parses typed text two ways, a strict whole number that throws and a lenient prefix that falls
 * back to 0; both skip leading spaces but not tabs.
 */
#include "core/CueNumbers.h"

#include "platform/VistrelError.h"

#include <QByteArray>
#include <QCoreApplication>
#include <charconv>
#include <limits>

qint64 WholeNumber(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    while (p != end && *p == ' ')
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    qint64 value = 0;
    const char* digits = p;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // The bound is one past the maximum so that -2147483648 gets through. Stopping here keeps
        // long input from overflowing, and leaves p short of end, so 2147483649 fails the check
        // below.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            break;
    }
    if (negative)
        value = -value;
    // An empty text or a lone sign fails on p != digits; an unsigned 2147483648 passes the loop
    // and fails on the range.
    const bool valid = p == end && p != digits && value >= std::numeric_limits<qint32>::min() &&
                       value <= std::numeric_limits<qint32>::max();
    if (!valid)
        throw EConvertError(
            QCoreApplication::translate("CueNumbers", "'%1' is not a valid integer value")
                .arg(text));
    return value;
}

double LeadingNumber(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    const char* p = begin;
    while (p != end && *p == ' ')
        ++p;
    const char* number = p;
    if (p != end && (*p == '+' || *p == '-'))
        ++p;
    // Requiring a digit keeps from_chars from accepting "inf" or "nan"; ".5" gives 0 too.
    if (p == end || *p < '0' || *p > '9')
        return 0;
    // from_chars takes no leading '+'.
    if (*number == '+')
        ++number;
    double value = 0;
    // Parsing stops at the first character that does not fit, so "2.5s" gives 2.5 and "2,5" gives
    // 2 in any locale.
    const auto [last, error] = std::from_chars(number, end, value, std::chars_format::general);
    (void)last;
    return error == std::errc() ? value : 0;
}
