#include "platform/audio/PcmOutput.h"

#include <pulse/pulseaudio.h>

#include "platform/audio/AudioLog.h"
#include "platform/audio/SinkWake.h"

#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {
constexpr size_t BytesPerFrame = PcmOutput::Channels * sizeof(int16_t);
// How long the server may take to answer a connection, and to make a stream
// ready. A local server takes milliseconds.
constexpr pa_usec_t ConnectTimeoutUs = 1500 * PA_USEC_PER_MSEC;
constexpr pa_usec_t ReadyTimeoutUs = 1500 * PA_USEC_PER_MSEC;
// How much audio the server keeps queued: short enough that a stop or a seek
// is heard at once, long enough to ride out a busy machine.
constexpr pa_usec_t TargetLatencyUs = 120 * PA_USEC_PER_MSEC;
// Allowance for the server's own delay when the end is timed by the clock.
constexpr pa_usec_t EndMarginUs = 30 * PA_USEC_PER_MSEC;
} // namespace

// One way of sending audio out. A backend plays at most one stream at a time;
// onDrained and onFailed may be called on any thread.
class PcmOutput::Backend {
public:
    using Callbacks = PcmOutput::Callbacks;
    virtual ~Backend() = default;
    virtual bool startStream(const Render& render, bool paused, Callbacks callbacks) = 0;
    virtual void pause(bool paused) = 0;
    virtual void stopStream() = 0;
    virtual qint64 played() const = 0;
    virtual bool isNull() const = 0;
};

// ---------------------------------------------------------------------------
// PulseAudio through a threaded mainloop. Every stream callback runs on the
// mainloop's thread with its lock held; the methods here take that lock.
class PcmOutput::PulseBackend final : public PcmOutput::Backend {
public:
    ~PulseBackend() override {
        stopStream();
        if (m_loop) {
            pa_threaded_mainloop_lock(m_loop);
            if (m_context) {
                pa_context_set_state_callback(m_context, nullptr, nullptr);
                pa_context_disconnect(m_context);
                pa_context_unref(m_context);
                m_context = nullptr;
            }
            pa_threaded_mainloop_unlock(m_loop);
            pa_threaded_mainloop_stop(m_loop);
            pa_threaded_mainloop_free(m_loop);
        }
    }

