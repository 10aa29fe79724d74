#pragma once

#include <QByteArray>
#include <QElapsedTimer>

// When the sound server last could not be reached, and which server that was
// (PULSE_SERVER at the time). The outputs that share one leave that server
// alone for a few seconds after a failure instead of each holding its start for
// it again: the device makes a driver, and with it an output, for every
// file, so whoever makes the outputs owns one and passes it to each. An output
// made without one keeps its own. UI thread only, like the outputs.
class SoundServerRetry {
public:
    // A server that could not be reached is asked again after this long at
    // the earliest.
    static constexpr qint64 RetryAfterMs = 5000;

    // True while the server now named failed less than RetryAfterMs ago.
    bool tooSoon() const {
        return m_since.isValid() && m_server == qgetenv("PULSE_SERVER") &&
               !m_since.hasExpired(RetryAfterMs);
    }
    void failed() {
        m_server = qgetenv("PULSE_SERVER");
        m_since.start();
    }
    void reached() { m_since.invalidate(); }

private:
    QByteArray m_server;
    QElapsedTimer m_since;
};
