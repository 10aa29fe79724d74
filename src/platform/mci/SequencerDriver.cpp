#include "platform/mci/SequencerDriver.h"

#include "platform/VistrelError.h"
#include "platform/audio/PcmOutput.h"
#include "platform/mci/FluidSynth.h"
#include "platform/mci/Smf.h"

#include "platform/mci/MciLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <array>
#include <atomic>

namespace {
const char* const DefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
// FluidSynth's own gain of 0.2 leaves General MIDI songs very quiet.
constexpr double Gain = 0.6;

// Events sent to the synthesizer between two of its renderings, and in one
// render call. A song denser than this cannot sound anyway (the synthesizer
// has 256 voices); beyond it note-ons and controllers are dropped, so the
// render thread always keeps pace and the synthesizer's queue never
// overflows. Note-offs of sounding notes are never dropped, only deferred.
constexpr int MaxEventsPerWrite = 128;
constexpr int MaxEventsPerRender = 1024;

bool isNote(const Smf::Event& e) {
    const int kind = e.status & 0xf0;
    return kind == 0x80 || kind == 0x90 || kind == 0xa0;
}
bool isNoteOff(const Smf::Event& e) {
    const int kind = e.status & 0xf0;
    return kind == 0x80 || (kind == 0x90 && e.data2 == 0);
}

qint64 frameOfMicroseconds(qint64 us) {
    return us * PcmOutput::SampleRate / 1000000;
}

} // namespace

// The synthesizer with its SoundFont and the song. render() runs on the
// output's thread; prepare() only while the output is stopped.
class SequencerDriver::Engine {
public:
    Engine(std::shared_ptr<FluidSynth> fluid, Smf smf, const QString& soundFont)
        : m_fluid(std::move(fluid)), m_smf(std::move(smf)), m_settings(nullptr, {m_fluid.get()}),
          m_synth(nullptr, {m_fluid.get()}) {
        // A missing library makes no settings, and no synthesizer.
        m_settings.reset(m_fluid->load() ? m_fluid->new_fluid_settings() : nullptr);
        if (!m_settings)
            throw EMCIDeviceError(QCoreApplication::translate(
                "SequencerDriver", "The MIDI synthesizer could not be started."));
        m_fluid->fluid_settings_setnum(m_settings.get(), "synth.sample-rate",
                                       PcmOutput::SampleRate);
        m_fluid->fluid_settings_setnum(m_settings.get(), "synth.gain", Gain);
        // Samples are read for the presets the song uses, not for the whole
        // SoundFont: a large SoundFont opens in a fraction of the time. They
        // are all read here (pinned below), never while rendering.
        m_fluid->fluid_settings_setint(m_settings.get(), "synth.dynamic-sample-loading", 1);
        m_synth.reset(m_fluid->new_fluid_synth(m_settings.get()));
        if (!m_synth)
            throw EMCIDeviceError(QCoreApplication::translate(
                "SequencerDriver", "The MIDI synthesizer could not be started."));
        const int font =
            m_fluid->fluid_synth_sfload(m_synth.get(), QFile::encodeName(soundFont).constData(), 1);
        if (font == FLUID_FAILED) {
            qCWarning(lcMci) << "FluidSynth could not load the SoundFont" << soundFont;
            throw EMCIDeviceError(
                QCoreApplication::translate("SequencerDriver",
                                            "The MIDI sound font \"%1\" could not be loaded.")
                    .arg(soundFont));
        }
        pinPresets(font);
        m_eventFrames.reserve(m_smf.events().size());
        for (const Smf::Event& e : m_smf.events())
            m_eventFrames.append(frameOfMicroseconds(m_smf.tickToMicroseconds(e.tick)));
        m_endFrame = frameOfMicroseconds(m_smf.tickToMicroseconds(m_smf.lastTick()));
    }

    const Smf& smf() const { return m_smf; }
    // Events dropped because they came too densely to be rendered.
    qint64 dropped() const { return m_dropped.load(); }

    // Sets the synthesizer up as the song has it at startMs: the last of its
    // controllers, programs and the like before it sent, no notes sounding.
    void prepare(qint64 startMs) {
        m_fluid->fluid_synth_system_reset(m_synth.get());
        m_sounding.fill(false);
        const qint64 startTick = m_smf.msToTick(startMs);
        const auto& events = m_smf.events();
        const QVector<Smf::Event> state = m_smf.stateAt(startTick);
        for (const Smf::Event& e : state)
            send(e);
        // The state of the start tick is set; its notes are still to come.
        m_stateSentBefore =
            int(std::upper_bound(events.begin(), events.end(), startTick,
                                 [](qint64 t, const Smf::Event& e) { return t < e.tick; }) -
                events.begin());
        m_next = int(std::lower_bound(events.begin(), events.end(), startTick,
                                      [](const Smf::Event& e, qint64 t) { return e.tick < t; }) -
                     events.begin());
        m_frame = startMs * PcmOutput::SampleRate / 1000;
    }

