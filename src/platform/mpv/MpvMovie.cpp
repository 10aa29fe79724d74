#include "platform/mpv/MpvMovie.h"

#include "platform/Engines.h"
#include "platform/VistrelError.h"
#include "platform/mpv/MpvGlView.h"
#include "platform/mpv/MpvHandle.h"
#include "platform/mpv/MpvProperties.h"
#include "platform/mpv/MpvQueue.h"
#include "platform/mpv/MpvSwView.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <clocale>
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
    SeekReply,
};

// Every OpenGL widget shares one group of contexts, so that Qt keeps the view's
// context when the view changes windows (full screen and back, or the form
// moving the control into its panel). Set before the application object is
// made, as Qt requires; the program entry sets it too.
const bool g_sharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

constexpr int AudioPictureSide = 64;
// How long a control on the screen waits for OpenGL before it draws in
// software.
constexpr int GlGraceMs = 3000;

// Platforms on which Qt offers no OpenGL widgets at all.
bool platformWithoutGlWidgets() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
           platform == QLatin1String("vnc");
}

bool openGlAvailable() {
    if (qEnvironmentVariable("VISTREL_MOVIE_RENDER") == QLatin1String("software"))
        return false;
    if (platformWithoutGlWidgets())
        return false;
    static const bool canCreate = [] {
        QOpenGLContext probe;
        return probe.create();
    }();
    return canCreate;
}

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

MpvMovie::MpvMovie(QWidget* parent) : TActiveMovie(parent) {
    // libmpv refuses to start unless numbers are formatted the C way; the
    // program entry sets this as well, right after the application object.
    std::setlocale(LC_NUMERIC, "C");
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_glGrace.setSingleShot(true);
    m_glGrace.setInterval(GlGraceMs);
    connect(&m_glGrace, &QTimer::timeout, this, [this] {
        if (!m_pendingLoad || !m_view || m_view->isReady() || m_view->isSoftware())
            return;
        // Only a window on the screen gives OpenGL its chance.
        const QWindow* shown = window()->windowHandle();
        if (shown && shown->isExposed())
            viewFailed();
        else
            m_glGrace.start();
    });
    setUpPlayer();
    createView(!openGlAvailable());
}

MpvMovie::~MpvMovie() {
    if (m_mpv && *m_mpv)
        mpv_set_wakeup_callback(m_mpv->get(), nullptr, nullptr);
    // The view frees the render context (with its OpenGL context current)
    // before the player goes.
    delete m_viewWidget;
    m_viewWidget = nullptr;
    m_view = nullptr;
    delete m_fullScreenWindow.data();
    m_mpv.reset();
}

void MpvMovie::setUpPlayer() {
    m_mpv = std::make_unique<MpvHandle>();
    if (!*m_mpv)
        return;
    namespace N = MpvName;
    m_mpv->applySafeDefaults();
    const std::pair<const char*, const char*> options[] = {
        {N::Vo, N::VoLibmpv},
        // At the end the player stays where it is; the control decides what
        // comes next (another play or stop).
        {N::KeepOpenPause, N::No},
        // No messages of mpv's own drawn over the picture.
        {N::OsdLevel, "0"},
        // Frames are drawn on the UI thread, which must never wait for a
        // frame's display time.
        {N::VideoTimingOffset, "0"},
        {N::AudioPitchCorrection, N::Yes},
        {N::HrSeek, N::Yes},
        // Decoding stays on the processor: no probing for GPU decoders that a
        // desktop machine may not have.
        {N::Hwdec, N::No},
        {N::GpuHwdecInterop, N::No},
    };
    for (const auto& [name, value] : options)
        m_mpv->setOption(name, value);
    // Without a running player every open fails with a clear error.
    if (!m_mpv->initialize())
        return;
    mpv_handle* h = m_mpv->get();
    mpv_observe_property(h, ObservePause, N::Pause, MPV_FORMAT_FLAG);
    mpv_observe_property(h, ObserveTimePos, N::TimePos, MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, ObserveDuration, N::Duration, MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, ObserveEof, N::EofReached, MPV_FORMAT_FLAG);
    mpv_observe_property(h, ObserveDisplayWidth, N::VideoDisplayWidth, MPV_FORMAT_INT64);
    mpv_observe_property(h, ObserveDisplayHeight, N::VideoDisplayHeight, MPV_FORMAT_INT64);
    mpv_observe_property(h, ObserveContainerFps, N::ContainerFps, MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, ObserveEstimatedFps, N::EstimatedVfFps, MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, ObserveVid, N::Vid, MPV_FORMAT_STRING);
    mpv_set_wakeup_callback(h, &MpvMovie::wakeup, this);
    m_engineReady = true;
}

