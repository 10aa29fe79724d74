#include "platform/TMediaPlayer.h"

#include "platform/MediaFile.h"
#include "platform/UiPost.h"
#include "platform/VistrelError.h"
#include "platform/mci/DriverChoice.h"
#include "platform/mci/MciLog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtDebug>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {
// Frames of a TMSF value: the 75 frames a second of an audio CD.
constexpr qint64 TmsfFramesPerSecond = 75;

[[noreturn]] void notOpen() {
    throw EMCIDeviceError(QCoreApplication::translate("TMediaPlayer", "No MCI device open"));
}

MciDriverFactory::Kind kindForType(TMPDeviceTypes type, const QString& fileName) {
    switch (type) {
    case dtCDAudio:
        return MciDriverFactory::CDAudio;
    case dtSequencer:
        return MciDriverFactory::Sequencer;
    case dtAVIVideo:
        return MciDriverFactory::Generic;
    case dtAutoSelect:
        break;
    }
    return ChooseMciDriver(fileName);
}

// The device's name as the messages put it; translated where they are shown.
const char* kindName(MciDriverFactory::Kind kind, TMPDeviceTypes type) {
    switch (kind) {
    case MciDriverFactory::CDAudio:
        return QT_TRANSLATE_NOOP("TMediaPlayer", "CD audio");
    case MciDriverFactory::Sequencer:
        return QT_TRANSLATE_NOOP("TMediaPlayer", "MIDI sequencer");
    case MciDriverFactory::Generic:
        break;
    }
    return type == dtAVIVideo ? QT_TRANSLATE_NOOP("TMediaPlayer", "video")
                              : QT_TRANSLATE_NOOP("TMediaPlayer", "media");
}
} // namespace

struct TMediaPlayer::Private {
    std::unique_ptr<MciDriverFactory> factory;
    TMPDeviceTypes deviceType = dtAutoSelect;
    QString fileName;
    bool enabled = true;
    bool autoRewind = true;
    // The Notify property, and whether it was set since the last command:
    // only then does it decide the next command's notice.
    bool notify = false;
    bool notifySet = false;
    TMPNotifyValues notifyValue = nvSuccessful;
    TMPTimeFormats timeFormat = tfMilliseconds;
    qint64 frames = 0;

    std::unique_ptr<MciDriver> driver;
    MciDriverFactory::Kind kind = MciDriverFactory::Generic;
    // The driver is still finding out what the media holds: the commands
    // given meanwhile are kept, each with the notice it asked for (none: its
    // own default), and carried out once the media is known.
    bool opening = false;
    struct Kept {
        std::optional<bool> notice;
        std::function<void()> command;
    };
    std::vector<Kept> kept;
    // Set while a kept command runs: the notice it asked for.
    std::optional<std::optional<bool>> keptNotice;
    bool paused = false;
    // Playback ran to the end and nothing has moved the device since.
    bool atEnd = false;
    // A play (or resume) that asked for a notice and has not ended yet.
    bool playNoticePending = false;

    // Whether the command being issued asks for a completion notice: Play and
    // a resume do by default, the others do not; Notify set since the last
    // command decides for this one command.
    bool takeNotice(bool byDefault) {
        if (keptNotice)
            return keptNotice->value_or(byDefault);
        if (!notifySet)
            return byDefault;
        notifySet = false;
        return notify;
    }

    int ups() const { return driver->unitsPerSecond(); }
    qint64 unitsToMs(qint64 units) const { return units * 1000 / ups(); }
    qint64 msToUnits(qint64 ms) const { return ms * ups() / 1000; }

    QVector<MciDriver::Track> tracks() const {
        QVector<MciDriver::Track> list = driver->tracks();
        if (list.isEmpty())
            list.append(MciDriver::Track{0, driver->length()});
        return list;
    }
    qint64 mediaStart() const { return tracks().first().start; }
    std::optional<MciDriver::Track> track(int number) const {
        const auto list = tracks();
        if (number < 1 || number > list.size())
            return std::nullopt;
        return list[number - 1];
    }

