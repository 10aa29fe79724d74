/*
 * Answers the player interface of the session bus on behalf of MprisService, which holds the state
 * and the controls. Property reads take their value from the service's current() state, so no
 * getter here asks an engine. Transport calls go to the service together with their D-Bus message,
 * which lets the reply wait until the command has run. A rate write goes straight to the controls,
 * and a file to open is checked here before it is queued.
 */
#include "desktop/MprisPlayerAdaptor.h"

#include "desktop/DesktopLog.h"
#include "desktop/MprisService.h"

namespace {
const QString NoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), m_service(service) {}

QVariantMap MprisPlayerAdaptor::MetadataOf(const MediaControlsState& state) {
    // Without a track the map holds the track id alone: no length or title is given, even if the
    // state still carries one.
    if (!state.hasTrack)
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(NoTrack))}};
    // The explicit types decide what goes over the bus: an object path for the id and a 64-bit
    // integer for the length, as MPRIS clients expect.
    QVariantMap map{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(state.trackId))},
        {QStringLiteral("mpris:length"), QVariant::fromValue(qlonglong(state.lengthUs))},
        {QStringLiteral("xesam:title"), state.title},
    };
    // The artist is a list of strings in MPRIS metadata, so the single name is wrapped; an empty
    // one leaves the key out.
    if (!state.artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{state.artist});
    if (!state.url.isEmpty())
        map.insert(QStringLiteral("xesam:url"), state.url);
    return map;
}

QString MprisPlayerAdaptor::PlaybackStatus() const {
    return m_service->current().status;
}
double MprisPlayerAdaptor::Rate() const {
    return m_service->current().rate;
}
// A property write brings no message to answer later, so the rate is set at once; afterCommand()
// must follow it, not precede it.
void MprisPlayerAdaptor::SetRate(double rate) {
    m_service->controls().SetRate(rate);
    m_service->afterCommand();
}
QVariantMap MprisPlayerAdaptor::Metadata() const {
    return MetadataOf(m_service->current());
}
qlonglong MprisPlayerAdaptor::Position() const {
    return m_service->current().positionUs;
}
double MprisPlayerAdaptor::MinimumRate() const {
    return m_service->current().minimumRate;
}
double MprisPlayerAdaptor::MaximumRate() const {
    return m_service->current().maximumRate;
}
bool MprisPlayerAdaptor::CanGoNext() const {
    return m_service->current().canGoNext;
}
bool MprisPlayerAdaptor::CanGoPrevious() const {
    return m_service->current().canGoPrevious;
}
bool MprisPlayerAdaptor::CanPlay() const {
    return m_service->current().canPlay;
}
bool MprisPlayerAdaptor::CanPause() const {
    return m_service->current().canPause;
}
bool MprisPlayerAdaptor::CanSeek() const {
    return m_service->current().canSeek;
}

// The two track steps share one call and differ in sign: +1 here, -1 for Previous.
void MprisPlayerAdaptor::Next(const QDBusMessage& message) {
    m_service->recordMove(+1, message);
}
void MprisPlayerAdaptor::Previous(const QDBusMessage& message) {
    m_service->recordMove(-1, message);
}
void MprisPlayerAdaptor::Pause(const QDBusMessage& message) {
    m_service->record(MprisService::Transport::Pause, message);
}
void MprisPlayerAdaptor::PlayPause(const QDBusMessage& message) {
    m_service->record(MprisService::Transport::PlayPause, message);
}
void MprisPlayerAdaptor::Stop(const QDBusMessage& message) {
    m_service->record(MprisService::Transport::Stop, message);
}
void MprisPlayerAdaptor::Play(const QDBusMessage& message) {
    m_service->record(MprisService::Transport::Play, message);
}
// Offset is relative and signed, in microseconds; SetPosition below takes an absolute position.
void MprisPlayerAdaptor::Seek(qlonglong Offset, const QDBusMessage& message) {
    m_service->recordSeek(Offset, message);
}
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position,
                                     const QDBusMessage& message) {
    // The track id goes along with the position, so that the service can tell which track the
    // caller meant.
    m_service->recordSetPosition(TrackId.path(), Position, message);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri, const QDBusMessage& message) {
    const QString path = MediaControls::LocalFileOf(Uri);
    if (path.isEmpty()) {
        m_service->replyError(message, QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                              QStringLiteral("Only local files can be opened: %1").arg(Uri));
        return;
    }
    // For example, a.wav followed by a NUL and .mid would open a.wav, while its last dot gives the
    // extension .mid.
    if (path.contains(QChar(0))) {
        // The name would end at the NUL for the file system but not for the
        // choice of the media kind.
        qCWarning(lcDesktop).noquote()
            << "OpenUri refused: the file name holds a NUL character:" << Uri;
        m_service->replyError(
            message, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
            QStringLiteral("A file name cannot hold a NUL character: %1").arg(Uri));
        return;
    }
    // The message is not passed on: the call is answered when this slot returns, before the file
    // opens.
    m_service->queueOpen(path);
}
