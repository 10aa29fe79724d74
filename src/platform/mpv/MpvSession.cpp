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

// Ids of the observed properties.
enum Observed : uint64_t {
    ObservePause = 1,
    ObserveTimePos,
    ObserveDuration,
    ObserveEof,
    ObserveDisplayWidth,
    ObserveDisplayHeight,
    ObserveContainerFps,
    ObserveEstimatedFps,
    ObserveVid,
    ObserveFrameDrops,
    ObserveDecoderFrameDrops,
    ObserveCurrentAo,
};

// What the session asks the player without waiting, besides what the open
// needs (MpvClient::askFileInfo()).
enum Asked : uint64_t { AskTimePos = 1 };

// How long a file may take from the load to the open's end (its picture
// size known, or its failure) before the open gives up: a local file opens
// in well under a second, a file on a slow network share in a few.
constexpr int DefaultOpenBoundMs = 20000;

} // namespace

MpvSession::MpvSession(std::shared_ptr<MpvLibrary> library, Output output, LogCategory log,
                       QObject* parent)
    : QObject(parent), m_library(std::move(library)), m_output(output), m_log(log ? log : &lcMovie),
      m_viewReady(output == Output::OwnWindow), m_openBoundMs(DefaultOpenBoundMs) {
    m_openBound.setSingleShot(true);
    connect(&m_openBound, &QTimer::timeout, this, &MpvSession::openTookTooLong);
}

MpvSession::~MpvSession() = default;

bool MpvSession::isStarted() const {
    return m_client != nullptr;
}

MpvHandle* MpvSession::player() const {
    return m_mpv;
}

bool MpvSession::start(std::initializer_list<std::pair<const char*, const char*>> properties) {
    if (m_client)
        return m_engineReady;
    m_client = std::make_unique<MpvClient>(m_library);
    connect(m_client.get(), &MpvClient::eventArrived, this, &MpvSession::handleEvent);
    connect(m_client.get(), &MpvClient::seekLanded, this, &MpvSession::syncPosition);
    connect(m_client.get(), &MpvClient::loadAnswered, this, &MpvSession::loadAnswered);
    connect(m_client.get(), &MpvClient::answered, this, &MpvSession::handleAnswer);
    connect(m_client.get(), &MpvClient::fileInfoKnown, this, &MpvSession::fileInfoKnown);
    const bool running = m_client->startPlayer(m_output);
    m_mpv = m_client->player();
    // Without a running player every open fails with a clear error.
    if (!running) {
        qCWarning(m_log) << (m_mpv ? "libmpv could not start its player"
                                   : "libmpv could not make a player");
        return false;
    }
    for (const auto& [name, value] : properties)
        m_mpv->commandAsync(0, {MpvName::Set, name, value});
    namespace N = MpvName;
    m_mpv->observe(ObservePause, N::Pause, MPV_FORMAT_FLAG);
    m_mpv->observe(ObserveTimePos, N::TimePos, MPV_FORMAT_DOUBLE);
    m_mpv->observe(ObserveDuration, N::Duration, MPV_FORMAT_DOUBLE);
    m_mpv->observe(ObserveEof, N::EofReached, MPV_FORMAT_FLAG);
    m_mpv->observe(ObserveDisplayWidth, N::VideoDisplayWidth, MPV_FORMAT_INT64);
    m_mpv->observe(ObserveDisplayHeight, N::VideoDisplayHeight, MPV_FORMAT_INT64);
    m_mpv->observe(ObserveContainerFps, N::ContainerFps, MPV_FORMAT_DOUBLE);
    m_mpv->observe(ObserveEstimatedFps, N::EstimatedVfFps, MPV_FORMAT_DOUBLE);
    m_mpv->observe(ObserveVid, N::Vid, MPV_FORMAT_STRING);
    m_mpv->observe(ObserveFrameDrops, N::FrameDropCount, MPV_FORMAT_INT64);
    m_mpv->observe(ObserveDecoderFrameDrops, N::DecoderFrameDropCount, MPV_FORMAT_INT64);
    m_mpv->observe(ObserveCurrentAo, N::CurrentAo, MPV_FORMAT_STRING);
    m_mpv->setDoubleAsync(MpvName::Speed, m_rate);
    m_engineReady = true;
    return true;
}

