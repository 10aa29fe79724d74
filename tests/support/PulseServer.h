#pragma once

#include "support/ScopedEnv.h"
#include "support/SinkRecorder.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A PulseAudio server of the test's own, apart from the one scripts/services.sh
// runs: its own runtime folder, a null sink, anonymous access on its socket.
// The test can stop it answering (hang(), as a stopped or stuck server does:
// its socket stays and takes connections), let it go on (resume()), kill it and
// start it again at the same address. Every wait here is bounded; the
// destructor resumes and kills the server whatever happened.
//
// Point this process's libpulse at it with use() before the engines are made;
// record what its sink plays with a SinkRecorder made by recorder().
class PulseServer {
public:
    static bool available(); // pulseaudio and pactl are installed

    explicit PulseServer(const QString& sinkName = QStringLiteral("vistrel_private_sink"));
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Starts the server and waits until pactl gets an answer from it, then
    // makes its null sink the default; false, with the reason in error(),
    // when it did not answer in time.
    bool start(int timeoutMs = EventWaitMs);
    // SIGKILL, and waits until the process is gone.
    void kill();
    // SIGSTOP: returns once the process is stopped, so from then on nothing
    // the server receives is answered.
    bool hang();
    // SIGCONT: returns once the process runs again.
    bool resume();
    // kill() then start(), at the same address.
    bool restart(int timeoutMs = EventWaitMs);
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // The server's process, for signals sent from another thread.
    qint64 processId() const { return m_process.processId(); }

    // unix:/.../native, what PULSE_SERVER names.
    QByteArray serverAddress() const;
    QString sinkName() const { return m_sink; }
    QString error() const { return m_error; }

    // PULSE_SERVER names this server for the life of the returned object.
    ScopedEnv use() const { return ScopedEnv("PULSE_SERVER", serverAddress()); }
    // A recorder of what this server's sink plays (not yet started).
    SinkRecorder recorder() const { return SinkRecorder(serverAddress(), m_sink); }

    // Runs pactl against this server with `arguments`; false when it failed
    // or did not finish within timeoutMs.
    bool pactl(const QStringList& arguments, int timeoutMs = EventWaitMs) const;

private:
    bool waitForState(bool stopped);

    QTemporaryDir m_dir;
    QString m_sink;
    QProcess m_process;
    QString m_error;
};