void MpvMovie::createView(bool software) {
    MpvView::Hooks hooks;
    // The hooks may come from inside initializeGL: act on them from the event
    // loop, with no OpenGL context current.
    hooks.ready = [this] {
        QMetaObject::invokeMethod(this, &MpvMovie::viewReady, Qt::QueuedConnection);
    };
    hooks.lost = [this] { viewLost(); };
    hooks.failed = [this] {
        QMetaObject::invokeMethod(this, &MpvMovie::viewFailed, Qt::QueuedConnection);
    };
    if (!m_engineReady) {
        // No player, nothing to show: a plain black software view stands in.
        software = true;
    }
    if (software) {
        auto* view = new MpvSwView(*m_mpv, hooks, this);
        m_view = view;
        m_viewWidget = view;
    } else {
        auto* view = new MpvGlView(*m_mpv, hooks, this);
        m_view = view;
        m_viewWidget = view;
    }
    m_viewWidget->setFocusPolicy(Qt::NoFocus);
    m_viewWidget->installEventFilter(this);
    if (m_fullScreen && m_fullScreenWindow)
        m_fullScreenWindow->layout()->addWidget(m_viewWidget);
    else
        m_viewWidget->setGeometry(rect());
    updateViewVisibility();
}

void MpvMovie::viewReady() {
    if (!m_view || !m_view->isReady())
        return;
    m_glGrace.stop();
    startPendingLoad();
}

