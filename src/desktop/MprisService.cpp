#include "desktop/MprisService.h"

#include "app/TMainForm.h"
#include "desktop/DesktopLog.h"
#include "desktop/MprisPlayerAdaptor.h"
#include "desktop/MprisRootAdaptor.h"
#include "desktop/ScreenSaverInhibitor.h"
#include "platform/UiPost.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Between two readings the position may stray this far from where playing on
// at the rate would have taken it before it counts as a jump: ticks are late
// at times and engines report their position in steps.
constexpr qint64 JumpToleranceUs = 750'000;
constexpr qint64 LengthToleranceUs = 500'000;

// The statuses a burst of play and pause calls goes through: where each call
// takes each status.
enum TransportStatus { Playing, Paused, Stopped };

std::array<int, 3> TransportEffect(MprisService::Transport command) {
    switch (command) {
    case MprisService::Transport::Pause:
        return {Paused, Paused, Stopped};
    case MprisService::Transport::PlayPause:
        return {Paused, Playing, Playing};
    case MprisService::Transport::Play:
    case MprisService::Transport::Stop:
        break;
    }
    return {Playing, Playing, Playing};
}

int TransportStatusOf(const QString& status) {
    if (status == QLatin1String("Playing"))
        return Playing;
    return status == QLatin1String("Paused") ? Paused : Stopped;
}

// Next on the last track stays there: more moves than a disc has tracks
// change nothing.
constexpr int MaxDiscTracks = 99;

qint64 SaturatingAdd(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

} // namespace

const QString MprisService::ServiceName = QStringLiteral("org.mpris.MediaPlayer2.vistrel");
const QString MprisService::ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

std::unique_ptr<MprisService> MprisService::Start(TMainForm& form, QDBusConnection bus) {
    if (!bus.isConnected()) {
        qCInfo(lcDesktop).noquote()
            << "No session bus (" + bus.lastError().message() +
                   "): no desktop media controls, and the screen may blank during a movie";
        return nullptr;
    }
    auto service = std::make_unique<MprisService>(form, bus);
    if (!service->registerOn())
        return nullptr;
    return service;
}

MprisService::MprisService(TMainForm& form, const QDBusConnection& bus)
    : m_form(form), m_bus(bus), m_controls(form), m_clock([this] { return m_started.elapsed(); }) {
    m_started.start();
    m_root = new MprisRootAdaptor(this);
    m_player = new MprisPlayerAdaptor(this);
    m_inhibitor = std::make_unique<ScreenSaverInhibitor>(
        m_bus, QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Vistrel")
                                                             : QCoreApplication::applicationName());
    // The player tells what changed and which commands it offers; the news
    // goes out once the handler under way has shown it all.
    const Player* player = &m_form.player();
    connect(player, &Player::playbackChanged, this, &MprisService::newsLater);
    connect(player, &Player::positionChanged, this, &MprisService::newsLater);
    connect(player, &Player::lengthChanged, this, &MprisService::newsLater);
    connect(player, &Player::openChanged, this, &MprisService::newsLater);
    connect(player, &Player::rateChanged, this, &MprisService::newsLater);
    connect(player, &Player::loadedChanged, this, &MprisService::newsLater);
    connect(player, &Player::reachableChanged, this, &MprisService::newsLater);
    // Let the screen blank again as soon as the program is leaving, while the
    // bus connection surely carries the message out.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { m_inhibitor->SetInhibited(false); });
}

MprisService::~MprisService() {
    // The inhibit goes first, while the connection is surely there.
    m_inhibitor.reset();
    if (!m_serviceName.isEmpty()) {
        m_bus.unregisterObject(ObjectPath);
        m_bus.unregisterService(m_serviceName);
    }
}

bool MprisService::registerOn() {
    if (!m_bus.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcDesktop).noquote()
            << "The media controls could not be offered on the bus: " + ObjectPath +
                   " is taken on this connection";
        return false;
    }
    QString name = ServiceName;
    if (!m_bus.registerService(name)) {
        name = ServiceName + QStringLiteral(".instance") +
               QString::number(QCoreApplication::applicationPid());
        if (!m_bus.registerService(name)) {
            qCWarning(lcDesktop).noquote() << "The media controls could not take a name on the bus:"
                                           << m_bus.lastError().message();
            m_bus.unregisterObject(ObjectPath);
            return false;
        }
    }
    m_serviceName = name;
    m_sent = m_controls.Read();
    m_sentAt = m_clock();
    m_haveSent = true;
    return true;
}

