// The player on the session bus: MPRIS 2 as a desktop client sees it, the
// commands that reach the window's handlers, the news of each change, the
// screen-blanking inhibit, and a desktop without a bus. Each run brings its
// own private bus; the engines are fakes.
#include "desktop/MprisService.h"
#include "support/FakeScreenSaver.h"
#include "support/LogCapture.h"
#include "support/PlaybackSetup.h"
#include "support/PrivateBus.h"
#include "support/Waits.h"
#include "ui_main_form.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {

const QString Path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString RootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString NoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
constexpr int CallTimeoutMs = EventWaitMs;

// Waits for a call while the event loop runs, so that the player, which
// lives on this thread, can answer it.
QDBusMessage Finish(QDBusPendingCall call) {
    QElapsedTimer clock;
    clock.start();
    while (!call.isFinished() && clock.elapsed() < CallTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Signals sent before the answer are delivered by now.
    QCoreApplication::processEvents();
    return call.isFinished() ? call.reply() : QDBusMessage();
}

// Turns what the bus delivered into plain values: a{sv} arrives as an argument
// to be taken apart, object paths as QDBusObjectPath.
QVariant Plain(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == QLatin1String("a{sv}")) {
            QVariantMap map = qdbus_cast<QVariantMap>(argument);
            for (auto it = map.begin(); it != map.end(); ++it)
                it.value() = Plain(it.value());
            return map;
        }
    }
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        return Plain(value.value<QDBusVariant>().variant());
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value;
}

// An object on the player's connection that lives on a thread of its own:
// a call to it is delivered while the window's thread is held, and only after
// every call the same client sent before it has been handed to the window's
// thread, since the bus keeps the order of one client's calls.
class BurstEnd : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vistrel.test.BurstEnd")
public:
    static inline const QString Path = QStringLiteral("/org/vistrel/test/BurstEnd");
    QSemaphore reached;

public slots:
    Q_SCRIPTABLE void Reached() { reached.release(); }
};

// What a client hears from the player.
class Listener : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> changes; // PropertiesChanged of the Player interface
    QList<qlonglong> seeks;

    void clear() {
        changes.clear();
        seeks.clear();
    }
    // The values changed, in order, for one property.
    QVariantList changesOf(const QString& name) const {
        QVariantList values;
        for (const QVariantMap& change : changes) {
            if (change.contains(name))
                values.append(change.value(name));
        }
        return values;
    }

public slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList&) {
        if (interface != PlayerInterface)
            return;
        QVariantMap plain;
        for (auto it = changed.begin(); it != changed.end(); ++it)
            plain.insert(it.key(), Plain(it.value()));
        changes.append(plain);
    }
    void seeked(qlonglong position) { seeks.append(position); }
};

// The desktop portal's Inhibit (flatpak, some Wayland desktops): each inhibit
// is a request object that the caller closes to release it.
class FakePortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    explicit FakePortalRequest(int& closed) : m_closed(closed) {}
public slots:
    void Close() { ++m_closed; }

private:
    int& m_closed;
};

class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    explicit FakePortal(QDBusConnection bus) : m_bus(bus) {}
    ~FakePortal() override {
        for (const QString& path : std::as_const(m_paths))
            m_bus.unregisterObject(path);
    }
    QList<uint> flags; // of each Inhibit
    int closed = 0;

public slots:
    QDBusObjectPath Inhibit(const QString& window, uint what, const QVariantMap& options) {
        Q_UNUSED(window);
        Q_UNUSED(options);
        flags.append(what);
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/t/r%1").arg(flags.size());
        m_requests.push_back(std::make_unique<FakePortalRequest>(closed));
        m_bus.registerObject(path, m_requests.back().get(), QDBusConnection::ExportAllSlots);
        m_paths.append(path);
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
    std::vector<std::unique_ptr<FakePortalRequest>> m_requests;
    QStringList m_paths;
};

} // namespace

class TstMpris : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void rootInterface();
    void propertiesFollowTheWindow_data();
    void propertiesFollowTheWindow();
    void discTrackChange();
    void ripTrackTexts();
    void commandsRunTheirHandlers_data();
    void commandsRunTheirHandlers();
    void commandsDoNothingWhileDisabled_data();
    void commandsDoNothingWhileDisabled();
    void playAndPauseKeepTheirMeaning();
    void seekBeyondTheEndsAndOtherTracks();
    void rateFollowsTheSpeedEntries();
    void burstOfCallsEndsWhereItsLastCallsLead();
    void burstsCoalesce_data();
    void burstsCoalesce();
    void openUri();
    void openUriAnswersBeforeTheErrorBox_data();
    void openUriAnswersBeforeTheErrorBox();
    void openUriRefusesANul();
    void handlerErrorsShowInTheErrorBox();
    void nothingWhileADialogIsOpen();
    void newsOncePerChange();
    void newsWithoutATick_data();
    void newsWithoutATick();
    void seekedAfterJumps();
    void screenSaverHeldWhileAMoviePlays_data();
    void screenSaverHeldWhileAMoviePlays();
    void screenSaverReleasedOnExit();
    void portalWhereNoScreenSaverRuns();
    void secondPlayerTakesAnInstanceName();
    void noSessionBus();

private:
    QVariant get(const QString& interface, const QString& name);
    QDBusMessage call(const QString& method, const QVariantList& arguments = {});
    // Sends every call at once, then waits for all answers; the first error
    // or missing answer, else empty.
    // With `holdWindow`, this thread (the window's) does not run until every
    // call is in its queue, so the player takes the whole burst at once.
    QString burst(const QList<std::pair<QString, QVariantList>>& calls, bool holdWindow = false);
    void tick(double movieSeconds = 0.1);
    void startService();

    PrivateBus m_bus;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<QDBusConnection> m_server;
    std::unique_ptr<FormFixture> m_f;
    std::unique_ptr<MprisService> m_service;
    Listener m_listener;
};

void TstMpris::initTestCase() {
    QVERIFY2(m_bus.start(), qPrintable(m_bus.error()));
    m_address = m_bus.address();

    m_client = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_address, QStringLiteral("tst_mpris_client")));
    m_server = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_address, QStringLiteral("tst_mpris_server")));
    QVERIFY(m_client->isConnected());
    QVERIFY(m_server->isConnected());
    QVERIFY(m_client->connect(QString(), Path, PropertiesInterface,
                              QStringLiteral("PropertiesChanged"), &m_listener,
                              SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    QVERIFY(m_client->connect(QString(), Path, PlayerInterface, QStringLiteral("Seeked"),
                              &m_listener, SLOT(seeked(qlonglong))));
}

void TstMpris::cleanupTestCase() {
    m_client.reset();
    m_server.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("tst_mpris_client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tst_mpris_server"));
}

