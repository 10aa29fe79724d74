// Signals that ask the program to end reach the UI thread as one call.
#include "app/QuitOnSignal.h"
#include "support/LogCapture.h"
#include "support/Waits.h"

#include <QThread>
#include <QtTest>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace {
constexpr int Wait = EventWaitMs;

// Sends `signal` to this process from the UI thread, or to a thread of its
// own, which then runs the handler.
void Send(int signal, bool fromAnotherThread) {
    if (!fromAnotherThread) {
        ::raise(signal);
        return;
    }
    std::thread other([signal] { ::pthread_kill(::pthread_self(), signal); });
    other.join();
}

void (*HandlerOf(int signal))(int) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}
} // namespace

class TstQuitOnSignal : public QObject {
    Q_OBJECT
private slots:
    void signalReachesTheUiThreadOnce_data();
    void signalReachesTheUiThreadOnce();
    void previousHandlersComeBack();
};

void TstQuitOnSignal::signalReachesTheUiThreadOnce_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("fromAnotherThread");
    for (const int signal : QuitOnSignal::EndingSignals()) {
        const QByteArray name = QByteArray("SIG") + ::sigabbrev_np(signal);
        QTest::newRow((name + " on the UI thread").constData()) << signal << false;
        QTest::newRow((name + " on another thread").constData()) << signal << true;
    }
}

// The handler does nothing but pass the signal on: the call comes from the
// event loop, on the UI thread, once; later signals are logged and dropped.
void TstQuitOnSignal::signalReachesTheUiThreadOnce() {
    QFETCH(int, signal);
    QFETCH(bool, fromAnotherThread);
    QList<int> seen;
    QList<QThread*> threads;
    QuitOnSignal quit([&](int s) {
        seen << s;
        threads << QThread::currentThread();
    });
    QVERIFY(quit.isActive());
    LogCapture log;

    Send(signal, fromAnotherThread);
    QCOMPARE(seen, QList<int>()); // not from inside the handler
    QTRY_COMPARE_WITH_TIMEOUT(seen, QList<int>{signal}, Wait);
    QCOMPARE(threads, QList<QThread*>{QThread::currentThread()});

    // A second one while the program ends: still one call.
    Send(signal, fromAnotherThread);
    Send(SIGTERM, fromAnotherThread);
    QTRY_COMPARE_WITH_TIMEOUT(log.lines.filter(QStringLiteral("Already ending")).size(), 2, Wait);
    QCOMPARE(seen, QList<int>{signal});
}

// Once the object goes, the signals do again what they did before it.
void TstQuitOnSignal::previousHandlersComeBack() {
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGINT, SIG_DFL);
    {
        QuitOnSignal quit([](int) {});
        QVERIFY(HandlerOf(SIGHUP) != SIG_IGN);
        QVERIFY(HandlerOf(SIGINT) != SIG_DFL);
    }
    QVERIFY(HandlerOf(SIGHUP) == SIG_IGN);
    QVERIFY(HandlerOf(SIGINT) == SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);

    // A signal that came after the last object went is not taken for the
    // next one.
    {
        QuitOnSignal quit([](int) {});
        ::raise(SIGHUP); // handled: written to the pipe, never read
    }
    int calls = 0;
    QuitOnSignal next([&](int) { ++calls; });
    QCoreApplication::processEvents();
    QCOMPARE(calls, 0);
}

QTEST_GUILESS_MAIN(TstQuitOnSignal)
#include "tst_quitonsignal.moc"
