#include "platform/mpv/MpvSwView.h"

#include "platform/UiPost.h"
#include "platform/mpv/MpvHandle.h"
#include "platform/mpv/MpvLog.h"
#include "platform/mpv/MpvProperties.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

// libmpv draws blue, green and red bytes and leaves the fourth byte of each
// pixel zero, for the picture and for the bars beside it alike: the cheapest
// of its formats, as it packs no alpha channel. A picture painted or handed
// out is made opaque everywhere (a Wayland compositor blends by it).
void makeOpaque(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] |= 0xff000000u;
    }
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
    if (m_ownsRenderContext && QGuiApplication::platformName() == QLatin1String("xcb")) {
        MpvSwX11Output::Renderer renderer;
        renderer.frameWaiting = [this] { return m_mpv.frameWaiting(); };
        renderer.skipFrame = [this] { m_mpv.skipFrame(); };
        renderer.draw = [this](uchar* pixels, QSize size, qsizetype stride) {
            ++m_directRenders;
            m_threadDrawWidth = size.width();
            m_threadDrawHeight = size.height();
            return render(pixels, size, stride);
        };
        renderer.crop = [this](QSize view, QRect part) { return cropTo(view, part); };
        renderer.failed = [this] { UiPost::queue(this, [this] { dropDrawer(); }); };
        m_output = MpvSwX11Output::create(m_renderLock, std::move(renderer));
        if (m_output) {
            m_drawer = m_output.get();
            installEventFilter(this);
            queuePlace();
        }
    }
    if (m_ownsRenderContext)
        m_mpv.setRenderUpdateCallback(&MpvSwView::updateCallback, this);
    UiPost::queue(this, [this] {
        const auto& hook = m_ownsRenderContext ? m_hooks.ready : m_hooks.failed;
        if (hook)
            hook();
    });
}

MpvSwView::~MpvSwView() {
    // The drawing thread stops before the render context goes; the object
    // stays until then, as libmpv may still call for it.
    m_drawer = nullptr;
    if (m_output)
        m_output->stop();
    m_mpv.clearCrop();
    if (m_ownsRenderContext)
        m_mpv.freeRenderContext();
    m_output.reset();
}

void MpvSwView::updateCallback(void* self) {
    auto* view = static_cast<MpvSwView*>(self);
    if (MpvSwX11Output* drawer = view->m_drawer.load()) {
        drawer->frameReady();
        return;
    }
    UiPost::once(view->m_framePosted, view, [view] { view->onFrame(); });
}

void MpvSwView::dropDrawer() {
    if (!m_drawer)
        return;
    m_drawer = nullptr;
    m_output->stop();
    // The thread is gone: the UI thread draws the whole view.
    m_mpv.clearCrop();
    for (const QPointer<QWidget>& widget : std::as_const(m_watched))
        if (widget)
            widget->removeEventFilter(this);
    m_watched.clear();
    // From now on the UI thread draws: the frame now current first.
    onFrame();
}

MpvSwX11Output::Place MpvSwView::currentPlace() const {
    MpvSwX11Output::Place place;
    const QWidget* top = window();
    // Nobody sees a view hidden, or in a window not made or minimised.
    if (!isVisible() || !top->internalWinId() || top->isMinimized())
        return place;
    // The view's own rectangle, less what lies outside its ancestors and what
    // their later children (drawn above it) cover.
    QRegion visible(rect());
    const QWidget* level = this;
    QPoint origin; // level's top left corner, in the view's coordinates
    while (!level->isWindow()) {
        const QWidget* parent = level->parentWidget();
        const QPoint parentOrigin = origin - level->pos();
        visible &= parent->rect().translated(parentOrigin);
        const QObjectList& children = parent->children();
        for (qsizetype i = children.indexOf(const_cast<QWidget*>(level)) + 1; i < children.size();
             ++i) {
            const auto* above = qobject_cast<const QWidget*>(children.at(i));
            if (above && !above->isWindow() && above->isVisible())
                visible -= above->geometry().translated(parentOrigin);
        }
        level = parent;
        origin = parentOrigin;
    }
    const qreal ratio = devicePixelRatioF();
    const auto toDevice = [ratio](const QRect& r) {
        return QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toRect();
    };
    place.parent = quint32(top->internalWinId());
    place.geometry = QRect(toDevice(QRect(mapTo(top, QPoint()), size())).topLeft(), targetSize());
    for (const QRect& part : visible)
        place.visible += toDevice(part);
    return place;
}