void TstMpris::init() {
    m_f = std::make_unique<FormFixture>();
    startService();
}

void TstMpris::startService() {
    m_service = MprisService::Start(*m_f->form(), *m_server);
    QVERIFY(m_service);
    // Time stands still: only the fake engines move the position.
    m_service->SetClock([] { return qint64(0); });
    m_listener.clear();
}

void TstMpris::cleanup() {
    m_service.reset();
    m_f.reset();
    // What the last test left on its way.
    Finish(m_client->interface()->asyncCall(QStringLiteral("GetId")));
    m_listener.clear();
}

QVariant TstMpris::get(const QString& interface, const QString& name) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        MprisService::ServiceName, Path, PropertiesInterface, QStringLiteral("Get"));
    message << interface << name;
    const QDBusMessage reply = Finish(m_client->asyncCall(message, CallTimeoutMs));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return Plain(reply.arguments().first());
}

QDBusMessage TstMpris::call(const QString& method, const QVariantList& arguments) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(MprisService::ServiceName, Path, PlayerInterface, method);
    message.setArguments(arguments);
    return Finish(m_client->asyncCall(message, CallTimeoutMs));
}

QString TstMpris::burst(const QList<std::pair<QString, QVariantList>>& calls, bool holdWindow) {
    QThread endThread;
    BurstEnd end;
    if (holdWindow) {
        end.moveToThread(&endThread);
        endThread.start();
        if (!m_server->registerObject(BurstEnd::Path, &end, QDBusConnection::ExportScriptableSlots))
            return QStringLiteral("the end of the burst could not be offered");
    }
    const auto cleanUp = qScopeGuard([&] {
        if (holdWindow) {
            m_server->unregisterObject(BurstEnd::Path);
            endThread.quit();
            endThread.wait();
        }
    });
    QList<QDBusPendingCall> pending;
    for (const auto& [method, arguments] : calls) {
        QDBusMessage message = QDBusMessage::createMethodCall(MprisService::ServiceName, Path,
                                                              PlayerInterface, method);
        message.setArguments(arguments);
        pending.append(m_client->asyncCall(message, CallTimeoutMs));
    }
    if (holdWindow) {
        QDBusMessage last = QDBusMessage::createMethodCall(
            MprisService::ServiceName, BurstEnd::Path, QStringLiteral("org.vistrel.test.BurstEnd"),
            QStringLiteral("Reached"));
        pending.append(m_client->asyncCall(last, CallTimeoutMs));
        // Bounded: a burst that never arrives fails below, it does not hang.
        if (!end.reached.tryAcquire(1, CallTimeoutMs))
            return QStringLiteral("the end of the burst did not arrive");
    }
    QString failure;
    for (const QDBusPendingCall& call : std::as_const(pending)) {
        const QDBusMessage reply = Finish(call);
        if (failure.isEmpty() && reply.type() != QDBusMessage::ReplyMessage)
            failure = reply.errorName() + QLatin1Char(' ') + reply.errorMessage();
    }
    return failure;
}

// One status tick of the window with the player following it; a playing
// movie moves on first.
void TstMpris::tick(double movieSeconds) {
    m_f->movie->advance(movieSeconds);
    m_f->form()->Timer1Timer();
    DeliverNotices();
    m_service->Poll();
    // A round trip: the news of this tick has arrived.
    Finish(m_client->interface()->asyncCall(QStringLiteral("GetId")));
}

void TstMpris::rootInterface() {
    QVERIFY(m_client->interface()->isServiceRegistered(MprisService::ServiceName));
    QCOMPARE(get(RootInterface, QStringLiteral("Identity")).toString(), QStringLiteral("Vistrel"));
    QCOMPARE(get(RootInterface, QStringLiteral("DesktopEntry")).toString(),
             QStringLiteral("com.morvane.Vistrel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Other"));
    QCOMPARE(get(RootInterface, QStringLiteral("DesktopEntry")).toString(),
             QStringLiteral("org.example.Other"));
    QGuiApplication::setDesktopFileName(QString());
    QCOMPARE(get(RootInterface, QStringLiteral("CanQuit")).toBool(), true);
    QCOMPARE(get(RootInterface, QStringLiteral("CanRaise")).toBool(), true);
    QCOMPARE(get(RootInterface, QStringLiteral("HasTrackList")).toBool(), false);
    QCOMPARE(get(RootInterface, QStringLiteral("SupportedUriSchemes")).toStringList(),
             QStringList{QStringLiteral("file")});
    const QStringList types =
        get(RootInterface, QStringLiteral("SupportedMimeTypes")).toStringList();
    for (const char* type : {"audio/midi", "audio/x-wav", "video/x-msvideo", "video/mpeg",
                             "audio/mpeg", "video/quicktime", "audio/x-aiff"})
        QVERIFY2(types.contains(QLatin1String(type)), type);

    // Quit is the Exit command.
    QDBusMessage quit = QDBusMessage::createMethodCall(MprisService::ServiceName, Path,
                                                       RootInterface, QStringLiteral("Quit"));
    QCOMPARE(Finish(m_client->asyncCall(quit)).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(m_f->terminations, 1);
}

void TstMpris::propertiesFollowTheWindow_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qlonglong>("length");
    QTest::addColumn<bool>("url");
    QTest::addColumn<bool>("canSeek");
    QTest::addColumn<double>("maximumRate");
    QTest::addColumn<QString>("stopped"); // as the window shows a stopped player
    QTest::newRow("video") << int(Video) << "clip.avi" << 10'000'000LL << true << true << 2.0
                           << "Stopped";
    QTest::newRow("wave") << int(Wave) << "tone.wav" << 10'000'000LL << true << true << 2.0
                          << "Stopped";
    QTest::newRow("midi") << int(Midi) << "song.mid" << 60'000'000LL << true << true << 1.0
                          << "Stopped";
    // Stop leaves this device where it was: the window reads that as paused.
    QTest::newRow("other on the device")
        << int(OtherAudioDevice) << "clip.xyz" << 60'000'000LL << true << true << 1.0 << "Paused";
    QTest::newRow("disc") << int(Disc) << "Track 1" << 200'000'000LL << false << false << 1.0
                          << "Stopped";
}

