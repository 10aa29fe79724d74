#include "app/MprisService.h"

#include "app/MprisPlayerAdaptor.h"
#include "app/MprisRootAdaptor.h"
#include "app/TMainForm.h"
#include "platform/desktop/DesktopLog.h"
#include "platform/desktop/ScreenSaverInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTimer>
#include <cmath>

namespace {

const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Between two readings the position may stray this far from where playing on
// at the rate would have taken it before it counts as a jump: ticks are late
// at times and engines report their position in steps.
constexpr qint64 JumpToleranceUs = 750'000;
constexpr qint64 LengthToleranceUs = 500'000;

qint64 MonotonicMs() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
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
    : m_form(form), m_bus(bus), m_controls(form), m_clock(MonotonicMs) {
    m_root = new MprisRootAdaptor(this);
    m_player = new MprisPlayerAdaptor(this);
    m_inhibitor = std::make_unique<ScreenSaverInhibitor>(
        m_bus, QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Vistrel")
                                                             : QCoreApplication::applicationName());
    // After the window's own handler of the tick, which has read the engines.
    connect(&m_form, &TMainForm::StatusTicked, this, &MprisService::Poll);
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