void MpvSession::setViewReady(bool ready) {
    m_viewReady = ready || m_output == Output::OwnWindow;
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
    // Nothing to open again: no file, or none asked of the player yet.
    if (m_file.entry < 0 && m_file.load == 0 && !m_pendingLoad)
        return;
    // Lost again before the file was back: how it stood the first time.
    if (!m_reopen.active)
        m_reopen = Reopen{m_file.opened, m_file.timePos, m_paused, m_stopped};
    // What the ending playback still reports is not ours, nor is the answer
    // to a load still on its way (its video has no view to open in).
    m_file.load = 0;
    m_file.entry = -1;
    m_file.started = false;
    m_file.loadedEvent = false;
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
    case MPV_EVENT_SHUTDOWN:
        if (!m_file.opened && (m_file.load != 0 || m_file.entry >= 0))
            failNow(Failure::NotLoaded, MPV_ERROR_LOADING_FAILED,
                    mpvErrorSentence(MPV_ERROR_LOADING_FAILED, shownName()));
        break;
    default:
        break;
    }
}

void MpvSession::loadAnswered(uint64_t id, int64_t entry) {
    if (id != m_file.load || m_file.failed)
        return;
    if (entry < 0) {
        failNow(Failure::NotLoaded, int(entry),
                mpvErrorSentence(MPV_ERROR_LOADING_FAILED, shownName()));
        return;
    }
    m_file.entry = entry;
}

void MpvSession::handleAnswer(uint64_t question, const mpv_event_property& value) {
    // Answers about a file that was replaced before it started are not ours.
    if (question == AskTimePos && m_file.started && !m_client->seeking())
        m_file.timePos = MpvClient::doubleOf(value, m_file.timePos);
}

void MpvSession::handleFileLoaded() {
    // Loaded events of a file that was replaced before it started are not ours.
    if (!m_file.started || m_file.loadedEvent || m_file.failed)
        return;
    m_file.loadedEvent = true;
    // What the open and positions in frames need.
    if (!m_client->askFileInfo())
        failNow(Failure::NotLoaded, MPV_ERROR_LOADING_FAILED,
                mpvErrorSentence(MPV_ERROR_LOADING_FAILED, shownName()));
}

void MpvSession::fileInfoKnown(const MpvClient::FileInfo& info) {
    if (!m_file.started || m_file.loaded || m_file.failed)
        return;
    m_vid = info.vid;
    if (info.duration > 0)
        m_file.duration = info.duration;
    if (info.containerFps > 0)
        m_file.containerFps = info.containerFps;
    if (info.fileFormat == QLatin1String(MpvName::FormatMpegPs))
        m_mpv->setDoubleAsync(MpvName::HrSeekDemuxerOffset, MpvName::MpegPsSeekOffset);
    m_file.loaded = true;
    m_file.hasVideo = !m_vid.isEmpty() && m_vid != QLatin1String("no");
    m_file.albumArt = m_file.hasVideo && info.albumArt;
    if (m_reopen.active) {
        // Back after the view lost its render context: where it was, as it was.
        const Reopen was = m_reopen;
        m_reopen = Reopen{};
        m_openBound.stop();
        seekSeconds(was.position);
        m_stopped = was.stopped;
        if (!was.paused)
            writePause(false);
        return;
    }
    maybeComplete();
}

void MpvSession::handleEndFile(const mpv_event_end_file& endFile) {
    if (endFile.playlist_entry_id != m_file.entry || m_file.entry < 0)
        return;
    switch (endFile.reason) {
    case MPV_END_FILE_REASON_ERROR:
        failNow(Failure::Error, endFile.error, mpvErrorSentence(endFile.error, shownName()));
        break;
    case MPV_END_FILE_REASON_REDIRECT:
        // A playlist (or a folder) names other files; the control plays only
        // the file it was given.
        m_mpv->commandAsync(0, {MpvName::Stop});
        failNow(Failure::Playlist, MPV_ERROR_UNKNOWN_FORMAT,
                tr("The file \"%1\" is a playlist, not a media file.").arg(shownName()));
        break;
    case MPV_END_FILE_REASON_EOF: {
        // With keep-open the player stays at the end; should it leave the file
        // anyway, the play is over.
        const bool running = !m_stopped && !m_paused;
        m_file.eof = true;
        m_stopped = true;
        m_paused = true;
        if (!m_file.loaded)
            failNow(Failure::Ended, MPV_ERROR_NOTHING_TO_PLAY,
                    mpvErrorSentence(MPV_ERROR_NOTHING_TO_PLAY, shownName()));
        else if (running)
            emit playEnded();
        break;
    }
    default:
        // Stopped or ended by something else before it was open.
        if (!m_file.opened)
            failNow(Failure::Ended, MPV_ERROR_LOADING_FAILED,
                    mpvErrorSentence(MPV_ERROR_LOADING_FAILED, shownName()));
        break;
    }
}