void MpvSwView::queuePlace() {
    if (m_placeQueued)
        return;
    m_placeQueued = true;
    UiPost::queue(this, [this] {
        m_placeQueued = false;
        sendPlace();
    });
}

void MpvSwView::sendPlace() {
    if (!m_drawer)
        return;
    watchWhatPlacesTheView();
    m_output->setPlace(currentPlace());
}

void MpvSwView::watchWhatPlacesTheView() {
    // The view's ancestors, and the widgets drawn above it or above one of
    // them.
    QList<QPointer<QWidget>> now;
    for (QWidget* level = this; level;
         level = level->isWindow() ? nullptr : level->parentWidget()) {
        now.append(level);
        QWidget* parent = level->isWindow() ? nullptr : level->parentWidget();
        if (!parent)
            continue;
        const QObjectList& children = parent->children();
        for (qsizetype i = children.indexOf(level) + 1; i < children.size(); ++i)
            if (auto* above = qobject_cast<QWidget*>(children.at(i)); above && !above->isWindow())
                now.append(above);
    }
    for (const QPointer<QWidget>& widget : std::as_const(m_watched))
        if (widget && !now.contains(widget))
            widget->removeEventFilter(this);
    for (const QPointer<QWidget>& widget : std::as_const(now))
        if (!m_watched.contains(widget))
            widget->installEventFilter(this);
    m_watched = now;
}

bool MpvSwView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::ZOrderChange:
    case QEvent::WinIdChange:
    case QEvent::WindowStateChange:
        if (m_drawer)
            queuePlace();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void MpvSwView::onFrame() {
    if (!m_ownsRenderContext || m_drawer)
        return;
    const bool waiting = m_mpv.frameWaiting();
    // The picture has changed, whether a frame waits or not.
    ++m_frame;
    // Nobody sees it: the frame is taken without the costly drawing, and
    // drawn when the view is painted next.
    if (!seenOnScreen(*this)) {
        if (waiting)
            m_mpv.skipFrame();
        update();
        return;
    }
    // Drawn now rather than on the window's next update: a frame is due now,
    // and this spares a round through the event loop and its update timer
    // per frame.
    repaint();
}

QSize MpvSwView::targetSize() const {
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

bool MpvSwView::render(uchar* pixels, QSize size, qsizetype stride) {
    // Blue, green, red and a zero byte in memory: QImage::Format_RGB32 but
    // for the alpha.
    int surface[2] = {size.width(), size.height()};
    size_t bytesPerLine = size_t(stride);
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, surface},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
        {MPV_RENDER_PARAM_SW_STRIDE, &bytesPerLine},
        {MPV_RENDER_PARAM_SW_POINTER, pixels},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    ++m_renders;
    const MpvHandle::Drawn drawn = m_mpv.renderFrame(params);
    if (drawn == MpvHandle::Drawn::FirstTime)
        ++m_framesShown;
    return drawn != MpvHandle::Drawn::Failed;
}

void MpvSwView::chooseConversion(QSize view) {
    // At the video's own size (the frame drawn pixel for pixel, whole or a
    // part of it), FFmpeg's converter in its fast mode turns the frame into
    // the screen's pixels in one pass, for about a third of zimg's work and
    // the same picture. Scaled, zimg's scalers keep it sharp.
    const QSize decoded(int(m_mpv.getInt(MpvName::VideoWidth, 0)),
                        int(m_mpv.getInt(MpvName::VideoHeight, 0)));
    const bool ownSize = !view.isEmpty() && view == m_videoSize && decoded == m_videoSize;
    if (m_conversion == int(ownSize))
        return;
    if (m_mpv.setFlag(MpvName::SwsFast, ownSize) && m_mpv.setFlag(MpvName::SwsAllowZimg, !ownSize))
        m_conversion = int(ownSize);
    else
        qCWarning(lcMovie) << "software view: libmpv refused the conversion settings";
}

