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
// How long a stream waits for the server to answer the connection, and then
// to make the stream ready, before its audio goes to the null output. A local
// server takes milliseconds.
constexpr pa_usec_t ConnectTimeoutUs = 1500 * PA_USEC_PER_MSEC;
constexpr pa_usec_t ReadyTimeoutUs = 1500 * PA_USEC_PER_MSEC;
// How much audio the server keeps queued: short enough that a stop or a seek
// is heard at once, long enough to ride out a busy machine.
constexpr pa_usec_t TargetLatencyUs = 120 * PA_USEC_PER_MSEC;
// Allowance for the server's own delay when the end is timed by the clock.
constexpr pa_usec_t EndMarginUs = 30 * PA_USEC_PER_MSEC;
} // namespace

// One way of sending audio out. A backend plays at most one stream at a time;
// its callbacks may be called on any thread.
class PcmOutput::Backend {
public:
    using Callbacks = PcmOutput::Callbacks;
    virtual ~Backend() = default;
    // False when the backend cannot take a stream now.
    virtual bool startStream(const Render& render, bool paused, Callbacks callbacks) = 0;
    virtual void pause(bool paused) = 0;
    virtual void stopStream() = 0;
    virtual qint64 played() const = 0;
    virtual bool isNull() const = 0;
};

// ---------------------------------------------------------------------------
// PulseAudio through a threaded mainloop. Nothing here waits for the server:
// the connection and the stream are asked for, and their answers come on the
// mainloop's thread, where every callback runs with its lock held; the methods
// here take that lock only for as long as libpulse's own calls take. Timers on
// the mainloop bound every wait for an answer.
//
// A connection whose server is late (it took the connection, or the request
// for a stream, and has not answered in time) is kept, so that its answer,
// when it comes, says the server is back; until then it takes no stream.
class PcmOutput::PulseBackend final : public PcmOutput::Backend {
public:
    enum class Link { Connecting, Ready, Late, Dead };

    explicit PulseBackend(LinkEvents events) : m_events(std::move(events)) {}

    // Neither the server nor an answer is waited for: the mainloop's thread is
    // woken from its poll and joined.
    ~PulseBackend() override {
        if (!m_loop)
            return;
        pa_threaded_mainloop_lock(m_loop);
        freeTimer(m_connectTimer);
        dropStream();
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

    // Asks the server for a connection; the answer comes later. False when
    // it failed at once (nothing listens where the server should be).
    bool connect() {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
            qCWarning(lcAudio) << "The sound server's event loop could not be started";
            return false;
        }
        Lock lock(m_loop);
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Vistrel");
        pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
        m_context =
            pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Vistrel", props);
        pa_proplist_free(props);
        if (!m_context) {
            qCWarning(lcAudio) << "No sound server connection could be made";
            return false;
        }
        m_link = Link::Connecting;
        pa_context_set_state_callback(m_context, &PulseBackend::contextState, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            m_link == Link::Dead) {
            if (m_link != Link::Dead)
                qCInfo(lcAudio) << "No sound server:" << pa_strerror(pa_context_errno(m_context))
                                << "- playing into the null output";
            m_link = Link::Dead;
            return false;
        }
        // A server that takes the connection but never answers must not
        // hold the audio: give up on it after a while.
        m_connectTimer = pa_context_rttime_new(m_context, pa_rtclock_now() + ConnectTimeoutUs,
                                               &PulseBackend::connectTimeout, this);
        return true;
    }

    Link link() const {
        Lock lock(m_loop);
        return m_link;
    }

    // Takes the stream while the server is connecting or connected: it
    // starts once the server has made it ready, or is given up (failed())
    // when that does not happen in time.
    bool startStream(const Render& render, bool paused, Callbacks callbacks) override {
        stopStream();
        Lock lock(m_loop);
        if (m_link != Link::Connecting && m_link != Link::Ready)
            return false;
        dropStream(); // a late server's request, now moot
        m_render = render;
        m_callbacks = std::move(callbacks);
        m_wanted = true;
        m_paused = paused;
        m_ended = false;
        m_drained = false;
        m_lastPlayed = 0;
        m_written = 0;
        if (m_link == Link::Ready)
            openStream();
        return true;
    }

