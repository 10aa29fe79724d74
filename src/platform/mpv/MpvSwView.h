#pragma once

#include "platform/mpv/MpvSwX11Output.h"
#include "platform/mpv/MpvView.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>

class MpvHandle;
class QPainter;

// Shows the player's video through libmpv's software renderer.
//
// On an X11 screen each frame is drawn once, at the widget's size, straight
// into the window's backing store while the widget paints: no picture of its
// own to keep, no copy of it per frame, and no alpha channel to fill, as the
// window shows none. Where only part of the view is to be painted (widgets
// over it, a view larger than its window), the frame is drawn into an image
// of the view's own and only the part to paint is copied; on an X11 window
// that image keeps libmpv's zero alpha, which nobody sees. On other
// platforms, and for grabs and copies of the picture, the view's own image is
// made opaque (the bars beside the picture included), once per frame.
//
// A frame that comes while the view is hidden, or its window is not on the
// screen, is taken without drawing it; the view draws the frame then current
// when it is painted again.
//
// On an X11 screen a thread of the view's own draws and shows the frames
// instead (MpvSwX11Output), so that the movie keeps its frames while the UI
// thread is busy; the view tells it where it is and what lies over it, and
// hands out the picture that thread showed last. The view's own pixels under
// that window are never seen: it leaves them black and keeps no picture.
// Should that thread not be had, or fail, the view draws on the UI thread as
// above.
class MpvSwView final : public QWidget, public MpvView {
    Q_OBJECT
public:
    // The render context is made at once; hooks.ready or hooks.failed follows
    // from the event loop.
    MpvSwView(MpvHandle& mpv, Hooks hooks, QWidget* parent = nullptr);
    ~MpvSwView() override;

    QWidget* widget() override { return this; }
    bool isReady() const override { return m_ownsRenderContext; }
    bool isSoftware() const override { return true; }
    QImage picture() override;
    qint64 framesShown() const override { return m_framesShown; }
    void videoSizeChanged(QSize size) override;

    // For the tests and the frame log: how many times libmpv drew a frame for
    // the view (on the screen, or into its own image), and how many of those
    // went straight to the screen (into the window's backing store, or by the
    // drawing thread), with the frames shown; read at one moment, when no
    // frame is being drawn.
    struct DrawCounts {
        qint64 renders;
        qint64 direct;
        qint64 shown;
    };
    DrawCounts drawCounts() const;
    // The bytes of the frame-sized picture the view keeps of its own.
    qsizetype keptPictureBytes() const { return m_image.sizeInBytes(); }
    // Whether a thread of the view's own draws the frames now.
    bool drawsOffUiThread() const { return m_drawer.load() != nullptr; }
    // The size the drawing thread drew its last frame at: the part of the
    // view that may be seen.
    QSize threadDrawSize() const { return {m_threadDrawWidth, m_threadDrawHeight}; }
    // Whether the drawing thread has put all of the current frame on the
    // screen, so that a picture asked for now is a copy of it.
    bool threadShowsWholeFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The drawing thread's side: where the view is now, told when it
    // changes; and the thread given up (it failed).
    MpvSwX11Output::Place currentPlace() const;
    void queuePlace();
    void sendPlace();
    void watchWhatPlacesTheView();
    void dropDrawer();
    // Called by libmpv on one of its threads: only queues onFrame().
    static void updateCallback(void* self);
    void onFrame();
    // Draws the current frame into `size` pixels at `pixels`; false when
    // libmpv could not.
    bool render(uchar* pixels, QSize size, qsizetype stride);
    // Whether `painter` paints the window's own pixels (not a grab's).
    bool paintsIntoWindow(QPainter& painter) const;
    // The view keeps no picture of its own: the next is drawn anew.
    void dropOwnPicture();
    // The painter's backing-store image when the window shows it without its
    // alpha byte (an opaque X11 window); null otherwise.
    QImage* imageShownWithoutAlpha(QPainter& painter) const;
    // Draws the current frame into `image`, the painter's backing-store
    // image, at the widget's place; false when that cannot be done for this
    // paint.
    bool renderIntoBackingStore(QPainter& painter, QImage& image, const QRegion& region);
    // The drawing thread's Renderer::crop, with the render lock held.
    QRect cropTo(QSize view, QRect part);
    // Copies the parts of m_image in `region` into `image`, the painter's
    // backing-store image, row by row; false when that cannot be done for
    // this paint (a scaled window, a shared image).
    bool copyIntoBackingStore(QPainter& painter, QImage& image, const QRegion& region);
    // Makes m_image hold the current frame at the widget's size; opaque when
    // asked, else with whatever alpha libmpv left.
    void renderIntoOwnImage(bool opaque);
    QSize targetSize() const;

    MpvHandle& m_mpv;
    Hooks m_hooks;
    bool m_ownsRenderContext = false;
    // The frames libmpv has handed over: m_image holds frame m_imageFrame.
    qint64 m_frame = 0;
    qint64 m_imageFrame = -1;
    QImage m_image;
    bool m_imageOpaque = false;
    // Counted on the UI thread, or on the drawing thread.
    std::atomic<qint64> m_framesShown{0};
    std::atomic<qint64> m_renders{0};
    std::atomic<qint64> m_directRenders{0};
    std::atomic<bool> m_framePosted{false};
    // The video's size as the player last said it, under m_renderLock: a
    // part of the view is drawn alone only once libmpv draws at that size.
    QSize m_videoSize;
    std::atomic<int> m_threadDrawWidth{0};
    std::atomic<int> m_threadDrawHeight{0};

    // Held by whichever thread calls into the render context.
    mutable std::mutex m_renderLock;
    // The drawing thread, kept until the render context is freed; m_drawer
    // is it while it runs (read by libmpv's callback on its own thread).
    std::unique_ptr<MpvSwX11Output> m_output;
    std::atomic<MpvSwX11Output*> m_drawer{nullptr};
    // The widgets whose moves, sizes and stacking change the view's place.
    QList<QPointer<QWidget>> m_watched;
    bool m_placeQueued = false;
};
