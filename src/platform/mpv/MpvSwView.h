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
// On an X11 screen a thread of the view's own draws and shows the frames
// (MpvSwX11Output), so that the movie keeps its frames while the UI thread is
// busy; the view tells it where it is and what lies over it, and hands out
// the picture that thread showed last. The view's own pixels under that
// window are never seen: it leaves them black and keeps no picture.
//
// Elsewhere (Wayland, the offscreen platform), and should that thread not be
// had or fail, the UI thread draws: each frame once, at the widget's size,
// into a picture of the view's own, made opaque, of which the paint copies
// what is to be painted (the widgets over a large movie keep their pixels).
// Grabs and copies of the picture take that picture too.
//
// A frame that comes while the view is hidden, or its window is not on the
// screen, is taken without drawing it; the view draws the frame then current
// when it is painted again.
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
    // the view (by the drawing thread, or into its own image), and how many
    // of those the drawing thread put straight on the screen, with the frames
    // shown; read at one moment, when no frame is being drawn.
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
    // Whether libmpv converts the frames to pixels in one pass, unscaled:
    // the drawing thread draws the video at its own size.
    bool convertsAtOwnSize() const;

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
    // The drawing thread's Renderer::crop, with the render lock held.
    QRect cropTo(QSize view, QRect part);
    // Has libmpv convert the frames as cheaply as a view of `view`'s size
    // allows, with the render lock held.
    void chooseConversion(QSize view);
    // Makes m_image hold the current frame at the widget's size, opaque.
    void renderIntoOwnImage();
    QSize targetSize() const;

    MpvHandle& m_mpv;
    Hooks m_hooks;
    bool m_ownsRenderContext = false;
    // The frames libmpv has handed over: m_image holds frame m_imageFrame.
    qint64 m_frame = 0;
    qint64 m_imageFrame = -1;
    QImage m_image;
    // Counted on the UI thread, or on the drawing thread.
    std::atomic<qint64> m_framesShown{0};
    std::atomic<qint64> m_renders{0};
    std::atomic<qint64> m_directRenders{0};
    std::atomic<bool> m_framePosted{false};
    // The video's size as the player last said it, under m_renderLock: a
    // part of the view is drawn alone only once libmpv draws at that size.
    QSize m_videoSize;
    // How libmpv converts the frames now, under m_renderLock: unscaled in one
    // pass (1), with zimg (0), or as it started (-1).
    int m_conversion = -1;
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
