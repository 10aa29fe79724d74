/*
 * Holds the one definition behind the logging category that the audio sources share.
 */
#include "platform/audio/AudioLog.h"

Q_LOGGING_CATEGORY(lcAudio, "vistrel.audio")
