#include "platform/mpv/MpvSwX11Output.h"

#include "platform/mpv/MpvLog.h"

#include <QByteArray>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace {

// How long the thread sleeps at most between looks at whether it is to stop:
// a stop wakes it at once, this only bounds a missed wake-up.
constexpr int IdlePollMs = 1000;
// Lines that start on 64-byte boundaries let libmpv convert straight into the
// shared memory at its fastest; others may take its slower ways, or have it
// draw the frame elsewhere first and copy it (its documentation says).
constexpr qsizetype LineAlignment = 64;

qsizetype alignedStride(int width) {
    return (qsizetype(width) * 4 + LineAlignment - 1) / LineAlignment * LineAlignment;
}

} // namespace

struct MpvSwX11Output::X {
    xcb_connection_t* connection = nullptr;
    int wakeFd = -1;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    xcb_shm_seg_t segment = 0;
    int shmId = -1;

    ~X() {
        if (connection)
            xcb_disconnect(connection);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }
};

namespace {

// The server's answer to one request; null when it failed.
template <typename Reply> std::unique_ptr<Reply, decltype(&std::free)> answer(Reply* reply) {
    return {reply, &std::free};
}

// Whether the screen keeps 24-bit colour in 32-bit pixels, blue in the lowest
// byte: the layout libmpv draws ("bgr0"), put as it is.
bool screenTakesBgr0(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool pixels32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == 24)
            pixels32 = f.data->bits_per_pixel == 32;
    if (!pixels32)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (!screen || screen->root_depth != 24)
        return false;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != 24)
            continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual)
                return v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
                       v.data->blue_mask == 0xff;
    }
    return false;
}

} // namespace

std::unique_ptr<MpvSwX11Output> MpvSwX11Output::create(std::mutex& renderLock, Renderer renderer) {
    auto x = std::make_unique<X>();
    // The display the program's windows are on.
    const QByteArray display = qgetenv("DISPLAY");
    x->connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (xcb_connection_has_error(x->connection)) {
        qCWarning(lcMovie) << "software view: no X connection of its own; drawing on the UI thread";
        return nullptr;
    }
    xcb_connection_t* c = x->connection;
    const auto* shm = xcb_get_extension_data(c, &xcb_shm_id);
    const auto* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shm || !shm->present || !shape || !shape->present) {
        qCWarning(lcMovie) << "software view: the X server lacks shared memory or shaped windows;"
                           << "drawing on the UI thread";
        return nullptr;
    }
    // Input shapes, which let clicks through to the view, came with SHAPE 1.1.
    auto shapeVersion =
        answer(xcb_shape_query_version_reply(c, xcb_shape_query_version(c), nullptr));
    if (!shapeVersion || (shapeVersion->major_version == 1 && shapeVersion->minor_version < 1)) {
        qCWarning(lcMovie) << "software view: the X server's SHAPE is too old; drawing on the UI "
                              "thread";
        return nullptr;
    }
    if (!screenTakesBgr0(c)) {
        qCInfo(lcMovie) << "software view: the screen's pixels are not 32-bit BGR; drawing on the "
                           "UI thread";
        return nullptr;
    }
    x->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (x->wakeFd < 0) {
        qCWarning(lcMovie) << "software view: no event descriptor:" << std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<MpvSwX11Output> output(
        new MpvSwX11Output(renderLock, std::move(renderer), std::move(x)));
    output->m_thread = std::thread([o = output.get()] { o->run(); });
    return output;
}

MpvSwX11Output::MpvSwX11Output(std::mutex& renderLock, Renderer renderer, std::unique_ptr<X> x)
    : m_renderLock(renderLock), m_renderer(std::move(renderer)), m_x(std::move(x)) {}

MpvSwX11Output::~MpvSwX11Output() {
    stop();
}

void MpvSwX11Output::wake() {
    const uint64_t one = 1;
    // A full counter already wakes the thread: nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(m_x->wakeFd, &one, sizeof one);
}

void MpvSwX11Output::frameReady() {
    m_framePending = true;
    wake();
}

void MpvSwX11Output::setPlace(const Place& place) {
    {
        std::lock_guard lock(m_stateLock);
        if (m_wanted == place)
            return;
        m_wanted = place;
        m_placeChanged = true;
    }
    wake();
}