void MprisService::afterCommand(bool jumped) {
    MediaControlsState now = m_controls.Read();
    sendChanges(now);
    if (jumped)
        emit m_player->Seeked(now.positionUs);
    m_sent = now;
    m_sentAt = m_clock();
    m_inhibitor->SetInhibited(now.moviePlaying);
}

void MprisService::newsLater() {
    if (m_pollQueued)
        return;
    m_pollQueued = true;
    UiPost::queue(this, [this] {
        m_pollQueued = false;
        Poll();
    });
}

void MprisService::Poll() {
    MediaControlsState now = m_controls.Read();
    const qint64 at = m_clock();
    sendChanges(now);
    // A jump within the same track while it plays or pauses: clients place the
    // position from the rate and need to hear of it.
    if (m_haveSent && now.hasTrack && now.trackId == m_sent.trackId &&
        now.status != QLatin1String("Stopped")) {
        double expected = double(m_sent.positionUs);
        if (m_sent.status == QLatin1String("Playing"))
            expected += double(at - m_sentAt) * 1000.0 * m_sent.rate;
        if (std::abs(double(now.positionUs) - expected) > double(JumpToleranceUs))
            emit m_player->Seeked(now.positionUs);
    }
    m_sent = now;
    m_sentAt = at;
    m_haveSent = true;
    m_inhibitor->SetInhibited(now.moviePlaying);
}

void MprisService::sendChanges(MediaControlsState& now) {
    QVariantMap changed;
    const MediaControlsState& was = m_sent;
    if (!m_haveSent || now.status != was.status)
        changed.insert(QStringLiteral("PlaybackStatus"), now.status);
    // An engine may refine the length of some media as it plays: small
    // changes are not worth telling, and what was told stays the reference.
    if (m_haveSent && now.trackId == was.trackId &&
        std::abs(now.lengthUs - was.lengthUs) < LengthToleranceUs)
        now.lengthUs = was.lengthUs;
    const QVariantMap metadata = MprisPlayerAdaptor::MetadataOf(now);
    if (!m_haveSent || metadata != MprisPlayerAdaptor::MetadataOf(was))
        changed.insert(QStringLiteral("Metadata"), metadata);
    const std::pair<const char*, std::pair<double, double>> rates[] = {
        {"Rate", {now.rate, was.rate}},
        {"MinimumRate", {now.minimumRate, was.minimumRate}},
        {"MaximumRate", {now.maximumRate, was.maximumRate}},
    };
    for (const auto& [name, values] : rates) {
        if (!m_haveSent || values.first != values.second)
            changed.insert(QLatin1String(name), values.first);
    }
    const std::pair<const char*, std::pair<bool, bool>> flags[] = {
        {"CanPlay", {now.canPlay, was.canPlay}},
        {"CanPause", {now.canPause, was.canPause}},
        {"CanGoNext", {now.canGoNext, was.canGoNext}},
        {"CanGoPrevious", {now.canGoPrevious, was.canGoPrevious}},
        {"CanSeek", {now.canSeek, was.canSeek}},
    };
    for (const auto& [name, values] : flags) {
        if (!m_haveSent || values.first != values.second)
            changed.insert(QLatin1String(name), values.first);
    }
    if (changed.isEmpty())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << PlayerInterface << changed << QStringList();
    m_bus.send(signal);
}

void MprisService::replyError(const QDBusMessage& call, const QString& name, const QString& text) {
    call.setDelayedReply(true);
    m_bus.send(call.createErrorReply(name, text));
}

MprisService::Commands& MprisService::recording(const QDBusMessage& call) {
    if (m_recorded.isEmpty() || !m_recorded.last().openPath.isEmpty())
        m_recorded.append(Commands{});
    Commands& commands = m_recorded.last();
    call.setDelayedReply(true);
    commands.replies.append(call.createReply());
    ++m_calls;
    if (!m_flushQueued) {
        m_flushQueued = true;
        UiPost::queue(this, [this] { flush(); });
    }
    return commands;
}

