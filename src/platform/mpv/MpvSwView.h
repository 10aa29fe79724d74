#pragma once

#include "platform/mpv/MpvView.h"

#include <QImage>
#include <QWidget>

#include <atomic>

class MpvHandle;

// Shows the player's video where OpenGL cannot be had: libmpv's software
// renderer draws each frame into a QImage that the widget paints.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Called by libmpv on one of its threads: only queues onFrame().
    static void updateCallback(void* self);
    void onFrame();
    // Draws the current frame into m_image at the widget's size.
    void render(bool skip);

    MpvHandle& m_mpv;
    Hooks m_hooks;
    bool m_ownsRenderContext = false;
    QImage m_image;
    std::atomic<bool> m_framePosted{false};
};