void MpvSwX11Output::stop() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_stateLock);
        m_stopping = true;
    }
    wake();
    m_thread.join();
    // The window goes with the connection: nothing of the thread's stays
    // over the view, which draws by itself from now on.
    releaseBuffer();
    xcb_disconnect(m_x->connection);
    m_x->connection = nullptr;
}

bool MpvSwX11Output::hasLastFrame(QSize size) const {
    return m_bufferCurrent && !m_framePending && m_pixels && m_bufferPlace == QRect(QPoint(), size);
}

QImage MpvSwX11Output::lastFrame(QSize size) const {
    if (!hasLastFrame(size))
        return {};
    // A picture of its own: the buffer is drawn into again. Its fourth bytes
    // are libmpv's zeros still.
    return QImage(m_pixels, size.width(), size.height(), m_stride, QImage::Format_RGB32).copy();
}

void MpvSwX11Output::run() {
    xcb_connection_t* c = m_x->connection;
    bool healthy = true;
    // An uncovered part of the window to fill again, heard of while the
    // thread waited for an answer of the server's.
    bool exposed = false;
    while (healthy) {
        Place wanted;
        bool placeChanged = false;
        {
            std::lock_guard lock(m_stateLock);
            if (m_stopping)
                break;
            placeChanged = m_placeChanged;
            m_placeChanged = false;
            wanted = m_wanted;
        }
        bool redraw = std::exchange(exposed, false);
        if (placeChanged) {
            const Place before = m_place;
            healthy = applyPlace(wanted, before);
            m_place = wanted;
            // A new size is drawn anew; a window shown again or moved shows
            // the picture it has.
            redraw = wanted.seen();
        }
        // What the server says: an uncovered part of the window to fill
        // again; errors (the top-level window gone before we heard of it)
        // need nothing, the next place mends them.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_EXPOSE)
                redraw = true;
            std::free(event);
        }
        const bool newFrame = m_framePending.exchange(false);
        if (healthy && (newFrame || redraw))
            healthy = drawFrame(newFrame);
        if (xcb_connection_has_error(c))
            healthy = false;
        if (!healthy)
            break;
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) {
            exposed = exposed || (event->response_type & 0x7f) == XCB_EXPOSE;
            std::free(event);
        }
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {m_x->wakeFd, POLLIN, 0}};
        if (!m_framePending && !exposed && ::poll(fds, 2, IdlePollMs) > 0 &&
            (fds[1].revents & POLLIN)) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_x->wakeFd, &count, sizeof count);
        }
    }
    if (!healthy) {
        qCWarning(lcMovie) << "software view: the X connection of its drawing thread failed;"
                           << "drawing on the UI thread";
        if (m_renderer.failed)
            m_renderer.failed();
    }
}

