#include "platform/mpv/MpvGlView.h"

#include "platform/UiPost.h"
#include "platform/mpv/MpvHandle.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>

#include <mpv/render_gl.h>

namespace {
void* glProcAddress(void*, const char* name) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}
} // namespace

MpvGlView::MpvGlView(MpvHandle& mpv, Hooks hooks, QWidget* parent)
    : QOpenGLWidget(parent), m_mpv(mpv), m_hooks(std::move(hooks)) {}

MpvGlView::~MpvGlView() {
    // QOpenGLWidget destroys its context after this destructor: it must not
    // call back into the part of the object that is gone by then.
    if (QOpenGLContext* glContext = context())
        disconnect(glContext, nullptr, this, nullptr);
    if (m_ownsRenderContext) {
        makeCurrent();
        m_mpv.freeRenderContext();
        m_ownsRenderContext = false;
        doneCurrent();
    }
}

void MpvGlView::initializeGL() {
    // Qt destroys this context when the widget moves to another top-level
    // window; the render context must go with it, freed while it is current.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &MpvGlView::releaseRenderContext,
            Qt::DirectConnection);
    mpv_opengl_init_params glInit{glProcAddress, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (!m_mpv.createRenderContext(params)) {
        if (m_hooks.failed)
            m_hooks.failed();
        return;
    }
    m_ownsRenderContext = true;
    m_mpv.setRenderUpdateCallback(&MpvGlView::updateCallback, this);
    if (m_hooks.ready)
        m_hooks.ready();
}

void MpvGlView::releaseRenderContext() {
    if (!m_ownsRenderContext)
        return;
    makeCurrent();
    m_mpv.freeRenderContext();
    m_ownsRenderContext = false;
    doneCurrent();
    if (m_hooks.lost)
        m_hooks.lost();
}

void MpvGlView::paintGL() {
    QOpenGLFunctions* gl = context()->functions();
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    if (!m_ownsRenderContext)
        return;
    const qreal ratio = devicePixelRatioF();
    mpv_opengl_fbo fbo{int(defaultFramebufferObject()), int(width() * ratio), int(height() * ratio),
                       0};
    int flipY = 1;
    // Never wait for a frame's display time here: this is the UI thread.
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const MpvHandle::Drawn drawn = m_mpv.renderFrame(params);
    if (drawn == MpvHandle::Drawn::FirstTime ||
        (drawn == MpvHandle::Drawn::Again && m_changedUnseen))
        ++m_framesShown;
    if (drawn != MpvHandle::Drawn::Failed)
        m_changedUnseen = false;
}

void MpvGlView::updateCallback(void* self) {
    auto* view = static_cast<MpvGlView*>(self);
    UiPost::once(view->m_framePosted, view, [view] { view->onFrame(); });
}

void MpvGlView::onFrame() {
    if (!m_ownsRenderContext)
        return;
    // The picture has changed, whether a frame waits or not.
    const bool waiting = m_mpv.frameWaiting();
    if (seenOnScreen(*this)) {
        update();
        return;
    }
    m_changedUnseen = true;
    if (!waiting)
        return;
    // Nobody can see the picture: the frame is taken without drawing it.
    makeCurrent();
    m_mpv.skipFrame();
    doneCurrent();
}

QImage MpvGlView::picture() {
    if (!m_ownsRenderContext)
        return {};
    return grabFramebuffer();
}
