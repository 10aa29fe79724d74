// libmpv, opened when the first player is made (or by the preload after the
// window shows): the functions the program calls, forwarded to the library.
#include "platform/LazyLibrary.h"
#include "platform/mpv/MpvLog.h"

#include <mpv/client.h>
#include <mpv/render.h>

#ifndef VISTREL_MPV_SONAME
#error "the build gives libmpv's run-time name"
#endif

LazyLibrary MpvLibrary(VISTREL_MPV_SONAME, &lcMovie);

namespace {
// What a missing library answers: no player, no events, one error.
constexpr int Missing = MPV_ERROR_UNINITIALIZED;
mpv_event* NoEvent() {
    static mpv_event none{};
    return &none;
}
} // namespace

#define MPV(ret, fallback, name, params, args)                                                     \
    VISTREL_FORWARD(MpvLibrary, fallback, ret, name, params, args)

MPV(mpv_handle*, nullptr, mpv_create, (void), ())
MPV(int, Missing, mpv_initialize, (mpv_handle * ctx), (ctx))
MPV(void, , mpv_terminate_destroy, (mpv_handle * ctx), (ctx))
MPV(const char*, "the player library could not be loaded", mpv_error_string, (int error), (error))
MPV(void, , mpv_free, (void* data), (data))
MPV(void, , mpv_free_node_contents, (mpv_node * node), (node))
MPV(int, Missing, mpv_set_option_string, (mpv_handle * ctx, const char* name, const char* data),
    (ctx, name, data))
MPV(int, Missing, mpv_command, (mpv_handle * ctx, const char** args), (ctx, args))
MPV(int, Missing, mpv_command_ret, (mpv_handle * ctx, const char** args, mpv_node* result),
    (ctx, args, result))
MPV(int, Missing, mpv_command_node_async,
    (mpv_handle * ctx, uint64_t reply_userdata, mpv_node* args), (ctx, reply_userdata, args))
MPV(int, Missing, mpv_set_property,
    (mpv_handle * ctx, const char* name, mpv_format format, void* data), (ctx, name, format, data))
MPV(int, Missing, mpv_set_property_string, (mpv_handle * ctx, const char* name, const char* data),
    (ctx, name, data))
MPV(int, Missing, mpv_get_property,
    (mpv_handle * ctx, const char* name, mpv_format format, void* data), (ctx, name, format, data))
MPV(char*, nullptr, mpv_get_property_string, (mpv_handle * ctx, const char* name), (ctx, name))
MPV(int, Missing, mpv_observe_property,
    (mpv_handle * mpv, uint64_t reply_userdata, const char* name, mpv_format format),
    (mpv, reply_userdata, name, format))
MPV(mpv_event*, NoEvent(), mpv_wait_event, (mpv_handle * ctx, double timeout), (ctx, timeout))
MPV(void, , mpv_set_wakeup_callback, (mpv_handle * ctx, void (*cb)(void* d), void* d), (ctx, cb, d))
MPV(int, Missing, mpv_render_context_create,
    (mpv_render_context * *res, mpv_handle* mpv, mpv_render_param* params), (res, mpv, params))
MPV(void, , mpv_render_context_free, (mpv_render_context * ctx), (ctx))
MPV(void, , mpv_render_context_set_update_callback,
    (mpv_render_context * ctx, mpv_render_update_fn callback, void* callback_ctx),
    (ctx, callback, callback_ctx))
MPV(uint64_t, 0, mpv_render_context_update, (mpv_render_context * ctx), (ctx))
MPV(int, Missing, mpv_render_context_render, (mpv_render_context * ctx, mpv_render_param* params),
    (ctx, params))
MPV(int, Missing, mpv_render_context_get_info, (mpv_render_context * ctx, mpv_render_param param),
    (ctx, param))

#undef MPV