    // Connects to the server; false when none answers in time.
    bool connect() {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0)
            return false;
        Lock lock(m_loop);
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Vistrel");
        pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
        m_context =
            pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Vistrel", props);
        pa_proplist_free(props);
        if (!m_context)
            return false;
        pa_context_set_state_callback(m_context, &PulseBackend::contextState, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        // A server that accepts the connection but never answers must not
        // hold the program: give up after a while.
        m_timedOut = false;
        pa_time_event* timer = pa_context_rttime_new(m_context, pa_rtclock_now() + ConnectTimeoutUs,
                                                     &PulseBackend::connectTimeout, this);
        bool ok = false;
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY) {
                ok = true;
                break;
            }
            if (!PA_CONTEXT_IS_GOOD(state) || m_timedOut)
                break;
            pa_threaded_mainloop_wait(m_loop);
        }
        if (timer)
            pa_threaded_mainloop_get_api(m_loop)->time_free(timer);
        if (!ok)
            qCInfo(lcAudio) << "No sound server:"
                            << (m_timedOut ? QByteArray("it did not answer in time")
                                           : QByteArray(pa_strerror(pa_context_errno(m_context))))
                            << "- playing into the null output";
        return ok;
    }

    bool startStream(const Render& render, bool paused, Callbacks callbacks) override {
        stopStream();
        Lock lock(m_loop);
        if (!m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY)
            return false;
        const pa_sample_spec spec{PA_SAMPLE_S16LE, PcmOutput::SampleRate, PcmOutput::Channels};
        m_stream = pa_stream_new(m_context, "Vistrel playback", &spec, nullptr);
        if (!m_stream)
            return false;
        m_render = render;
        m_callbacks = std::move(callbacks);
        m_ended = false;
        m_drained = false;
        m_lastPlayed = 0;
        m_written = 0;
        pa_stream_set_state_callback(m_stream, &PulseBackend::streamState, this);
        pa_stream_set_write_callback(m_stream, &PulseBackend::streamWrite, this);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(pa_usec_to_bytes(TargetLatencyUs, &spec));
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(-1);
        const auto flags = pa_stream_flags_t(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY |
            (paused ? PA_STREAM_START_CORKED : PA_STREAM_NOFLAGS));
        if (pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            qCWarning(lcAudio) << "The playback stream could not be connected:"
                               << pa_strerror(pa_context_errno(m_context));
            dropStream();
            return false;
        }
        // A server that stops answering must not hold the program either.
        m_timedOut = false;
        pa_time_event* timer = pa_context_rttime_new(m_context, pa_rtclock_now() + ReadyTimeoutUs,
                                                     &PulseBackend::connectTimeout, this);
        bool ready = false;
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            if (state == PA_STREAM_READY) {
                ready = true;
                break;
            }
            if (!PA_STREAM_IS_GOOD(state)) {
                qCWarning(lcAudio)
                    << "The playback stream failed:" << pa_strerror(pa_context_errno(m_context));
                break;
            }
            if (m_timedOut) {
                qCWarning(lcAudio) << "The sound server did not make the playback stream ready in"
                                   << ReadyTimeoutUs / PA_USEC_PER_MSEC << "ms";
                break;
            }
            pa_threaded_mainloop_wait(m_loop);
        }
        if (timer)
            pa_threaded_mainloop_get_api(m_loop)->time_free(timer);
        if (!ready)
            dropStream();
        return ready;
    }

    void pause(bool paused) override {
        Lock lock(m_loop);
        if (!m_stream)
            return;
        if (pa_operation* op = pa_stream_cork(m_stream, paused ? 1 : 0, nullptr, nullptr))
            pa_operation_unref(op);
        // The end of the queued audio moves with a pause.
        if (m_ended && !m_drained) {
            freeEndTimer();
            if (!paused)
                scheduleEnd();
        }
    }

    void stopStream() override {
        if (!m_loop)
            return;
        Lock lock(m_loop);
        if (!m_stream)
            return;
        readPlayed();
        dropStream();
    }

    qint64 played() const override {
        Lock lock(m_loop);
        return const_cast<PulseBackend*>(this)->readPlayed();
    }

    bool isNull() const override { return false; }