// Nothing open, open, play, pause, stop: every value a client shows follows.
void TstMpris::propertiesFollowTheWindow() {
    QFETCH(int, route);
    QFETCH(QString, title);
    QFETCH(qlonglong, length);
    QFETCH(bool, url);
    QFETCH(bool, canSeek);
    QFETCH(double, maximumRate);
    QFETCH(QString, stopped);

    QCOMPARE(get(PlayerInterface, QStringLiteral("PlaybackStatus")).toString(),
             QStringLiteral("Stopped"));
    QCOMPARE(get(PlayerInterface, QStringLiteral("CanPlay")).toBool(), false);
    QCOMPARE(get(PlayerInterface, QStringLiteral("CanControl")).toBool(), true);
    QCOMPARE(get(PlayerInterface, QStringLiteral("Metadata")).toMap().value("mpris:trackid"),
             QVariant(NoTrack));

    OpenRoute(*m_f, TestRoute(route));
    tick(0);
    const QVariantMap metadata = get(PlayerInterface, QStringLiteral("Metadata")).toMap();
    QCOMPARE(metadata.value("xesam:title").toString(), title);
    QCOMPARE(metadata.value("mpris:length").toLongLong(), length);
    QVERIFY(metadata.value("mpris:trackid").toString().startsWith("/org/vistrel/"));
    if (url)
        QCOMPARE(metadata.value("xesam:url").toString(),
                 QUrl::fromLocalFile(MediaFile(title)).toString());
    else
        QVERIFY(!metadata.contains("xesam:url"));
    for (const char* name : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious"})
        QVERIFY2(get(PlayerInterface, QLatin1String(name)).toBool(), name);
    QCOMPARE(get(PlayerInterface, QStringLiteral("CanSeek")).toBool(), canSeek);
    QCOMPARE(get(PlayerInterface, QStringLiteral("MaximumRate")).toDouble(), maximumRate);
    QCOMPARE(get(PlayerInterface, QStringLiteral("Rate")).toDouble(), 1.0);

    // The disc plays at once; the others wait.
    const QString status = get(PlayerInterface, QStringLiteral("PlaybackStatus")).toString();
    if (TestRoute(route) == Disc) {
        QCOMPARE(status, QStringLiteral("Playing"));
    } else {
        QCOMPARE(status, OnMovieControl(TestRoute(route)) ? QStringLiteral("Paused")
                                                          : QStringLiteral("Stopped"));
        m_f->form()->PlayBtnClick();
        tick(0);
        QCOMPARE(get(PlayerInterface, QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Playing"));
    }
    m_f->drivers->clock().advance(3000);
    tick(3.0);
    QCOMPARE(get(PlayerInterface, QStringLiteral("Position")).toLongLong(), 3'000'000LL);

    m_f->form()->PauseBtnClick();
    tick(0);
    QCOMPARE(get(PlayerInterface, QStringLiteral("PlaybackStatus")).toString(),
             QStringLiteral("Paused"));
    m_f->form()->StopBtnClick();
    tick(0);
    QCOMPARE(get(PlayerInterface, QStringLiteral("PlaybackStatus")).toString(), stopped);
    QCOMPARE(m_listener.changesOf(QStringLiteral("PlaybackStatus")).last().toString(), stopped);
    QVERIFY(m_f->errors.isEmpty());
}

// The disc's track is the track: a change of track is a change of metadata.
void TstMpris::discTrackChange() {
    OpenRoute(*m_f, Disc, {200, 185, 240});
    tick(0);
    const QVariantMap first = get(PlayerInterface, QStringLiteral("Metadata")).toMap();
    QCOMPARE(first.value("xesam:title").toString(), QStringLiteral("Track 1"));
    m_listener.clear();

    QCOMPARE(call(QStringLiteral("Next")).type(), QDBusMessage::ReplyMessage);
    const QVariantMap second = get(PlayerInterface, QStringLiteral("Metadata")).toMap();
    QCOMPARE(second.value("xesam:title").toString(), QStringLiteral("Track 2"));
    QCOMPARE(second.value("mpris:length").toLongLong(), 185'000'000LL);
    QVERIFY(second.value("mpris:trackid") != first.value("mpris:trackid"));
    QCOMPARE(m_listener.changesOf(QStringLiteral("Metadata")).size(), 1);
    QCOMPARE(m_listener.changesOf(QStringLiteral("Metadata")).first().toMap(), second);

    // The disc plays on into track 3 by itself; the tick tells.
    m_f->drivers->clock().advance(190'000);
    tick(0);
    QCOMPARE(get(PlayerInterface, QStringLiteral("Metadata")).toMap().value("xesam:title"),
             QVariant(QStringLiteral("Track 3")));
    QCOMPARE(m_listener.changesOf(QStringLiteral("Metadata")).size(), 2);
    // A new track is no jump.
    QVERIFY(m_listener.seeks.isEmpty());

    QCOMPARE(call(QStringLiteral("Previous")).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(get(PlayerInterface, QStringLiteral("Metadata")).toMap().value("xesam:title"),
             QVariant(QStringLiteral("Track 2")));
    QVERIFY(m_f->errors.isEmpty());
}

// A rip's sheet names its tracks and performers: the metadata says them, and
// a track the sheet leaves unnamed is "Track n" with no artist, as on a disc.
void TstMpris::ripTrackTexts() {
    FakeMciDriver::Script rip = FakeMciDriver::Script::cd({200, 185, 240});
    rip.tracks[0].title = QStringLiteral("Low");
    rip.tracks[0].performer = QStringLiteral("The Tones");
    rip.tracks[1].performer = QStringLiteral("Guest");
    m_f->drivers->setScript(MciDriverFactory::CDAudio, rip);
    m_f->form()->CDAudio1Click();
    tick(0);
    const QVariantMap first = get(PlayerInterface, QStringLiteral("Metadata")).toMap();
    QCOMPARE(first.value("xesam:title").toString(), QStringLiteral("Low"));
    QCOMPARE(first.value("xesam:artist").toStringList(), QStringList{QStringLiteral("The Tones")});

    QCOMPARE(call(QStringLiteral("Next")).type(), QDBusMessage::ReplyMessage);
    const QVariantMap second = get(PlayerInterface, QStringLiteral("Metadata")).toMap();
    QCOMPARE(second.value("xesam:title").toString(), QStringLiteral("Track 2"));
    QCOMPARE(second.value("xesam:artist").toStringList(), QStringList{QStringLiteral("Guest")});

    QCOMPARE(call(QStringLiteral("Next")).type(), QDBusMessage::ReplyMessage);
    const QVariantMap third = get(PlayerInterface, QStringLiteral("Metadata")).toMap();
    QCOMPARE(third.value("xesam:title").toString(), QStringLiteral("Track 3"));
    QVERIFY(!third.contains(QStringLiteral("xesam:artist")));
    QVERIFY(m_f->errors.isEmpty());
}

void TstMpris::commandsRunTheirHandlers_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("movieCall"); // what the movie control was told
    QTest::addColumn<double>("position");   // where the movie stands after
    QTest::addColumn<QString>("status");
    // The movie stands paused at 4 s of 10, its selection from 0.5 s.
    QTest::newRow("PlayPause") << "PlayPause" << QVariantList{} << "Run" << 4.0 << "Playing";
    QTest::newRow("Play") << "Play" << QVariantList{} << "Run" << 4.0 << "Playing";
    QTest::newRow("Stop") << "Stop" << QVariantList{} << "Stop" << 0.5 << "Stopped";
    QTest::newRow("Next") << "Next" << QVariantList{} << "SetCurrentPosition:10" << 10.0
                          << "Paused";
    QTest::newRow("Previous") << "Previous" << QVariantList{} << "SetCurrentPosition:0.5" << 0.5
                              << "Paused";
    QTest::newRow("Seek") << "Seek" << QVariantList{qlonglong(2'500'000)}
                          << "SetCurrentPosition:6.5" << 6.5 << "Paused";
    QTest::newRow("Seek back") << "Seek" << QVariantList{qlonglong(-1'000'000)}
                               << "SetCurrentPosition:3" << 3.0 << "Paused";
}

// Each method runs the handler of its button on the movie control.
void TstMpris::commandsRunTheirHandlers() {
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, movieCall);
    QFETCH(double, position);
    QFETCH(QString, status);

    OpenRoute(*m_f, Video);
    m_f->movie->position = 4;
    m_f->movie->selectionStart = 0.5;
    tick(0);
    m_f->movie->clearLog();

    QCOMPARE(call(method, arguments).type(), QDBusMessage::ReplyMessage);
    QVERIFY2(m_f->movie->calls.contains(movieCall), qPrintable(m_f->movie->calls.join(' ')));
    QCOMPARE(m_f->movie->position, position);
    QCOMPARE(get(PlayerInterface, QStringLiteral("PlaybackStatus")).toString(), status);
    QVERIFY(m_f->errors.isEmpty());
}

void TstMpris::commandsDoNothingWhileDisabled_data() {
    QTest::addColumn<int>("route"); // -1: nothing open
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    for (const char* method : {"Play", "PlayPause", "Pause", "Stop", "Next", "Previous"})
        QTest::addRow("nothing open, %s", method) << -1 << method << QVariantList{};
    QTest::newRow("nothing open, Seek") << -1 << "Seek" << QVariantList{qlonglong(1'000'000)};
    // The disc has no cue commands, so no seeking either.
    QTest::newRow("disc, Seek") << int(Disc) << "Seek" << QVariantList{qlonglong(1'000'000)};
    QTest::newRow("disc, SetPosition")
        << int(Disc) << "SetPosition"
        << QVariantList{QVariant::fromValue(QDBusObjectPath("/org/vistrel/media1/track1")),
                        qlonglong(1'000'000)};
}

void TstMpris::commandsDoNothingWhileDisabled() {
    QFETCH(int, route);
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);

    if (route >= 0)
        OpenRoute(*m_f, TestRoute(route));
    tick(0);
    m_f->movie->clearLog();
    FakeMciDriver* driver = m_f->drivers->last();
    if (driver)
        driver->clearCalls();
    m_listener.clear();

    QCOMPARE(call(method, arguments).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(m_f->movie->calls.join(" "), QString());
    if (driver)
        QCOMPARE(driver->calls(), QStringList());
    QVERIFY(m_listener.seeks.isEmpty());
    QVERIFY(m_f->errors.isEmpty());
}

// Play on a playing player and Pause on a paused one change nothing: the
// window's Pause would resume the device, and Play on the shuffled disc would
// pick another track.
void TstMpris::playAndPauseKeepTheirMeaning() {
    OpenRoute(*m_f, Midi);
    tick(0);
    call(QStringLiteral("Play"));
    QCOMPARE(m_f->player->Mode(), mpPlaying);
    FakeMciDriver* driver = m_f->drivers->last();
    driver->clearCalls();
    call(QStringLiteral("Play"));
    QCOMPARE(driver->calls(), QStringList());

    call(QStringLiteral("Pause"));
    QCOMPARE(m_f->player->Mode(), mpPaused);
    QCOMPARE(get(PlayerInterface, QStringLiteral("PlaybackStatus")).toString(),
             QStringLiteral("Paused"));
    driver->clearCalls();
    call(QStringLiteral("Pause"));
    QCOMPARE(driver->calls(), QStringList());
    QCOMPARE(m_f->player->Mode(), mpPaused);

    call(QStringLiteral("PlayPause"));
    QCOMPARE(m_f->player->Mode(), mpPlaying);
    call(QStringLiteral("PlayPause"));
    QCOMPARE(m_f->player->Mode(), mpPaused);
    QVERIFY(m_f->errors.isEmpty());
}

// Seeking past the end is Next, before the start the start; SetPosition only
// for the track shown and within it; the MIDI device plays on after a seek.
void TstMpris::seekBeyondTheEndsAndOtherTracks() {
    OpenRoute(*m_f, Video);
    m_f->movie->position = 4;
    tick(0);
    call(QStringLiteral("Seek"), {qlonglong(-9'000'000)});
    QCOMPARE(m_f->movie->position, 0.0);
    call(QStringLiteral("Seek"), {qlonglong(60'000'000)});
    QCOMPARE(m_f->movie->position, 10.0); // Forward: the end
    call(QStringLiteral("Seek"), {std::numeric_limits<qlonglong>::max()});
    call(QStringLiteral("Seek"), {std::numeric_limits<qlonglong>::min()});

    const QString track =
        get(PlayerInterface, QStringLiteral("Metadata")).toMap().value("mpris:trackid").toString();
    m_f->movie->clearLog();
    call(QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath("/org/vistrel/other")), qlonglong(2'000'000)});
    call(QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(11'000'000)});
    call(QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(-1)});
    QCOMPARE(m_f->movie->calls.join(" "), QString());
    call(QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(2'250'000)});
    QCOMPARE(m_f->movie->calls, QStringList{QStringLiteral("SetCurrentPosition:2.25")});

    // Frames shown in the window: the client still speaks time.
    m_f->movie->displayMode = 1;
    call(QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(5'000'000)});
    QCOMPARE(m_f->movie->position, 5.0);
    QCOMPARE(m_f->movie->displayMode, 1);

    m_service.reset();
    m_f.reset(new FormFixture);
    startService();
    OpenRoute(*m_f, Midi);
    call(QStringLiteral("Play"));
    m_f->drivers->clock().advance(10'000);
    tick(0);
    call(QStringLiteral("Seek"), {qlonglong(20'000'000)});
    QCOMPARE(m_f->drivers->last()->position(), 30'000);
    QCOMPARE(m_f->player->Mode(), mpPlaying);
    QCOMPARE(m_f->player->TimeFormat(), tfMilliseconds);
    QVERIFY(m_f->errors.isEmpty());
}

// The four speeds are the menu's entries: a rate is a choice of one of them.
void TstMpris::rateFollowsTheSpeedEntries() {
    Ui::TMainForm& ui = m_f->ui();
    QSignalSpy fast(ui.MS15X, &QAction::triggered);
    QSignalSpy twice(ui.MS20X, &QAction::triggered);
    QSignalSpy half(ui.MS05X, &QAction::triggered);

    // Nothing open: the speeds are off, and so is the rate.
    auto setRate = [&](double rate) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            MprisService::ServiceName, Path, PropertiesInterface, QStringLiteral("Set"));
        message << PlayerInterface << QStringLiteral("Rate")
                << QVariant::fromValue(QDBusVariant(rate));
        return Finish(m_client->asyncCall(message)).type();
    };
    QCOMPARE(setRate(1.5), QDBusMessage::ReplyMessage);
    QCOMPARE(fast.count(), 0);
    QCOMPARE(get(PlayerInterface, QStringLiteral("MinimumRate")).toDouble(), 1.0);

    OpenRoute(*m_f, Video);
    tick(0);
    m_listener.clear();
    QCOMPARE(get(PlayerInterface, QStringLiteral("MinimumRate")).toDouble(), 0.5);
    setRate(1.5);
    QCOMPARE(fast.count(), 1);
    setRate(1.9);
    QCOMPARE(twice.count(), 1);
    setRate(0.3); // slower than the slowest speed
    setRate(4.0);
    QCOMPARE(half.count() + fast.count() + twice.count(), 2);

    // The rate read is the speed the menu shows, chosen there.
    m_listener.clear();
    ui.MS05X->trigger();
    tick(0);
    QCOMPARE(get(PlayerInterface, QStringLiteral("Rate")).toDouble(), 0.5);
    QCOMPARE(m_listener.changesOf(QStringLiteral("Rate")), QVariantList{0.5});

    // 0 pauses a playing movie.
    m_f->form()->PlayBtnClick();
    tick(0);
    setRate(0.0);
    QCOMPARE(m_f->movie->state, int(TActiveMovie::Paused));
    QVERIFY(m_f->errors.isEmpty());
}