    void pause(bool paused) override {
        Lock lock(m_loop);
        m_paused = paused;
        // A stream not ready yet takes the state when it is.
        if (!m_stream || m_probe || !m_streamReady)
            return;
        if (pa_operation* op = pa_stream_cork(m_stream, paused ? 1 : 0, nullptr, nullptr))
            pa_operation_unref(op);
        // The end of the queued audio moves with a pause.
        if (m_ended && !m_drained) {
            freeTimer(m_endTimer);
            if (!paused)
                scheduleEnd();
        }
    }

    void stopStream() override {
        if (!m_loop)
            return;
        Lock lock(m_loop);
        if (!m_wanted)
            return;
        readPlayed();
        dropStream();
    }

    qint64 played() const override {
        Lock lock(m_loop);
        return const_cast<PulseBackend*>(this)->readPlayed();
    }

    // Waiting for the server is not the null output: nothing is heard yet.
    bool isNull() const override { return false; }

private:
    struct Lock {
        explicit Lock(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
        ~Lock() { pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop* loop;
    };

    // Asks the server for the wanted stream. Called with the lock held, once
    // the connection is ready.
    void openStream() {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, PcmOutput::SampleRate, PcmOutput::Channels};
        m_stream = pa_stream_new(m_context, "Vistrel playback", &spec, nullptr);
        if (!m_stream) {
            qCWarning(lcAudio) << "The playback stream could not be made:"
                               << pa_strerror(pa_context_errno(m_context));
            giveUp(Link::Dead, true);
            return;
        }
        m_openedCorked = m_paused;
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
            (m_paused ? PA_STREAM_START_CORKED : PA_STREAM_NOFLAGS));
        if (pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            qCWarning(lcAudio) << "The playback stream could not be connected:"
                               << pa_strerror(pa_context_errno(m_context));
            giveUp(Link::Dead, true);
            return;
        }
        // A server that stops answering must not hold the audio either.
        m_readyTimer = pa_context_rttime_new(m_context, pa_rtclock_now() + ReadyTimeoutUs,
                                             &PulseBackend::readyTimeout, this);
    }

    // The wanted stream will not play here (any more): its audio goes
    // elsewhere. A late server's stream request stays, as a probe whose answer
    // says it is back. `unreachable`: the server is to be left alone for a
    // while. Called with the lock held.
    void giveUp(Link link, bool unreachable) {
        m_link = link;
        const auto failed = std::move(m_callbacks.failed);
        if (link == Link::Late && m_stream) {
            freeTimer(m_readyTimer);
            pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            m_probe = true;
            m_wanted = false;
            m_render = nullptr;
            m_callbacks = {};
        } else {
            readPlayed(); // what was heard before the server went away
            dropStream();
        }
        if (failed)
            failed();
        if (unreachable && m_events.unreachable)
            m_events.unreachable();
    }

    // The late server answered. Called with the lock held.
    void answered() {
        if (m_link != Link::Late)
            return;
        qCInfo(lcAudio) << "The sound server answered after all: playing through it again";
        m_link = Link::Ready;
        if (m_events.answered)
            m_events.answered();
    }

