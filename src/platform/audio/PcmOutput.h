#pragma once

#include "platform/UiPost.h"
#include "platform/audio/SoundServerRetry.h"

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// PCM audio out: 44100 Hz, 2 channels, signed 16-bit interleaved. Pull model:
// render() is called on the output's own thread to fill buffers; it returns
// the frames written, 0 at the end of the stream.
//
// Plays through PulseAudio (which PipeWire desktops serve too). When no server
// answers, a null output consumes the audio paced by a clock, so positions
// still advance on a machine without sound.
//
// All methods are called on the object's own (UI) thread; drained() reaches it
// queued. render() must not call back into this object.
class PcmOutput : public QObject {
    Q_OBJECT
public:
    static constexpr int SampleRate = 44100;
    static constexpr int Channels = 2;

    using Render = std::function<size_t(int16_t* interleaved, size_t frames)>;

    // `retry` is shared with the other outputs of the same maker; without
    // one the output keeps its own.
    explicit PcmOutput(std::shared_ptr<SoundServerRetry> retry = {}, QObject* parent = nullptr);
    ~PcmOutput() override;

    // Begins playing (PulseAudio, else the null output). A stream already
    // playing is stopped first.
    void start(Render render);
    // Corks or uncorks the stream; playedFrames() stands still while paused.
    void pause(bool paused);
    // Stops and drops what is buffered; no drained() after it.
    void stop();
    // Frames actually heard since start(), corrected for the latency of the
    // output; it keeps its value after stop().
    qint64 playedFrames() const;
    bool usingNullOutput() const;
    bool isActive() const;

signals:
    // render() returned 0 and everything it wrote has been played.
    void drained();

private:
    class Backend;
    class PulseBackend;
    class NullBackend;

    // What a backend reports, from any thread.
    struct Callbacks {
        std::function<void()> drained;
        std::function<void()> failed;
    };
    // For the stream now starting: a stop or another start drops its calls.
    Callbacks currentCallbacks();
    void postDrained();
    void backendFailed();

    const std::shared_ptr<SoundServerRetry> m_retry;
    std::unique_ptr<Backend> m_backend;
    Render m_render;
    UiPost m_post{this};
    qint64 m_lastPlayed = 0;
    bool m_paused = false;
};
