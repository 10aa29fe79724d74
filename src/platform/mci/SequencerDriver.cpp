#include "platform/mci/SequencerDriver.h"

#include "platform/VistrelError.h"
#include "platform/audio/PcmOutput.h"
#include "platform/mci/Smf.h"

#include <fluidsynth.h>

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QtDebug>
#include <algorithm>
#include <mutex>

namespace {
const char* const DefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
// FluidSynth's own gain of 0.2 leaves General MIDI songs very quiet.
constexpr double Gain = 0.6;

// FluidSynth reports to stderr by default; its problems are details for the
// developer (the user gets our own errors), and its chatter is dropped.
void routeFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN})
            fluid_set_log_function(
                level, [](int, const char* message, void*) { qDebug("FluidSynth: %s", message); },
                nullptr);
        for (int level : {FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

bool isNote(const Smf::Event& e) {
    const int kind = e.status & 0xf0;
    return kind == 0x80 || kind == 0x90 || kind == 0xa0;
}

qint64 frameOfMicroseconds(qint64 us) {
    return us * PcmOutput::SampleRate / 1000000;
}
} // namespace

// The synthesizer with its SoundFont and the song. render() runs on the
// output's thread; prepare() only while the output is stopped.
class SequencerDriver::Engine {
public:
    Engine(Smf smf, const QString& soundFont) : m_smf(std::move(smf)) {
        routeFluidLog();
        m_settings = new_fluid_settings();
        if (!m_settings)
            throw EMCIDeviceError(QStringLiteral("The MIDI synthesizer could not be started."));
        fluid_settings_setnum(m_settings, "synth.sample-rate", PcmOutput::SampleRate);
        fluid_settings_setnum(m_settings, "synth.gain", Gain);
        // Samples are read when an instrument is first chosen, not all at
        // open: a large SoundFont opens in a fraction of the time.
        fluid_settings_setint(m_settings, "synth.dynamic-sample-loading", 1);
        m_synth = new_fluid_synth(m_settings);
        if (!m_synth)
            throw EMCIDeviceError(QStringLiteral("The MIDI synthesizer could not be started."));
        if (fluid_synth_sfload(m_synth, QFile::encodeName(soundFont).constData(), 1) ==
            FLUID_FAILED)
            throw EMCIDeviceError(
                QStringLiteral("The MIDI sound font \"%1\" could not be loaded.").arg(soundFont));
        m_eventFrames.reserve(m_smf.events().size());
        for (const Smf::Event& e : m_smf.events())
            m_eventFrames.append(frameOfMicroseconds(m_smf.tickToMicroseconds(e.tick)));
        m_endFrame = frameOfMicroseconds(m_smf.tickToMicroseconds(m_smf.lastTick()));
    }

    ~Engine() {
        if (m_synth)
            delete_fluid_synth(m_synth);
        if (m_settings)
            delete_fluid_settings(m_settings);
    }

    const Smf& smf() const { return m_smf; }

    // Sets the synthesizer up as the song has it at startMs: controllers,
    // programs and the like replayed, no notes sounding.
    void prepare(qint64 startMs) {
        fluid_synth_system_reset(m_synth);
        const qint64 startTick = m_smf.msToTick(startMs);
        const auto& events = m_smf.events();
        int i = 0;
        for (; i < events.size() && events[i].tick <= startTick; ++i)
            if (!isNote(events[i]))
                send(events[i]);
        // The state of the start tick is set; its notes are still to come.
        m_stateSentBefore = i;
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
        while (done < total) {
            while (m_next < events.size() && m_eventFrames[m_next] <= m_frame) {
                if (m_next >= m_stateSentBefore || isNote(events[m_next]))
                    send(events[m_next]);
                ++m_next;
            }
            qint64 chunk = total - done;
            if (m_next < events.size())
                chunk = std::min(chunk, m_eventFrames[m_next] - m_frame);
            fluid_synth_write_s16(m_synth, int(chunk), out + 2 * done, 0, 2, out + 2 * done, 1, 2);
            m_frame += chunk;
            done += chunk;
        }
        return size_t(total);
    }

private:
    void send(const Smf::Event& e) {
        const int channel = e.status & 0x0f;
        switch (e.status & 0xf0) {
        case 0x80:
            fluid_synth_noteoff(m_synth, channel, e.data1);
            break;
        case 0x90:
            if (e.data2 == 0)
                fluid_synth_noteoff(m_synth, channel, e.data1);
            else
                fluid_synth_noteon(m_synth, channel, e.data1, e.data2);
            break;
        case 0xa0:
            fluid_synth_key_pressure(m_synth, channel, e.data1, e.data2);
            break;
        case 0xb0:
            fluid_synth_cc(m_synth, channel, e.data1, e.data2);
            break;
        case 0xc0:
            fluid_synth_program_change(m_synth, channel, e.data1);
            break;
        case 0xd0:
            fluid_synth_channel_pressure(m_synth, channel, e.data1);
            break;
        case 0xe0:
            fluid_synth_pitch_bend(m_synth, channel, e.data1 | e.data2 << 7);
            break;
        case 0xf0:
            if (e.sysexLength > 0)
                fluid_synth_sysex(m_synth, m_smf.sysexData().constData() + e.sysexOffset,
                                  e.sysexLength, nullptr, nullptr, nullptr, 0);
            break;
        }
    }

    Smf m_smf;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    QVector<qint64> m_eventFrames;
    qint64 m_endFrame = 0;
    qint64 m_frame = 0;
    int m_next = 0;
    int m_stateSentBefore = 0;
};

SequencerDriver::SequencerDriver(QObject* parent)
    : MciDriver(parent), m_output(std::make_unique<PcmOutput>()) {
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
            QStringLiteral("The MIDI sound font \"%1\" is missing. Install a General MIDI sound "
                           "font (the package fluid-soundfont-gm) or name one in "
                           "VISTREL_SOUNDFONT.")
                .arg(soundFont));
    m_engine = std::make_unique<Engine>(std::move(smf), soundFont);
    m_position = 0;
}

void SequencerDriver::close() {
    m_output->stop();
    m_playing = false;
    m_engine.reset();
    m_position = 0;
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
    if (m_position >= length()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_playing)
                    emit endOfMedia();
            },
            Qt::QueuedConnection);
        return;
    }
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
    emit endOfMedia();
}
