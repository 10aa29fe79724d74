#pragma once

#include "platform/LazyLibrary.h"

#include <fluidsynth.h>

#include <mutex>

// The FluidSynth functions the sequencer calls.
#define VISTREL_FLUIDSYNTH_FUNCTIONS(X)                                                            \
    X(new_fluid_settings)                                                                          \
    X(delete_fluid_settings)                                                                       \
    X(fluid_settings_setint)                                                                       \
    X(fluid_settings_setnum)                                                                       \
    X(new_fluid_synth)                                                                             \
    X(delete_fluid_synth)                                                                          \
    X(fluid_set_log_function)                                                                      \
    X(fluid_synth_sfload)                                                                          \
    X(fluid_synth_pin_preset)                                                                      \
    X(fluid_synth_noteon)                                                                          \
    X(fluid_synth_noteoff)                                                                         \
    X(fluid_synth_cc)                                                                              \
    X(fluid_synth_pitch_bend)                                                                      \
    X(fluid_synth_program_change)                                                                  \
    X(fluid_synth_channel_pressure)                                                                \
    X(fluid_synth_key_pressure)                                                                    \
    X(fluid_synth_sysex)                                                                           \
    X(fluid_synth_system_reset)                                                                    \
    X(fluid_synth_write_s16)

// FluidSynth, opened when the first song opens (or by the preload after the
// window shows), so that loading it costs nothing before the window shows.
// The program entry makes one and hands it to the driver factory, which
// passes it to every sequencer it makes; a sequencer made without one makes
// its own (the library itself is opened once for the process either way).
//
// Its members are the library's functions, of the same names and types:
// all of them are there once load() has returned true.
class FluidSynth {
public:
    // The library by the run-time name the build gives; tests may name
    // another.
    FluidSynth();
    explicit FluidSynth(const char* soname);
    FluidSynth(const FluidSynth&) = delete;
    FluidSynth& operator=(const FluidSynth&) = delete;

    // Opens the library and finds its functions unless that was tried
    // already; any thread. False (logged) when the library or one of the
    // functions is missing. The first successful load also sends
    // FluidSynth's messages to our log.
    bool load();

#define VISTREL_FLUIDSYNTH_MEMBER(name) decltype(&::name) name = nullptr;
    VISTREL_FLUIDSYNTH_FUNCTIONS(VISTREL_FLUIDSYNTH_MEMBER)
#undef VISTREL_FLUIDSYNTH_MEMBER

private:
    LazyLibrary m_library;
    std::once_flag m_once;
    bool m_loaded = false;
};
