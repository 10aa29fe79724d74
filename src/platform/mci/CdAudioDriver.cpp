#include "platform/mci/CdAudioDriver.h"

#include "platform/VistrelError.h"
#include "platform/audio/PcmOutput.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {
constexpr qint64 SamplesPerFrame = CdDisc::SamplesPerFrame;
// Frames read at a time, and how far the reader keeps ahead of the output.
constexpr int ReadFrames = 16;
constexpr qint64 BufferFrames = 2 * CdDisc::FramesPerSecond;
// The output starts once this much is buffered (or the end was read).
constexpr qint64 PrimeFrames = CdDisc::FramesPerSecond / 2;
} // namespace

// One run of play: a reader thread filling a ring of samples from the disc,
// and the render function the output thread drains it with.
class CdAudioDriver::Stream {
public:
    struct Events {
        std::function<void()> ready;                // enough is buffered to start
        std::function<void(const QString&)> failed; // the disc could not be read
    };

    Stream(CdDisc* disc, qint64 from, Events events)
        : m_disc(disc), m_ring(size_t(BufferFrames * SamplesPerFrame * 2)),
          m_events(std::move(events)) {
        m_thread = std::thread([this, from] { run(from); });
    }
    ~Stream() { stop(); }

    void stop() {
        m_stopping = true;
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // On the output thread. Runs dry only at the end of the disc; if the
    // reader falls behind, silence fills in and is counted, so positions do
    // not run ahead of the audio.
    size_t render(int16_t* out, size_t frames) {
        std::unique_lock lock(m_mutex);
        const qint64 ringSamples = qint64(m_ring.size()) / 2;
        const qint64 available = m_written - m_read;
        if (available == 0) {
            if (m_finished)
                return 0;
            std::memset(out, 0, frames * 2 * sizeof(int16_t));
            m_silence += qint64(frames);
            return frames;
        }
        const qint64 n = std::min<qint64>(available, qint64(frames));
        for (qint64 done = 0; done < n;) {
            const qint64 at = (m_read + done) % ringSamples;
            const qint64 run = std::min(n - done, ringSamples - at);
            std::memcpy(out + done * 2, m_ring.data() + at * 2, size_t(run) * 2 * sizeof(int16_t));
            done += run;
        }
        m_read += n;
        lock.unlock();
        m_wake.notify_all();
        return size_t(n);
    }

    // Samples of silence rendered because the reader was late.
    qint64 silence() const {
        std::lock_guard lock(m_mutex);
        return m_silence;
    }

private:
    void run(qint64 pos) {
        std::vector<int16_t> chunk(size_t(ReadFrames * SamplesPerFrame * 2));
        const qint64 ringSamples = qint64(m_ring.size()) / 2;
        bool primed = false;
        qint64 buffered = 0;
        for (;;) {
            const int n = m_disc->read(pos, chunk.data(), ReadFrames, &m_stopping);
            if (m_stopping)
                return;
            if (n < 0) {
                m_events.failed(
                    QCoreApplication::translate("CdAudioDriver",
                                                "The disc cannot be read at %1:%2.")
                        .arg(pos / (60 * CdDisc::FramesPerSecond))
                        .arg(pos / CdDisc::FramesPerSecond % 60, 2, 10, QLatin1Char('0')));
                return;
            }
            std::unique_lock lock(m_mutex);
            if (n == 0) {
                m_finished = true;
                lock.unlock();
                if (!primed)
                    m_events.ready();
                return;
            }
            const qint64 samples = qint64(n) * SamplesPerFrame;
            for (qint64 done = 0; done < samples;) {
                m_wake.wait(lock, [&] { return m_quit || m_written - m_read < ringSamples; });
                if (m_quit)
                    return;
                const qint64 at = m_written % ringSamples;
                const qint64 run = std::min(
                    {samples - done, ringSamples - at, ringSamples - (m_written - m_read)});
                std::memcpy(m_ring.data() + at * 2, chunk.data() + done * 2,
                            size_t(run) * 2 * sizeof(int16_t));
                m_written += run;
                done += run;
            }
            if (m_quit)
                return;
            lock.unlock();
            pos += n;
            buffered += n;
            if (!primed && buffered >= PrimeFrames) {
                primed = true;
                m_events.ready();
            }
        }
    }

    CdDisc* m_disc;
    std::vector<int16_t> m_ring;
    Events m_events;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    qint64 m_written = 0; // samples ever written, and read
    qint64 m_read = 0;
    qint64 m_silence = 0;
    bool m_finished = false;
    bool m_quit = false;
    std::atomic<bool> m_stopping{false}; // read without the mutex, between sectors
};

CdAudioDriver::CdAudioDriver(CdDisc::ReadMethod method,
                             std::shared_ptr<SoundServerRetry> soundServer, QObject* parent)
    : MciDriver(parent), m_method(method),
      m_output(std::make_unique<PcmOutput>(std::move(soundServer))) {
    connect(m_output.get(), &PcmOutput::drained, this, &CdAudioDriver::drained);
}

CdAudioDriver::~CdAudioDriver() {
    close();
}

void CdAudioDriver::open(const QString& fileName) {
    close();
    const bool disc = fileName.isEmpty() || QFileInfo(fileName).suffix().compare(
                                                QLatin1String("cda"), Qt::CaseInsensitive) == 0;
    m_disc = std::make_unique<CdDisc>(disc ? CdDisc::defaultSource() : fileName, m_method);
    m_position = 0;
}

void CdAudioDriver::close() {
    stopStream();
    m_playing = false;
    m_position = 0;
    m_disc.reset();
}

qint64 CdAudioDriver::length() const {
    return m_disc ? m_disc->length() : 0;
}

QVector<MciDriver::Track> CdAudioDriver::tracks() const {
    QVector<Track> result;
    if (!m_disc)
        return result;
    for (const CdDisc::Track& t : m_disc->tracks())
        result.append(Track{t.start, t.length, t.title, t.performer});
    return result;
}

qint64 CdAudioDriver::position() const {
    if (!m_playing || !m_output->isActive())
        return m_position;
    const qint64 heard = m_output->playedFrames() - m_stream->silence();
    const qint64 pos =
        std::min(m_position + std::max<qint64>(heard, 0) / SamplesPerFrame, length());
    // Silence put in while the reader was late is counted when it is
    // written, a little before it is heard: never step back for it.
    m_shown = std::max(m_shown, pos);
    return m_shown;
}

void CdAudioDriver::seek(qint64 pos) {
    stopStream();
    m_playing = false;
    m_position = std::clamp<qint64>(pos, 0, length());
}

void CdAudioDriver::play() {
    if (!m_disc)
        return;
    if (m_playing)
        m_position = position();
    stopStream();
    m_playing = true;
    m_shown = m_position;
    const UiPost::Poster post = m_post.poster();
    Stream::Events events;
    events.ready = [this, post] { post([this] { streamReady(); }); };
    events.failed = [this, post](const QString& reason) {
        post([this, reason] { streamFailed(reason); });
    };
    m_stream = std::make_shared<Stream>(m_disc.get(), m_position, std::move(events));
}

void CdAudioDriver::pause() {
    if (!m_playing)
        return;
    m_position = position();
    stopStream();
    m_playing = false;
}

bool CdAudioDriver::isPlaying() const {
    return m_playing;
}

bool CdAudioDriver::trayOpen() const {
    return m_disc && m_disc->trayOpen();
}

bool CdAudioDriver::ready() const {
    return m_disc && !m_disc->trayOpen();
}

const PcmOutput* CdAudioDriver::output() const {
    return m_output.get();
}

void CdAudioDriver::stopStream() {
    m_post.renew();
    m_output->stop();
    if (m_stream)
        m_stream->stop();
    m_stream.reset();
}

void CdAudioDriver::streamReady() {
    if (!m_playing || !m_stream)
        return;
    m_output->start(
        [stream = m_stream](int16_t* out, size_t frames) { return stream->render(out, frames); });
}

void CdAudioDriver::streamFailed(const QString& reason) {
    if (!m_playing)
        return;
    m_position = position();
    stopStream();
    m_playing = false;
    // A tray opened under the reader is not a failure: the device reads as
    // open and the program waits for the disc to come back.
    if (!m_disc->trayOpen())
        emit failed(reason);
}

void CdAudioDriver::drained() {
    if (!m_playing)
        return;
    stopStream();
    m_playing = false;
    m_position = length();
    emit endOfMedia();
}
