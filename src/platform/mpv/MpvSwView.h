#pragma once

#include "platform/mpv/MpvView.h"

#include <QImage>
#include <QWidget>

#include <atomic>

class MpvHandle;

// Shows the player's video through libmpv's software renderer: each frame is
// drawn once, at the widget's size, into one image the view keeps and reuses,
// and painted from there. The image is opaque everywhere (the bars beside the
// picture included), so that a grab of any window holding the view shows the
// video.
//
// A frame that comes while the view is hidden is taken without drawing it;
// the view draws the frame then current when it is shown again.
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

    // How many times a frame was drawn into the image (for the tests: never
    // more than once for one frame at one size).
    qint64 renderCount() const { return m_renders; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Called by libmpv on one of its threads: only queues onFrame().
    static void updateCallback(void* self);
    void onFrame();
    // Lets libmpv drop the current frame without drawing it.
    void skipFrame();
    // Draws the current frame into m_image at the widget's size, unless it is
    // there already.
    void renderIfStale();
    QSize targetSize() const;

    MpvHandle& m_mpv;
    Hooks m_hooks;
    bool m_ownsRenderContext = false;
    QImage m_image;
    // The image does not hold the current frame at the widget's size.
    bool m_stale = true;
    qint64 m_framesShown = 0;
    qint64 m_renders = 0;
    std::atomic<bool> m_framePosted{false};
};