void MpvMovie::viewLost() {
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

void MpvMovie::viewFailed() {
    if (!m_view || m_view->isSoftware())
        return;
    // OpenGL cannot be had here: draw in software from now on.
    QWidget* old = m_viewWidget;
    m_view = nullptr;
    m_viewWidget = nullptr;
    delete old;
    createView(true);
}

void MpvMovie::wakeup(void* self) {
    // On a libmpv thread: queue one drain, touch nothing else.
    auto* movie = static_cast<MpvMovie*>(self);
    queueOnce(movie->m_drainPosted, movie, &MpvMovie::drainEvents);
}

void MpvMovie::drainEvents() {
    m_drainPosted = false;
    QPointer<MpvMovie> alive(this);
    // A handler of OnOpenComplete or OnError may run a nested event loop (a
    // message box) that drains as well; each event is handled once either way.
    while (alive && m_engineReady) {
        const mpv_event* event = mpv_wait_event(m_mpv->get(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvMovie::handleEvent(const mpv_event& event) {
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
    case MPV_EVENT_COMMAND_REPLY:
        if (event.reply_userdata == SeekReply) {
            --m_seekReplies;
            // A refused seek brings no playback restart.
            if (event.error < 0 && m_seekReplies == 0 && m_seeking) {
                m_seeking = false;
                syncPosition();
            }
        }
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        // The restart after the last seek sent: the position is the player's
        // own again.
        if (m_seeking && m_seekReplies == 0) {
            m_seeking = false;
            syncPosition();
        }
        break;
    default:
        break;
    }
}

void MpvMovie::handleFileLoaded() {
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

void MpvMovie::handleEndFile(const mpv_event_end_file& endFile) {
    if (endFile.playlist_entry_id != m_file.entry || m_file.entry < 0)
        return;
    switch (endFile.reason) {
    case MPV_END_FILE_REASON_ERROR:
        failNow(endFile.error, describeEngineError(endFile.error));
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

void MpvMovie::handleProperty(uint64_t id, const mpv_event_property& property) {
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
        if (!m_seeking && doubleValue(property, &value))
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
            applyPictureSize();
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

void MpvMovie::maybeComplete() {
    if (!m_file.loaded || m_file.opened || m_file.failed)
        return;
    if (m_file.hasVideo && (m_file.displayWidth <= 0 || m_file.displayHeight <= 0))
        return;
    m_file.opened = true;
    m_stopped = true;
    applyPictureSize();
    updateViewVisibility();
    update();
    emit OnOpenComplete();
}

void MpvMovie::failNow(int code, const QString& description) {
    if (m_file.failed)
        return;
    m_file.failed = true;
    m_pendingLoad = false;
    m_stopped = true;
    m_paused = true;
    emit OnError(code, description, QString::fromLatin1(ErrorSource));
}

void MpvMovie::failLater(int code, const QString& description) {
    // Refusals found before the player sees the file are told from the event
    // loop, like the player's own errors, and only if no other file was asked
    // for meanwhile.
    const quint64 serial = m_loadSerial;
    QMetaObject::invokeMethod(
        this,
        [this, serial, code, description] {
            if (serial == m_loadSerial)
                failNow(code, description);
        },
        Qt::QueuedConnection);
}

QString MpvMovie::shownName() const {
    return QFileInfo(m_fileName).fileName();
}

QString MpvMovie::describeEngineError(int code) const {
    const QString name = shownName();
    switch (code) {
    case MPV_ERROR_UNKNOWN_FORMAT:
        return tr("The file \"%1\" is not in a media format that can be played, or it is "
                  "damaged.")
            .arg(name);
    case MPV_ERROR_NOTHING_TO_PLAY:
        return tr("The file \"%1\" holds no sound or picture that can be played: it is damaged "
                  "or its format is not supported.")
            .arg(name);
    case MPV_ERROR_LOADING_FAILED:
        return tr("The file \"%1\" could not be opened.").arg(name);
    case MPV_ERROR_AO_INIT_FAILED:
        return tr("No sound output could be opened to play \"%1\".").arg(name);
    case MPV_ERROR_VO_INIT_FAILED:
        return tr("No video output could be opened to show \"%1\".").arg(name);
    default:
        return tr("Playing \"%1\" failed: the file is damaged or its format is not supported.")
            .arg(name);
    }
}

void MpvMovie::SetFileName(const QString& fileName) {
    m_fileName = fileName;
    ++m_loadSerial;
    m_file = FileState{};
    m_pendingLoad = false;
    m_stopped = true;
    m_playsDone = 0;
    m_seeking = false;
    m_reopen = Reopen{};
    updateViewVisibility();
    if (!m_engineReady) {
        failLater(MPV_ERROR_UNINITIALIZED, tr("The movie player could not be started."));
        return;
    }
    const QFileInfo info(fileName);
    QString refusal;
    int code = MPV_ERROR_LOADING_FAILED;
    if (fileName.isEmpty()) {
        m_mpv->command({MpvName::Stop});
        return;
    }
    if (!info.exists()) {
        refusal = tr("The file \"%1\" cannot be found.").arg(shownName());
    } else if (info.isDir()) {
        // The player would play the files inside a folder: refuse it here.
        refusal = tr("\"%1\" is a folder, not a media file.").arg(shownName());
    } else if (!info.isFile()) {
        // Pipes and devices could block the player or never end.
        refusal = tr("\"%1\" is not a regular file.").arg(shownName());
    } else {
        QFile probe(fileName);
        if (!probe.open(QIODevice::ReadOnly)) {
            refusal =
                tr("The file \"%1\" cannot be read: %2.").arg(shownName(), probe.errorString());
        } else if (probe.size() == 0) {
            refusal = tr("The file \"%1\" is empty.").arg(shownName());
            code = MPV_ERROR_UNKNOWN_FORMAT;
        }
    }
    if (!refusal.isEmpty()) {
        m_mpv->command({MpvName::Stop});
        failLater(code, refusal);
        return;
    }
    m_loadPath = info.absoluteFilePath();
    m_pendingLoad = true;
    if (isVisible())
        awaitOpenGl();
    startPendingLoad();
}

void MpvMovie::startPendingLoad() {
    // Video can only open once the view has its render context; an OpenGL
    // view gets it when it is first shown.
    if (!m_pendingLoad || !m_view || !m_view->isReady())
        return;
    m_pendingLoad = false;
    m_mpv->setFlag(MpvName::Pause, true);
    m_paused = true;
    m_mpv->setDouble(MpvName::HrSeekDemuxerOffset, 0);
    const QByteArray path = QFile::encodeName(m_loadPath);
    mpv_node result;
    const int status = m_mpv->command({MpvName::LoadFile, path.constData()}, &result);
    if (status < 0) {
        failLater(status, describeEngineError(MPV_ERROR_LOADING_FAILED));
        return;
    }
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], MpvName::PlaylistEntryId) == 0 &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                m_file.entry = result.u.list->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);
}

double MpvMovie::frameRate() const {
    return m_file.containerFps > 0 ? m_file.containerFps : m_file.estimatedFps;
}

double MpvMovie::toUnit(double seconds, bool whole) const {
    const double fps = frameRate();
    if (m_displayMode != 1 || fps <= 0)
        return seconds;
    // A frame's time may come back a hair below its exact value; a thousandth
    // of a frame keeps it from reading as the frame before.
    return whole ? std::round(seconds * fps) : std::floor(seconds * fps + 1e-3);
}

double MpvMovie::fromUnit(double value) const {
    const double fps = frameRate();
    if (m_displayMode != 1 || fps <= 0)
        return value;
    return value / fps;
}

double MpvMovie::Duration() const {
    return m_file.opened ? toUnit(m_file.duration, true) : 0;
}

double MpvMovie::CurrentPosition() const {
    return m_file.opened ? toUnit(m_file.timePos, false) : 0;
}

void MpvMovie::SetCurrentPosition(double position) {
    if (std::isnan(position))
        throw VistrelError(tr("Invalid position"));
    seekSeconds(fromUnit(position));
}

double MpvMovie::SelectionStart() const {
    return toUnit(m_selectionStart, false);
}

void MpvMovie::SetSelectionStart(double position) {
    if (std::isnan(position))
        throw VistrelError(tr("Invalid position"));
    m_selectionStart = std::max(0.0, fromUnit(position));
}

void MpvMovie::seekSeconds(double seconds) {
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
    if (m_mpv->seekAsync(SeekReply, seconds, MpvName::SeekAbsoluteExact) >= 0) {
        ++m_seekReplies;
        m_seeking = true;
    }
}

void MpvMovie::syncPosition() {
    m_file.timePos = m_mpv->getDouble(MpvName::TimePos, m_file.timePos);
}

void MpvMovie::endOfPlay() {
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

int MpvMovie::CurrentState() const {
    if (!m_file.opened || m_stopped)
        return Stopped;
    return m_paused ? Paused : Running;
}

void MpvMovie::SetPlayCount(int count) {
    // The count of plays already made stays: writing the same value again, as
    // the status display does ten times a second, changes nothing.
    m_playCount = count;
}

void MpvMovie::Run() {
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

void MpvMovie::Pause() {
    if (!m_file.opened)
        return;
    m_stopped = false;
    m_paused = true;
    m_mpv->setFlag(MpvName::Pause, true);
}

void MpvMovie::Stop() {
    if (!m_file.opened)
        return;
    m_paused = true;
    m_mpv->setFlag(MpvName::Pause, true);
    m_stopped = true;
    m_playsDone = 0;
    seekSeconds(m_selectionStart);
}

void MpvMovie::SetRate(double rate) {
    if (!(rate > 0) || std::isinf(rate))
        throw VistrelError(tr("Invalid rate %1").arg(rate));
    // The player's own limits.
    m_rate = std::clamp(rate, 0.01, 100.0);
    if (m_engineReady)
        m_mpv->setDouble(MpvName::Speed, m_rate);
}

void MpvMovie::SetDisplayMode(int mode) {
    if (mode != 0 && mode != 1)
        throw VistrelError(tr("Invalid display mode %1").arg(mode));
    m_displayMode = mode;
}

void MpvMovie::SetMovieWindowSize(int size) {
    if (size < 0 || size > 4)
        throw VistrelError(tr("Invalid movie window size %1").arg(size));
    m_windowSize = size;
    applyPictureSize();
}

QSize MpvMovie::pictureSize() const {
    if (!m_file.opened)
        return size();
    if (!m_file.hasVideo)
        return {AudioPictureSide, AudioPictureSide};
    const auto w = double(m_file.displayWidth);
    const auto h = double(m_file.displayHeight);
    switch (m_windowSize) {
    case 1:
        return {int(2 * w), int(2 * h)};
    case 2:
    case 3:
    case 4: {
        // The largest picture of the video's shape that covers a sixteenth,
        // a quarter or a half of the screen.
        const int parts = m_windowSize == 2 ? 16 : m_windowSize == 3 ? 4 : 2;
        const QScreen* s = screen();
        const QSize screenSize = s ? s->geometry().size() : QSize(int(w), int(h));
        const double area = double(screenSize.width()) * screenSize.height() / parts;
        const double scale = std::sqrt(area / (w * h));
        return {int(std::floor(w * scale)), int(std::floor(h * scale))};
    }
    default:
        return {int(w), int(h)};
    }
}

void MpvMovie::applyPictureSize() {
    if (m_file.opened)
        resize(pictureSize());
}

void MpvMovie::updateViewVisibility() {
    if (!m_viewWidget)
        return;
    // Audio-only media show our own picture, painted by the control itself.
    const bool audioOnly = m_file.opened && !m_file.hasVideo;
    m_viewWidget->setVisible(!audioOnly);
    if (m_fullScreenWindow)
        m_fullScreenWindow->update();
}

void MpvMovie::showEvent(QShowEvent*) {
    awaitOpenGl();
}

void MpvMovie::awaitOpenGl() {
    // An OpenGL view gets its render context once shown; should that never
    // happen, the software view takes over after a while.
    if (m_pendingLoad && m_view && !m_view->isReady() && !m_view->isSoftware())
        m_glGrace.start();
}

void MpvMovie::resizeEvent(QResizeEvent*) {
    if (m_viewWidget && m_viewWidget->parentWidget() == this)
        m_viewWidget->setGeometry(rect());
}

QImage MpvMovie::audioPicture() {
    QImage picture(AudioPictureSide, AudioPictureSide, QImage::Format_RGB32);
    picture.fill(QColor(0x1c, 0x24, 0x48));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0xf0, 0xf0));
    // Two beamed eighth notes.
    auto head = [&p](QPointF centre) {
        p.save();
        p.translate(centre);
        p.rotate(-20);
        p.drawEllipse(QRectF(-7, -5, 14, 10));
        p.restore();
    };
    head({20, 46});
    head({44, 40});
    p.drawRect(QRectF(25, 16, 3, 30));
    p.drawRect(QRectF(49, 10, 3, 30));
    QPainterPath beam;
    beam.moveTo(25, 16);
    beam.lineTo(52, 10);
    beam.lineTo(52, 18);
    beam.lineTo(25, 24);
    beam.closeSubpath();
    p.drawPath(beam);
    return picture;
}

void MpvMovie::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_file.opened && !m_file.hasVideo && !m_fullScreen)
        painter.drawImage(rect(), audioPicture());
    else
        painter.fillRect(rect(), Qt::black);
}

QImage MpvMovie::CurrentFrame() const {
    if (!m_file.opened)
        return {};
    if (!m_file.hasVideo)
        return audioPicture();
    return m_view ? m_view->picture() : QImage();
}

bool MpvMovie::HasVideo() const {
    return m_file.opened && m_file.hasVideo;
}

bool MpvMovie::softwareRendering() const {
    return m_view && m_view->isSoftware();
}

void MpvMovie::SetFullScreenMode(bool on) {
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    if (on)
        enterFullScreen();
    else
        leaveFullScreen();
}

void MpvMovie::enterFullScreen() {
    if (!m_fullScreenWindow) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setWindowTitle(window->tr("Vistrel"));
        window->setAutoFillBackground(true);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, Qt::black);
        window->setPalette(palette);
        window->setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        window->installEventFilter(this);
        m_fullScreenWindow = window;
    }
    QWidget* window = m_fullScreenWindow;
    if (QScreen* s = screen()) {
        window->setScreen(s);
        window->setGeometry(s->geometry());
    }
    window->layout()->addWidget(m_viewWidget);
    updateViewVisibility();
    window->showFullScreen();
    window->raise();
    window->activateWindow();
    window->setFocus();
    update();
}

void MpvMovie::leaveFullScreen() {
    if (m_viewWidget && m_viewWidget->parentWidget() != this) {
        m_viewWidget->setParent(this);
        m_viewWidget->setGeometry(rect());
    }
    updateViewVisibility();
    if (m_fullScreenWindow)
        m_fullScreenWindow->hide();
    update();
}

bool MpvMovie::eventFilter(QObject* watched, QEvent* event) {
    const bool ours = watched == m_fullScreenWindow.data() || watched == m_viewWidget;
    if (!ours || !m_fullScreen)
        return TActiveMovie::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            SetFullScreenMode(false);
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        SetFullScreenMode(false);
        return true;
    case QEvent::Close:
        // Closing the full-screen window only leaves full screen.
        event->ignore();
        SetFullScreenMode(false);
        return true;
    case QEvent::Paint:
        if (watched == m_fullScreenWindow.data() && m_file.opened && !m_file.hasVideo) {
            QPainter painter(m_fullScreenWindow);
            const QImage picture = audioPicture();
            QRect place(QPoint(), picture.size());
            place.moveCenter(m_fullScreenWindow->rect().center());
            painter.drawImage(place, picture);
        }
        break;
    default:
        break;
    }
    return TActiveMovie::eventFilter(watched, event);
}

TActiveMovie* CreateMovieControl(QWidget* parent) {
    return new MpvMovie(parent);
}