private:
    struct Lock {
        explicit Lock(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
        ~Lock() { pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop* loop;
    };

    // Called with the lock held.
    qint64 readPlayed() {
        pa_usec_t usec = 0;
        if (m_stream && !m_drained && pa_stream_get_time(m_stream, &usec) == 0) {
            // Never more than was written, whatever the clock of an emptied
            // stream says.
            const qint64 frames =
                std::min(m_written, qint64(usec * PcmOutput::SampleRate / PA_USEC_PER_SEC));
            if (frames > m_lastPlayed)
                m_lastPlayed = frames;
        }
        return m_lastPlayed;
    }

    // Called with the lock held; no callback of the old stream runs after it.
    void dropStream() {
        freeEndTimer();
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
        m_render = nullptr;
        m_callbacks = {};
    }

    static void contextState(pa_context* context, void* self) {
        auto* b = static_cast<PulseBackend*>(self);
        const pa_context_state_t state = pa_context_get_state(context);
        if (!PA_CONTEXT_IS_GOOD(state) && b->m_stream && b->m_callbacks.failed)
            b->m_callbacks.failed();
        pa_threaded_mainloop_signal(b->m_loop, 0);
    }

    static void connectTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                               void* self) {
        auto* b = static_cast<PulseBackend*>(self);
        b->m_timedOut = true;
        pa_threaded_mainloop_signal(b->m_loop, 0);
    }

    static void streamState(pa_stream* stream, void* self) {
        auto* b = static_cast<PulseBackend*>(self);
        if (stream == b->m_stream && pa_stream_get_state(stream) == PA_STREAM_FAILED &&
            b->m_callbacks.failed)
            b->m_callbacks.failed();
        pa_threaded_mainloop_signal(b->m_loop, 0);
    }

    static void streamWrite(pa_stream* stream, size_t nbytes, void* self) {
        auto* b = static_cast<PulseBackend*>(self);
        while (!b->m_ended && nbytes >= BytesPerFrame) {
            void* data = nullptr;
            size_t size = nbytes;
            if (pa_stream_begin_write(stream, &data, &size) < 0 || !data)
                return;
            size_t frames = size / BytesPerFrame;
            const size_t got = frames ? b->m_render(static_cast<int16_t*>(data), frames) : 0;
            if (got == 0) {
                pa_stream_cancel_write(stream);
                b->m_ended = true;
                b->expectEnd();
                return;
            }
            pa_stream_write(stream, data, std::min(got, frames) * BytesPerFrame, nullptr, 0,
                            PA_SEEK_RELATIVE);
            b->m_written += qint64(std::min(got, frames));
            nbytes -= std::min(nbytes, std::min(got, frames) * BytesPerFrame);
        }
    }

    // The stream has no more to write. The server's drain confirms the end,
    // but some sinks confirm it long after the sound has stopped (a null sink
    // works in blocks of two seconds): the end also comes once the audio still
    // queued has had time to play.
    void expectEnd() {
        scheduleEnd();
        if (pa_operation* op = pa_stream_drain(m_stream, &PulseBackend::streamDrained, this))
            pa_operation_unref(op);
    }

    // Times the end by what is still queued. Called with the lock held.
    void scheduleEnd() {
        freeEndTimer();
        pa_usec_t usec = 0;
        qint64 left = m_written;
        if (pa_stream_get_time(m_stream, &usec) == 0)
            left -= qint64(usec * PcmOutput::SampleRate / PA_USEC_PER_SEC);
        const pa_usec_t wait =
            pa_usec_t(std::max<qint64>(0, left)) * PA_USEC_PER_SEC / PcmOutput::SampleRate;
        m_endTimer = pa_context_rttime_new(m_context, pa_rtclock_now() + wait + EndMarginUs,
                                           &PulseBackend::endTimeout, this);
    }

    // Called with the lock held, once per stream.
    void finish() {
        if (m_drained)
            return;
        // Everything written has been played, whatever the last timing update said.
        m_lastPlayed = m_written;
        m_drained = true;
        freeEndTimer();
        if (m_callbacks.drained)
            m_callbacks.drained();
    }

    void freeEndTimer() {
        if (m_endTimer)
            pa_threaded_mainloop_get_api(m_loop)->time_free(m_endTimer);
        m_endTimer = nullptr;
    }

    static void endTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        static_cast<PulseBackend*>(self)->finish();
    }

    static void streamDrained(pa_stream* stream, int success, void* self) {
        auto* b = static_cast<PulseBackend*>(self);
        if (success && stream == b->m_stream)
            b->finish();
    }

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    Render m_render;
    Callbacks m_callbacks;
    bool m_ended = false;
    bool m_drained = false;
    bool m_timedOut = false;
    qint64 m_lastPlayed = 0;
    qint64 m_written = 0;
    pa_time_event* m_endTimer = nullptr;
};

// ---------------------------------------------------------------------------
// No server: a thread consumes the audio in step with a clock, keeping a
// little ahead of it as a sound card's buffer would.
class PcmOutput::NullBackend final : public PcmOutput::Backend {
public:
    ~NullBackend() override { stopStream(); }

    bool startStream(const Render& render, bool paused, Callbacks callbacks) override {
        stopStream();
        m_quit = false;
        m_paused = paused;
        m_elapsed = Clock::duration::zero();
        m_since = Clock::now();
        m_rendered = 0;
        m_thread = std::thread(
            [this, render, callbacks = std::move(callbacks)] { run(render, callbacks); });
        return true;
    }

    void pause(bool paused) override {
        std::lock_guard lock(m_mutex);
        if (paused == m_paused)
            return;
        const auto now = Clock::now();
        if (paused)
            m_elapsed += now - m_since;
        else
            m_since = now;
        m_paused = paused;
    }

