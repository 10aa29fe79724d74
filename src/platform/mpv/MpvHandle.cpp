/*
 * Wraps one libmpv player and its render context, reaching libmpv through the function table of
 * the shared library object. Options are set first, then the player is initialized, and a render
 * context can be created on it for drawing. Commands and property changes are queued with a reply
 * id, and their answers come back as events. Two pieces of state are kept between drawing calls:
 * whether a skipped frame is still unshown, and which crop libmpv was last given. Without a
 * player, calls report failure or do nothing.
 */
#include "platform/mpv/MpvHandle.h"

#include "platform/mpv/MpvLog.h"
#include "platform/mpv/MpvProperties.h"

#include <cmath>
#include <utility>

#include <vector>

// Warnings (failures and their reasons) by default; QT_LOGGING_RULES turns on
// the rest ("vistrel.movie.info=true": the view chosen and why).
Q_LOGGING_CATEGORY(lcMovie, "vistrel.movie", QtWarningMsg)

MpvHandle::MpvHandle(std::shared_ptr<MpvLibrary> library)
    : m_library(std::move(library)), m_mpv(m_library->functions()), m_handle(m_mpv.mpv_create()) {}

// The render context goes first, while the player it belongs to still exists. endPlayer() then
// destroys the player on a thread of its own, so this returns without waiting for that, and it
// ignores a null handle.
MpvHandle::~MpvHandle() {
    freeRenderContext();
    m_library->endPlayer(m_handle);
}

bool MpvHandle::setOption(const char* name, const char* value) {
    return m_handle && m_mpv.mpv_set_option_string(m_handle, name, value) >= 0;
}

// Results are not looked at: an option that libmpv refuses leaves its own default in force, and
// the remaining ones are still set.
void MpvHandle::applySafeDefaults() {
    using namespace MpvName;
    const std::pair<const char*, const char*> options[] = {
        {Config, No},
        {LoadScripts, No},
        {LoadStatsOverlay, No},
        {LoadOsdConsole, No},
        {LoadAutoProfiles, No},
        {Ytdl, No},
        {LoadUnsafePlaylists, No},
        {AccessReferences, No},
        {DemuxerLavfOptions, LavfLocalFilesOnly},
        {InputDefaultBindings, No},
        {InputVoKeyboard, No},
        {Osc, No},
        {Terminal, No},
        {SubAuto, No},
        // Cover art in an audio file is not video.
        {AudioDisplay, No},
        {Idle, Yes},
        {KeepOpen, Yes},
        {Pause, Yes},
        {Ao, AoChain},
        {AudioClientName, ClientName},
    };
    for (const auto& [name, value] : options)
        setOption(name, value);
}

bool MpvHandle::initialize() {
    return m_handle && m_mpv.mpv_initialize(m_handle) >= 0;
}

bool MpvHandle::createRenderContext(mpv_render_param* params) {
    if (!m_handle || m_render)
        return false;
    if (m_mpv.mpv_render_context_create(&m_render, m_handle, params) < 0) {
        // A null m_render is what the other methods take as "no render context", so a failed
        // creation must leave it null for them and for a later attempt.
        m_render = nullptr;
        return false;
    }
    return true;
}

void MpvHandle::setRenderUpdateCallback(mpv_render_update_fn callback, void* data) {
    if (m_render)
        m_mpv.mpv_render_context_set_update_callback(m_render, callback, data);
}

void MpvHandle::freeRenderContext() {
    if (!m_render)
        return;
    // Detached before the free, so that libmpv no longer holds the caller's data pointer while the
    // context goes away.
    setRenderUpdateCallback(nullptr, nullptr);
    m_mpv.mpv_render_context_free(m_render);
    m_render = nullptr;
}

