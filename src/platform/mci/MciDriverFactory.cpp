// The real drivers of the MCI device.
#include "platform/Engines.h"

#include "platform/audio/SoundServerRetry.h"
#include "platform/mci/FluidSynth.h"
#include "platform/mpv/MpvLibrary.h"

#include "platform/mci/CdAudioDriver.h"
#include "platform/mci/CdDisc.h"
#include "platform/mci/GenericDriver.h"
#include "platform/mci/SequencerDriver.h"

#include <QThreadPool>

namespace {

class RealMciDriverFactory : public MciDriverFactory {
public:
    RealMciDriverFactory(std::shared_ptr<MpvLibrary> mpv, std::shared_ptr<FluidSynth> fluidSynth)
        : m_mpv(std::move(mpv)),
          m_fluidSynth(fluidSynth ? std::move(fluidSynth) : std::make_shared<FluidSynth>()) {}

    std::unique_ptr<MciDriver> create(Kind kind) override {
        switch (kind) {
        case CDAudio:
            return std::make_unique<CdAudioDriver>(CdDisc::ReadMethod::Auto, m_soundServer);
        case Sequencer:
            return std::make_unique<SequencerDriver>(m_fluidSynth, m_soundServer);
        case Generic:
            // Audio, and video in a window of its own.
            return std::make_unique<GenericDriver>(m_mpv);
        }
        return nullptr;
    }

private:
    const std::shared_ptr<MpvLibrary> m_mpv;
    const std::shared_ptr<FluidSynth> m_fluidSynth;
    // The device makes a driver for every file: their outputs share what
    // they learned about the sound server.
    const std::shared_ptr<SoundServerRetry> m_soundServer = std::make_shared<SoundServerRetry>();
};

} // namespace

std::unique_ptr<MciDriverFactory> CreateMciDriverFactory(std::shared_ptr<MpvLibrary> mpv,
                                                         std::shared_ptr<FluidSynth> fluidSynth) {
    return std::make_unique<RealMciDriverFactory>(std::move(mpv), std::move(fluidSynth));
}

void RemoveEngineLeftovers() {
    // A look through the temporary folder: off the user interface thread.
    QThreadPool::globalInstance()->start([] { CdDisc::removeLeftoverStaging(); });
}
