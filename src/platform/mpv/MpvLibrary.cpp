#include "platform/mpv/MpvLibrary.h"

#include "platform/Engines.h"
#include "platform/mpv/MpvLog.h"

#include <chrono>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <condition_variable>
#include <thread>

#ifndef VISTREL_MPV_SONAME
#error "the build gives libmpv's run-time name"
#endif

namespace {

// What a missing library answers: no player, no events, one error. Each has
// the name and type of the function it stands in for.
namespace MissingMpv {

constexpr int Missing = MPV_ERROR_UNINITIALIZED;

mpv_handle* mpv_create() {
    return nullptr;
}
int mpv_initialize(mpv_handle*) {
    return Missing;
}
void mpv_terminate_destroy(mpv_handle*) {}
const char* mpv_error_string(int) {
    return "the player library could not be loaded";
}
void mpv_free(void*) {}
void mpv_free_node_contents(mpv_node*) {}
int mpv_set_option_string(mpv_handle*, const char*, const char*) {
    return Missing;
}
int mpv_command(mpv_handle*, const char**) {
    return Missing;
}
int mpv_command_ret(mpv_handle*, const char**, mpv_node*) {
    return Missing;
}
int mpv_command_async(mpv_handle*, uint64_t, const char**) {
    return Missing;
}
int mpv_command_node_async(mpv_handle*, uint64_t, mpv_node*) {
    return Missing;
}
int mpv_set_property(mpv_handle*, const char*, mpv_format, void*) {
    return Missing;
}
int mpv_set_property_async(mpv_handle*, uint64_t, const char*, mpv_format, void*) {
    return Missing;
}
int mpv_get_property(mpv_handle*, const char*, mpv_format, void*) {
    return Missing;
}
int mpv_get_property_async(mpv_handle*, uint64_t, const char*, mpv_format) {
    return Missing;
}
char* mpv_get_property_string(mpv_handle*, const char*) {
    return nullptr;
}
int mpv_observe_property(mpv_handle*, uint64_t, const char*, mpv_format) {
    return Missing;
}
mpv_event* mpv_wait_event(mpv_handle*, double) {
    // Never written: every caller only reads it.
    static mpv_event none{};
    return &none;
}
void mpv_set_wakeup_callback(mpv_handle*, void (*)(void*), void*) {}
int mpv_render_context_create(mpv_render_context**, mpv_handle*, mpv_render_param*) {
    return Missing;
}
void mpv_render_context_free(mpv_render_context*) {}
void mpv_render_context_set_update_callback(mpv_render_context*, mpv_render_update_fn, void*) {}
uint64_t mpv_render_context_update(mpv_render_context*) {
    return 0;
}
int mpv_render_context_render(mpv_render_context*, mpv_render_param*) {
    return Missing;
}
int mpv_render_context_get_info(mpv_render_context*, mpv_render_param) {
    return Missing;
}

} // namespace MissingMpv

} // namespace

// Players being ended on threads of their own; shared with those threads,
// which may outlive the library object.
struct MpvLibrary::Endings {
    std::mutex lock;
    std::condition_variable done;
    int running = 0;
};

namespace {
// How long the program waits at its end for players still ending: ending
// takes milliseconds unless the sound server hangs.
constexpr int EndingBoundMs = 3000;
} // namespace

MpvLibrary::MpvLibrary() : MpvLibrary(VISTREL_MPV_SONAME) {}

MpvLibrary::MpvLibrary(const char* soname)
    : m_library(soname, &lcMovie), m_endings(std::make_shared<Endings>()) {}

MpvLibrary::~MpvLibrary() {
    if (!waitForEndedPlayers(EndingBoundMs))
        qCWarning(lcMovie) << "a player is still ending after" << EndingBoundMs
                           << "ms (the sound server does not answer); leaving it";
}

void MpvLibrary::endPlayer(mpv_handle* player) {
    if (!player)
        return;
    const auto destroy = functions().mpv_terminate_destroy;
    {
        const std::lock_guard<std::mutex> hold(m_endings->lock);
        ++m_endings->running;
    }
    std::thread([endings = m_endings, destroy, player] {
        destroy(player);
#ifdef __GLIBC__
        // The player's threads are gone; what they freed stays with the C
        // library's per-thread heaps, which give nothing back by themselves
        // (ever more of it with every file opened): hand it back now.
        malloc_trim(0);
#endif
        const std::lock_guard<std::mutex> hold(endings->lock);
        --endings->running;
        endings->done.notify_all();
    }).detach();
}

bool MpvLibrary::waitForEndedPlayers(int ms) {
    std::unique_lock<std::mutex> hold(m_endings->lock);
    return m_endings->done.wait_for(hold, std::chrono::milliseconds(ms),
                                    [this] { return m_endings->running == 0; });
}

bool MpvLibrary::load() {
    functions();
    return m_loaded;
}

const MpvLibrary::Functions& MpvLibrary::functions() {
    std::call_once(m_once, [this] {
        m_loaded = m_library.load();
        const auto find = [this](auto& function, const char* name, auto standIn) {
            void* found = m_loaded ? m_library.symbol(name) : nullptr;
            function = found ? reinterpret_cast<std::remove_reference_t<decltype(function)>>(found)
                             : standIn;
        };
#define VISTREL_MPV_FIND(name) find(m_functions.name, #name, &MissingMpv::name);
        VISTREL_MPV_FUNCTIONS(VISTREL_MPV_FIND)
#undef VISTREL_MPV_FIND
    });
    return m_functions;
}

std::shared_ptr<MpvLibrary> CreateMpvLibrary() {
    return std::make_shared<MpvLibrary>();
}
