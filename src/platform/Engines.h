#pragma once

#include "platform/MciDriver.h"
#include "platform/TActiveMovie.h"

#include <memory>

class FluidSynth;
class MpvLibrary;

// The real engines, as the program entry makes them.

// libmpv for the movie control and the generic driver, not opened yet (see
// MpvLibrary.h).
std::shared_ptr<MpvLibrary> CreateMpvLibrary();
// The movie control on libmpv.
TActiveMovie* CreateMovieControl(std::shared_ptr<MpvLibrary> mpv, QWidget* parent = nullptr);
// Before the application object: tells Qt what the movie control will draw
// with (no OpenGL where the movie could only draw through a software
// rasterizer). False when the movie will not use OpenGL.
bool PrepareMovieControl();
// FluidSynth for the sequencers, not opened yet (see FluidSynth.h).
std::shared_ptr<FluidSynth> CreateFluidSynth();
// The drivers of the MCI device: cdaudio (libcdio), sequencer (`fluidSynth`,
// one of its own when not given), generic (`mpv`).
std::unique_ptr<MciDriverFactory>
CreateMciDriverFactory(std::shared_ptr<MpvLibrary> mpv,
                       std::shared_ptr<FluidSynth> fluidSynth = {});
// Removes, on a thread of its own, what the engines of earlier runs that
// died left behind: disc image staging folders whose owner process is gone.
void RemoveEngineLeftovers();
// Opens the engine libraries on a thread of their own, for a program whose
// window shows: `mpv`, and `fluidSynth` when given. The first open of a file
// then finds them loaded, and the user interface never waits for them.
void PreloadEngineLibraries(std::shared_ptr<MpvLibrary> mpv,
                            std::shared_ptr<FluidSynth> fluidSynth = {});
