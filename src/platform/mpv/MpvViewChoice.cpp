#include "platform/mpv/MpvViewChoice.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace {

// Platforms on which Qt offers no OpenGL widgets.
bool platformOffersGlWidgets() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal") &&
           platform != QLatin1String("vnc");
}

// A GPU the OpenGL driver could use: a DRM device (Mesa's drivers, and
// NVIDIA's with its DRM module) or NVIDIA's own control device. Without one,
// OpenGL can only be a software rasterizer.
bool gpuDevicePresent() {
    const QDir dri(QStringLiteral("/dev/dri"));
    if (!dri.entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::System)
             .isEmpty())
        return true;
    return QFile::exists(QStringLiteral("/dev/nvidiactl"));
}

QString probeGlRenderer() {
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

} // namespace

bool isSoftwareRasterizer(const QString& renderer) {
    static const char* const names[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer"};
    for (const char* name : names)
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    return false;
}

MovieViewChoice chooseMovieView(const QString& setting, bool glWidgets,
                                const std::function<QString()>& glRenderer) {
    const QString forced = setting.trimmed().toLower();
    if (forced == QLatin1String("software"))
        return {MovieView::Software, QStringLiteral("VISTREL_MOVIE_RENDER=software")};
    if (!glWidgets)
        return {MovieView::Software, QStringLiteral("no OpenGL widgets on this platform")};
    if (forced == QLatin1String("opengl"))
        return {MovieView::OpenGl, QStringLiteral("VISTREL_MOVIE_RENDER=opengl")};
    const QString renderer = glRenderer ? glRenderer() : QString();
    if (renderer.isEmpty())
        return {MovieView::Software, QStringLiteral("no OpenGL")};
    if (isSoftwareRasterizer(renderer))
        return {MovieView::Software, QStringLiteral("OpenGL renderer %1").arg(renderer)};
    return {MovieView::OpenGl, QStringLiteral("OpenGL renderer %1").arg(renderer)};
}

MovieViewChoice chooseMovieViewHere() {
    return chooseMovieView(
        qEnvironmentVariable("VISTREL_MOVIE_RENDER"), platformOffersGlWidgets(), [] {
            // Kept for the process on purpose: the machine's renderer does not
            // change while the program runs, and asking costs an OpenGL
            // context and the driver's loading.
            static const QString renderer = gpuDevicePresent() ? probeGlRenderer() : QString();
            return renderer;
        });
}

bool skipOpenGl(const QString& setting, bool gpuDevice, bool userChoseGlIntegration) {
    if (userChoseGlIntegration || gpuDevice)
        return false;
    return setting.trimmed().toLower() != QLatin1String("opengl");
}

bool prepareMovieRendering() {
    if (!skipOpenGl(qEnvironmentVariable("VISTREL_MOVIE_RENDER"), gpuDevicePresent(),
                    qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")))
        return true;
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    return false;
}
