#pragma once

#include "platform/MciDriver.h"
#include "platform/TActiveMovie.h"

#include <memory>

// The real engines, as the program entry makes them.

// The movie control on libmpv.
TActiveMovie* CreateMovieControl(QWidget* parent = nullptr);
// Before the application object: tells Qt what the movie control will draw
// with (no OpenGL where the movie could only draw through a software
// rasterizer). False when the movie will not use OpenGL.
bool PrepareMovieControl();
// The drivers of the MCI device: cdaudio (libcdio), sequencer (FluidSynth),
// generic (libmpv).
std::unique_ptr<MciDriverFactory> CreateMciDriverFactory();
// Removes, on a thread of its own, what the engines of earlier runs that
// died left behind: disc image staging folders whose owner process is gone.
void RemoveEngineLeftovers();
// Opens the engine libraries on a thread of their own, for a program whose
// window shows: the first open of a file then finds them loaded, and the user
// interface never waits for them.
void PreloadEngineLibraries();
