/*
 * Carries the MPRIS Player interface between D-Bus and MprisService, holding no playback state of
 * its own. Property reads take a fresh state from current(), so they can be newer than the last
 * change signal. Commands go to the service's MediaControls and then call afterCommand, in that
 * order, because afterCommand reads the state again to tell clients what the command changed.
 */
#include "app/MprisPlayerAdaptor.h"

#include "app/MprisService.h"

namespace {
const QString NoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
}

// The service is also the QObject parent, so it deletes the adaptor, and m_service stays valid for
// the adaptor's life.
MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), m_service(service) {}

// MprisService compares two of these maps to decide whether Metadata changed, so any entry added
// here also triggers change signals.
QVariantMap MprisPlayerAdaptor::MetadataOf(const MediaControlsState& state) {
    if (!state.hasTrack)
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(NoTrack))}};
    // The explicit types fix the D-Bus signature: an object path rather than a string for the id,
    // and a 64-bit integer for the length.
    QVariantMap map{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(state.trackId))},
        {QStringLiteral("mpris:length"), QVariant::fromValue(qlonglong(state.lengthUs))},
        {QStringLiteral("xesam:title"), state.title},
    };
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
// A rate that MediaControls ignores raises no error; the client merely sees no change of Rate.
void MprisPlayerAdaptor::SetRate(double rate) {
    m_service->controls().SetRate(rate);
    m_service->afterCommand();
}
QVariantMap MprisPlayerAdaptor::Metadata() const {
    return MetadataOf(m_service->current());
}
// Position is not among the properties sendChanges reports: clients read it here and learn of
// jumps from Seeked.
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

void MprisPlayerAdaptor::Next() {
    m_service->controls().Next();
    m_service->afterCommand();
}
void MprisPlayerAdaptor::Previous() {
    m_service->controls().Previous();
    m_service->afterCommand();
}
void MprisPlayerAdaptor::Pause() {
    m_service->controls().Pause();
    m_service->afterCommand();
}
void MprisPlayerAdaptor::PlayPause() {
    m_service->controls().PlayPause();
    m_service->afterCommand();
}
void MprisPlayerAdaptor::Stop() {
    m_service->controls().Stop();
    m_service->afterCommand();
}
void MprisPlayerAdaptor::Play() {
    m_service->controls().Play();
    m_service->afterCommand();
}
void MprisPlayerAdaptor::Seek(qlonglong Offset) {
    // False when nothing moved or when the offset ran past the end into Next; Seeked is then not
    // emitted, and the track change travels as changed properties.
    const bool jumped = m_service->controls().Seek(Offset);
    m_service->afterCommand(jumped);
}
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    const bool jumped = m_service->controls().SetPosition(TrackId.path(), Position);
    m_service->afterCommand(jumped);
}

// Qt D-Bus fills in the trailing message parameter itself, so it is not an argument of the bus
// method; it is needed here to address the error reply.
void MprisPlayerAdaptor::OpenUri(const QString& Uri, const QDBusMessage& message) {
    if (!m_service->controls().OpenUri(Uri)) {
        // replyError marks the call as delayed, which keeps Qt from sending its ordinary empty
        // reply as well. No command ran, so afterCommand is skipped.
        m_service->replyError(message, QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                              QStringLiteral("Only local files can be opened: %1").arg(Uri));
        return;
    }
    m_service->afterCommand();
}
