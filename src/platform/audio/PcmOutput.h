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
// No method waits for the sound server: connecting and making the stream
// happen on the output's own thread. A stream waits for the server a bounded
// time (the position stands at 0 meanwhile, as nothing is heard yet); a server
// that does not answer in that time is left to answer later while the audio
// goes to the null output, and is taken back, for the rest of the stream or the
// next one, as soon as it does.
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

    // Begins playing (PulseAudio, else the null output) and returns at once. A
    // stream already playing is stopped first.
    void start(Render render);
    // Corks or uncorks the stream; playedFrames() stands still while paused.
    void pause(bool paused);
    // Stops and drops what is buffered; no drained() after it.
    void stop();
    // Frames actually heard since start(), corrected for the latency of the
    // output; it keeps its value after stop().
    qint64 playedFrames() const;
    // True while the audio goes to the null output (not while a stream waits
    // for the server to make it ready).
    bool usingNullOutput() const;
    bool isActive() const;

signals:
    // render() returned 0 and everything it wrote has been played.
    void drained();

private:
    class Backend;
    class PulseBackend;
    class NullBackend;

    // What a backend reports about the stream now playing, from any thread.
    struct Callbacks {
        std::function<void()> started; // heard on the server from now on
        std::function<void()> drained;
        // The server does not play the stream (any more): render() is not
        // called again by that backend.
        std::function<void()> failed;
    };
    // What the server connection reports, from any thread.
    struct LinkEvents {
        std::function<void()> unreachable; // no answer in time, or no server
        std::function<void()> answered;    // a late server answered after all
    };
    // For the stream now starting: a stop or another start drops its calls.
    Callbacks currentCallbacks();
    LinkEvents currentLinkEvents();
    void playIntoNull();
    void dropServer();
    void streamStarted();
    void postDrained();
    void backendFailed();
    void serverAnswered();

    const std::shared_ptr<SoundServerRetry> m_retry;
    // The server connection, kept from one stream to the next.
    std::unique_ptr<PulseBackend> m_pulse;
    std::unique_ptr<NullBackend> m_null;
    // The one the stream plays on (or last played on).
    Backend* m_backend = nullptr;
    Render m_render;
    UiPost m_post{this};
    UiPost m_linkPost{this};
    qint64 m_lastPlayed = 0;
    bool m_paused = false;
};