    size_t render(int16_t* out, size_t frames) {
        if (m_frame >= m_endFrame)
            return 0;
        const qint64 total = std::min<qint64>(qint64(frames), m_endFrame - m_frame);
        const auto& events = m_smf.events();
        qint64 done = 0;
        int sentThisRender = 0;
        qint64 dropped = 0;
        while (done < total) {
            int sent = 0;
            bool deferred = false;
            while (m_next < events.size() && m_eventFrames[m_next] <= m_frame) {
                const Smf::Event& e = events[m_next];
                if (m_next < m_stateSentBefore && !isNote(e)) {
                    ++m_next;
                    continue;
                }
                const bool sounding = isNoteOff(e) && m_sounding[soundingIndex(e)];
                if (sent < MaxEventsPerWrite && (sounding || sentThisRender < MaxEventsPerRender)) {
                    send(e);
                    ++sent;
                    ++sentThisRender;
                } else if (sounding) {
                    // Let the synthesizer take in what it has first.
                    deferred = true;
                    break;
                } else {
                    ++dropped;
                }
                ++m_next;
            }
            qint64 chunk = total - done;
            if (deferred)
                chunk = 1;
            else if (m_next < events.size())
                chunk = std::min(chunk, m_eventFrames[m_next] - m_frame);
            m_fluid->fluid_synth_write_s16(m_synth.get(), int(chunk), out + 2 * done, 0, 2,
                                           out + 2 * done, 1, 2);
            m_frame += chunk;
            done += chunk;
        }
        if (dropped > 0)
            m_dropped += dropped;
        return size_t(total);
    }

private:
    static int soundingIndex(const Smf::Event& e) { return (e.status & 0x0f) * 128 + e.data1; }

    // Loads the samples of every preset the song can select and keeps them
    // loaded, so rendering never waits for the disk.
    void pinPresets(int font) {
        std::array<int, 16> bank{};
        bank[9] = 128; // the drum channel
        QSet<int> presets;
        const auto use = [&](int b, int program) { presets.insert(b << 8 | program); };
        for (int channel = 0; channel < 16; ++channel)
            use(bank[channel], 0);
        for (const Smf::Event& e : m_smf.events()) {
            const int channel = e.status & 0x0f;
            if ((e.status & 0xf0) == 0xb0 && e.data1 == 0)
                bank[channel] = channel == 9 ? 128 : e.data2;
            else if ((e.status & 0xf0) == 0xc0) {
                use(bank[channel], e.data1);
                // What the synthesizer falls back to for a missing preset.
                use(channel == 9 ? 128 : 0, e.data1);
                use(channel == 9 ? 128 : 0, 0);
            }
        }
        for (int key : std::as_const(presets))
            m_fluid->fluid_synth_pin_preset(m_synth.get(), font, key >> 8, key & 0xff);
    }

    void send(const Smf::Event& e) {
        fluid_synth_t* synth = m_synth.get();
        const int channel = e.status & 0x0f;
        switch (e.status & 0xf0) {
        case 0x80:
            m_fluid->fluid_synth_noteoff(synth, channel, e.data1);
            m_sounding[soundingIndex(e)] = false;
            break;
        case 0x90:
            if (e.data2 == 0) {
                m_fluid->fluid_synth_noteoff(synth, channel, e.data1);
                m_sounding[soundingIndex(e)] = false;
            } else {
                m_fluid->fluid_synth_noteon(synth, channel, e.data1, e.data2);
                m_sounding[soundingIndex(e)] = true;
            }
            break;
        case 0xa0:
            m_fluid->fluid_synth_key_pressure(synth, channel, e.data1, e.data2);
            break;
        case 0xb0:
            m_fluid->fluid_synth_cc(synth, channel, e.data1, e.data2);
            break;
        case 0xc0:
            m_fluid->fluid_synth_program_change(synth, channel, e.data1);
            break;
        case 0xd0:
            m_fluid->fluid_synth_channel_pressure(synth, channel, e.data1);
            break;
        case 0xe0:
            m_fluid->fluid_synth_pitch_bend(synth, channel, e.data1 | e.data2 << 7);
            break;
        case 0xf0:
            if (e.sysexLength > 0)
                m_fluid->fluid_synth_sysex(synth, m_smf.sysexData().constData() + e.sysexOffset,
                                           e.sysexLength, nullptr, nullptr, nullptr, 0);
            break;
        }
    }