    // Called with the lock held.
    qint64 readPlayed() {
        pa_usec_t usec = 0;
        if (m_stream && !m_probe && !m_drained && pa_stream_get_time(m_stream, &usec) == 0) {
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
        freeTimer(m_endTimer);
        freeTimer(m_readyTimer);
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        m_stream = nullptr;
        m_streamReady = false;
        m_probe = false;
        m_wanted = false;
        m_render = nullptr;
        m_callbacks = {};
    }

    static void contextState(pa_context* context, void* self) {
        auto* b = static_cast<PulseBackend*>(self);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            b->freeTimer(b->m_connectTimer);
            b->answered();
            b->m_link = Link::Ready;
            if (b->m_wanted && !b->m_stream)
                b->openStream();
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            b->freeTimer(b->m_connectTimer);
            const bool everReady = b->m_everReady;
            qCInfo(lcAudio) << (everReady ? "The sound server went away:" : "No sound server:")
                            << pa_strerror(pa_context_errno(context))
                            << "- playing into the null output";
            // A server that was never reached is left alone for a while; one
            // that went away may be back at the next start.
            if (b->m_wanted || b->m_probe) {
                b->giveUp(Link::Dead, !everReady);
            } else {
                b->m_link = Link::Dead;
                if (!everReady && b->m_events.unreachable)
                    b->m_events.unreachable();
            }
        }
        if (state == PA_CONTEXT_READY)
            b->m_everReady = true;
    }

    static void connectTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                               void* self) {
        auto* b = static_cast<PulseBackend*>(self);
        b->freeTimer(b->m_connectTimer);
        if (b->m_link != Link::Connecting)
            return;
        qCInfo(lcAudio) << "The sound server did not answer in"
                        << ConnectTimeoutUs / PA_USEC_PER_MSEC
                        << "ms - playing into the null output until it does";
        b->giveUp(Link::Late, true);
    }

    static void readyTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto* b = static_cast<PulseBackend*>(self);
        b->freeTimer(b->m_readyTimer);
        if (!b->m_stream || b->m_probe || pa_stream_get_state(b->m_stream) == PA_STREAM_READY)
            return;
        qCWarning(lcAudio) << "The sound server did not make the playback stream ready in"
                           << ReadyTimeoutUs / PA_USEC_PER_MSEC
                           << "ms - playing into the null output until it does";
        b->giveUp(Link::Late, true);
    }

    static void streamState(pa_stream* stream, void* self) {
        auto* b = static_cast<PulseBackend*>(self);
        if (stream != b->m_stream)
            return;
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY) {
            if (b->m_probe) {
                // The late server is back; the stream that asked is moot.
                b->dropStream();
                b->answered();
                return;
            }
            b->freeTimer(b->m_readyTimer);
            b->m_streamReady = true;
            // A pause or a resume that came while the stream was being made.
            if (b->m_paused != b->m_openedCorked)
                if (pa_operation* op =
                        pa_stream_cork(stream, b->m_paused ? 1 : 0, nullptr, nullptr))
                    pa_operation_unref(op);
            if (b->m_callbacks.started)
                b->m_callbacks.started();
        } else if (state == PA_STREAM_FAILED) {
            qCWarning(lcAudio) << "The playback stream failed:"
                               << pa_strerror(pa_context_errno(b->m_context));
            // The next stream asks for a new connection; the rest of this one
            // goes to the null output.
            b->giveUp(Link::Dead, !b->m_streamReady);
        }
    }

    static void streamWrite(pa_stream* stream, size_t nbytes, void* self) {
        auto* b = static_cast<PulseBackend*>(self);
        while (b->m_render && !b->m_ended && nbytes >= BytesPerFrame) {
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
        freeTimer(m_endTimer);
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
        freeTimer(m_endTimer);
        if (m_callbacks.drained)
            m_callbacks.drained();
    }

    void freeTimer(pa_time_event*& timer) {
        if (timer)
            pa_threaded_mainloop_get_api(m_loop)->time_free(timer);
        timer = nullptr;
    }

    static void endTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        static_cast<PulseBackend*>(self)->finish();
    }

    static void streamDrained(pa_stream* stream, int success, void* self) {
        auto* b = static_cast<PulseBackend*>(self);
        if (success && stream == b->m_stream && !b->m_probe)
            b->finish();
    }

    const LinkEvents m_events;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    Link m_link = Link::Dead;
    bool m_everReady = false;
    // A stream was asked for by start and not stopped or given up since.
    bool m_wanted = false;
    bool m_streamReady = false;
    bool m_openedCorked = false;
    // m_stream is only a late server's request, kept for its answer.
    bool m_probe = false;
    bool m_paused = false;
    Render m_render;
    Callbacks m_callbacks;
    bool m_ended = false;
    bool m_drained = false;
    qint64 m_lastPlayed = 0;
    qint64 m_written = 0;
    pa_time_event* m_connectTimer = nullptr;
    pa_time_event* m_readyTimer = nullptr;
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

    // Frames handed out by render() in the last stream, heard or not.
    qint64 rendered() const { return m_rendered.load(); }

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
    // Their threads end here, before anything they report to goes. Neither
    // waits for the server.
    m_pulse.reset();
    m_null.reset();
}

