#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

#include "platform/mpv/MpvLibrary.h"

#include <initializer_list>
#include <memory>

// Owns one libmpv player (mpv_handle) and its one render context. The render
// context is always freed before the player is destroyed, as libmpv requires.
// All calls are made on the UI thread, except the drawing calls of the
// render context (frameWaiting, renderFrame, skipFrame), which the software
// view's drawing thread makes too, under the view's render lock. All of them
// reach libmpv through the library object the player was made with.
class MpvHandle {
public:
    // Opens `library` unless that was done already and creates the player;
    // false (operator bool) when libmpv could not make one.
    explicit MpvHandle(std::shared_ptr<MpvLibrary> library);
    ~MpvHandle();
    MpvHandle(const MpvHandle&) = delete;
    MpvHandle& operator=(const MpvHandle&) = delete;

    explicit operator bool() const { return m_handle != nullptr; }

    // Before initialize() only.
    bool setOption(const char* name, const char* value);
    // The options every player of ours starts with: nothing of the user's mpv
    // set-up, no scripts, network helpers, playlists or references, no keys or
    // on-screen controls of mpv's own; a demuxer that opens local files only;
    // idle, paused and kept open at the end; sound through pulse, alsa, else
    // nowhere.
    void applySafeDefaults();
    bool initialize();

    // The render context: an OpenGL one must be created and freed with its
    // OpenGL context current (a software one needs nothing). Freeing it while a
    // video plays makes libmpv turn the video off.
    bool createRenderContext(mpv_render_param* params);
    void freeRenderContext();
    // `callback` is called on one of libmpv's threads whenever the render
    // context has news (see frameWaiting()); null stops it.
    void setRenderUpdateCallback(mpv_render_update_fn callback, void* data);
    // Draws the current frame with `params` (the view's target; the render
    // never waits for the frame's display time). Says whether that showed a
    // frame for the first time: a new frame of the video, or one taken
    // without drawing (skipFrame) while nobody could see it. Drawing the last
    // frame again (the player redraws when it pauses or resumes) is Again.
    enum class Drawn { Failed, Again, FirstTime };
    // To be asked after each call of the render context's update callback:
    // whether a frame waits to be drawn. No frame waits although the player
    // called when it did not wait for the last one to be drawn (the program
    // was busy) and moved on to it by itself: the picture has changed then
    // too.
    bool frameWaiting();
    Drawn renderFrame(mpv_render_param* params);
    // Takes the current frame without drawing it, so that the player does not
    // wait for a painter that will not come; the next renderFrame shows it.
    // A redraw taken this way leaves nothing unshown: the frame it repeats
    // was shown (or is still unshown) already.
    void skipFrame();

    // Has the renders draw only `crop` of the picture a render at `view`'s
    // size shows of a video of `video`'s (display) size, `view` having the
    // video's aspect: a render at crop's size then holds those pixels, drawn
    // at the same scale. The properties are set only when something changed;
    // false (and no crop) when libmpv refused them. Made by the software view
    // under its render lock, on either of its threads.
    struct Crop {
        QRect part;
        QSize view;
        QSize video;
        bool operator==(const Crop& other) const = default;
        bool active() const { return !part.isNull(); }
    };
    bool setCrop(QRect crop, QSize view, QSize video);
    // Renders draw the whole picture again, fitted to their size.
    void clearCrop();
    const Crop& crop() const { return m_crop; }

    // The calls below never wait for the player: each is queued to libmpv's
    // core and answered, where asked, by an event carrying `replyId`
    // (MPV_EVENT_COMMAND_REPLY, MPV_EVENT_SET_PROPERTY_REPLY,
    // MPV_EVENT_GET_PROPERTY_REPLY). The UI thread makes only these: the core
    // may itself wait on the sound server, and a waiting call would hold the
    // window with it. False when libmpv refused the call at once.
    //
    // Commands go as argument lists, never as one command string, so that
    // file names with blanks, quotes or any other letters pass unchanged.
    bool commandAsync(uint64_t replyId, std::initializer_list<const char*> args);
    // A seek to `seconds`.
    bool seekAsync(uint64_t replyId, double seconds, const char* flags);
    bool setFlagAsync(const char* name, bool on, uint64_t replyId = 0);
    bool setDoubleAsync(const char* name, double value, uint64_t replyId = 0);
    // The reply carries the value in `format` (MPV_FORMAT_NONE when the
    // property has none now).
    bool getAsync(uint64_t replyId, const char* name, mpv_format format);

    // Calls that wait for the player's core: only for the software view's
    // drawing (see setCrop), never for the UI thread's commands.
    bool setDouble(const char* name, double value);
    bool setFlag(const char* name, bool on);
    int64_t getInt(const char* name, int64_t fallback) const;

    // Asks for MPV_EVENT_PROPERTY_CHANGE events carrying `replyId` whenever
    // the property changes, in `format`.
    bool observe(uint64_t replyId, const char* name, mpv_format format);

    // `callback` is called on one of libmpv's threads whenever events wait;
    // null stops it.
    void setWakeupCallback(void (*callback)(void*), void* data);
    // The next event that waits, without waiting; its event_id is
    // MPV_EVENT_NONE when there is none. Valid until the next call.
    const mpv_event& nextEvent();

private:
    bool nextFrameIsNew();

    const std::shared_ptr<MpvLibrary> m_library;
    const MpvLibrary::Functions& m_mpv;
    mpv_handle* m_handle = nullptr;
    mpv_render_context* m_render = nullptr;
    bool m_frameUnshown = false;
    Crop m_crop;
    const mpv_event m_noEvent{};
};
