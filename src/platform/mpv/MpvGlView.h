#pragma once

#include "platform/mpv/MpvView.h"

#include <QOpenGLWidget>

#include <atomic>

class MpvHandle;

// Renders the player's video through libmpv's OpenGL render API into the
// widget's framebuffer. The render context is made in initializeGL and freed
// when the widget's OpenGL context goes away (Qt replaces it when the widget
// moves to another window), then made again.
class MpvGlView final : public QOpenGLWidget, public MpvView {
    Q_OBJECT
public:
    MpvGlView(MpvHandle& mpv, Hooks hooks, QWidget* parent = nullptr);
    ~MpvGlView() override;

    QWidget* widget() override { return this; }
    bool isReady() const override { return m_ownsRenderContext; }
    bool isSoftware() const override { return false; }
    QImage picture() override;
    qint64 framesShown() const override { return m_framesShown; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    // Called by libmpv on one of its threads: only queues onFrame().
    static void updateCallback(void* self);
    void onFrame();
    void releaseRenderContext();

    MpvHandle& m_mpv;
    Hooks m_hooks;
    bool m_ownsRenderContext = false;
    qint64 m_framesShown = 0;
    // The picture changed while nobody could see it: the next drawing (for
    // the screen or for a copy) shows it for the first time, whatever libmpv
    // says of the frame by then (a frame the player moved on to by itself
    // reads as a redraw).
    bool m_changedUnseen = false;
    std::atomic<bool> m_framePosted{false};
};