// 2,000 media-key calls while a movie plays: each is answered, the window
// runs a few commands instead of one a call, and the movie ends where the last
// calls lead: back to the start of its selection, 2.5 s on, paused.
void TstMpris::burstOfCallsEndsWhereItsLastCallsLead() {
    OpenRoute(*m_f, Video);
    m_f->movie->position = 4;
    m_f->movie->selectionStart = 0.5;
    m_f->form()->PlayBtnClick();
    tick(0);
    m_f->movie->clearLog();

    const QList<std::pair<QString, QVariantList>> cycle = {
        {QStringLiteral("Play"), {}},      {QStringLiteral("Pause"), {}},
        {QStringLiteral("Next"), {}},      {QStringLiteral("Seek"), {qlonglong(1'000'000)}},
        {QStringLiteral("PlayPause"), {}}, {QStringLiteral("Previous"), {}},
    };
    QList<std::pair<QString, QVariantList>> calls;
    for (int i = 0; i < 333; ++i)
        calls += cycle;
    calls.append({QStringLiteral("Seek"), {qlonglong(2'000'000)}});
    calls.append({QStringLiteral("Pause"), {}});
    QCOMPARE(calls.size(), 2000);
    QCOMPARE(burst(calls, true), QString());

    QCOMPARE(m_f->movie->position, 2.5);
    QCOMPARE(m_f->movie->state, int(TActiveMovie::Paused));
    QCOMPARE(get(PlayerInterface, QStringLiteral("PlaybackStatus")).toString(),
             QStringLiteral("Paused"));
    // The whole burst in one run of the window's commands: the last move
    // (Previous: back to the start), the seeks after it added up, then the
    // status the play and pause calls lead to. One command a call would be
    // about 2,000 calls of the movie control.
    QCOMPARE(m_f->movie->calls,
             (QStringList{QStringLiteral("SetCurrentPosition:0.5"),
                          QStringLiteral("SetCurrentPosition:2.5"), QStringLiteral("Pause")}));
    QVERIFY(m_f->errors.isEmpty());
}

