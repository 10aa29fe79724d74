#include "platform/mpv/MpvSession.h"

#include "platform/TActiveMovie.h"
#include "platform/VistrelError.h"
#include "platform/mpv/MpvClient.h"
#include "platform/mpv/MpvErrors.h"
#include "platform/mpv/MpvHandle.h"
#include "platform/mpv/MpvLog.h"
#include "platform/mpv/MpvProperties.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// Reply ids of the observed properties and of the asynchronous seeks.
enum Reply : uint64_t {
    ObservePause = 1,
    ObserveTimePos,
    ObserveDuration,
    ObserveEof,
    ObserveDisplayWidth,
    ObserveDisplayHeight,
    ObserveContainerFps,
    ObserveEstimatedFps,
    ObserveVid,
};

bool flagValue(const mpv_event_property& property, bool fallback) {
    if (property.format != MPV_FORMAT_FLAG || !property.data)
        return fallback;
    return *static_cast<int*>(property.data) != 0;
}

bool doubleValue(const mpv_event_property& property, double* out) {
    if (property.format != MPV_FORMAT_DOUBLE || !property.data)
        return false;
    *out = *static_cast<double*>(property.data);
    return true;
}

int64_t intValue(const mpv_event_property& property) {
    if (property.format != MPV_FORMAT_INT64 || !property.data)
        return 0;
    return *static_cast<int64_t*>(property.data);
}

} // namespace

MpvSession::MpvSession(std::shared_ptr<MpvLibrary> library, QObject* parent)
    : QObject(parent), m_library(std::move(library)) {}

MpvSession::~MpvSession() = default;

bool MpvSession::isStarted() const {
    return m_client != nullptr;
}

MpvHandle* MpvSession::player() const {
    return m_mpv;
}

bool MpvSession::start() {
    if (m_client)
        return m_engineReady;
    m_client = std::make_unique<MpvClient>(m_library);
    connect(m_client.get(), &MpvClient::eventArrived, this, &MpvSession::handleEvent);
    connect(m_client.get(), &MpvClient::seekLanded, this, &MpvSession::syncPosition);
    namespace N = MpvName;
    const bool running = m_client->start({
        {N::Vo, N::VoLibmpv},
        // At the end the player stays where it is; the control decides what
        // comes next (another play or stop).
        {N::KeepOpenPause, N::No},
        // No messages of mpv's own drawn over the picture.
        {N::OsdLevel, N::Zero},
        // Frames are drawn on the UI thread, which must never wait for a
        // frame's display time.
        {N::VideoTimingOffset, N::Zero},
        {N::AudioPitchCorrection, N::Yes},
        {N::HrSeek, N::Yes},
        // Decoding stays on the processor: no probing for GPU decoders that a
        // desktop machine may not have.
        {N::Hwdec, N::No},
        {N::GpuHwdecInterop, N::No},
    });
    m_mpv = m_client->player();
    // Without a running player every open fails with a clear error.
    if (!running) {
        qCWarning(lcMovie) << (m_mpv ? "libmpv could not start its player"
                                     : "libmpv could not make a player");
        return false;
    }
    m_mpv->observe(ObservePause, N::Pause, MPV_FORMAT_FLAG);
    m_mpv->observe(ObserveTimePos, N::TimePos, MPV_FORMAT_DOUBLE);
    m_mpv->observe(ObserveDuration, N::Duration, MPV_FORMAT_DOUBLE);
    m_mpv->observe(ObserveEof, N::EofReached, MPV_FORMAT_FLAG);
    m_mpv->observe(ObserveDisplayWidth, N::VideoDisplayWidth, MPV_FORMAT_INT64);
    m_mpv->observe(ObserveDisplayHeight, N::VideoDisplayHeight, MPV_FORMAT_INT64);
    m_mpv->observe(ObserveContainerFps, N::ContainerFps, MPV_FORMAT_DOUBLE);
    m_mpv->observe(ObserveEstimatedFps, N::EstimatedVfFps, MPV_FORMAT_DOUBLE);
    m_mpv->observe(ObserveVid, N::Vid, MPV_FORMAT_STRING);
    m_mpv->setDouble(MpvName::Speed, m_rate);
    m_engineReady = true;
    return true;
}

void MpvSession::setViewReady(bool ready) {
    m_viewReady = ready;
    if (ready)
        startPendingLoad();
}

