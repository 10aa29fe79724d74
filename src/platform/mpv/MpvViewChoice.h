#pragma once

#include <QString>

#include <functional>

// Which view shows the movie on this machine. OpenGL pays only where a GPU
// draws: on a software rasterizer (Mesa's llvmpipe, softpipe, swrast) every
// frame costs more processor time through OpenGL than libmpv's own software
// renderer needs, so such machines get the software view.
enum class MovieView { OpenGl, Software };

struct MovieViewChoice {
    MovieView view = MovieView::Software;
    // Why, for the log: "VISTREL_MOVIE_RENDER=software", "llvmpipe (...)", ...
    QString reason;
};

// The choice from its inputs:
//  setting        VISTREL_MOVIE_RENDER: "opengl" or "software" force a view,
//                 anything else leaves the choice to the machine;
//  glWidgets      whether the window system offers OpenGL widgets at all
//                 (the offscreen platform does not): without them nothing
//                 forces OpenGL;
//  glRenderer     asked only when the setting leaves the choice open: the
//                 OpenGL renderer's name (GL_RENDERER), empty without OpenGL.
MovieViewChoice chooseMovieView(const QString& setting, bool glWidgets,
                                const std::function<QString()>& glRenderer);

// True for the names Mesa gives its software rasterizers.
bool isSoftwareRasterizer(const QString& renderer);

// The choice for this program now: reads the environment and, when needed,
// this machine's OpenGL renderer. The renderer is asked once per process, and
// not at all (it would load the OpenGL driver) where no GPU device exists.
MovieViewChoice chooseMovieViewHere();

// Whether Qt should load no OpenGL at all for the program's windows: where
// the movie will draw in software anyway (no GPU device, and the setting does
// not force OpenGL) and the user left Qt's OpenGL integration alone. On X11,
// Qt otherwise loads Mesa's software rasterizer at start: tens of MB and
// processor time for nothing.
bool skipOpenGl(const QString& setting, bool gpuDevice, bool userChoseGlIntegration);

// Before the application object: acts on skipOpenGl() for this machine; false
// when OpenGL was skipped.
bool prepareMovieRendering();