    // 1-based number of the track holding pos: the last one starting at or
    // before it.
    int trackAt(qint64 pos) const {
        const auto list = tracks();
        int track = 1;
        for (int i = 0; i < list.size(); ++i)
            if (list[i].start <= pos)
                track = i + 1;
        return track;
    }

    // Minutes, seconds and frames of a span of units.
    struct Msf {
        qint64 minutes, seconds, frames;
    };
    Msf msf(qint64 units) const {
        units = std::max<qint64>(0, units);
        const qint64 whole = units / ups();
        return {whole / 60, whole % 60, (units % ups()) * TmsfFramesPerSecond / ups()};
    }

    qint64 packLength(qint64 units) const {
        if (timeFormat != tfTMSF)
            return unitsToMs(units);
        const Msf v = msf(units);
        return (v.minutes & 0xff) | (v.seconds & 0xff) << 8 | (v.frames & 0xff) << 16;
    }
    qint64 packPosition(qint64 units) const {
        if (timeFormat != tfTMSF)
            return unitsToMs(units);
        const int track = trackAt(units);
        const Msf v = msf(units - tracks()[track - 1].start);
        return (track & 0xff) | (v.minutes & 0xff) << 8 | (v.seconds & 0xff) << 16 |
               (v.frames & 0xff) << 24;
    }
    qint64 unpackPosition(qint64 value) const {
        qint64 units = 0;
        if (timeFormat != tfTMSF) {
            units = msToUnits(value);
        } else {
            const auto list = tracks();
            const int track = std::clamp<int>(int(value & 0xff), 1, int(list.size()));
            const qint64 minutes = (value >> 8) & 0xff;
            const qint64 seconds = (value >> 16) & 0xff;
            const qint64 frames = (value >> 24) & 0xff;
            units = list[track - 1].start + (minutes * 60 + seconds) * ups() +
                    frames * ups() / TmsfFramesPerSecond;
        }
        return std::clamp<qint64>(units, 0, driver->length());
    }
};

