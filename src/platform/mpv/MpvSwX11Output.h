#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Puts the software view's frames on an X11 screen from a thread of its own,
// so that a busy UI thread (a dialog being built, a relayout) costs the movie
// no frame.
//
// The thread has its own connection to the X server and its own window, a
// child of the view's top-level window at the view's place, shaped to the
// part of the view nothing lies over (the panels over a large movie keep
// their pixels) and transparent to the mouse (clicks reach the view). Each
// frame libmpv announces is drawn into shared memory and put into that
// window by the thread; the UI thread only tells it where the view is and
// what of it is free, when that changes. Only the rectangle around the free
// part is drawn, where the renderer can (a large movie under the panels costs
// what is seen of it); the window keeps the view's size.
//
// The render context is used by one thread at a time: every call into it, on
// either thread, is made with `renderLock` held.
class MpvSwX11Output {
public:
    // What the thread asks of the view; called on the thread with renderLock
    // held.
    struct Renderer {
        // Whether a frame waits (after each announcement of libmpv's).
        std::function<bool()> frameWaiting;
        // Takes the frame without drawing it: nobody sees the view.
        std::function<void()> skipFrame;
        // Draws the current frame into `size` pixels at `pixels` (blue,
        // green, red and a zero byte); false when libmpv could not.
        std::function<bool(uchar* pixels, QSize size, qsizetype stride)> draw;
        // Has the next draws give only `part` of the picture of a view of
        // `view`'s size, where that can be done; says what they give: `part`,
        // the whole view, or nothing (an empty rectangle: the whole view now,
        // asked again for the next frame, as the video's size is not known
        // yet). Asked only when the part or the view's size changes.
        std::function<QRect(QSize view, QRect part)> crop;
        // The thread has stopped for good (the X connection or its shared
        // memory failed): queued to the UI thread, which then draws itself.
        std::function<void()> failed;
    };

    // Where the view is: the X window of its top-level window (0 when it is
    // not on the screen), its place there, and the part of it nothing covers,
    // in its own coordinates; all in device pixels.
    struct Place {
        quint32 parent = 0;
        QRect geometry;
        QRegion visible;
        bool operator==(const Place& other) const {
            return parent == other.parent && geometry == other.geometry && visible == other.visible;
        }
        bool seen() const { return parent && !geometry.isEmpty() && !visible.isEmpty(); }
    };

    // Null where this cannot be done (no X connection of its own, no shared
    // memory or shaped windows on the server, a screen not of 32-bit pixels):
    // the view draws on the UI thread then.
    static std::unique_ptr<MpvSwX11Output> create(std::mutex& renderLock, Renderer renderer);
    // Stops the thread first.
    ~MpvSwX11Output();
    MpvSwX11Output(const MpvSwX11Output&) = delete;
    MpvSwX11Output& operator=(const MpvSwX11Output&) = delete;

    // Any thread: libmpv has something new to show.
    void frameReady();
    // UI thread: the view's place changed.
    void setPlace(const Place& place);
    // Any thread: the video's size changed; the renderer is asked again what
    // it draws, for the next frame.
    void cropAgain() { m_cropStale = true; }
    // UI thread: stops and joins the thread and lets go of the X server;
    // nothing is drawn after it.
    void stop();
    bool running() const { return m_thread.joinable(); }
    // UI thread, with renderLock held: a copy of the picture last put on the
    // screen, as libmpv drew it (zero alpha), when it is the current frame at
    // `size` and all of it was drawn; null otherwise.
    QImage lastFrame(QSize size) const;
    // UI thread, with renderLock held: whether lastFrame(size) has a picture.
    bool hasLastFrame(QSize size) const;

private:
    struct X;
    MpvSwX11Output(std::mutex& renderLock, Renderer renderer, std::unique_ptr<X> x);
    void run();
    void wake();
    // On the thread: the window made, moved, shaped, shown or hidden as
    // `place` says; false when the server failed.
    bool applyPlace(const Place& place, const Place& before);
    // On the thread: the frame drawn (or taken unseen) and put on the screen.
    bool drawFrame(bool newFrame);
    bool putImage();
    bool ensureBuffer(QSize size);
    void releaseBuffer();

    std::mutex& m_renderLock;
    Renderer m_renderer;
    std::unique_ptr<X> m_x;
    std::thread m_thread;

    // Shared with the UI thread under m_stateLock.
    mutable std::mutex m_stateLock;
    Place m_wanted;
    bool m_placeChanged = false;
    bool m_stopping = false;
    // Set by frameReady on any thread.
    std::atomic<bool> m_framePending{false};
    std::atomic<bool> m_cropStale{false};

    // The thread's own; read by lastFrame() and hasLastFrame() under
    // renderLock.
    Place m_place;
    QSize m_bufferSize;
    // Where the buffer goes in the view, and the view's size it was drawn
    // for: only the part of the view that may be seen is drawn.
    QRect m_bufferPlace;
    QSize m_bufferView;
    // What the renderer was last asked to draw of a view of which size, and
    // what it said it draws.
    QRect m_cropAsked;
    QSize m_cropView;
    QRect m_cropGiven;
    uchar* m_pixels = nullptr;
    // Bytes from one line of the buffer to the next: its width's, rounded up
    // so that every line starts where libmpv converts fastest.
    qsizetype m_stride = 0;
    bool m_bufferCurrent = false;
};
