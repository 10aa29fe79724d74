#pragma once

#include <QLoggingCategory>

// The MCI device and its drivers (CD audio, sequencer, generic): the real
// reasons behind the fixed messages the user sees.
Q_DECLARE_LOGGING_CATEGORY(lcMci)