QRect MpvSwView::cropTo(QSize view, QRect part) {
    chooseConversion(view);
    const QRect whole(QPoint(), view);
    if (part == whole || part.isEmpty()) {
        m_mpv.clearCrop();
        return whole;
    }
    // libmpv's size of the video it draws, once it is the one the player
    // told of last (a new video's size comes before its first frame).
    const QSize video(int(m_mpv.getInt(MpvName::DisplayWidth, 0)),
                      int(m_mpv.getInt(MpvName::DisplayHeight, 0)));
    if (video.isEmpty() || video != m_videoSize) {
        m_mpv.clearCrop();
        return {};
    }
    // libmpv fits the video into the view, with bars beside it where their
    // aspects differ (full screen): a part is drawn alone only at the
    // video's aspect, within a pixel, where the video fills the view.
    const double height = double(view.width()) * video.height() / video.width();
    if (std::abs(height - view.height()) > 1) {
        m_mpv.clearCrop();
        return whole;
    }
    return m_mpv.setCrop(part, view, video) ? part : whole;
}

void MpvSwView::videoSizeChanged(QSize size) {
    {
        std::lock_guard lock(m_renderLock);
        if (size == m_videoSize)
            return;
        m_videoSize = size;
    }
    if (m_drawer)
        m_output->cropAgain();
}

bool MpvSwView::paintsIntoWindow(QPainter& painter) const {
    QBackingStore* store = backingStore();
    QPaintDevice* device = painter.paintEngine()->paintDevice();
    return store && device && device == store->paintDevice();
}

void MpvSwView::dropOwnPicture() {
    m_image = QImage();
    m_imageFrame = -1;
}

void MpvSwView::renderIntoOwnImage() {
    const QSize size = targetSize();
    if (size.isEmpty()) {
        dropOwnPicture();
        return;
    }
    if (m_imageFrame == m_frame && m_image.size() == size)
        return;
    // A picture handed out keeps its pixels: a new image for the next frame.
    if (m_image.size() != size || !m_image.isDetached())
        m_image = QImage(size, QImage::Format_RGB32);
    m_image.setDevicePixelRatio(devicePixelRatioF());
    if (render(m_image.bits(), size, m_image.bytesPerLine()))
        makeOpaque(m_image);
    else
        m_image.fill(Qt::black);
    m_imageFrame = m_frame;
}

void MpvSwView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!m_ownsRenderContext || targetSize().isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (m_drawer) {
        // The drawing thread's window covers what is seen of the view: the
        // window's own pixels below it never reach the screen, and no frame
        // is drawn for them. A grab of the view gets the picture.
        if (paintsIntoWindow(painter))
            painter.fillRect(event->rect(), Qt::black);
        else
            painter.drawImage(rect(), picture());
        return;
    }
    // Drawn on the UI thread: the frame goes into the view's own picture,
    // once, and the painter copies the part to paint (all of it, or what
    // the widgets over it leave free).
    renderIntoOwnImage();
    painter.drawImage(rect(), m_image);
}

MpvSwView::DrawCounts MpvSwView::drawCounts() const {
    std::lock_guard lock(m_renderLock);
    return {m_renders, m_directRenders, m_framesShown};
}

bool MpvSwView::convertsAtOwnSize() const {
    std::lock_guard lock(m_renderLock);
    return m_conversion == 1;
}

bool MpvSwView::threadShowsWholeFrame() const {
    if (!m_drawer)
        return false;
    std::lock_guard lock(m_renderLock);
    return m_output->hasLastFrame(targetSize());
}

QImage MpvSwView::picture() {
    if (!m_ownsRenderContext)
        return {};
    std::unique_lock<std::mutex> lock;
    if (m_drawer) {
        lock = std::unique_lock(m_renderLock);
        QImage shown = m_output->lastFrame(targetSize());
        if (!shown.isNull()) {
            makeOpaque(shown);
            return shown;
        }
        // None shown at this size yet, a newer frame waits, or only the part
        // of it that is seen was drawn: drawn here, whole, while the drawing
        // thread keeps out of the render context. Its part is drawn again
        // for its next frame.
    }
    const MpvHandle::Crop crop = m_mpv.crop();
    m_mpv.clearCrop();
    renderIntoOwnImage();
    if (crop.active())
        m_mpv.setCrop(crop.part, crop.view, crop.video);
    QImage copy = m_image;
    copy.setDevicePixelRatio(1);
    // While the thread draws, the view keeps no frame-sized image of its own.
    if (m_drawer)
        dropOwnPicture();
    return copy;
}
