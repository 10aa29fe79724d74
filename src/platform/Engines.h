#pragma once

#include "platform/MciDriver.h"
#include "platform/TActiveMovie.h"

#include <memory>

// The real engines, as the program entry makes them.

// The movie control on libmpv.
TActiveMovie* CreateMovieControl(QWidget* parent = nullptr);
// The drivers of the MCI device: cdaudio (libcdio), sequencer (FluidSynth),
// generic (libmpv).
std::unique_ptr<MciDriverFactory> CreateMciDriverFactory();