void MpvSession::handleProperty(uint64_t id, const mpv_event_property& property) {
    if (id == ObservePause) {
        // While a pause of ours is on its way, what the player reports is
        // older than it.
        if (!m_client->pauseInFlight())
            m_paused = MpvClient::flagOf(property, m_paused);
        return;
    }
    if (id == ObserveFrameDrops || id == ObserveDecoderFrameDrops) {
        (id == ObserveFrameDrops ? m_framesDropped : m_decoderFramesDropped) =
            MpvClient::intOf(property, 0);
        return;
    }
    if (id == ObserveCurrentAo) {
        m_currentAo = MpvClient::stringOf(property);
        return;
    }
    if (id == ObserveVid) {
        m_vid = MpvClient::stringOf(property);
        // A video whose picture cannot be decoded or shown loses its video
        // track before it could open.
        if (m_file.loaded && m_file.hasVideo && !m_file.opened && m_vid == QLatin1String("no"))
            failNow(Failure::Picture, MPV_ERROR_VO_INIT_FAILED,
                    tr("The picture of \"%1\" cannot be shown: its video format is not "
                       "supported.")
                        .arg(shownName()));
        return;
    }
    // Everything below belongs to a file: values of a file being replaced are
    // not kept.
    if (!m_file.started)
        return;
    switch (id) {
    case ObserveTimePos:
        if (!m_client->seeking())
            m_file.timePos = MpvClient::doubleOf(property, m_file.timePos);
        break;
    case ObserveDuration:
        m_file.duration = MpvClient::doubleOf(property, m_file.duration);
        break;
    case ObserveEof: {
        const bool was = m_file.eof;
        m_file.eof = MpvClient::flagOf(property, false);
        if (m_file.eof && !was) {
            endOfPlay();
            maybeComplete();
        }
        break;
    }
    case ObserveDisplayWidth:
    case ObserveDisplayHeight:
        // The size goes away with the video output (while the view changes
        // windows, say): the picture keeps its last size meanwhile.
        if (MpvClient::intOf(property, 0) <= 0)
            break;
        (id == ObserveDisplayWidth ? m_file.displayWidth : m_file.displayHeight) =
            MpvClient::intOf(property, 0);
        if (m_file.opened)
            emit pictureSizeChanged();
        else
            maybeComplete();
        break;
    case ObserveContainerFps:
        m_file.containerFps = MpvClient::doubleOf(property, 0);
        break;
    case ObserveEstimatedFps:
        m_file.estimatedFps = MpvClient::doubleOf(property, 0);
        break;
    default:
        break;
    }
}

void MpvSession::maybeComplete() {
    if (!m_file.loaded || m_file.opened || m_file.failed)
        return;
    if (m_output == Output::Rendered && m_file.hasVideo &&
        (m_file.displayWidth <= 0 || m_file.displayHeight <= 0)) {
        // The player has reached the end without a picture (a video track
        // with no frames): none will come.
        if (m_file.eof) {
            qCWarning(m_log) << m_fileName << "reached its end before its first picture";
            failNow(Failure::Picture, MPV_ERROR_NOTHING_TO_PLAY,
                    mpvErrorSentence(MPV_ERROR_NOTHING_TO_PLAY, shownName()));
        }
        return;
    }
    m_openBound.stop();
    m_file.opened = true;
    m_stopped = true;
    emit opened();
}