    void stopStream() override {
        if (!m_thread.joinable())
            return;
        m_lastPlayed = played();
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    qint64 played() const override {
        if (!m_thread.joinable())
            return m_lastPlayed;
        std::lock_guard lock(m_mutex);
        return std::min(clockFrames(), m_rendered.load());
    }

    bool isNull() const override { return true; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t ChunkFrames = 1024;
    static constexpr qint64 AheadFrames = PcmOutput::SampleRate / 20;

    // Called with the mutex held.
    qint64 clockFrames() const {
        auto elapsed = m_elapsed;
        if (!m_paused)
            elapsed += Clock::now() - m_since;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
        return us * PcmOutput::SampleRate / 1000000;
    }

    void run(const Render& render, const Callbacks& callbacks) {
        std::vector<int16_t> buffer(ChunkFrames * PcmOutput::Channels);
        bool ended = false;
        for (;;) {
            qint64 due = 0;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_quit; });
                if (m_quit)
                    return;
                due = clockFrames();
            }
            while (!ended && m_rendered < due + AheadFrames) {
                const size_t got = render(buffer.data(), ChunkFrames);
                if (got == 0)
                    ended = true;
                else
                    m_rendered += qint64(std::min(got, ChunkFrames));
            }
            if (ended && due >= m_rendered) {
                if (callbacks.drained)
                    callbacks.drained();
                return;
            }
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_quit = false;
    bool m_paused = false;
    Clock::duration m_elapsed{};
    Clock::time_point m_since;
    std::atomic<qint64> m_rendered{0};
    qint64 m_lastPlayed = 0;
};

// ---------------------------------------------------------------------------

PcmOutput::PcmOutput(std::shared_ptr<SoundServerRetry> retry, QObject* parent)
    : QObject(parent), m_retry(retry ? std::move(retry) : std::make_shared<SoundServerRetry>()) {}

PcmOutput::~PcmOutput() {
    stop();
}

PcmOutput::Callbacks PcmOutput::currentCallbacks() {
    // Backends call these on their own threads: hop to ours, and drop the
    // call if a stop or a new start came in between.
    const UiPost::Poster post = m_post.poster();
    return {[post, this] { post([this] { postDrained(); }); },
            [post, this] { post([this] { backendFailed(); }); }};
}

void PcmOutput::start(Render render) {
    stop();
    m_render = std::move(render);
    m_lastPlayed = 0;
    m_paused = false;
    m_post.renew();
    const auto callbacks = currentCallbacks();
    // Ask the server again at a start, so one that comes up later is used; one
    // that could not be reached is left alone for a few seconds.
    if ((!m_backend || m_backend->isNull()) && !m_retry->tooSoon()) {
        auto pulse = std::make_unique<PulseBackend>();
        if (pulse->connect()) {
            m_retry->reached();
            m_backend = std::move(pulse);
        } else {
            m_retry->failed();
        }
    }
    if (m_backend && !m_backend->isNull()) {
        if (m_backend->startStream(m_render, false, callbacks)) {
            // Heard, and its clock moving, from the start.
            WakeIdleSoundSink();
            return;
        }
        m_retry->failed();
    }
    m_backend = std::make_unique<NullBackend>();
    m_backend->startStream(m_render, false, callbacks);
}

void PcmOutput::pause(bool paused) {
    m_paused = paused;
    if (m_backend)
        m_backend->pause(paused);
}

void PcmOutput::stop() {
    m_post.renew();
    if (m_render && m_backend) {
        m_lastPlayed += m_backend->played();
        m_backend->stopStream();
    }
    m_render = nullptr;
}

qint64 PcmOutput::playedFrames() const {
    if (m_render && m_backend)
        return m_lastPlayed + m_backend->played();
    return m_lastPlayed;
}

bool PcmOutput::usingNullOutput() const {
    return !m_backend || m_backend->isNull();
}

bool PcmOutput::isActive() const {
    return bool(m_render);
}

void PcmOutput::postDrained() {
    if (!m_render)
        return;
    emit drained();
}

// The server went away while playing: play the rest into the null output so
// the position keeps moving and the end still comes.
void PcmOutput::backendFailed() {
    if (!m_render || usingNullOutput())
        return;
    m_lastPlayed += m_backend->played();
    m_backend->stopStream();
    m_backend = std::make_unique<NullBackend>();
    m_post.renew();
    m_backend->startStream(m_render, m_paused, currentCallbacks());
}