void TstMpris::burstsCoalesce_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<QStringList>("methods"); // "Seek:<us>" seeks
    QTest::addColumn<double>("position");     // of the movie, or -1
    QTest::addColumn<QString>("title");       // the disc's track, or empty
    QTest::addColumn<QString>("status");
    // The movie stands paused at 4 s of 10, its selection from 0.5 s.
    QTest::newRow("seeks add up") << int(Video)
                                  << QStringList{"Seek:1000000", "Seek:1000000", "Seek:-500000"}
                                  << 5.5 << QString() << "Paused";
    QTest::newRow("a seek before a move is moot")
        << int(Video) << QStringList{"Seek:3000000", "Previous", "Seek:1000000"} << 1.5 << QString()
        << "Paused";
    QTest::newRow("the last of Next and Previous wins on a movie")
        << int(Video) << QStringList{"Next", "Previous", "Next", "Previous"} << 0.5 << QString()
        << "Paused";
    QTest::newRow("play and pause: the last one")
        << int(Video) << QStringList{"Play", "Pause", "PlayPause"} << 4.0 << QString() << "Playing";
    QTest::newRow("two PlayPause change nothing")
        << int(Video) << QStringList{"PlayPause", "PlayPause"} << 4.0 << QString() << "Paused";
    QTest::newRow("Stop, then Play")
        << int(Video) << QStringList{"Stop", "Play"} << 0.5 << QString() << "Playing";
    // The disc plays track 1 of 5.
    QTest::newRow("Next counts on a disc")
        << int(Disc) << QStringList{"Next", "Next", "Next"} << -1.0 << "Track 4"
        << "Playing";
    QTest::newRow("no further than the last track")
        << int(Disc) << QStringList(12, QStringLiteral("Next")) << -1.0 << "Track 5"
        << "Playing";
    QTest::newRow("a pause after the moves")
        << int(Disc) << QStringList{"Next", "Pause"} << -1.0 << "Track 2"
        << "Paused";
}