TMediaPlayer::TMediaPlayer(std::unique_ptr<MciDriverFactory> factory, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {
    d->factory = std::move(factory);
}

TMediaPlayer::~TMediaPlayer() {
    if (d->driver) {
        d->driver->disconnect(this);
        d->driver->close();
    }
}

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

// ---------------------------------------------------------------------------
// Opening and closing

void TMediaPlayer::Open() {
    Close();
    // The CD audio device checks its drive or image itself (a ".cda" name
    // stands for a track of the drive); any other name must be a plain file,
    // and that is checked before anything opens it: a named pipe would block
    // its reader for good.
    const bool discByName =
        QFileInfo(d->fileName).suffix().compare(QLatin1String("cda"), Qt::CaseInsensitive) == 0;
    if (d->deviceType != dtCDAudio && !discByName) {
        const QString problem = MediaFileProblem(d->fileName);
        if (!problem.isNull()) {
            qCWarning(lcMci) << "Open" << d->fileName << "refused:" << problem;
            throw EMCIDeviceError(problem);
        }
    }
    const MciDriverFactory::Kind kind = kindForType(d->deviceType, d->fileName);
    const char* name = kindName(kind, d->deviceType);
    std::unique_ptr<MciDriver> driver = d->factory ? d->factory->create(kind) : nullptr;
    if (!driver) {
        qCWarning(lcMci) << "No driver of kind" << name << "for" << d->fileName;
        throw EMCIDeviceError(
            QCoreApplication::translate("TMediaPlayer", "No %1 device is available on this system.")
                .arg(QCoreApplication::translate("TMediaPlayer", name)));
    }
    const QString fileName = d->fileName;
    try {
        driver->open(fileName);
    } catch (const VistrelError& e) {
        qCWarning(lcMci).noquote()
            << "The" << name << "device could not open" << fileName << "-" << e.message();
        throw;
    } catch (const std::exception& e) {
        qCWarning(lcMci).noquote()
            << "The" << name << "device could not open" << fileName << "-" << e.what();
        throw EMCIDeviceError(QString::fromLocal8Bit(e.what()));
    }

    d->driver = std::move(driver);
    d->kind = kind;
    d->paused = false;
    d->atEnd = false;
    d->playNoticePending = false;
    d->timeFormat = kind == MciDriverFactory::CDAudio ? tfTMSF : tfMilliseconds;
    d->opening = d->driver->opening();
    d->kept.clear();
    d->frames = 0;
    connect(d->driver.get(), &MciDriver::endOfMedia, this, &TMediaPlayer::driverEnded);
    connect(d->driver.get(), &MciDriver::failed, this, &TMediaPlayer::driverFailed);
    connect(d->driver.get(), &MciDriver::opened, this, &TMediaPlayer::driverOpened);
    connect(d->driver.get(), &MciDriver::openFailed, this,
            [this, name, fileName](const QString& reason) {
                qCWarning(lcMci).noquote()
                    << "The" << name << "device could not open" << fileName << "-" << reason;
                driverOpenFailed(reason);
            });
    if (!d->opening)
        mediaKnown();
}

void TMediaPlayer::mediaKnown() {
    d->frames = d->unitsToMs(d->driver->length()) / 10;
}

void TMediaPlayer::driverOpened() {
    if (!d->driver || !d->opening)
        return;
    d->opening = false;
    mediaKnown();
    // The commands given while the device opened, as if given now.
    const std::vector<Private::Kept> kept = std::exchange(d->kept, {});
    for (const Private::Kept& command : kept) {
        if (!d->driver || d->opening)
            break;
        d->keptNotice = command.notice;
        try {
            command.command();
        } catch (const std::exception& e) {
            qCWarning(lcMci) << "A command given while the device opened failed:" << e.what();
        }
        d->keptNotice.reset();
    }
    emit OnOpenComplete();
}

void TMediaPlayer::driverOpenFailed(const QString& reason) {
    if (!d->driver || !d->opening)
        return;
    // Closed as a failed Open leaves it, its kept commands dropped; the
    // driver goes once the event loop is back (its own call is under way).
    d->opening = false;
    d->kept.clear();
    d->driver->disconnect(this);
    d->driver->close();
    d->driver.release()->deleteLater();
    d->paused = false;
    d->atEnd = false;
    d->playNoticePending = false;
    emit OnOpenError(reason);
}

bool TMediaPlayer::keep(std::function<void()> command) {
    if (!d->opening)
        return false;
    std::optional<bool> notice;
    if (d->notifySet)
        notice = d->notify;
    d->notifySet = false;
    d->kept.push_back({notice, std::move(command)});
    return true;
}

void TMediaPlayer::Close() {
    d->opening = false;
    d->kept.clear();
    if (!d->driver)
        return;
    abortPlayNotice();
    d->driver->disconnect(this);
    d->driver->close();
    d->driver.reset();
    d->paused = false;
    d->atEnd = false;
}

bool TMediaPlayer::IsOpen() const {
    return bool(d->driver);
}

MciDriver* TMediaPlayer::driver() const {
    return d->driver.get();
}

MciDriver& TMediaPlayer::openDriver() const {
    if (!d->driver)
        notOpen();
    return *d->driver;
}

// ---------------------------------------------------------------------------
// Notices

void TMediaPlayer::postNotice(TMPNotifyValues value) {
    // Always from the event loop, never inside the command that caused it.
    UiPost::queue(this, [this, value] {
        d->notifyValue = value;
        emit OnNotify();
    });
}

void TMediaPlayer::abortPlayNotice() {
    if (!d->playNoticePending)
        return;
    d->playNoticePending = false;
    postNotice(nvAborted);
}

void TMediaPlayer::driverEnded() {
    // A play started after the end was signalled is not the one that ended.
    if (!d->driver || d->driver->isPlaying())
        return;
    d->paused = false;
    d->atEnd = true;
    if (d->playNoticePending) {
        d->playNoticePending = false;
        postNotice(nvSuccessful);
    }
}

void TMediaPlayer::driverFailed(const QString& reason) {
    qCWarning(lcMci).noquote() << "Playback failed:" << reason;
    d->paused = false;
    if (d->playNoticePending) {
        d->playNoticePending = false;
        postNotice(nvFailure);
    }
}

// Runs the driver work of a command that may fail. A failed command raises
// nothing: it only reports nvFailure when it asked for a notice.
template <typename Work> bool TMediaPlayer::runCommand(bool notice, Work&& work) {
    try {
        work();
    } catch (const std::exception& e) {
        qCWarning(lcMci) << "Command failed:" << e.what();
        if (notice)
            postNotice(nvFailure);
        return false;
    }
    return true;
}

// Moves to pos and leaves the device stopped; a pending play notice is aborted.
void TMediaPlayer::seekStopped(qint64 pos) {
    MciDriver& drv = *d->driver;
    if (drv.isPlaying())
        drv.pause();
    drv.seek(std::clamp<qint64>(pos, 0, drv.length()));
    d->paused = false;
    d->atEnd = false;
    abortPlayNotice();
}

// Plays from the position; the notice, when asked for, comes at the end.
void TMediaPlayer::startPlay(bool notice) {
    MciDriver& drv = *d->driver;
    if (d->playNoticePending && notice) {
        d->playNoticePending = false;
        postNotice(nvSuperseded);
    }
    d->paused = false;
    if (d->atEnd || drv.position() >= drv.length()) {
        // Nothing left to play: the play completes at once.
        d->atEnd = true;
        if (notice)
            postNotice(nvSuccessful);
        return;
    }
    drv.play();
    if (notice)
        d->playNoticePending = true;
}

// ---------------------------------------------------------------------------
// Commands

void TMediaPlayer::Play() {
    openDriver();
    if (keep([this] { Play(); }))
        return;
    playCommand(d->takeNotice(true));
}

void TMediaPlayer::playCommand(bool notice) {
    MciDriver& drv = *d->driver;
    runCommand(notice, [&] {
        if (d->autoRewind && (d->atEnd || drv.position() >= drv.length())) {
            if (drv.isPlaying())
                drv.pause();
            drv.seek(d->mediaStart());
            d->atEnd = false;
        }
        startPlay(notice);
    });
}

void TMediaPlayer::Pause() {
    MciDriver& drv = openDriver();
    if (keep([this] { Pause(); }))
        return;
    if (drv.isPlaying()) {
        const bool notice = d->takeNotice(false);
        runCommand(notice, [&] {
            drv.pause();
            d->paused = true;
            abortPlayNotice();
            if (notice)
                postNotice(nvSuccessful);
        });
    } else if (d->paused) {
        // Resume. A driver that refuses to resume is asked to play instead.
        const bool notice = d->takeNotice(true);
        if (!runCommand(false, [&] { startPlay(notice); })) {
            d->paused = false;
            playCommand(notice);
        }
    }
}

void TMediaPlayer::Stop() {
    MciDriver& drv = openDriver();
    if (keep([this] { Stop(); }))
        return;
    const bool notice = d->takeNotice(false);
    runCommand(notice, [&] {
        if (drv.isPlaying())
            drv.pause();
        d->paused = false;
        abortPlayNotice();
        if (notice)
            postNotice(nvSuccessful);
    });
}

void TMediaPlayer::SetPosition(qint64 position) {
    openDriver();
    if (keep([this, position] { SetPosition(position); }))
        return;
    const bool notice = d->takeNotice(false);
    runCommand(notice, [&] {
        seekStopped(d->unpackPosition(position));
        if (notice)
            postNotice(nvSuccessful);
    });
}

void TMediaPlayer::Next() {
    MciDriver& drv = openDriver();
    if (keep([this] { Next(); }))
        return;
    const bool notice = d->takeNotice(false);
    runCommand(notice, [&] {
        const bool wasPlaying = drv.isPlaying();
        qint64 target = drv.length();
        if (d->timeFormat == tfTMSF) {
            const auto list = d->tracks();
            const int track = d->trackAt(drv.position());
            // The last track goes back to its own start: there is no wrap.
            target = list[std::min<int>(track, int(list.size()) - 1)].start;
        }
        seekStopped(target);
        if (wasPlaying)
            startPlay(false);
        if (notice)
            postNotice(nvSuccessful);
    });
}

void TMediaPlayer::Previous() {
    MciDriver& drv = openDriver();
    if (keep([this] { Previous(); }))
        return;
    const bool notice = d->takeNotice(false);
    runCommand(notice, [&] {
        const bool wasPlaying = drv.isPlaying();
        qint64 target = d->mediaStart();
        if (d->timeFormat == tfTMSF) {
            const auto list = d->tracks();
            const qint64 pos = drv.position();
            const int track = d->trackAt(pos);
            const qint64 start = list[track - 1].start;
            // Within the track's first second: the track before it.
            const bool atStart = pos - start < d->ups();
            target = atStart && track > 1 ? list[track - 2].start : start;
        }
        seekStopped(target);
        if (wasPlaying)
            startPlay(false);
        if (notice)
            postNotice(nvSuccessful);
    });
}

void TMediaPlayer::Step() {
    stepBy(+1);
}

void TMediaPlayer::Back() {
    stepBy(-1);
}

void TMediaPlayer::stepBy(int direction) {
    MciDriver& drv = openDriver();
    if (keep([this, direction] { stepBy(direction); }))
        return;
    const bool notice = d->takeNotice(false);
    if (!drv.hasVideo()) {
        // Only a video device steps; the others refuse the command.
        if (notice)
            postNotice(nvFailure);
        return;
    }
    runCommand(notice, [&] {
        seekStopped(drv.position() + direction * d->msToUnits(d->frames));
        if (notice)
            postNotice(nvSuccessful);
    });
}

// ---------------------------------------------------------------------------
// Status

qint64 TMediaPlayer::Position() const {
    const MciDriver& drv = openDriver();
    return d->packPosition(drv.position());
}

qint64 TMediaPlayer::Length() const {
    const MciDriver& drv = openDriver();
    return d->packLength(drv.length());
}

int TMediaPlayer::Tracks() const {
    openDriver();
    return int(d->tracks().size());
}

// A track number out of range reads as 0, as the device's status does.
qint64 TMediaPlayer::TrackLength(int track) const {
    openDriver();
    const auto t = d->track(track);
    return t ? d->packLength(t->length) : 0;
}

qint64 TMediaPlayer::TrackPosition(int track) const {
    openDriver();
    const auto t = d->track(track);
    return t ? d->packPosition(t->start) : 0;
}

qint64 TMediaPlayer::PositionMs() const {
    const MciDriver& drv = openDriver();
    return d->unitsToMs(drv.position());
}

qint64 TMediaPlayer::LengthMs() const {
    const MciDriver& drv = openDriver();
    return d->unitsToMs(drv.length());
}

qint64 TMediaPlayer::TrackPositionMs(int track) const {
    openDriver();
    const auto t = d->track(track);
    return t ? d->unitsToMs(t->start) : 0;
}

qint64 TMediaPlayer::TrackLengthMs(int track) const {
    openDriver();
    const auto t = d->track(track);
    return t ? d->unitsToMs(t->length) : 0;
}

QString TMediaPlayer::TrackTitle(int track) const {
    openDriver();
    const auto t = d->track(track);
    return t ? t->title : QString();
}

QString TMediaPlayer::TrackPerformer(int track) const {
    openDriver();
    const auto t = d->track(track);
    return t ? t->performer : QString();
}

TMPModes TMediaPlayer::Mode() const {
    const MciDriver& drv = openDriver();
    if (d->opening)
        return mpNotReady;
    if (drv.trayOpen())
        return mpOpen;
    if (!drv.ready())
        return mpNotReady;
    if (drv.isPlaying())
        return mpPlaying;
    return d->paused ? mpPaused : mpStopped;
}

TMPTimeFormats TMediaPlayer::TimeFormat() const {
    openDriver();
    return d->timeFormat;
}

void TMediaPlayer::SetTimeFormat(TMPTimeFormats format) {
    openDriver();
    d->timeFormat = format;
}

qint64 TMediaPlayer::Frames() const {
    return d->frames;
}

bool TMediaPlayer::Notify() const {
    return d->notify;
}

void TMediaPlayer::SetNotify(bool on) {
    d->notify = on;
    d->notifySet = true;
}

TMPNotifyValues TMediaPlayer::NotifyValue() const {
    return d->notifyValue;
}
