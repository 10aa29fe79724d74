#pragma once

#include "platform/MciDriver.h"

#include <memory>

class FluidSynth;
class PcmOutput;
class SoundServerRetry;

// The MIDI sequencer: a Standard MIDI File played by FluidSynth with a General
// MIDI SoundFont (VISTREL_SOUNDFONT when set, else the system's default-GM.sf2)
// into the PCM output. Units are milliseconds, worked out from the file's tempo
// map; positions follow the audio actually heard, and the end comes when the
// last tick has been played.
//
// The events are sent to the synthesizer by the output's thread as it renders,
// so their timing is exact to the sample. A song denser than the synthesizer
// can render has its excess note-ons and controllers dropped (and logged).
// Files over Smf::MaxFileBytes (16 MB) or longer than a day are refused.
class SequencerDriver : public MciDriver {
    Q_OBJECT
public:
    // `fluidSynth` is the library to play with (one of its own when not
    // given); `soundServer` is shared by the outputs of the drivers one maker
    // makes.
    explicit SequencerDriver(std::shared_ptr<FluidSynth> fluidSynth = {},
                             std::shared_ptr<SoundServerRetry> soundServer = {},
                             QObject* parent = nullptr);
    ~SequencerDriver() override;

    // The SoundFont the sequencer uses.
    static QString soundFontPath();

    // Throws EMCIDeviceError for a file that is not a usable MIDI file (format
    // 0 or 1, complete) and for a missing or unreadable SoundFont.
    void open(const QString& fileName) override;
    void close() override;

    int unitsPerSecond() const override { return 1000; }
    qint64 length() const override;
    qint64 position() const override;
    void seek(qint64 pos) override;
    void play() override;
    void pause() override;
    bool isPlaying() const override;

    // The output, for tests that want to know which one plays.
    const PcmOutput* output() const;

private:
    class Engine;
    void drained();
    void reportDropped();

    const std::shared_ptr<FluidSynth> m_fluidSynth;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<PcmOutput> m_output;
    qint64 m_position = 0; // ms: where play started, or where the device stands
    bool m_playing = false;
    qint64 m_droppedReported = 0;
};
