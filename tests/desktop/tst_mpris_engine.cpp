// The whole program on the desktop's session bus: the real executable, its
// real engines and a private bus. A client drives it the way a desktop panel
// or playerctl does; a fake screensaver records what the program asks of it.
// Needs a display and a sound server (scripts/services.sh).
#include "desktop/MprisService.h"
#include "support/FakeScreenSaver.h"
#include "support/MovieTestKit.h"
#include "support/PrivateBus.h"
#include "support/Waits.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

namespace {

const QString Path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// VISTREL_BIN_DIR has to expand to a string literal, because it is joined to "/vistrel" at compile
// time.
QString Program() {
    return QStringLiteral(VISTREL_BIN_DIR "/vistrel");
}

// The program's standard error as it comes, with each log line's category.
QProcessEnvironment ProgramEnvironment(const QString& busAddress) {
    // Starting from the test's own environment lets the program inherit settings such as the
    // display; only the bus address and the message pattern are replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    // CountLines relies on this prefix: with the category in brackets first, a line's origin can
    // be told from how it starts.
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("[%{category}] %{message}"));
    return env;
}

// Matches only at the start of a line and is case-sensitive: "[a] x\n[b] y\n[a] z" with "[a]"
// gives 2. A last line without a newline is counted too.
int CountLines(const QString& text, const QString& start) {
    int count = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(start))
            ++count;
    }
    return count;
}

} // namespace

// Both tests share the bus and the client connection, but each starts a program of its own and
// ends it before returning.
class TstMprisEngine : public QObject {
    Q_OBJECT
public:
    // Qt Test calls initMain before it creates the application object, so what is set here is in
    // place by then.
    static void initMain() { ShareContextsLikeTheProgram(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void theDesktopDrivesTheProgram();
    void runsWithoutASessionBus();

private:
    QDBusMessage call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {});
    QVariant get(const QString& name);

    // Declared before m_client, so the connection is destroyed before the bus it talks to.
    PrivateBus m_bus;
    std::unique_ptr<QDBusConnection> m_client;
    MovieClips m_clips;
};

void TstMprisEngine::initTestCase() {
    QVERIFY2(QFile::exists(Program()), "the program is built with the tests");
    QVERIFY2(m_bus.start(), qPrintable(m_bus.error()));
    // The connection's name must match the one cleanupTestCase disconnects. connectToBus returns
    // an object even when it fails, hence the isConnected check.
    m_client = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("tst_mpris_engine")));
    QVERIFY(m_client->isConnected());
}

void TstMprisEngine::cleanupTestCase() {
    // The connection closes only when no QDBusConnection refers to it any more, so this handle
    // goes first.
    m_client.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("tst_mpris_engine"));
}

// Calls while this thread's event loop runs: the fake screensaver lives here.
QDBusMessage TstMprisEngine::call(const QString& interface, const QString& method,
                                  const QVariantList& arguments) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(MprisService::ServiceName, Path, interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = m_client->asyncCall(message, EventWaitMs);
    QElapsedTimer clock;
    clock.start();
    while (!pending.isFinished() && clock.elapsed() < EventWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // An error reply counts as finished and is returned as it is. On a timeout the result is an
    // empty message of invalid type, which callers comparing with ReplyMessage see as a failure.
    return pending.isFinished() ? pending.reply() : QDBusMessage();
}

QVariant TstMprisEngine::get(const QString& name) {
    const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {PlayerInterface, name});
    // An invalid QVariant reads as "", false or 0, so a polling check simply tries again after a
    // failed call.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    // Properties.Get wraps its value in a D-Bus variant, which has to be unwrapped to reach the
    // value itself.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Open a movie from the bus, play, pause, play, quit: the screen is held only
// while the movie plays and let go when the program ends.
void TstMprisEngine::theDesktopDrivesTheProgram() {
    const QString movie = m_clips.path(QStringLiteral("clip.avi"));
    QVERIFY(!movie.isEmpty());
    FakeScreenSaver saver;
    // Published before the program starts, so the service is there whenever the program looks for
    // it.
    ScreenSaverOnBus onBus(*m_client, saver);
    QVERIFY(onBus.published());

    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment(m_bus.address()));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(Program(), {});
    // A failed check returns from the function at once; this guard then still ends the program.
    // After a normal quit it does nothing.
    auto stop = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(EventWaitMs);
        }
    });
    // start() returns before the program has claimed its name, and a call sent earlier could find
    // no receiver.
    QTRY_VERIFY_WITH_TIMEOUT(m_client->interface()->isServiceRegistered(MprisService::ServiceName),
                             EventWaitMs);

    QCOMPARE(
        call(PlayerInterface, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(movie).toString()})
            .type(),
        QDBusMessage::ReplyMessage);
    // The reply to OpenUri does not show that the movie is ready, so the status is polled, with a
    // new Get on each try.
    QTRY_COMPARE_WITH_TIMEOUT(get(QStringLiteral("PlaybackStatus")).toString(),
                              QStringLiteral("Paused"), EventWaitMs);
    QVERIFY(get(QStringLiteral("CanPlay")).toBool());
    QVERIFY(saver.calls.isEmpty());

    call(PlayerInterface, QStringLiteral("PlayPause"));
    QTRY_COMPARE_WITH_TIMEOUT(get(QStringLiteral("PlaybackStatus")).toString(),
                              QStringLiteral("Playing"), EventWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(saver.held.size(), 1, EventWaitMs);
    // MPRIS gives Position in microseconds, so 200'000 is 0.2 seconds: playback really advances.
    QTRY_VERIFY_WITH_TIMEOUT(get(QStringLiteral("Position")).toLongLong() > 200'000, EventWaitMs);

    call(PlayerInterface, QStringLiteral("Pause"));
    QTRY_COMPARE_WITH_TIMEOUT(saver.held.size(), 0, EventWaitMs);
    call(PlayerInterface, QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(saver.held.size(), 1, EventWaitMs);

    // Quit belongs to the root MPRIS interface, not the player's. Its reply is ignored; the end of
    // the process is what counts.
    call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit"));
    QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, EventWaitMs);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The release may be handled here only after the process is seen to have ended, so this waits
    // instead of checking once.
    QTRY_COMPARE_WITH_TIMEOUT(saver.held.size(), 0, EventWaitMs);
    QVERIFY(!m_client->interface()->isServiceRegistered(MprisService::ServiceName));
}

// A session bus address that leads nowhere: the program starts as always and
// says so once in its log.
void TstMprisEngine::runsWithoutASessionBus() {
    QProcess program;
    program.setProcessEnvironment(
        ProgramEnvironment(QStringLiteral("unix:path=/nonexistent/vistrel-test-bus")));
    program.start(Program(), {});
    auto stop = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(EventWaitMs);
        }
    });
    QString log;
    // Each try drains the pipe, so the text is gathered in log; a message split between two reads,
    // "No ses" and "sion bus", is still found.
    QTRY_VERIFY_WITH_TIMEOUT(
        (log += QString::fromLocal8Bit(program.readAllStandardError())).contains("No session bus"),
        EventWaitMs);
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(EventWaitMs));
    // Picks up what was written between the last read and the exit, so the count covers the whole
    // run.
    log += QString::fromLocal8Bit(program.readAllStandardError());
    // Counts every line of this category, whatever its text, so a second message of another kind
    // fails the test as well.
    QCOMPARE(CountLines(log, QStringLiteral("[vistrel.desktop]")), 1);
}

QTEST_MAIN(TstMprisEngine)
#include "tst_mpris_engine.moc"