// True for a frame that is present and neither a redraw nor a repeat of an earlier one. A failed
// query counts as not new. The caller must have checked m_render.
bool MpvHandle::nextFrameIsNew() {
    mpv_render_frame_info info{};
    mpv_render_param next{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
    return m_mpv.mpv_render_context_get_info(m_render, next) >= 0 &&
           (info.flags & MPV_RENDER_FRAME_INFO_PRESENT) &&
           !(info.flags & (MPV_RENDER_FRAME_INFO_REDRAW | MPV_RENDER_FRAME_INFO_REPEAT));
}

MpvHandle::Drawn MpvHandle::renderFrame(mpv_render_param* params) {
    if (!m_render)
        return Drawn::Failed;
    // Asked before rendering, since the render takes the frame and the query would then describe
    // whatever comes next.
    const bool newFrame = nextFrameIsNew();
    if (m_mpv.mpv_render_context_render(m_render, params) < 0)
        return Drawn::Failed;
    // If skipFrame() took a new frame and the player then asks for a redraw, newFrame is false but
    // m_frameUnshown is true, so this drawing is FirstTime and the following redraw is Again. A
    // failed render returns earlier and leaves the flag set.
    const bool firstShowing = newFrame || m_frameUnshown;
    m_frameUnshown = false;
    return firstShowing ? Drawn::FirstTime : Drawn::Again;
}

bool MpvHandle::frameWaiting() {
    return m_render && (m_mpv.mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME);
}

void MpvHandle::skipFrame() {
    if (!m_render)
        return;
    const bool newFrame = nextFrameIsNew();
    int skip = 1;
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    // The flag is only ever set here, never cleared: skipping a redraw must not forget a new frame
    // skipped before it.
    if (m_mpv.mpv_render_context_render(m_render, params) >= 0 && newFrame)
        m_frameUnshown = true;
}

// For a 1920x1080 video in a 960x540 view, the zoom is log2(960 / 1920) = -1, which is half size.
// A crop starting at (240, 135) then gives pans of -240 / 960 = -0.25 and -135 / 540 = -0.25,
// moving the picture left and up by a quarter of its size.
bool MpvHandle::setCrop(QRect crop, QSize view, QSize video) {
    const Crop wanted{crop, view, video};
    if (wanted == m_crop)
        return true;
    // The sizes are divisors and the zoom takes a logarithm of their ratio, so none may be empty.
    if (!m_handle || crop.isEmpty() || view.isEmpty() || video.isEmpty())
        return false;
    using namespace MpvName;
    // The video at the view's scale with its top left corner at the view's,
    // moved so that crop's top left corner lands at the render's; pans are in
    // widths and heights of the scaled video, which is the view's size.
    const char* unscaled = Yes;
    // The chain stops at the first refusal, so some properties may already be changed when done is
    // false.
    const bool done =
        m_mpv.mpv_set_property(m_handle, VideoUnscaled, MPV_FORMAT_STRING, &unscaled) >= 0 &&
        setDouble(VideoZoom, std::log2(double(view.width()) / video.width())) &&
        setDouble(VideoAlignX, -1) && setDouble(VideoAlignY, -1) &&
        setDouble(VideoPanX, -double(crop.x()) / view.width()) &&
        setDouble(VideoPanY, -double(crop.y()) / view.height());
    if (!done) {
        qCWarning(lcMovie) << "software view: libmpv refused to draw a part of the picture;"
                           << "drawing all of it";
        m_crop = wanted; // so that clearCrop() undoes whatever was set
        clearCrop();
        return false;
    }
    m_crop = wanted;
    return true;
}

void MpvHandle::clearCrop() {
    // With no crop recorded the properties are left alone, so calling this repeatedly costs no
    // waiting calls to the player.
    if (!m_crop.active() || !m_handle)
        return;
    using namespace MpvName;
    // The values every player of ours otherwise runs with.
    const char* unscaled = No;
    m_mpv.mpv_set_property(m_handle, VideoUnscaled, MPV_FORMAT_STRING, &unscaled);
    // Zero is neutral for all five: the zoom is a power of two (2^0 = 1), alignment 0 is the
    // centre and pan 0 is no shift.
    for (const char* name : {VideoZoom, VideoAlignX, VideoAlignY, VideoPanX, VideoPanY})
        setDouble(name, 0);
    // Forgetting the crop makes a later setCrop() with the same values set the properties again
    // instead of returning early.
    m_crop = {};
}

bool MpvHandle::commandAsync(uint64_t replyId, std::initializer_list<const char*> args) {
    if (!m_handle)
        return false;
    std::vector<const char*> argv(args);
    // libmpv finds the end of the arguments by this null pointer, as no count is passed.
    argv.push_back(nullptr);
    return m_mpv.mpv_command_async(m_handle, replyId, argv.data()) >= 0;
}

bool MpvHandle::seekAsync(uint64_t replyId, double seconds, const char* flags) {
    if (!m_handle)
        return false;
    // A node array carries the target as a double: no number formatting, so
    // no locale can change it.
    mpv_node items[3];
    items[0].format = MPV_FORMAT_STRING;
    items[0].u.string = const_cast<char*>(MpvName::Seek);
    items[1].format = MPV_FORMAT_DOUBLE;
    items[1].u.double_ = seconds;
    items[2].format = MPV_FORMAT_STRING;
    items[2].u.string = const_cast<char*>(flags);
    // Three values and no keys, since this is an array and not a map. The order is that of the
    // command line: name, target, flags.
    mpv_node_list list{3, items, nullptr};
    mpv_node cmd;
    cmd.format = MPV_FORMAT_NODE_ARRAY;
    cmd.u.list = &list;
    return m_mpv.mpv_command_node_async(m_handle, replyId, &cmd) >= 0;
}

bool MpvHandle::setFlagAsync(const char* name, bool on, uint64_t replyId) {
    // MPV_FORMAT_FLAG is read through an int pointer, so a bool's address would not do. The local
    // may go out of scope after the call because libmpv copies the value.
    int flag = on ? 1 : 0;
    return m_handle &&
           m_mpv.mpv_set_property_async(m_handle, replyId, name, MPV_FORMAT_FLAG, &flag) >= 0;
}

bool MpvHandle::setDoubleAsync(const char* name, double value, uint64_t replyId) {
    return m_handle &&
           m_mpv.mpv_set_property_async(m_handle, replyId, name, MPV_FORMAT_DOUBLE, &value) >= 0;
}

bool MpvHandle::getAsync(uint64_t replyId, const char* name, mpv_format format) {
    return m_handle && m_mpv.mpv_get_property_async(m_handle, replyId, name, format) >= 0;
}

bool MpvHandle::setDouble(const char* name, double value) {
    return m_handle && m_mpv.mpv_set_property(m_handle, name, MPV_FORMAT_DOUBLE, &value) >= 0;
}

bool MpvHandle::setFlag(const char* name, bool on) {
    int flag = on ? 1 : 0;
    return m_handle && m_mpv.mpv_set_property(m_handle, name, MPV_FORMAT_FLAG, &flag) >= 0;
}

// The fallback covers both a missing player and a property that has no value now or cannot be read
// as an integer.
int64_t MpvHandle::getInt(const char* name, int64_t fallback) const {
    int64_t value = 0;
    if (!m_handle || m_mpv.mpv_get_property(m_handle, name, MPV_FORMAT_INT64, &value) < 0)
        return fallback;
    return value;
}

bool MpvHandle::observe(uint64_t replyId, const char* name, mpv_format format) {
    return m_handle && m_mpv.mpv_observe_property(m_handle, replyId, name, format) >= 0;
}

void MpvHandle::setWakeupCallback(void (*callback)(void*), void* data) {
    if (m_handle)
        m_mpv.mpv_set_wakeup_callback(m_handle, callback, data);
}

const mpv_event& MpvHandle::nextEvent() {
    if (!m_handle)
        return m_noEvent;
    // A timeout of 0 makes mpv_wait_event() return at once, with an MPV_EVENT_NONE event when the
    // queue is empty, so the pointer is never null. A caller can thus drain the queue by looping
    // until that id appears.
    return *m_mpv.mpv_wait_event(m_handle, 0);
}
