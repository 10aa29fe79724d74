#include "app/QuitOnSignal.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcSignals, "vistrel.app")

// The pipe from the handler to the UI thread. Made once and never closed: a
// handler running on any thread at any moment, even while the object goes,
// never writes to a closed or reused descriptor. Both ends are non-blocking:
// a handler never waits on a full pipe (that signal is dropped, the earlier
// ones are still unread), and the reader never waits on an empty one.
int SignalPipe[2] = {-1, -1};
std::once_flag SignalPipeMade;

extern "C" void WriteSignalNumber(int signal) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &number, 1);
    errno = savedErrno;
}

QByteArray SignalName(int signal) {
    const char* name = ::sigabbrev_np(signal);
    return name ? QByteArray("SIG") + name : QByteArray::number(signal);
}
} // namespace

QuitOnSignal::QuitOnSignal(Handler onSignal, const QList<int>& which, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal)) {
    std::call_once(SignalPipeMade, [] {
        if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            qCWarning(lcSignals) << "No pipe for the signals that end the program:"
                                 << std::strerror(errno);
            SignalPipe[0] = SignalPipe[1] = -1;
        }
    });
    if (SignalPipe[0] < 0)
        return;
    // What came after an earlier object went is not for this one.
    unsigned char stale[64];
    while (::read(SignalPipe[0], stale, sizeof stale) > 0) {
    }
    m_notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignal::readSignals);
    for (const int signal : which) {
        struct sigaction action {};
        action.sa_handler = WriteSignalNumber;
        sigemptyset(&action.sa_mask);
        // Interrupted system calls of other threads go on.
        action.sa_flags = SA_RESTART;
        struct sigaction previous {};
        if (::sigaction(signal, &action, &previous) == 0)
            m_previous.append({signal, previous});
        else
            qCWarning(lcSignals) << "Cannot handle" << SignalName(signal).constData() << ":"
                                 << std::strerror(errno);
    }
}

QuitOnSignal::~QuitOnSignal() {
    for (const auto& [signal, previous] : std::as_const(m_previous))
        ::sigaction(signal, &previous, nullptr);
}

void QuitOnSignal::readSignals() {
    unsigned char numbers[64];
    ssize_t got = 0;
    while ((got = ::read(SignalPipe[0], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            const int signal = numbers[i];
            if (m_signalled) {
                qCInfo(lcSignals) << "Already ending; ignored" << SignalName(signal).constData();
                continue;
            }
            m_signalled = true;
            qCInfo(lcSignals) << "Ending on" << SignalName(signal).constData();
            if (m_onSignal)
                m_onSignal(signal);
        }
    }
}
