#pragma once

#include "platform/VistrelError.h"

#include <QString>

// The message of the EMCIDeviceError that work() throws, or a null string
// when it throws none: QVERIFY2(!msg.isNull(), ...) then checks the text.
template <typename Work> QString deviceErrorOf(Work&& work) {
    try {
        work();
    } catch (const EMCIDeviceError& e) {
        return e.message();
    }
    return QString();
}
