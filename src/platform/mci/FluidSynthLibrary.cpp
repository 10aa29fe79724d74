// FluidSynth, opened when the first song is opened (or by the preload after
// the window shows): the functions the sequencer calls, forwarded to the
// library.
#include "platform/LazyLibrary.h"
#include "platform/mci/MciLog.h"

#include <fluidsynth.h>

#ifndef VISTREL_FLUIDSYNTH_SONAME
#error "the build gives FluidSynth's run-time name"
#endif

// One object serves the whole process: each forwarder below names it, so they all work on the same
// library. It is given the run-time name from the build and the MCI log category.
LazyLibrary FluidSynthLibrary(VISTREL_FLUIDSYNTH_SONAME, &lcMci);

// A missing library makes no settings and no synthesizer; nothing else is
// reached without them.
#define FLUID(ret, fallback, name, params, args)                                                   \
    VISTREL_FORWARD(FluidSynthLibrary, fallback, ret, name, params, args)

// Each entry gives the return type, the fallback, the function's name, its parameters and the
// arguments passed on. The two functions that make an object fall back to null, so a caller
// testing the pointer sees the failure there; those returning int fall back to FLUID_FAILED,
// FluidSynth's own error code. A void function has no value to give, hence the empty second
// argument. Keep the arguments in the order of the parameters: chan, key and vel are all ints, so
// swapping two would still compile. The types must match the declarations in fluidsynth.h.
FLUID(fluid_settings_t*, nullptr, new_fluid_settings, (void), ())
FLUID(void, , delete_fluid_settings, (fluid_settings_t * settings), (settings))
FLUID(int, FLUID_FAILED, fluid_settings_setint,
      (fluid_settings_t * settings, const char* name, int val), (settings, name, val))
FLUID(int, FLUID_FAILED, fluid_settings_setnum,
      (fluid_settings_t * settings, const char* name, double val), (settings, name, val))
FLUID(fluid_synth_t*, nullptr, new_fluid_synth, (fluid_settings_t * settings), (settings))
FLUID(void, , delete_fluid_synth, (fluid_synth_t * synth), (synth))
FLUID(fluid_log_function_t, nullptr, fluid_set_log_function,
      (int level, fluid_log_function_t fun, void* data), (level, fun, data))
FLUID(int, FLUID_FAILED, fluid_synth_sfload,
      (fluid_synth_t * synth, const char* filename, int reset_presets),
      (synth, filename, reset_presets))
FLUID(int, FLUID_FAILED, fluid_synth_pin_preset,
      (fluid_synth_t * synth, int sfont_id, int bank_num, int preset_num),
      (synth, sfont_id, bank_num, preset_num))
FLUID(int, FLUID_FAILED, fluid_synth_noteon, (fluid_synth_t * synth, int chan, int key, int vel),
      (synth, chan, key, vel))
FLUID(int, FLUID_FAILED, fluid_synth_noteoff, (fluid_synth_t * synth, int chan, int key),
      (synth, chan, key))
FLUID(int, FLUID_FAILED, fluid_synth_cc, (fluid_synth_t * synth, int chan, int ctrl, int val),
      (synth, chan, ctrl, val))
FLUID(int, FLUID_FAILED, fluid_synth_pitch_bend, (fluid_synth_t * synth, int chan, int val),
      (synth, chan, val))
FLUID(int, FLUID_FAILED, fluid_synth_program_change, (fluid_synth_t * synth, int chan, int program),
      (synth, chan, program))
FLUID(int, FLUID_FAILED, fluid_synth_channel_pressure, (fluid_synth_t * synth, int chan, int val),
      (synth, chan, val))
FLUID(int, FLUID_FAILED, fluid_synth_key_pressure,
      (fluid_synth_t * synth, int chan, int key, int val), (synth, chan, key, val))
FLUID(int, FLUID_FAILED, fluid_synth_sysex,
      (fluid_synth_t * synth, const char* data, int len, char* response, int* response_len,
       int* handled, int dryrun),
      (synth, data, len, response, response_len, handled, dryrun))
FLUID(int, FLUID_FAILED, fluid_synth_system_reset, (fluid_synth_t * synth), (synth))
FLUID(int, FLUID_FAILED, fluid_synth_write_s16,
      (fluid_synth_t * synth, int len, void* lout, int loff, int lincr, void* rout, int roff,
       int rincr),
      (synth, len, lout, loff, lincr, rout, roff, rincr))

#undef FLUID