void MprisService::record(Transport command, const QDBusMessage& call) {
    if (!m_controls.Accepting())
        return;
    Commands& commands = recording(call);
    commands.transportAt = m_calls;
    if (command == Transport::Stop) {
        // The window's Stop runs whatever the status, and what came before
        // it no longer matters.
        commands.stop = true;
        commands.transport.reset();
        return;
    }
    const std::array<int, 3> effect = TransportEffect(command);
    std::array<int, 3> leadsTo =
        commands.transport.value_or(std::array<int, 3>{Playing, Paused, Stopped});
    for (int& status : leadsTo)
        status = effect[status];
    commands.transport = leadsTo;
}

void MprisService::recordMove(int direction, const QDBusMessage& call) {
    if (!m_controls.Accepting())
        return;
    Commands& commands = recording(call);
    commands.moves = std::clamp(commands.moves + direction, -MaxDiscTracks, MaxDiscTracks);
    commands.lastMove = direction;
    // The move leaves the position where it is going: a seek before it no
    // longer matters.
    commands.setPosition.reset();
    commands.seekUs.reset();
    commands.positionAt = m_calls;
}

void MprisService::recordSeek(qint64 offsetUs, const QDBusMessage& call) {
    if (!m_controls.Accepting())
        return;
    Commands& commands = recording(call);
    commands.seekUs = SaturatingAdd(commands.seekUs.value_or(0), offsetUs);
    commands.positionAt = m_calls;
}

void MprisService::recordSetPosition(const QString& trackId, qint64 positionUs,
                                     const QDBusMessage& call) {
    if (!m_controls.Accepting())
        return;
    Commands& commands = recording(call);
    commands.setPosition = std::pair(trackId, positionUs);
    commands.seekUs.reset();
    commands.positionAt = m_calls;
}

void MprisService::queueOpen(const QString& path) {
    // Calls after an open start a new record, so a record that opens already
    // has nothing after its open: a later open takes its place.
    if (m_recorded.isEmpty())
        m_recorded.append(Commands{});
    m_recorded.last().openPath = path;
    if (!m_flushQueued) {
        m_flushQueued = true;
        UiPost::queue(this, [this] { flush(); });
    }
}

void MprisService::flush() {
    m_flushQueued = false;
    const QList<Commands> recorded = std::exchange(m_recorded, {});
    for (const Commands& commands : recorded) {
        runCommands(commands);
        if (!commands.openPath.isEmpty()) {
            m_controls.OpenUri(commands.openPath);
            afterCommand();
        }
    }
}

// In the order the calls came: the play and pause calls before or after the
// moves of the position, whichever came last last; a move of the track before
// the seeks made after it.
void MprisService::runCommands(const Commands& commands) {
    if (commands.replies.isEmpty())
        return;
    const bool haveTransport = commands.stop || commands.transport;
    const bool transportFirst = haveTransport && commands.transportAt < commands.positionAt;
    if (transportFirst)
        runTransport(commands);
    if (commands.lastMove != 0) {
        // Each move on a disc goes a track further; elsewhere Next goes to the
        // end and Previous to the start.
        const bool disc = m_controls.Read().trackId.contains(QLatin1String("/track"));
        const int count = disc ? std::abs(commands.moves) : 1;
        const bool next = disc ? commands.moves > 0 : commands.lastMove > 0;
        for (int i = 0; i < count; ++i) {
            if (next)
                m_controls.Next();
            else
                m_controls.Previous();
        }
    }
    bool jumped = false;
    if (commands.setPosition)
        jumped = m_controls.SetPosition(commands.setPosition->first, commands.setPosition->second);
    if (commands.seekUs)
        jumped = m_controls.Seek(*commands.seekUs) || jumped;
    if (haveTransport && !transportFirst)
        runTransport(commands);
    afterCommand(jumped);
    for (const QDBusMessage& reply : commands.replies)
        m_bus.send(reply);
}

void MprisService::runTransport(const Commands& commands) {
    if (commands.stop)
        m_controls.Stop();
    if (!commands.transport)
        return;
    const int from = TransportStatusOf(m_controls.Read().status);
    switch ((*commands.transport)[from]) {
    case Playing:
        m_controls.Play();
        break;
    case Paused:
        if (from == Stopped)
            m_controls.Play();
        m_controls.Pause();
        break;
    default:
        break;
    }
}
