#include "platform/mpv/MpvSwView.h"

#include "platform/UiPost.h"
#include "platform/mpv/MpvHandle.h"

#include <QPainter>

namespace {

constexpr QRgb Opaque = 0xff000000;

bool transparentAt(const QImage& image, int x, int y) {
    return (reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] & Opaque) != Opaque;
}

void makeOpaque(QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            line[x] |= Opaque;
    }
}

// libmpv writes every pixel of the picture opaque but clears the bars around
// it (above and below, or left and right, when the shapes differ) to
// transparent black. Only the bars are made opaque: found along the middle
// column and row, since libmpv centres the picture.
void makeBarsOpaque(QImage& image) {
    const int w = image.width();
    const int h = image.height();
    if (w == 0 || h == 0)
        return;
    int top = 0;
    while (top < h && transparentAt(image, w / 2, top))
        ++top;
    if (top == h) {
        makeOpaque(image, image.rect());
        return;
    }
    int bottom = 0;
    while (bottom < h - top && transparentAt(image, w / 2, h - 1 - bottom))
        ++bottom;
    int left = 0;
    while (left < w && transparentAt(image, left, h / 2))
        ++left;
    int right = 0;
    while (right < w - left && transparentAt(image, w - 1 - right, h / 2))
        ++right;
    makeOpaque(image, QRect(0, 0, w, top));
    makeOpaque(image, QRect(0, h - bottom, w, bottom));
    makeOpaque(image, QRect(0, top, left, h - top - bottom));
    makeOpaque(image, QRect(w - right, top, right, h - top - bottom));
}

} // namespace

MpvSwView::MpvSwView(MpvHandle& mpv, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_mpv(mpv), m_hooks(std::move(hooks)) {
    // The view paints every pixel itself: nothing below it is drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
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
    UiPost::once(view->m_framePosted, view, [view] { view->onFrame(); });
}

void MpvSwView::onFrame() {
    if (!m_ownsRenderContext)
        return;
    if (!(mpv_render_context_update(m_mpv.renderContext()) & MPV_RENDER_UPDATE_FRAME))
        return;
    m_stale = true;
    if (!isVisible()) {
        // Nobody sees it: the frame is taken without the costly drawing.
        skipFrame();
        return;
    }
    renderIfStale();
    ++m_framesShown;
    update();
}

void MpvSwView::skipFrame() {
    int skipRendering = 1;
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skipRendering},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(m_mpv.renderContext(), params);
}

QSize MpvSwView::targetSize() const {
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void MpvSwView::renderIfStale() {
    if (!m_ownsRenderContext)
        return;
    const QSize size = targetSize();
    if (size.isEmpty())
        return;
    if (m_image.size() != size) {
        m_image = QImage(size, QImage::Format_RGB32);
        m_stale = true;
    }
    if (!m_stale)
        return;
    m_image.setDevicePixelRatio(devicePixelRatioF());
    // QImage::Format_RGB32 lies in memory as blue, green, red, alpha, and
    // wants its alpha opaque.
    int surface[2] = {size.width(), size.height()};
    size_t stride = size_t(m_image.bytesPerLine());
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, surface},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgra")},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, m_image.bits()},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    ++m_renders;
    if (mpv_render_context_render(m_mpv.renderContext(), params) < 0)
        m_image.fill(Qt::black);
    else
        makeBarsOpaque(m_image);
    m_stale = false;
}

void MpvSwView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_image.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        // At the widget's size: a plain copy of the part to repaint.
        painter.drawImage(rect(), m_image);
}

void MpvSwView::resizeEvent(QResizeEvent*) {
    // The frame now shown, drawn again at the new size.
    if (isVisible())
        renderIfStale();
}

void MpvSwView::showEvent(QShowEvent*) {
    // Frames that came while hidden were taken but not drawn.
    renderIfStale();
}

QImage MpvSwView::picture() {
    if (!m_ownsRenderContext)
        return {};
    renderIfStale();
    QImage copy = m_image.copy();
    copy.setDevicePixelRatio(1);
    return copy;
}