void MpvSession::viewLost() {
    m_viewReady = false;
    // libmpv ends the video with its render context; a file with only video
    // ends altogether. Open the file again once the view is back, silently
    // and at the same place.
    if (m_file.failed || (m_file.opened && !m_file.hasVideo))
        return;
    if (m_file.entry < 0 && !m_pendingLoad)
        return;
    m_reopen = Reopen{m_file.opened, m_file.timePos, m_paused, m_stopped};
    m_file.entry = -1; // what the ending playback still reports is not ours
    m_file.started = false;
    m_file.loaded = false;
    m_pendingLoad = true;
}

void MpvSession::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_START_FILE: {
        const auto* start = static_cast<const mpv_event_start_file*>(event.data);
        if (start && start->playlist_entry_id == m_file.entry)
            m_file.started = true;
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        handleFileLoaded();
        break;
    case MPV_EVENT_END_FILE:
        if (event.data)
            handleEndFile(*static_cast<const mpv_event_end_file*>(event.data));
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        if (event.data)
            handleProperty(event.reply_userdata,
                           *static_cast<const mpv_event_property*>(event.data));
        break;
    default:
        break;
    }
}

void MpvSession::handleFileLoaded() {
    // Loaded events of a file that was replaced before it started are not ours.
    if (!m_file.started || m_file.loaded || m_file.failed)
        return;
    m_file.loaded = true;
    m_vid = m_mpv->getString(MpvName::Vid);
    m_file.hasVideo = !m_vid.isEmpty() && m_vid != QLatin1String("no");
    // Read now what positions in frames need: their change events may come
    // after the open is complete.
    m_file.duration = m_mpv->getDouble(MpvName::Duration, m_file.duration);
    m_file.containerFps = m_mpv->getDouble(MpvName::ContainerFps, m_file.containerFps);
    if (m_mpv->getString(MpvName::FileFormat) == QLatin1String(MpvName::FormatMpegPs))
        m_mpv->setDouble(MpvName::HrSeekDemuxerOffset, MpvName::MpegPsSeekOffset);
    if (m_reopen.active) {
        // Back after the view lost its render context: where it was, as it was.
        const Reopen was = m_reopen;
        m_reopen = Reopen{};
        seekSeconds(was.position);
        m_stopped = was.stopped;
        if (!was.paused) {
            m_paused = false;
            m_mpv->setFlag(MpvName::Pause, false);
        }
        return;
    }
    maybeComplete();
}

void MpvSession::handleEndFile(const mpv_event_end_file& endFile) {
    if (endFile.playlist_entry_id != m_file.entry || m_file.entry < 0)
        return;
    switch (endFile.reason) {
    case MPV_END_FILE_REASON_ERROR:
        failNow(endFile.error, mpvErrorSentence(endFile.error, shownName()));
        break;
    case MPV_END_FILE_REASON_REDIRECT:
        // A playlist (or a folder) names other files; the control plays only
        // the file it was given.
        m_mpv->command({MpvName::Stop});
        failNow(MPV_ERROR_UNKNOWN_FORMAT,
                tr("The file \"%1\" is a playlist, not a media file.").arg(shownName()));
        break;
    case MPV_END_FILE_REASON_EOF:
        // With keep-open the player stays at the end; should it leave the file
        // anyway, the play is over.
        m_file.eof = true;
        m_stopped = true;
        m_paused = true;
        break;
    default:
        break;
    }
}