void MpvSession::openTookTooLong() {
    if (m_file.opened || m_file.failed || m_pendingLoad)
        return;
    qCWarning(m_log) << "libmpv did not finish opening" << m_fileName << "in" << m_openBoundMs
                     << "ms (loaded:" << m_file.loaded << "picture size:" << m_file.displayWidth
                     << "x" << m_file.displayHeight << ")";
    m_mpv->commandAsync(0, {MpvName::Stop});
    failNow(Failure::TooSlow, MPV_ERROR_LOADING_FAILED,
            tr("The file \"%1\" took too long to open.").arg(shownName()));
}

void MpvSession::setOpenBound(int ms) {
    m_openBoundMs = ms;
}

void MpvSession::failNow(Failure::Why why, int code, const QString& description) {
    if (m_file.failed)
        return;
    m_openBound.stop();
    const bool afterOpen = m_file.opened;
    m_file.failed = true;
    m_pendingLoad = false;
    m_stopped = true;
    m_paused = true;
    qCWarning(m_log) << "open or play failed:" << code << mpvErrorText(code, *m_library)
                     << description;
    emit failed(Failure{why, code, description, m_refusal, afterOpen});
}

void MpvSession::failLater(Failure::Why why, int code, const QString& description,
                           const QString& refusal) {
    // Refusals found before the player sees the file are told from the event
    // loop, like the player's own errors, and only if no other file was asked
    // for meanwhile.
    m_post.later([this, why, code, description, refusal] {
        m_refusal = refusal;
        failNow(why, code, description);
    });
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
    m_refusal.clear();
    if (m_client)
        m_client->forgetFile();
    m_reopen = Reopen{};
    m_openBound.stop();
    m_post.renew();
    emit fileChanged();
    if (!m_engineReady) {
        failLater(Failure::NotStarted, MPV_ERROR_UNINITIALIZED,
                  tr("The movie player could not be started."));
        return;
    }
    if (fileName.isEmpty()) {
        m_mpv->commandAsync(0, {MpvName::Stop});
        return;
    }
    if (const MpvClient::Refusal refusal = MpvClient::refusal(fileName); !refusal.isNull()) {
        qCWarning(m_log) << "refused" << fileName << "-" << refusal.reason;
        m_mpv->commandAsync(0, {MpvName::Stop});
        failLater(Failure::Refused, refusal.code,
                  refusal.message.isEmpty() ? mpvErrorSentence(refusal.code, shownName())
                                            : refusal.message,
                  refusal.message);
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
    writePause(true);
    m_mpv->setDoubleAsync(MpvName::HrSeekDemuxerOffset, 0);
    // Answers about an earlier load of the same file (before the view was
    // lost) are not about this one: the client forgets them with the load.
    m_file.load = m_client->load(m_loadPath);
    if (m_file.load == 0) {
        failLater(Failure::NotLoaded, MPV_ERROR_LOADING_FAILED,
                  mpvErrorSentence(MPV_ERROR_LOADING_FAILED, shownName()));
        return;
    }
    m_openBound.start(m_openBoundMs);
}

void MpvSession::writePause(bool paused) {
    m_paused = paused;
    m_client->writePause(paused);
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
    m_client->ask(AskTimePos, MpvName::TimePos, MPV_FORMAT_DOUBLE);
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
    writePause(true);
    emit playEnded();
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
    // The player fell back to silence when the sound server went away or was
    // not there when it started; it stays silent until its audio output is
    // opened again, and the server may be back.
    if (m_currentAo == QLatin1String(MpvName::AoNull)) {
        qCInfo(m_log) << "the sound plays nowhere; opening the sound output again";
        m_mpv->commandAsync(0, {MpvName::AoReload});
    }
    writePause(false);
}

void MpvSession::pause() {
    if (!m_file.opened)
        return;
    m_stopped = false;
    writePause(true);
}

void MpvSession::stop() {
    if (!m_file.opened)
        return;
    writePause(true);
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
        m_mpv->setDoubleAsync(MpvName::Speed, m_rate);
}

void MpvSession::setDisplayMode(int mode) {
    if (mode != 0 && mode != 1)
        throw VistrelError(tr("Invalid display mode %1").arg(mode));
    m_displayMode = mode;
}

bool MpvSession::seekUnderWay() const {
    return m_client && m_client->seeking();
}

qint64 MpvSession::framesDropped() const {
    // Frames the output left out, and those the decoder did (each counted
    // once: the older names of these counters are the same counters).
    return m_framesDropped + m_decoderFramesDropped;
}
