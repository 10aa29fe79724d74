#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>

class MpvSession;
class MpvView;
class QPainter;
class QWidget;

// What the movie control shows, and where: the view that draws the video
// (OpenGL or software, chosen for the machine when the player starts, with the
// fall back to software when OpenGL cannot render), the control's size for
// each size step, the program's own picture for audio-only media, and the
// full-screen window the view moves into and back out of.
//
// It reads the file's state from the session and tells the session when the
// view can show video. UI thread only; nothing is made before start().
class MpvPresentation final : public QObject {
    Q_OBJECT
public:
    // `control` is the movie control, the view's home outside full screen.
    MpvPresentation(QWidget& control, MpvSession& session);
    // Frees the view, and with it the render context, before the session's
    // player goes.
    ~MpvPresentation() override;

    // Makes the view for the machine, once the session has started.
    void start();
    bool softwareRendering() const;
    qint64 framesShown() const;
    // How the view drew them, in words, for the log.
    QString drawingCounts() const;

    // 0 original, 1 twice, 2 sixteenth, 3 quarter, 4 half of the screen.
    int windowSize() const { return m_windowSize; }
    void setWindowSize(int size);
    bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool on);

    // The session's news: another file was asked for; the file opened; its
    // picture changed size.
    void fileChanged();
    void fileOpened();
    void pictureSizeChanged();

    // The control was shown or asked to open a file while shown: an OpenGL
    // view that does not get its context soon gives way to the software one.
    void awaitOpenGl();
    void controlResized();
    void paintControl(QPainter& painter);
    // The picture now shown, at its own size; null when there is none.
    QImage currentFrame() const;

    // The program's own picture shown in place of the video for audio-only
    // media, at its fixed size.
    static QImage audioPicture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createView(bool software);
    void viewReady();
    void viewFailed();
    QSize pictureSize() const;
    void applyPictureSize();
    void updateViewVisibility();
    void enterFullScreen();
    void leaveFullScreen();

    QWidget& m_control;
    MpvSession& m_session;
    MpvView* m_view = nullptr;
    QWidget* m_viewWidget = nullptr;
    QPointer<QWidget> m_fullScreenWindow;
    QTimer m_glGrace;
    int m_windowSize = 0;
    bool m_fullScreen = false;
};