    const std::shared_ptr<FluidSynth> m_fluid;
    Smf m_smf;
    // Declared in this order so the synthesizer goes before its settings.
    struct SettingsDeleter {
        const FluidSynth* fluid;
        void operator()(fluid_settings_t* s) const { fluid->delete_fluid_settings(s); }
    };
    struct SynthDeleter {
        const FluidSynth* fluid;
        void operator()(fluid_synth_t* s) const { fluid->delete_fluid_synth(s); }
    };
    std::unique_ptr<fluid_settings_t, SettingsDeleter> m_settings;
    std::unique_ptr<fluid_synth_t, SynthDeleter> m_synth;
    QVector<qint64> m_eventFrames;
    std::array<bool, 16 * 128> m_sounding{};
    std::atomic<qint64> m_dropped{0};
    qint64 m_endFrame = 0;
    qint64 m_frame = 0;
    int m_next = 0;
    int m_stateSentBefore = 0;
};

SequencerDriver::SequencerDriver(std::shared_ptr<FluidSynth> fluidSynth,
                                 std::shared_ptr<SoundServerRetry> soundServer, QObject* parent)
    : MciDriver(parent),
      m_fluidSynth(fluidSynth ? std::move(fluidSynth) : std::make_shared<FluidSynth>()),
      m_output(std::make_unique<PcmOutput>(std::move(soundServer))) {
    connect(m_output.get(), &PcmOutput::drained, this, &SequencerDriver::drained);
}

SequencerDriver::~SequencerDriver() {
    // The output's thread renders through the engine: stop it first.
    m_output->stop();
}

QString SequencerDriver::soundFontPath() {
    const QString chosen = qEnvironmentVariable("VISTREL_SOUNDFONT");
    return chosen.isEmpty() ? QString::fromLatin1(DefaultSoundFont) : chosen;
}

void SequencerDriver::open(const QString& fileName) {
    close();
    Smf smf = Smf::fromFile(fileName);
    const QString soundFont = soundFontPath();
    if (!QFileInfo(soundFont).isFile())
        throw EMCIDeviceError(
            QCoreApplication::translate(
                "SequencerDriver",
                "The MIDI sound font \"%1\" is missing. Install a General MIDI sound "
                "font (the package fluid-soundfont-gm) or name one in "
                "VISTREL_SOUNDFONT.")
                .arg(soundFont));
    m_engine = std::make_unique<Engine>(m_fluidSynth, std::move(smf), soundFont);
    m_position = 0;
}

void SequencerDriver::close() {
    m_output->stop();
    m_playing = false;
    reportDropped();
    m_engine.reset();
    m_droppedReported = 0;
    m_position = 0;
}

void SequencerDriver::reportDropped() {
    if (!m_engine || m_engine->dropped() == m_droppedReported)
        return;
    qCWarning(lcMci) << "The song is too dense to render:"
                     << m_engine->dropped() - m_droppedReported << "events were dropped";
    m_droppedReported = m_engine->dropped();
}

qint64 SequencerDriver::length() const {
    return m_engine ? m_engine->smf().lengthMs() : 0;
}

qint64 SequencerDriver::position() const {
    if (!m_playing)
        return m_position;
    // Frames heard since play started, so the position follows the sound.
    const qint64 heard = m_output->playedFrames();
    return std::min(length(), m_position + heard * 1000 / PcmOutput::SampleRate);
}

void SequencerDriver::seek(qint64 pos) {
    pause();
    m_position = std::clamp<qint64>(pos, 0, length());
}

void SequencerDriver::play() {
    if (m_playing || !m_engine)
        return;
    m_engine->prepare(m_position);
    Engine* engine = m_engine.get();
    m_output->start([engine](int16_t* out, size_t frames) { return engine->render(out, frames); });
    m_playing = true;
}

void SequencerDriver::pause() {
    if (!m_playing)
        return;
    m_position = position();
    m_output->stop();
    m_playing = false;
    reportDropped();
}

bool SequencerDriver::isPlaying() const {
    return m_playing;
}

const PcmOutput* SequencerDriver::output() const {
    return m_output.get();
}

void SequencerDriver::drained() {
    if (!m_playing)
        return;
    m_output->stop();
    m_playing = false;
    m_position = length();
    reportDropped();
    emit endOfMedia();
}