// Calls sent together end where they would one by one.
void TstMpris::burstsCoalesce() {
    QFETCH(int, route);
    QFETCH(QStringList, methods);
    QFETCH(double, position);
    QFETCH(QString, title);
    QFETCH(QString, status);

    OpenRoute(*m_f, TestRoute(route), {200, 185, 240, 100, 100});
    m_f->movie->position = 4;
    m_f->movie->selectionStart = 0.5;
    tick(0);
    QList<std::pair<QString, QVariantList>> calls;
    for (const QString& method : std::as_const(methods)) {
        const QStringList parts = method.split(QLatin1Char(':'));
        calls.append({parts.first(),
                      parts.size() > 1 ? QVariantList{parts[1].toLongLong()} : QVariantList{}});
    }
    QCOMPARE(burst(calls), QString());
    if (position >= 0)
        QCOMPARE(m_f->movie->position, position);
    if (!title.isEmpty())
        QCOMPARE(get(PlayerInterface, QStringLiteral("Metadata")).toMap().value("xesam:title"),
                 QVariant(title));
    QCOMPARE(get(PlayerInterface, QStringLiteral("PlaybackStatus")).toString(), status);
    QVERIFY(m_f->errors.isEmpty());
}

void TstMpris::openUri() {
    const QString file = MediaFile(QStringLiteral("opened.avi"));
    QCOMPARE(call(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(file).toString()}).type(),
             QDBusMessage::ReplyMessage);
    QCOMPARE(m_f->movie->fileName, file);
    QCOMPARE(m_f->form()->player().route(), mrMovie);
    QCOMPARE(get(PlayerInterface, QStringLiteral("Metadata")).toMap().value("xesam:title"),
             QVariant(QStringLiteral("opened.avi")));
    QCOMPARE(m_f->dialogsShown, 0);

    // A plain path takes the same road.
    const QString midi = MediaFile(QStringLiteral("plain.mid"));
    m_f->drivers->setScript(MciDriverFactory::Sequencer, FakeMciDriver::Script::file(30000));
    QCOMPARE(call(QStringLiteral("OpenUri"), {midi}).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(m_f->form()->player().route(), mrAudio);
    QCOMPARE(m_f->player->FileName(), midi);

    // Nothing but local files.
    for (const char* uri : {"http://example.org/clip.avi", "relative/clip.avi",
                            "file://elsewhere/tmp/clip.avi", ""}) {
        const QDBusMessage reply = call(QStringLiteral("OpenUri"), {QString::fromLatin1(uri)});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
    }
    QCOMPARE(m_f->form()->player().route(), mrAudio);
    QCOMPARE(m_f->terminations, 0);
    QVERIFY(m_f->errors.isEmpty());
}

void TstMpris::openUriAnswersBeforeTheErrorBox_data() {
    QTest::addColumn<int>("kind"); // MciDriverFactory::Kind
    QTest::addColumn<QString>("name");
    QTest::newRow("MIDI") << int(MciDriverFactory::Sequencer) << "broken.mid";
    QTest::newRow("disc image") << int(MciDriverFactory::CDAudio) << "broken.cda";
}

