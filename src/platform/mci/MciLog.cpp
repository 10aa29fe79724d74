/*
 * Defines the log category that the MCI sources share, under its run-time name.
 */
#include "platform/mci/MciLog.h"

Q_LOGGING_CATEGORY(lcMci, "vistrel.mci")
