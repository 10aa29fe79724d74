#pragma once
#include "support/Waits.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

// Records what the test sound server's sink plays (parec on its monitor) as
// 44100 Hz stereo signed 16-bit samples. By default the sink is the one
// VISTREL_TEST_SINK names, which scripts/services.sh sets (available() is
// false without it), on the server this process uses; a test's own server
// (support/PulseServer.h) names its server and sink.
class SinkRecorder {
public:
    static bool available();

    SinkRecorder();
    // Records `sink` on the server at `server` (a PULSE_SERVER address).
    SinkRecorder(const QByteArray& server, const QString& sink);
    ~SinkRecorder();
    // Starts recording; false (with a reason in error()) when parec did not start.
    bool start();
    // Waits until parec delivers its first samples, so that what plays next
    // is recorded from its start (the first second of a new recording can
    // otherwise be lost); false when nothing came within the time.
    bool waitUntilRecording(int timeoutMs = EventWaitMs);
    // Stops and returns everything recorded since start().
    QByteArray stop();
    QString error() const { return m_error; }

    // Root mean square of the samples, 0 (silence) to 32767.
    static double rms(const QByteArray& samples);
    // Frequency in Hz of the tone in the left channel, from the lengths of
    // its waves; a gap or a glitch in what was heard does not move it.
    static double dominantFrequency(const QByteArray& samples);

private:
    QByteArray m_server; // empty: the one this process uses
    QString m_sink;
    QProcess m_process;
    QString m_error;
};
