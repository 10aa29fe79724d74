#pragma once

#include "platform/LazyLibrary.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <memory>
#include <mutex>

// The libmpv functions the program calls.
#define VISTREL_MPV_FUNCTIONS(X)                                                                   \
    X(mpv_create)                                                                                  \
    X(mpv_initialize)                                                                              \
    X(mpv_terminate_destroy)                                                                       \
    X(mpv_error_string)                                                                            \
    X(mpv_free)                                                                                    \
    X(mpv_free_node_contents)                                                                      \
    X(mpv_set_option_string)                                                                       \
    X(mpv_command)                                                                                 \
    X(mpv_command_ret)                                                                             \
    X(mpv_command_async)                                                                           \
    X(mpv_command_node_async)                                                                      \
    X(mpv_set_property)                                                                            \
    X(mpv_set_property_async)                                                                      \
    X(mpv_get_property)                                                                            \
    X(mpv_get_property_async)                                                                      \
    X(mpv_get_property_string)                                                                     \
    X(mpv_observe_property)                                                                        \
    X(mpv_wait_event)                                                                              \
    X(mpv_set_wakeup_callback)                                                                     \
    X(mpv_render_context_create)                                                                   \
    X(mpv_render_context_free)                                                                     \
    X(mpv_render_context_set_update_callback)                                                      \
    X(mpv_render_context_update)                                                                   \
    X(mpv_render_context_render)                                                                   \
    X(mpv_render_context_get_info)

// libmpv, opened when the first player is made (or by the preload after the
// window shows), so that loading it and the many libraries it depends on
// costs nothing before the window shows. The program entry makes one and
// hands it to the movie control and to the driver factory; everything that
// makes a player (MpvHandle) or tells libmpv's errors gets it from there.
//
// functions() opens the library unless that was tried already, from any
// thread, and gives its functions, of the same names and types. A function
// the library lacks, or every one when the library cannot be opened, is a
// stand-in that answers as a missing library does: no player, no events, one
// error string. The reason is logged once.
class MpvLibrary {
public:
    struct Functions {
#define VISTREL_MPV_MEMBER(name) decltype(&::name) name = nullptr;
        VISTREL_MPV_FUNCTIONS(VISTREL_MPV_MEMBER)
#undef VISTREL_MPV_MEMBER
    };

    // The library by the run-time name the build gives; tests may name
    // another.
    MpvLibrary();
    explicit MpvLibrary(const char* soname);
    // Waits, bounded, for the players ended by endPlayer().
    ~MpvLibrary();
    MpvLibrary(const MpvLibrary&) = delete;
    MpvLibrary& operator=(const MpvLibrary&) = delete;

    // Opens the library unless that was tried already; any thread. False when
    // it cannot be opened.
    bool load();
    const Functions& functions();

    // Ends and frees a player on a thread of its own: ending waits for the
    // player's core, which may itself wait on a hung sound server, and the
    // UI thread must not wait with it.
    void endPlayer(mpv_handle* player);
    // Waits, at most `ms`, until every player ended by endPlayer() is gone;
    // false when one still ends (its thread is left to finish by itself).
    bool waitForEndedPlayers(int ms);

private:
    LazyLibrary m_library;
    struct Endings;
    const std::shared_ptr<Endings> m_endings;
    std::once_flag m_once;
    Functions m_functions;
    bool m_loaded = false;
};