bool MpvSwX11Output::applyPlace(const Place& place, const Place& before) {
    xcb_connection_t* c = m_x->connection;
    if (place.parent != before.parent && m_x->window) {
        // Gone with its old top-level window already, or destroyed now.
        xcb_destroy_window(c, m_x->window);
        xcb_free_gc(c, m_x->gc);
        m_x->window = 0;
    }
    if (!place.parent) {
        xcb_flush(c);
        return !xcb_connection_has_error(c);
    }
    const QRect g =
        place.geometry.isEmpty() ? QRect(place.geometry.topLeft(), QSize(1, 1)) : place.geometry;
    if (!m_x->window) {
        m_x->window = xcb_generate_id(c);
        // No background: nothing is painted over the picture before it is
        // put again.
        const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_x->window, place.parent, int16_t(g.x()),
                          int16_t(g.y()), uint16_t(g.width()), uint16_t(g.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
        // Clicks and the pointer go through to the view below.
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                             m_x->window, 0, 0, 0, nullptr);
        m_x->gc = xcb_generate_id(c);
        const uint32_t noExposures = 0;
        xcb_create_gc(c, m_x->gc, m_x->window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    } else if (g != before.geometry) {
        const uint32_t values[] = {uint32_t(g.x()), uint32_t(g.y()), uint32_t(g.width()),
                                   uint32_t(g.height())};
        xcb_configure_window(c, m_x->window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    // Only the free part of the view shows the window.
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : place.visible)
        rects.push_back(
            {int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         m_x->window, 0, 0, uint32_t(rects.size()), rects.data());
    if (place.seen())
        xcb_map_window(c, m_x->window);
    else
        xcb_unmap_window(c, m_x->window);
    xcb_flush(c);
    return !xcb_connection_has_error(c);
}

bool MpvSwX11Output::drawFrame(bool newFrame) {
    const QSize view = m_place.geometry.size();
    // Only what the window's shape lets through is drawn: a large movie
    // under the panels costs the part of it that is seen.
    const QRect seenPart = m_place.visible.boundingRect() & QRect(QPoint(), view);
    // Uncovered or moved: the picture the window had, put again.
    if (!newFrame && m_bufferCurrent && m_bufferView == view && m_bufferPlace.contains(seenPart) &&
        m_place.seen())
        return putImage();
    {
        std::lock_guard lock(m_renderLock);
        const bool waiting = newFrame && m_renderer.frameWaiting();
        if (!m_place.seen()) {
            // Nobody sees it: taken without the costly drawing, drawn when
            // the view is seen again.
            if (waiting)
                m_renderer.skipFrame();
            m_bufferCurrent = false;
            return true;
        }
        if (m_renderer.crop && (m_cropStale.exchange(false) || seenPart != m_cropAsked ||
                                view != m_cropView || m_cropGiven.isEmpty())) {
            m_cropAsked = seenPart;
            m_cropView = view;
            m_cropGiven = m_renderer.crop(view, seenPart);
        }
        const QRect place =
            m_renderer.crop && !m_cropGiven.isEmpty() ? m_cropGiven : QRect(QPoint(), view);
        if (!ensureBuffer(place.size()))
            return false;
        if (!m_renderer.draw(m_pixels, place.size(), m_stride))
            std::memset(m_pixels, 0, size_t(m_stride) * size_t(place.height()));
        m_bufferPlace = place;
        m_bufferView = view;
        m_bufferCurrent = true;
    }
    return putImage();
}

bool MpvSwX11Output::putImage() {
    xcb_connection_t* c = m_x->connection;
    const QSize size = m_bufferSize;
    // The image's lines are m_stride bytes long: its width is that many
    // pixels, of which the first size.width() are put.
    xcb_shm_put_image(c, m_x->window, m_x->gc, uint16_t(m_stride / 4), uint16_t(size.height()), 0,
                      0, uint16_t(size.width()), uint16_t(size.height()),
                      int16_t(m_bufferPlace.x()), int16_t(m_bufferPlace.y()), 24,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_x->segment, 0);
    // The server has read the pixels once it answers: the buffer may be
    // drawn into again.
    auto done = answer(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return done != nullptr;
}

bool MpvSwX11Output::ensureBuffer(QSize size) {
    if (m_pixels && m_bufferSize == size)
        return true;
    releaseBuffer();
    xcb_connection_t* c = m_x->connection;
    const qsizetype stride = alignedStride(size.width());
    const size_t bytes = size_t(stride) * size_t(size.height());
    m_x->shmId = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_x->shmId < 0) {
        qCWarning(lcMovie) << "software view: no shared memory of" << bytes
                           << "bytes:" << std::strerror(errno);
        return false;
    }
    void* memory = ::shmat(m_x->shmId, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        qCWarning(lcMovie) << "software view: shared memory not mapped:" << std::strerror(errno);
        ::shmctl(m_x->shmId, IPC_RMID, nullptr);
        m_x->shmId = -1;
        return false;
    }
    m_x->segment = xcb_generate_id(c);
    auto error = answer(
        xcb_request_check(c, xcb_shm_attach_checked(c, m_x->segment, uint32_t(m_x->shmId), 0)));
    // Marked for removal at once: it goes when both sides let go, even
    // should the program end abruptly.
    ::shmctl(m_x->shmId, IPC_RMID, nullptr);
    if (error || xcb_connection_has_error(c)) {
        qCWarning(lcMovie) << "software view: the X server cannot attach the shared memory";
        ::shmdt(memory);
        m_x->segment = 0;
        m_x->shmId = -1;
        return false;
    }
    m_pixels = static_cast<uchar*>(memory);
    m_bufferSize = size;
    m_stride = stride;
    return true;
}

void MpvSwX11Output::releaseBuffer() {
    if (!m_pixels)
        return;
    if (m_x->segment && m_x->connection && !xcb_connection_has_error(m_x->connection)) {
        xcb_shm_detach(m_x->connection, m_x->segment);
        xcb_flush(m_x->connection);
    }
    ::shmdt(m_pixels);
    m_pixels = nullptr;
    m_x->segment = 0;
    m_x->shmId = -1;
    m_bufferSize = QSize();
    m_stride = 0;
    m_bufferPlace = QRect();
    m_bufferCurrent = false;
}
