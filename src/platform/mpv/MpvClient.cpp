#include "platform/mpv/MpvClient.h"

#include "platform/MediaFile.h"
#include "platform/UiPost.h"
#include "platform/mpv/MpvHandle.h"
#include "platform/mpv/MpvProperties.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {
// The reply id of the seeks; loads take the ids after it.
constexpr uint64_t SeekReplyId = MpvClient::FirstOwnReply;
// Questions: this bit, the number of the file above the question's own.
constexpr uint64_t QuestionReply = MpvClient::FirstOwnReply | (uint64_t(1) << 61);
constexpr uint64_t PauseReplyId = MpvClient::FirstOwnReply | (uint64_t(1) << 60);
constexpr int QuestionBits = 8;
constexpr uint64_t QuestionMask = (uint64_t(1) << QuestionBits) - 1;
constexpr uint64_t FileMask = (uint64_t(1) << 52) - 1;

// The client's own questions about a loaded file, asked in this order: the
// last answer completes what the open needs.
enum InfoQuestion : uint64_t {
    InfoVid = 128,
    InfoAlbumArt,
    InfoDuration,
    InfoContainerFps,
    InfoFileFormat,
};
} // namespace

MpvClient::MpvClient(std::shared_ptr<MpvLibrary> library, QObject* parent)
    : QObject(parent), m_library(std::move(library)) {}

MpvClient::~MpvClient() {
    if (m_mpv)
        m_mpv->setWakeupCallback(nullptr, nullptr);
}

bool MpvClient::start(Options options) {
    return start(options, {}, {});
}

bool MpvClient::start(Options options, Options more, Options last) {
    if (m_mpv)
        return m_running;
    m_mpv = std::make_unique<MpvHandle>(m_library);
    if (!*m_mpv)
        return false;
    m_mpv->applySafeDefaults();
    for (const Options& list : {options, more, last})
        for (const auto& [name, value] : list)
            m_mpv->setOption(name, value);
    if (!m_mpv->initialize())
        return false;
    m_mpv->setWakeupCallback(
        [](void* self) {
            // On one of libmpv's threads: queue one drain, touch nothing else.
            auto* client = static_cast<MpvClient*>(self);
            UiPost::once(client->m_drainPosted, client, [client] { client->drainEvents(); });
        },
        this);
    m_running = true;
    return true;
}

bool MpvClient::startPlayer(Video video) {
    namespace N = MpvName;
    const Options common = {
        // At the end the player stays where it is; its user decides what
        // comes next (another play or stop).
        {N::KeepOpenPause, N::No},
        // No messages of mpv's own drawn over the picture.
        {N::OsdLevel, N::Zero},
        {N::AudioPitchCorrection, N::Yes},
        {N::HrSeek, N::Yes},
        // Decoding stays on the processor: no probing for GPU decoders that a
        // desktop machine may not have.
        {N::Hwdec, N::No},
        {N::GpuHwdecInterop, N::No},
    };
    // Frames are drawn on the UI thread, which must never wait for a frame's
    // display time.
    const Options rendered = {{N::Vo, N::VoLibmpv}, {N::VideoTimingOffset, N::Zero}};
    // A plain window on the desktop (never the console's screen), also with
    // a software renderer; with no display at all the sound still plays.
    const Options ownWindow = {
        {N::ForceWindow, N::No},      {N::Vo, N::VoWindowChain},
        {N::GpuApi, N::GpuApiOpenGl}, {N::GpuContext, N::GpuContextChain},
        {N::GpuSw, N::Yes},
    };
    return start(common, video == Video::Rendered ? rendered : ownWindow, {});
}

MpvClient::Refusal MpvClient::refusal(const QString& fileName) {
    if (const QString problem = MediaFileProblem(fileName); !problem.isNull())
        return {MPV_ERROR_LOADING_FAILED, problem, problem};
    if (const QString problem = MediaContentProblem(fileName); !problem.isNull())
        return {MPV_ERROR_UNKNOWN_FORMAT, QString(), problem};
    return {};
}

bool MpvClient::flagOf(const mpv_event_property& property, bool fallback) {
    if (property.format != MPV_FORMAT_FLAG || !property.data)
        return fallback;
    return *static_cast<const int*>(property.data) != 0;
}

double MpvClient::doubleOf(const mpv_event_property& property, double fallback) {
    if (property.format != MPV_FORMAT_DOUBLE || !property.data)
        return fallback;
    return *static_cast<const double*>(property.data);
}

int64_t MpvClient::intOf(const mpv_event_property& property, int64_t fallback) {
    if (property.format != MPV_FORMAT_INT64 || !property.data)
        return fallback;
    return *static_cast<const int64_t*>(property.data);
}

QString MpvClient::stringOf(const mpv_event_property& property) {
    if (property.format != MPV_FORMAT_STRING || !property.data)
        return {};
    return QString::fromUtf8(*static_cast<const char* const*>(property.data));
}

