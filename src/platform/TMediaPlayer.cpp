// Placeholder: the device semantics land with the MCI device work.
#include "platform/TMediaPlayer.h"

#include "platform/VistrelError.h"

struct TMediaPlayer::Private {
    std::unique_ptr<MciDriverFactory> factory;
    TMPDeviceTypes deviceType = dtAutoSelect;
    QString fileName;
    bool enabled = true;
    bool autoRewind = true;
    bool notify = false;
    TMPTimeFormats timeFormat = tfMilliseconds;
    qint64 frames = 0;
};

namespace {
[[noreturn]] void notOpen() {
    throw EMCIDeviceError(QStringLiteral("No MCI device open"));
}
} // namespace

TMediaPlayer::TMediaPlayer(std::unique_ptr<MciDriverFactory> factory, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {
    d->factory = std::move(factory);
}
TMediaPlayer::~TMediaPlayer() = default;
TMPDeviceTypes TMediaPlayer::DeviceType() const {
    return d->deviceType;
}
void TMediaPlayer::SetDeviceType(TMPDeviceTypes type) {
    d->deviceType = type;
}
QString TMediaPlayer::FileName() const {
    return d->fileName;
}
void TMediaPlayer::SetFileName(const QString& fileName) {
    d->fileName = fileName;
}
bool TMediaPlayer::Enabled() const {
    return d->enabled;
}
void TMediaPlayer::SetEnabled(bool on) {
    d->enabled = on;
}
bool TMediaPlayer::AutoRewind() const {
    return d->autoRewind;
}
void TMediaPlayer::SetAutoRewind(bool on) {
    d->autoRewind = on;
}
void TMediaPlayer::Open() {
    notOpen();
}
void TMediaPlayer::Close() {}
bool TMediaPlayer::IsOpen() const {
    return false;
}
void TMediaPlayer::Play() {
    notOpen();
}
void TMediaPlayer::Pause() {
    notOpen();
}
void TMediaPlayer::Stop() {
    notOpen();
}
void TMediaPlayer::Next() {
    notOpen();
}
void TMediaPlayer::Previous() {
    notOpen();
}
void TMediaPlayer::Step() {
    notOpen();
}
void TMediaPlayer::Back() {
    notOpen();
}
qint64 TMediaPlayer::Position() const {
    notOpen();
}
void TMediaPlayer::SetPosition(qint64) {
    notOpen();
}
qint64 TMediaPlayer::Length() const {
    notOpen();
}
int TMediaPlayer::Tracks() const {
    notOpen();
}
qint64 TMediaPlayer::TrackLength(int) const {
    notOpen();
}
qint64 TMediaPlayer::TrackPosition(int) const {
    notOpen();
}
TMPModes TMediaPlayer::Mode() const {
    notOpen();
}
TMPTimeFormats TMediaPlayer::TimeFormat() const {
    return d->timeFormat;
}
void TMediaPlayer::SetTimeFormat(TMPTimeFormats format) {
    d->timeFormat = format;
}
qint64 TMediaPlayer::Frames() const {
    return d->frames;
}
void TMediaPlayer::SetFrames(qint64 frames) {
    d->frames = frames;
}
bool TMediaPlayer::Notify() const {
    return d->notify;
}
void TMediaPlayer::SetNotify(bool on) {
    d->notify = on;
}
TMPNotifyValues TMediaPlayer::NotifyValue() const {
    return nvSuccessful;
}
MciDriver* TMediaPlayer::driver() const {
    return nullptr;
}
