#include "platform/mpv/MpvSwView.h"

#include "platform/mpv/MpvHandle.h"
#include "platform/mpv/MpvQueue.h"

#include <QPainter>

MpvSwView::MpvSwView(MpvHandle& mpv, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_mpv(mpv), m_hooks(std::move(hooks)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    m_ownsRenderContext = m_mpv.createRenderContext(params);
    if (m_ownsRenderContext)
        mpv_render_context_set_update_callback(m_mpv.renderContext(), &MpvSwView::updateCallback,
                                               this);
    QMetaObject::invokeMethod(
        this,
        [this] {
            const auto& hook = m_ownsRenderContext ? m_hooks.ready : m_hooks.failed;
            if (hook)
                hook();
        },
        Qt::QueuedConnection);
}

MpvSwView::~MpvSwView() {
    if (m_ownsRenderContext)
        m_mpv.freeRenderContext();
}

void MpvSwView::updateCallback(void* self) {
    auto* view = static_cast<MpvSwView*>(self);
    queueOnce(view->m_framePosted, view, &MpvSwView::onFrame);
}

void MpvSwView::onFrame() {
    m_framePosted = false;
    if (!m_ownsRenderContext)
        return;
    if (!(mpv_render_context_update(m_mpv.renderContext()) & MPV_RENDER_UPDATE_FRAME))
        return;
    // A hidden view takes the frame without the costly software scaling.
    render(!isVisible());
    if (isVisible())
        update();
}

void MpvSwView::render(bool skip) {
    if (!m_ownsRenderContext)
        return;
    int block = 0;
    if (skip) {
        int skipRendering = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SKIP_RENDERING, &skipRendering},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_mpv.renderContext(), params);
        return;
    }
    const QSize size = (QSizeF(this->size()) * devicePixelRatioF()).toSize();
    if (size.isEmpty())
        return;
    if (m_image.size() != size) {
        m_image = QImage(size, QImage::Format_RGB32);
        m_image.setDevicePixelRatio(devicePixelRatioF());
    }
    // QImage::Format_RGB32 lies in memory as blue, green, red, unused.
    int surface[2] = {size.width(), size.height()};
    size_t stride = size_t(m_image.bytesPerLine());
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, surface},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, m_image.bits()},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(m_mpv.renderContext(), params) < 0)
        m_image.fill(Qt::black);
}

void MpvSwView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_image.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(rect(), m_image);
}

void MpvSwView::resizeEvent(QResizeEvent*) {
    // Redraw the frame now shown at the new size.
    if (isVisible())
        render(false);
}

void MpvSwView::showEvent(QShowEvent*) {
    // Frames that came while hidden were taken but not drawn.
    render(false);
}

QImage MpvSwView::picture() {
    if (!m_ownsRenderContext)
        return {};
    if (m_image.size() != (QSizeF(size()) * devicePixelRatioF()).toSize())
        render(false);
    QImage copy = m_image.copy();
    copy.setDevicePixelRatio(1);
    return copy;
}