PcmOutput::Callbacks PcmOutput::currentCallbacks() {
    // Backends call these on their own threads: hop to ours, and drop the
    // call if a stop or a new start came in between.
    const UiPost::Poster post = m_post.poster();
    return {[post, this] { post([this] { streamStarted(); }); },
            [post, this] { post([this] { postDrained(); }); },
            [post, this] { post([this] { backendFailed(); }); }};
}

PcmOutput::LinkEvents PcmOutput::currentLinkEvents() {
    // Dropped when the connection they come from has been replaced.
    const UiPost::Poster post = m_linkPost.poster();
    return {[post, this] { post([this] { m_retry->failed(); }); },
            [post, this] { post([this] { serverAnswered(); }); }};
}

void PcmOutput::start(Render render) {
    stop();
    m_render = std::move(render);
    m_lastPlayed = 0;
    m_paused = false;
    m_post.renew();
    if (m_pulse && m_pulse->link() == PulseBackend::Link::Dead)
        dropServer();
    // Ask the server again at a start, so one that comes up later is used; one
    // that could not be reached is left alone for a few seconds. Asking does
    // not wait: the stream waits for the answer on the server's own thread.
    if (!m_pulse && !m_retry->tooSoon()) {
        m_pulse = std::make_unique<PulseBackend>(currentLinkEvents());
        if (!m_pulse->connect()) {
            dropServer();
            m_retry->failed();
        }
    }
    // A server that is late to answer takes no stream until it does.
    if (m_pulse && m_pulse->startStream(m_render, false, currentCallbacks())) {
        m_backend = m_pulse.get();
        return;
    }
    playIntoNull();
}

void PcmOutput::playIntoNull() {
    if (!m_null)
        m_null = std::make_unique<NullBackend>();
    m_backend = m_null.get();
    m_null->startStream(m_render, m_paused, currentCallbacks());
}

// Ends the server connection; whatever it still posts is dropped.
void PcmOutput::dropServer() {
    if (m_backend == m_pulse.get())
        m_backend = nullptr;
    m_pulse.reset();
    m_linkPost.renew();
}

void PcmOutput::pause(bool paused) {
    m_paused = paused;
    if (m_render && m_backend)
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

void PcmOutput::streamStarted() {
    m_retry->reached();
    // Heard, and its clock moving, from the start.
    WakeIdleSoundSink();
}

void PcmOutput::postDrained() {
    if (!m_render)
        return;
    emit drained();
}

// The server went away while playing, or did not make the stream ready in
// time: play the rest into the null output so the position keeps moving and
// the end still comes.
void PcmOutput::backendFailed() {
    if (!m_render || !m_pulse || m_backend != m_pulse.get())
        return;
    m_lastPlayed += m_pulse->played();
    m_pulse->stopStream();
    m_post.renew();
    playIntoNull();
}

// A server that was late answered: the rest of a stream playing into the null
// output for want of it is heard.
void PcmOutput::serverAnswered() {
    m_retry->reached();
    if (!m_render || !m_pulse || !m_null || m_backend != m_null.get())
        return;
    m_null->stopStream();
    // The position follows the song: what the null output took ahead of its
    // clock is skipped, not played again.
    m_lastPlayed += m_null->rendered();
    m_post.renew();
    if (m_pulse->startStream(m_render, m_paused, currentCallbacks()))
        m_backend = m_pulse.get();
    else
        playIntoNull();
}