// A file that fails to open: the caller has its answer before the error box
// shows, and the box is the Open command's own.
void TstMpris::openUriAnswersBeforeTheErrorBox() {
    QFETCH(int, kind);
    QFETCH(QString, name);
    m_f->drivers->setScript(MciDriverFactory::Kind(kind),
                            FakeMciDriver::Script::failing(QStringLiteral("damaged")));
    const QString file = MediaFile(name);
    QDBusMessage message = QDBusMessage::createMethodCall(
        MprisService::ServiceName, Path, PlayerInterface, QStringLiteral("OpenUri"));
    message << QUrl::fromLocalFile(file).toString();
    const QDBusPendingCall pending = m_client->asyncCall(message, CallTimeoutMs);

    // The box, as a real one does, runs the event loop until it is closed;
    // here until the answer came, or for as long as any call may take.
    bool answeredBeforeTheBox = false;
    m_f->setErrorBox([&](const QString& text) {
        m_f->errors.append(text);
        QElapsedTimer clock;
        clock.start();
        while (!pending.isFinished() && clock.elapsed() < EventWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        answeredBeforeTheBox = pending.isFinished();
    });
    QCOMPARE(Finish(pending).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->errors.size(), 1, CallTimeoutMs);
    QVERIFY(answeredBeforeTheBox);
    QCOMPARE(m_f->terminations, 1);
}

// %00 in a URI would cut the name short for the file system but not for the
// choice of the media kind: refused with an error and a line in the log,
// nothing opened.
void TstMpris::openUriRefusesANul() {
    LogCapture capture;
    const QStringList& log = capture.lines;
    const QString file = MediaFile(QStringLiteral("real.avi"));
    for (const QString& uri : {QUrl::fromLocalFile(file).toString() + QStringLiteral("%00.mid"),
                               QStringLiteral("file:///tmp/a%00b/clip.avi")}) {
        const QDBusMessage reply = call(QStringLiteral("OpenUri"), {uri});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    }
    QCoreApplication::processEvents();
    QCOMPARE(m_f->movie->calls.join(" "), QString());
    QCOMPARE(m_f->drivers->created(), 0);
    QCOMPARE(m_f->form()->player().route(), mrNone);
    QCOMPARE(log.size(), 2);
    QVERIFY2(log.first().contains(QLatin1String("NUL")), qPrintable(log.first()));
    QVERIFY(m_f->errors.isEmpty());
}

// A handler that fails shows its error in the window's error box, as a click
// would, and the client gets its answer.
void TstMpris::handlerErrorsShowInTheErrorBox() {
    OpenRoute(*m_f, Video);
    tick(0);
    m_f->movie->throwOnNext(QStringLiteral("Run"), QStringLiteral("The picture went away"));
    QCOMPARE(call(QStringLiteral("Play")).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(m_f->errors, QStringList{QStringLiteral("The picture went away")});

    // A property read never shows a box: it reads no engine, only what the
    // player last reported; a failed engine then reads as nothing open.
    m_f->movie->throwOnNext(QStringLiteral("*get"));
    const QHash<QString, int> reads = m_f->movie->reads;
    QCOMPARE(get(PlayerInterface, QStringLiteral("PlaybackStatus")).toString(),
             QStringLiteral("Paused"));
    QCOMPARE(m_f->movie->reads, reads);
    m_f->form()->player().poll();
    QCOMPARE(get(PlayerInterface, QStringLiteral("PlaybackStatus")).toString(),
             QStringLiteral("Stopped"));
    QCOMPARE(m_f->errors.size(), 1);
}

// While a dialog or message box of the window is open the user cannot reach
// the window's commands, and the desktop cannot either.
void TstMpris::nothingWhileADialogIsOpen() {
    OpenRoute(*m_f, Video);
    tick(0);
    m_f->movie->clearLog();
    QDialog dialog(m_f->form());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QCOMPARE(QApplication::activeModalWidget(), &dialog);
    for (const char* method : {"Play", "PlayPause", "Next", "Previous", "Stop"})
        call(QLatin1String(method));
    call(QStringLiteral("Seek"), {qlonglong(1'000'000)});
    call(QStringLiteral("OpenUri"), {MediaFile(QStringLiteral("other.avi"))});
    QCOMPARE(m_f->movie->calls.join(" "), QString());
    // Reading goes on.
    QCOMPARE(get(PlayerInterface, QStringLiteral("PlaybackStatus")).toString(),
             QStringLiteral("Paused"));
    dialog.hide();
    call(QStringLiteral("Play"));
    QCOMPARE(m_f->movie->calls, QStringList{QStringLiteral("Run")});
}

// Ticks tell clients nothing while nothing changes; each change is told once,
// together with whatever else changed at the same time.
// The controls hear the player, not the status tick: a change made with no
// tick reaches clients once the event loop has run; a report that changes
// nothing sends nothing.
void TstMpris::newsWithoutATick_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("the player pauses") << "pause"
                                       << "PlaybackStatus" << QVariant("Paused");
    QTest::newRow("the player stops") << "stop"
                                      << "PlaybackStatus" << QVariant("Stopped");
    QTest::newRow("the player takes its commands away") << "uncheck"
                                                        << "CanPlay" << QVariant(false);
    QTest::newRow("another speed") << "speed"
                                   << "Rate" << QVariant(1.5);
    QTest::newRow("the player reports, nothing changed") << "poll"
                                                         << "" << QVariant();
}

void TstMpris::newsWithoutATick() {
    QFETCH(QString, change);
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    // Commands are taken away when the device closes for another open.
    OpenRoute(*m_f, change == QLatin1String("uncheck") ? Midi : Video);
    m_f->form()->PlayBtnClick();
    tick(0);
    m_listener.clear();

    Player& player = m_f->form()->player();
    QSignalSpy heard(&player, &Player::playbackChanged);
    if (change == QLatin1String("pause"))
        player.pause();
    else if (change == QLatin1String("stop"))
        player.stop();
    else if (change == QLatin1String("uncheck"))
        player.closeForOpen();
    else if (change == QLatin1String("speed"))
        m_f->form()->MS15XClick();
    else
        player.poll();
    QCOMPARE(heard.count(),
             int(change == QLatin1String("pause") || change == QLatin1String("stop") ||
                 change == QLatin1String("uncheck")));
    // The news goes out from the event loop, once the change is made; then a
    // round trip through the bus: what was sent has arrived.
    QCoreApplication::processEvents();
    Finish(m_client->interface()->asyncCall(QStringLiteral("GetId")));
    if (property.isEmpty()) {
        QCOMPARE(m_listener.changes.size(), 0);
        return;
    }
    QCOMPARE(m_listener.changes.size(), 1);
    QCOMPARE(m_listener.changesOf(property), QVariantList{value});
}

void TstMpris::newsOncePerChange() {
    OpenRoute(*m_f, Video);
    tick(0);
    QVERIFY(!m_listener.changes.isEmpty()); // the open
    m_listener.clear();

    call(QStringLiteral("Play"));
    QCOMPARE(m_listener.changes.size(), 1);
    QCOMPARE(m_listener.changes.first().keys(), QStringList{QStringLiteral("PlaybackStatus")});
    for (int i = 0; i < 30; ++i)
        tick(0.1);
    QCOMPARE(m_listener.changes.size(), 1);

    // A length the engine refines a little while playing is no news; a real
    // change of length is.
    for (double length : {10.2, 9.9, 10.4, 10.1}) {
        m_f->movie->duration = length;
        tick(0.1);
    }
    QCOMPARE(m_listener.changes.size(), 1);
    m_f->movie->duration = 12.0;
    tick(0.1);
    QCOMPARE(m_listener.changes.size(), 2);
    QCOMPARE(m_listener.changes.last().keys(), QStringList{QStringLiteral("Metadata")});
    QCOMPARE(m_listener.changes.last().value("Metadata").toMap().value("mpris:length"),
             QVariant(12'000'000LL));

    // A click in the window: the next tick tells.
    m_f->form()->PauseBtnClick();
    tick(0);
    tick(0);
    QCOMPARE(m_listener.changesOf(QStringLiteral("PlaybackStatus")),
             (QVariantList{QStringLiteral("Playing"), QStringLiteral("Paused")}));
    QCOMPARE(m_listener.changes.size(), 3);

    // The Open command disables the commands of the device and closes it: one
    // message with every value that changed.
    OpenRoute(*m_f, Midi);
    tick(0);
    tick(0);
    QCOMPARE(m_listener.changes.size(), 4);
    const QVariantMap change = m_listener.changes.last();
    QVERIFY(change.contains(QStringLiteral("Metadata")));
    QCOMPARE(change.value(QStringLiteral("MaximumRate")).toDouble(), 1.0);
    QCOMPARE(change.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    QVERIFY(!change.contains(QStringLiteral("CanPlay"))); // on before and after
    QVERIFY(m_listener.seeks.isEmpty());
}

// Seeked follows a jump made from the bus or in the window, never playing on.
void TstMpris::seekedAfterJumps() {
    OpenRoute(*m_f, Video);
    m_f->form()->PlayBtnClick();
    tick(0);
    m_listener.clear();

    call(QStringLiteral("Seek"), {qlonglong(3'000'000)});
    QCOMPARE(m_listener.seeks, QList<qlonglong>{3'000'000});
    tick(0.1);
    tick(0.1);
    QCOMPARE(m_listener.seeks.size(), 1);

    // Cue forward by the window's interval (1 s).
    m_f->form()->FwdBtnClick();
    tick(0);
    QCOMPARE(m_listener.seeks.size(), 2);
    QCOMPARE(m_listener.seeks.last(), 4'200'000);

    // A real clock: playing on at the rate is no jump, standing still is.
    qint64 now = 0;
    m_service->SetClock([&now] { return now; });
    for (int i = 0; i < 5; ++i) {
        now += 100;
        tick(0.1);
    }
    QCOMPARE(m_listener.seeks.size(), 2);
    now += 2000;
    tick(0); // the movie did not move in 2 s
    QCOMPARE(m_listener.seeks.size(), 3);
    m_service->SetClock([] { return qint64(0); });
    QVERIFY(m_f->errors.isEmpty());
}

void TstMpris::screenSaverHeldWhileAMoviePlays_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<bool>("picture"); // the movie control shows a picture
    QTest::addColumn<bool>("held");
    QTest::newRow("video") << int(Video) << true << true;
    QTest::newRow("other with a picture") << int(OtherMovie) << true << true;
    QTest::newRow("other without a picture") << int(OtherMovie) << false << false;
    QTest::newRow("wave") << int(Wave) << false << false;
    QTest::newRow("midi") << int(Midi) << false << false;
    QTest::newRow("disc") << int(Disc) << false << false;
}

// Held while a movie plays; released on pause, stop and the end.
void TstMpris::screenSaverHeldWhileAMoviePlays() {
    QFETCH(int, route);
    QFETCH(bool, picture);
    QFETCH(bool, held);

    FakeScreenSaver saver;
    ScreenSaverOnBus onBus(*m_client, saver);
    QVERIFY(onBus.published());

    m_f->movie->hasVideo = picture;
    OpenRoute(*m_f, TestRoute(route));
    tick(0);
    if (TestRoute(route) != Disc)
        call(QStringLiteral("Play"));
    tick(0.1);
    QCOMPARE(get(PlayerInterface, QStringLiteral("PlaybackStatus")).toString(),
             QStringLiteral("Playing"));
    if (!held) {
        for (int i = 0; i < 5; ++i)
            tick(0.1);
        QCOMPARE(saver.calls, QStringList());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(saver.held.size(), 1, CallTimeoutMs);
    QCOMPARE(saver.calls,
             QStringList{QStringLiteral("Inhibit:") + QCoreApplication::applicationName()});
    for (int i = 0; i < 5; ++i)
        tick(0.1);
    QCOMPARE(saver.calls.size(), 1);

    call(QStringLiteral("Pause"));
    QTRY_COMPARE_WITH_TIMEOUT(saver.held.size(), 0, CallTimeoutMs);
    call(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(saver.held.size(), 1, CallTimeoutMs);
    // The window's own Stop: the tick lets go.
    m_f->form()->StopBtnClick();
    tick(0);
    QTRY_COMPARE_WITH_TIMEOUT(saver.held.size(), 0, CallTimeoutMs);
    m_f->form()->PlayBtnClick();
    tick(0);
    QTRY_COMPARE_WITH_TIMEOUT(saver.held.size(), 1, CallTimeoutMs);
    // The end of the movie.
    tick(20.0);
    QCOMPARE(m_f->movie->state, int(TActiveMovie::Stopped));
    QTRY_COMPARE_WITH_TIMEOUT(saver.held.size(), 0, CallTimeoutMs);
    QCOMPARE(saver.calls.size(), 6);
}

// Leaving the program lets the screen blank again; a desktop without a
// screensaver service costs nothing but a line in the log.
void TstMpris::screenSaverReleasedOnExit() {
    FakeScreenSaver saver;
    ScreenSaverOnBus onBus(*m_client, saver);
    QVERIFY(onBus.published());
    OpenRoute(*m_f, Video);
    call(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(saver.held.size(), 1, CallTimeoutMs);
    m_service.reset();
    QTRY_COMPARE_WITH_TIMEOUT(saver.held.size(), 0, CallTimeoutMs);
    onBus.unpublish();

    // No service at all.
    LogCapture capture;
    const QStringList& log = capture.lines;
    startService();
    call(QStringLiteral("Stop"));
    call(QStringLiteral("Play"));
    // Neither the screensaver service nor the portal: one line.
    QTRY_VERIFY_WITH_TIMEOUT(!log.isEmpty(), CallTimeoutMs);
    call(QStringLiteral("Pause"));
    call(QStringLiteral("Play"));
    tick(0.1);
    QCOMPARE(log.size(), 1);
    QVERIFY(m_f->errors.isEmpty());
}

void TstMpris::portalWhereNoScreenSaverRuns() {
    FakePortal portal(*m_client);
    QVERIFY(m_client->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(m_client->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    auto unregister = qScopeGuard([&] {
        m_client->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        m_client->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    });
    OpenRoute(*m_f, Video);
    call(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(portal.flags, QList<uint>{8}, CallTimeoutMs); // idle
    call(QStringLiteral("Pause"));
    QTRY_COMPARE_WITH_TIMEOUT(portal.closed, 1, CallTimeoutMs);
    call(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(portal.flags.size(), 2, CallTimeoutMs);
    m_service.reset();
    QTRY_COMPARE_WITH_TIMEOUT(portal.closed, 2, CallTimeoutMs);
}

void TstMpris::secondPlayerTakesAnInstanceName() {
    FormFixture second;
    const auto other = MprisService::Start(*second.form(), *m_server);
    // One connection holds one object per path; a second program has its
    // own connection, so this one is refused and says so.
    QVERIFY(!other);
    QDBusConnection own = QDBusConnection::connectToBus(m_address, QStringLiteral("tst_second"));
    {
        const auto service = MprisService::Start(*second.form(), own);
        QVERIFY(service);
        QCOMPARE(service->serviceName(), MprisService::ServiceName + QStringLiteral(".instance") +
                                             QString::number(QCoreApplication::applicationPid()));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("tst_second"));
}

// No bus (a bare X server): the window works as before and the log has one
// line about it.
void TstMpris::noSessionBus() {
    m_service.reset();
    LogCapture capture;
    const QStringList& log = capture.lines;
    QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/vistrel-test-bus"), QStringLiteral("tst_nowhere"));
    const auto service = MprisService::Start(*m_f->form(), nowhere);
    QVERIFY(!service);
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().contains(QLatin1String("session bus")), qPrintable(log.first()));

    OpenRoute(*m_f, Video);
    m_f->form()->PlayBtnClick();
    m_f->movie->advance(1.0);
    m_f->form()->Timer1Timer();
    QCOMPARE(m_f->movie->state, int(TActiveMovie::Running));
    QVERIFY(m_f->errors.isEmpty());
    QCOMPARE(log.size(), 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("tst_nowhere"));
}

QTEST_MAIN(TstMpris)
#include "tst_mpris.moc"
