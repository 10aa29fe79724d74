#pragma once

#include <QImage>
#include <QWidget>
#include <QWindow>

#include <functional>

// The widget that shows the video inside the movie control. There are two:
// MpvGlView renders through OpenGL, MpvSwView through libmpv's software
// renderer where OpenGL cannot be had. Either one owns the player's render
// context while it exists.
class MpvView {
public:
    // What the view tells the control. Each is called on the UI thread, never
    // from inside libmpv.
    struct Hooks {
        // The render context exists now: the player can open video.
        std::function<void()> ready;
        // The render context was freed (its OpenGL context went away); libmpv
        // has turned the video off, and ready() follows when it is back.
        std::function<void()> lost;
        // This kind of view cannot render here at all.
        std::function<void()> failed;
    };

    virtual ~MpvView() = default;
    virtual QWidget* widget() = 0;
    virtual bool isReady() const = 0;
    virtual bool isSoftware() const = 0;
    // The picture now shown, at the view's size, opaque; null when there is
    // none.
    virtual QImage picture() = 0;
    // How many of the player's frames the view has drawn for the screen (or
    // first for a copy of the picture), each counted once: drawing the same
    // frame again does not count.
    virtual qint64 framesShown() const = 0;
    // The size the player says the video is shown at (its display size),
    // when a file opens and when that changes.
    virtual void videoSizeChanged(QSize size) { Q_UNUSED(size); }

protected:
    // Whether anybody can see `view`: shown, in a window that is on screen.
    static bool seenOnScreen(const QWidget& view) {
        const QWindow* window = view.window()->windowHandle();
        return view.isVisible() && window && window->isExposed();
    }
};
