#pragma once

#include <QList>
#include <QObject>
#include <csignal>
#include <functional>
#include <utility>

class QSocketNotifier;

// Turns the signals that ask the program to end (SIGTERM when the desktop
// session ends, SIGINT for Ctrl+C in its terminal, SIGHUP when the terminal
// goes) into a call on the UI thread, from the event loop, so the program
// ends the way its Exit command ends it and every destructor runs.
//
// The signal handler only writes the signal's number to a pipe, which is
// async-signal-safe from any thread; a socket notifier reads it on the UI
// thread. `onSignal` runs for the first signal only: those that come while
// the program ends are logged and dropped; `onSignal` must not delete the
// object. The handlers stay until the object goes, then the previous ones
// come back. One at a time in a process.
class QuitOnSignal : public QObject {
public:
    using Handler = std::function<void(int signal)>;

    static QList<int> EndingSignals() { return {SIGTERM, SIGINT, SIGHUP}; }

    explicit QuitOnSignal(Handler onSignal, const QList<int>& which = EndingSignals(),
                          QObject* parent = nullptr);
    ~QuitOnSignal() override;
    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

    // The handlers are installed.
    bool isActive() const { return !m_previous.isEmpty(); }

private:
    void readSignals();

    Handler m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
    QList<std::pair<int, struct sigaction>> m_previous;
    bool m_signalled = false;
};
