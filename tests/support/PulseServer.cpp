/*
 * Runs pulseaudio as a child process in a temporary folder and controls it with signals and pactl.
 * start() launches it, polls until it answers and then sets the default sink; kill() ends it and
 * clears its socket and pid file, so that restart() can reuse the address. hang() and resume()
 * send a signal and then read the process state from /proc until the change is visible. A hung
 * server still counts as running, because its process exists.
 */
#include "support/PulseServer.h"

#include "support/Waits.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {
// The process state letter in /proc/PID/stat ('T' when stopped by a signal).
char processState(qint64 pid) {
    // Gives 0 when the state cannot be read, which waitForState() treats as not stopped.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // "pid (name) S ...": the name may hold spaces and parentheses.
    const qsizetype close = line.lastIndexOf(')');
    // Skips the parenthesis and the space after it: in "7 (a b) S 1" the last parenthesis is at
    // index 6 and the letter at 8.
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}
} // namespace

bool PulseServer::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty();
}

PulseServer::PulseServer(const QString& sinkName) : m_sink(sinkName) {
    // Merging the channels puts the server's error output into the readAll() that start() uses for
    // its message.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

PulseServer::~PulseServer() {
    kill();
}

QByteArray PulseServer::serverAddress() const {
    // Must name the socket inside the folder that start() passes as PULSE_RUNTIME_PATH.
    return "unix:" + QFile::encodeName(m_dir.filePath(QStringLiteral("pulse/native")));
}

bool PulseServer::start(int timeoutMs) {
    m_error.clear();
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return false;
    }
    if (isRunning())
        return true;
    // As root the server needs a runtime folder of its own (QTemporaryDir
    // makes it 0700); its settings stay in the folder too.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("pulse")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    // use() may have set this variable in the test's process, and the child would inherit it.
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    m_process.setProcessEnvironment(env);
    m_process.setProgram(QStringLiteral("pulseaudio"));
    // The server must not daemonize, or the signals would miss it. With -n it skips the default
    // startup script and loads just the modules named here, and the negative idle time keeps it
    // alive without clients.
    m_process.setArguments(
        {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
         QStringLiteral("--disable-shm=yes"),
         QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1"),
         QStringLiteral("--load=module-null-sink sink_name=%1 rate=44100").arg(m_sink),
         QStringLiteral("--load=module-always-sink")});
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("pulseaudio did not start: ") + m_process.errorString();
        return false;
    }
    // Answering is the test: the socket appears before the server serves it.
    QDeadlineTimer deadline(timeoutMs);
    const QString socket = m_dir.filePath(QStringLiteral("pulse/native"));
    const bool answered = QTest::qWaitFor(
        [&] {
            // A server that has died ends the wait at once; the isRunning() check after the wait
            // tells this case from a real answer.
            if (!isRunning())
                return true;
            // Each attempt gets the time left, but at least 1 ms and at most 2000 ms: with 700 ms
            // left, pactl may take 700.
            const int left = int(std::max<qint64>(1, deadline.remainingTime()));
            return QFile::exists(socket) && pactl({QStringLiteral("info")}, std::min(left, 2000));
        },
        timeoutMs);
    if (!answered || !isRunning()) {
        m_error = QStringLiteral("pulseaudio did not answer: ") +
                  QString::fromLocal8Bit(m_process.readAll());
        kill();
        return false;
    }
    if (!pactl({QStringLiteral("set-default-sink"), m_sink})) {
        m_error = QStringLiteral("pactl could not set the default sink");
        return false;
    }
    return true;
}

bool PulseServer::pactl(const QStringList& arguments, int timeoutMs) const {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set explicitly, so pactl reaches this server whether or not use() is in effect.
    env.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(serverAddress()));
    tool.setProcessEnvironment(env);
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral("pactl"), arguments);
    // Also false when pactl could not be started. A hung server leaves pactl waiting, so it is
    // killed here at the timeout.
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(2000);
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void PulseServer::kill() {
    // This check must come first: without a process the id is 0, and ::kill(0, ...) would signal
    // the test's own process group.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // A stopped process takes SIGKILL too; SIGCONT first is only for tidiness.
    ::kill(pid_t(m_process.processId()), SIGCONT);
    m_process.kill();
    m_process.waitForFinished(EventWaitMs);
    // A new server at this address must not meet the old one's files.
    QFile::remove(m_dir.filePath(QStringLiteral("pulse/native")));
    QFile::remove(m_dir.filePath(QStringLiteral("pulse/pid")));
}

bool PulseServer::hang() {
    // As in kill(), the running check guards against id 0, which would stop the test itself. The
    // leading :: selects the system call over the member of the same name.
    if (!isRunning() || ::kill(pid_t(m_process.processId()), SIGSTOP) != 0)
        return false;
    return waitForState(true);
}

bool PulseServer::resume() {
    if (!isRunning() || ::kill(pid_t(m_process.processId()), SIGCONT) != 0)
        return false;
    return waitForState(false);
}

bool PulseServer::waitForState(bool stopped) {
    const qint64 pid = m_process.processId();
    // The signal is delivered asynchronously: wait until the kernel says so.
    return QTest::qWaitFor([&] { return (processState(pid) == 'T') == stopped; }, EventWaitMs);
}

bool PulseServer::restart(int timeoutMs) {
    // The old process must be gone first, since start() returns at once while one is running. The
    // folder stays the same, so addresses handed out earlier remain valid.
    kill();
    return start(timeoutMs);
}
