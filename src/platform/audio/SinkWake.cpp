#include "platform/audio/SinkWake.h"

#include "platform/audio/AudioLog.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QThreadPool>

#include <pulse/pulseaudio.h>
#include <unistd.h>

namespace {

// How long the whole exchange with the server may take. A local server
// answers in milliseconds.
constexpr qint64 DeadlineMs = 1500;

class Waker {
public:
    Waker() : m_loop(pa_mainloop_new()) {}
    ~Waker() {
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_mainloop_free(m_loop);
    }

    void run() {
        if (!m_loop)
            return;
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Vistrel");
        if (!m_context ||
            pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        pa_context_set_state_callback(m_context, &Waker::contextState, this);
        QElapsedTimer clock;
        clock.start();
        while (!m_done && !clock.hasExpired(DeadlineMs)) {
            // Wakes at least every 50 ms, so the deadline holds.
            if (pa_mainloop_prepare(m_loop, 50000) < 0 || pa_mainloop_poll(m_loop) < 0 ||
                pa_mainloop_dispatch(m_loop) < 0)
                break;
        }
        if (!m_done)
            qCInfo(lcAudio) << "The sound server was not asked to wake its sink:"
                            << pa_strerror(pa_context_errno(m_context));
    }

private:
    static void contextState(pa_context* context, void* self) {
        auto* w = static_cast<Waker*>(self);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            unref(pa_context_get_server_info(context, &Waker::serverInfo, self));
        else if (!PA_CONTEXT_IS_GOOD(state))
            w->m_done = true;
    }

    static void serverInfo(pa_context* context, const pa_server_info* info, void* self) {
        auto* w = static_cast<Waker*>(self);
        if (!info || !info->default_sink_name) {
            w->m_done = true;
            return;
        }
        w->m_sink = info->default_sink_name;
        unref(pa_context_get_sink_info_by_name(context, w->m_sink.constData(), &Waker::sinkInfo,
                                               self));
    }

    static void sinkInfo(pa_context* context, const pa_sink_info* info, int eol, void* self) {
        auto* w = static_cast<Waker*>(self);
        if (eol != 0 || !info) {
            if (!w->m_suspending)
                w->m_done = true;
            return;
        }
        // A sound card's sink takes a new stream at once; only a sink without
        // hardware (a null sink, timed in long blocks) is woken. A card is
        // never suspended under a user who may be listening to it.
        if (info->flags & PA_SINK_HARDWARE) {
            w->m_done = true;
            return;
        }
        w->m_suspending = true;
        if (info->state == PA_SINK_IDLE) {
            w->suspend(context);
        } else if (info->state == PA_SINK_RUNNING) {
            // Running: only for this program's own streams, just started.
            w->m_sinkIndex = info->index;
            unref(pa_context_get_sink_input_info_list(context, &Waker::inputInfo, self));
        } else {
            w->m_done = true;
        }
    }

    static void inputInfo(pa_context* context, const pa_sink_input_info* info, int eol,
                          void* self) {
        auto* w = static_cast<Waker*>(self);
        if (eol != 0 || !info) {
            if (w->m_foreign || eol < 0)
                w->m_done = true;
            else
                w->suspend(context);
            return;
        }
        if (info->sink != w->m_sinkIndex || info->corked)
            return;
        const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        if (!pid || QByteArray(pid) != QByteArray::number(qint64(getpid())))
            w->m_foreign = true;
    }

    // Suspending the sink is heard by nobody: nothing else plays on it.
    void suspend(pa_context* context) {
        unref(pa_context_suspend_sink_by_name(context, m_sink.constData(), 1, &Waker::suspended,
                                              this));
    }

    static void suspended(pa_context* context, int success, void* self) {
        auto* w = static_cast<Waker*>(self);
        if (!success) {
            w->m_done = true;
            return;
        }
        unref(pa_context_suspend_sink_by_name(context, w->m_sink.constData(), 0, &Waker::resumed,
                                              self));
    }

    static void resumed(pa_context*, int success, void* self) {
        auto* w = static_cast<Waker*>(self);
        if (!success)
            qCWarning(lcAudio) << "the idle sink" << w->m_sink << "did not resume";
        w->m_done = true;
    }

    static void unref(pa_operation* operation) {
        if (operation)
            pa_operation_unref(operation);
    }

    pa_mainloop* m_loop;
    pa_context* m_context = nullptr;
    QByteArray m_sink;
    uint32_t m_sinkIndex = PA_INVALID_INDEX;
    bool m_foreign = false;
    bool m_suspending = false;
    bool m_done = false;
};

} // namespace

void WakeIdleSoundSink() {
    // The pool's threads are waited for when the program ends; the deadline
    // keeps that short.
    QThreadPool::globalInstance()->start([] {
        Waker waker;
        waker.run();
    });
}