void MpvSession::handleProperty(uint64_t id, const mpv_event_property& property) {
    if (id == ObservePause) {
        m_paused = flagValue(property, m_paused);
        return;
    }
    if (id == ObserveVid) {
        m_vid = property.format == MPV_FORMAT_STRING && property.data
                    ? QString::fromUtf8(*static_cast<char**>(property.data))
                    : QString();
        // A video whose picture cannot be decoded or shown loses its video
        // track before it could open.
        if (m_file.loaded && m_file.hasVideo && !m_file.opened && m_vid == QLatin1String("no"))
            failNow(MPV_ERROR_VO_INIT_FAILED,
                    tr("The picture of \"%1\" cannot be shown: its video format is not "
                       "supported.")
                        .arg(shownName()));
        return;
    }
    // Everything below belongs to a file: values of a file being replaced are
    // not kept.
    if (!m_file.started)
        return;
    double value = 0;
    switch (id) {
    case ObserveTimePos:
        if (!m_client->seeking() && doubleValue(property, &value))
            m_file.timePos = value;
        break;
    case ObserveDuration:
        if (doubleValue(property, &value))
            m_file.duration = value;
        break;
    case ObserveEof: {
        const bool was = m_file.eof;
        m_file.eof = flagValue(property, false);
        if (m_file.eof && !was)
            endOfPlay();
        break;
    }
    case ObserveDisplayWidth:
    case ObserveDisplayHeight:
        // The size goes away with the video output (while the view changes
        // windows, say): the picture keeps its last size meanwhile.
        if (intValue(property) <= 0)
            break;
        (id == ObserveDisplayWidth ? m_file.displayWidth : m_file.displayHeight) =
            intValue(property);
        if (m_file.opened)
            emit pictureSizeChanged();
        else
            maybeComplete();
        break;
    case ObserveContainerFps:
        m_file.containerFps = doubleValue(property, &value) ? value : 0;
        break;
    case ObserveEstimatedFps:
        m_file.estimatedFps = doubleValue(property, &value) ? value : 0;
        break;
    default:
        break;
    }
}

void MpvSession::maybeComplete() {
    if (!m_file.loaded || m_file.opened || m_file.failed)
        return;
    if (m_file.hasVideo && (m_file.displayWidth <= 0 || m_file.displayHeight <= 0))
        return;
    m_file.opened = true;
    m_stopped = true;
    emit opened();
}

void MpvSession::failNow(int code, const QString& description) {
    if (m_file.failed)
        return;
    m_file.failed = true;
    m_pendingLoad = false;
    m_stopped = true;
    m_paused = true;
    qCWarning(lcMovie) << "open or play failed:" << code << mpvErrorText(code, *m_library)
                       << description;
    emit failed(code, description);
}

void MpvSession::failLater(int code, const QString& description) {
    // Refusals found before the player sees the file are told from the event
    // loop, like the player's own errors, and only if no other file was asked
    // for meanwhile.
    m_post.later([this, code, description] { failNow(code, description); });
}

QString MpvSession::shownName() const {
    return QFileInfo(m_fileName).fileName();
}

void MpvSession::setFileName(const QString& fileName) {
    m_fileName = fileName;
    m_file = FileState{};
    m_pendingLoad = false;
    m_stopped = true;
    m_playsDone = 0;
    if (m_client)
        m_client->forgetSeeks();
    m_reopen = Reopen{};
    m_post.renew();
    emit fileChanged();
    if (!m_engineReady) {
        failLater(MPV_ERROR_UNINITIALIZED, tr("The movie player could not be started."));
        return;
    }
    if (fileName.isEmpty()) {
        m_mpv->command({MpvName::Stop});
        return;
    }
    if (const MpvClient::Refusal refusal = MpvClient::refusal(fileName); !refusal.isNull()) {
        qCWarning(lcMovie) << "refused" << fileName << "-" << refusal.reason;
        m_mpv->command({MpvName::Stop});
        failLater(refusal.code, refusal.message.isEmpty()
                                    ? mpvErrorSentence(refusal.code, shownName())
                                    : refusal.message);
        return;
    }
    const QFileInfo info(fileName);
    m_loadPath = info.absoluteFilePath();
    m_pendingLoad = true;
    startPendingLoad();
}

void MpvSession::startPendingLoad() {
    // Video can only open once the view has its render context; an OpenGL
    // view gets it when it is first shown.
    if (!m_pendingLoad || !m_viewReady || !m_engineReady)
        return;
    m_pendingLoad = false;
    m_mpv->setFlag(MpvName::Pause, true);
    m_paused = true;
    m_mpv->setDouble(MpvName::HrSeekDemuxerOffset, 0);
    const int64_t entry = m_client->load(m_loadPath);
    if (entry < 0) {
        failLater(int(entry), mpvErrorSentence(MPV_ERROR_LOADING_FAILED, shownName()));
        return;
    }
    m_file.entry = entry;
}

double MpvSession::frameRate() const {
    return m_file.containerFps > 0 ? m_file.containerFps : m_file.estimatedFps;
}