uint64_t MpvClient::load(const QString& path) {
    if (!m_running)
        return 0;
    // Always a path: mpv's stream layer would take a name such as
    // "udp://..." as an address on the network.
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const uint64_t id = ++m_lastLoad;
    forgetFile();
    if (!m_mpv->commandAsync(id, {MpvName::LoadFile, name.constData()}))
        return 0;
    return id;
}

void MpvClient::trackLoad(const mpv_event& event) {
    if (event.event_id != MPV_EVENT_COMMAND_REPLY || event.reply_userdata <= SeekReplyId ||
        event.reply_userdata > m_lastLoad)
        return;
    int64_t entry = event.error < 0 ? event.error : MPV_ERROR_GENERIC;
    const auto* reply = static_cast<const mpv_event_command*>(event.data);
    if (event.error >= 0 && reply && reply->result.format == MPV_FORMAT_NODE_MAP) {
        const mpv_node_list* map = reply->result.u.list;
        for (int i = 0; i < map->num; ++i) {
            if (qstrcmp(map->keys[i], MpvName::PlaylistEntryId) == 0 &&
                map->values[i].format == MPV_FORMAT_INT64)
                entry = map->values[i].u.int64;
        }
    }
    emit loadAnswered(event.reply_userdata, entry);
}

void MpvClient::forgetFile() {
    m_seeking = false;
    ++m_file;
    m_info = FileInfo{};
}

uint64_t MpvClient::questionId(uint64_t question) const {
    return QuestionReply | ((m_file & FileMask) << QuestionBits) | (question & QuestionMask);
}

bool MpvClient::ask(uint64_t question, const char* name, mpv_format format) {
    return m_running && m_mpv->getAsync(questionId(question), name, format);
}

bool MpvClient::askFileInfo() {
    using namespace MpvName;
    m_info = FileInfo{};
    // Their change events may come after the open is complete: asked now,
    // answered in this order.
    return ask(InfoVid, Vid, MPV_FORMAT_STRING) &&
           ask(InfoAlbumArt, CurrentVideoAlbumArt, MPV_FORMAT_STRING) &&
           ask(InfoDuration, Duration, MPV_FORMAT_DOUBLE) &&
           ask(InfoContainerFps, ContainerFps, MPV_FORMAT_DOUBLE) &&
           ask(InfoFileFormat, FileFormat, MPV_FORMAT_STRING);
}

void MpvClient::trackAnswer(const mpv_event& event) {
    const uint64_t id = event.reply_userdata;
    if (event.event_id == MPV_EVENT_SET_PROPERTY_REPLY && id == PauseReplyId) {
        if (m_pauseWrites > 0)
            --m_pauseWrites;
        return;
    }
    if (event.event_id != MPV_EVENT_GET_PROPERTY_REPLY || !event.data ||
        (id & QuestionReply) != QuestionReply ||
        ((id & ~QuestionReply) >> QuestionBits) != (m_file & FileMask))
        return;
    const auto& value = *static_cast<const mpv_event_property*>(event.data);
    switch (id & QuestionMask) {
    case InfoVid:
        m_info.vid = stringOf(value);
        break;
    case InfoAlbumArt:
        m_info.albumArt = stringOf(value) == QLatin1String(MpvName::Yes);
        break;
    case InfoDuration:
        m_info.duration = doubleOf(value, 0);
        break;
    case InfoContainerFps:
        m_info.containerFps = doubleOf(value, 0);
        break;
    case InfoFileFormat:
        m_info.fileFormat = stringOf(value);
        emit fileInfoKnown(m_info);
        break;
    default:
        emit answered(id & QuestionMask, value);
        break;
    }
}

void MpvClient::writePause(bool paused) {
    if (m_running && m_mpv->setFlagAsync(MpvName::Pause, paused, PauseReplyId))
        ++m_pauseWrites;
}

bool MpvClient::seek(double seconds) {
    if (!m_running || !m_mpv->seekAsync(SeekReplyId, seconds, MpvName::SeekAbsoluteExact))
        return false;
    ++m_seekReplies;
    m_seeking = true;
    return true;
}

void MpvClient::trackSeek(const mpv_event& event) {
    if (event.event_id == MPV_EVENT_COMMAND_REPLY && event.reply_userdata == SeekReplyId) {
        --m_seekReplies;
        // A refused seek brings no playback restart.
        if (event.error >= 0 || m_seekReplies > 0 || !m_seeking)
            return;
    } else if (event.event_id != MPV_EVENT_PLAYBACK_RESTART || !m_seeking || m_seekReplies > 0) {
        // Only the restart after the last seek sent says it has landed.
        return;
    }
    m_seeking = false;
    emit seekLanded();
}

void MpvClient::drainEvents() {
    QPointer<MpvClient> alive(this);
    // A handler may run a nested event loop (a message box) that drains as
    // well; each event is handled once either way.
    while (alive && m_running) {
        const mpv_event& next = m_mpv->nextEvent();
        if (next.event_id == MPV_EVENT_NONE)
            break;
        trackSeek(next);
        if (alive)
            trackLoad(next);
        if (alive)
            trackAnswer(next);
        if (alive)
            emit eventArrived(next);
    }
}
