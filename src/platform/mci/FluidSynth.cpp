#include "platform/mci/FluidSynth.h"

#include "platform/Engines.h"
#include "platform/mci/MciLog.h"

#include <QElapsedTimer>

#ifndef VISTREL_FLUIDSYNTH_SONAME
#error "the build gives FluidSynth's run-time name"
#endif

namespace {

// FluidSynth's messages are details for the developer (the user gets our own
// errors): they go to the log, at most a few a second, so a file that makes
// it complain on every event cannot flood it.
//
// The one process-wide state of the sequencer, on purpose: FluidSynth keeps a
// single log function per level for the whole process (no synthesizer or
// settings object carries one), so its sink and the rate limit's counters are
// statics here, shared by every synthesizer. It is installed once for the
// process, by the first library object that loads.
class FluidLog {
public:
    static void install(const FluidSynth& fluid) {
        static std::once_flag once;
        std::call_once(once, [&fluid] {
            for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN})
                fluid.fluid_set_log_function(level, &FluidLog::message, nullptr);
            for (int level : {FLUID_INFO, FLUID_DBG})
                fluid.fluid_set_log_function(level, nullptr, nullptr);
        });
    }

private:
    static constexpr int PerSecond = 5;
    static void message(int level, const char* text, void*) {
        static std::mutex mutex;
        static QElapsedTimer window;
        static int shown = 0;
        static qint64 dropped = 0;
        std::lock_guard lock(mutex);
        if (!window.isValid() || window.hasExpired(1000)) {
            if (dropped > 0)
                qCWarning(lcMci) << "FluidSynth:" << dropped << "more messages dropped";
            window.start();
            shown = 0;
            dropped = 0;
        }
        if (shown >= PerSecond) {
            ++dropped;
            return;
        }
        ++shown;
        if (level == FLUID_WARN)
            qCDebug(lcMci, "FluidSynth: %s", text);
        else
            qCWarning(lcMci, "FluidSynth: %s", text);
    }
};

} // namespace

FluidSynth::FluidSynth() : FluidSynth(VISTREL_FLUIDSYNTH_SONAME) {}

FluidSynth::FluidSynth(const char* soname) : m_library(soname, &lcMci) {}

bool FluidSynth::load() {
    std::call_once(m_once, [this] {
        if (!m_library.load())
            return;
        bool all = true;
        const auto find = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                m_library.symbol(name));
            all = all && function;
        };
#define VISTREL_FLUIDSYNTH_FIND(name) find(name, #name);
        VISTREL_FLUIDSYNTH_FUNCTIONS(VISTREL_FLUIDSYNTH_FIND)
#undef VISTREL_FLUIDSYNTH_FIND
        if (!all)
            return;
        FluidLog::install(*this);
        m_loaded = true;
    });
    return m_loaded;
}

std::shared_ptr<FluidSynth> CreateFluidSynth() {
    return std::make_shared<FluidSynth>();
}