double MpvSession::toUnit(double seconds, bool whole) const {
    const double fps = frameRate();
    if (m_displayMode != 1 || fps <= 0)
        return seconds;
    // A frame's time may come back a hair below its exact value; a thousandth
    // of a frame keeps it from reading as the frame before.
    return whole ? std::round(seconds * fps) : std::floor(seconds * fps + 1e-3);
}

double MpvSession::fromUnit(double value) const {
    const double fps = frameRate();
    if (m_displayMode != 1 || fps <= 0)
        return value;
    return value / fps;
}

double MpvSession::duration() const {
    return m_file.opened ? toUnit(m_file.duration, true) : 0;
}

double MpvSession::currentPosition() const {
    return m_file.opened ? toUnit(m_file.timePos, false) : 0;
}

void MpvSession::setCurrentPosition(double position) {
    if (std::isnan(position))
        throw VistrelError(tr("Invalid position"));
    seekSeconds(fromUnit(position));
}

double MpvSession::selectionStart() const {
    return toUnit(m_selectionStart, false);
}

void MpvSession::setSelectionStart(double position) {
    if (std::isnan(position))
        throw VistrelError(tr("Invalid position"));
    m_selectionStart = std::max(0.0, fromUnit(position));
}

void MpvSession::seekSeconds(double seconds) {
    if (!m_file.loaded || m_file.failed)
        return;
    seconds = std::max(0.0, seconds);
    if (m_file.duration > 0)
        seconds = std::min(seconds, m_file.duration);
    // Kept at once, so that a second step before the player answers adds to
    // the first.
    m_file.timePos = seconds;
    if (m_file.duration <= 0 || seconds < m_file.duration)
        m_file.eof = false;
    m_client->seek(seconds);
}

void MpvSession::syncPosition() {
    m_file.timePos = m_mpv->getDouble(MpvName::TimePos, m_file.timePos);
}

void MpvSession::endOfPlay() {
    // Only a running play ends here; a paused or stopped movie moved to its
    // end by a seek just stands there.
    if (m_stopped || m_paused)
        return;
    ++m_playsDone;
    if (m_playsDone < std::max(1, m_playCount)) {
        seekSeconds(m_selectionStart);
        return;
    }
    m_stopped = true;
    m_paused = true;
    m_mpv->setFlag(MpvName::Pause, true);
}

int MpvSession::currentState() const {
    if (!m_file.opened || m_stopped)
        return TActiveMovie::Stopped;
    return m_paused ? TActiveMovie::Paused : TActiveMovie::Running;
}

void MpvSession::setPlayCount(int count) {
    // The count of plays already made stays: writing the same value again, as
    // the status display does ten times a second, changes nothing.
    m_playCount = count;
}

void MpvSession::run() {
    if (!m_file.opened)
        return;
    if (m_stopped)
        m_playsDone = 0;
    if (m_file.eof || (m_file.duration > 0 && m_file.timePos >= m_file.duration))
        seekSeconds(m_selectionStart);
    m_stopped = false;
    m_paused = false;
    m_mpv->setFlag(MpvName::Pause, false);
}

void MpvSession::pause() {
    if (!m_file.opened)
        return;
    m_stopped = false;
    m_paused = true;
    m_mpv->setFlag(MpvName::Pause, true);
}

void MpvSession::stop() {
    if (!m_file.opened)
        return;
    m_paused = true;
    m_mpv->setFlag(MpvName::Pause, true);
    m_stopped = true;
    m_playsDone = 0;
    seekSeconds(m_selectionStart);
}

void MpvSession::setRate(double rate) {
    if (!(rate > 0) || std::isinf(rate))
        throw VistrelError(tr("Invalid rate %1").arg(rate));
    // The player's own limits.
    m_rate = std::clamp(rate, 0.01, 100.0);
    if (m_engineReady)
        m_mpv->setDouble(MpvName::Speed, m_rate);
}

void MpvSession::setDisplayMode(int mode) {
    if (mode != 0 && mode != 1)
        throw VistrelError(tr("Invalid display mode %1").arg(mode));
    m_displayMode = mode;
}

qint64 MpvSession::framesDropped() const {
    if (!m_engineReady)
        return 0;
    // Frames the output left out, and those the decoder did (each counted
    // once: the older names of these counters are the same counters).
    return m_mpv->getInt(MpvName::FrameDropCount, 0) +
           m_mpv->getInt(MpvName::DecoderFrameDropCount, 0);
}
