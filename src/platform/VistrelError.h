#pragma once

#include <QString>
#include <stdexcept>

// An error raised by a component (the MCI device, the movie control, a number
// conversion). Handlers let it propagate; the guard around every handler shows
// it in the standard error box and ends only that handler.
class VistrelError : public std::runtime_error {
public:
    explicit VistrelError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Raised by TMediaPlayer for every failing device operation, among them
// "No MCI device open".
class EMCIDeviceError : public VistrelError {
public:
    using VistrelError::VistrelError;
};

// Raised by a failed text-to-number conversion.
class EConvertError : public VistrelError {
public:
    using VistrelError::VistrelError;
};
