#pragma once

#include "platform/TActiveMovie.h"
#include "platform/mpv/MpvPresentation.h"
#include "platform/mpv/MpvSession.h"

#include <QPointer>

// The movie control on libmpv, in two parts: the session (MpvSession: the
// player, its events, the movie's state, positions and plays) and the
// presentation (MpvPresentation: the view, its size, the audio picture and
// full screen). This class holds both and answers the form's calls.
//
// The player and its view are made when first needed (a file to open, full
// screen) or right after the window the control sits in was first painted,
// whichever comes first: the window never waits for libmpv or OpenGL to come
// up. Values set before that are kept and given to the player.
class MpvMovie final : public TActiveMovie {
    Q_OBJECT
public:
    // The player is made with `library`.
    explicit MpvMovie(std::shared_ptr<MpvLibrary> library, QWidget* parent = nullptr);
    ~MpvMovie() override;

    QString FileName() const override { return m_session.fileName(); }
    void SetFileName(const QString& fileName) override;
    double Duration() const override { return m_session.duration(); }
    double CurrentPosition() const override { return m_session.currentPosition(); }
    void SetCurrentPosition(double position) override { m_session.setCurrentPosition(position); }
    int PlayCount() const override { return m_session.playCount(); }
    void SetPlayCount(int count) override { m_session.setPlayCount(count); }
    double SelectionStart() const override { return m_session.selectionStart(); }
    void SetSelectionStart(double position) override { m_session.setSelectionStart(position); }
    int CurrentState() const override { return m_session.currentState(); }
    double Rate() const override { return m_session.rate(); }
    void SetRate(double rate) override { m_session.setRate(rate); }
    int DisplayMode() const override { return m_session.displayMode(); }
    void SetDisplayMode(int mode) override { m_session.setDisplayMode(mode); }
    double FrameRate() const override { return m_session.frameRate(); }
    int MovieWindowSize() const override { return m_presentation.windowSize(); }
    void SetMovieWindowSize(int size) override;
    bool FullScreenMode() const override { return m_presentation.fullScreen(); }
    void SetFullScreenMode(bool on) override;

    void Run() override;
    void Pause() override { m_session.pause(); }
    void Stop() override { m_session.stop(); }

    QImage CurrentFrame() const override { return m_presentation.currentFrame(); }
    bool HasVideo() const override;

    // The player and its view exist (made when first needed, or soon after
    // the window was first painted).
    bool isStarted() const { return m_session.isStarted(); }
    // Makes the player and its view now, if they are not made yet.
    void start();
    // A move to another position has not landed yet: the picture there is
    // still to come.
    bool seekUnderWay() const { return m_session.seekUnderWay(); }
    // True when the picture comes from libmpv's software renderer; makes the
    // player and its view first if need be.
    bool softwareRendering();

    // The frames of the movie the view drew for the screen, and those the
    // player left out (late decoding, or a frame that came before the one
    // before it was drawn), since the player started.
    struct FrameCounts {
        qint64 shown = 0;
        qint64 dropped = 0;
    };
    FrameCounts frameCounts() const;
    FramesPlayed Frames() const override {
        const FrameCounts counts = frameCounts();
        return {counts.shown, counts.dropped};
    }

    // The program's own picture shown in place of the video for audio-only
    // media, at its fixed size.
    static QImage audioPicture() { return MpvPresentation::audioPicture(); }

    // The text sent as Source with every OnError.
    static constexpr char ErrorSource[] = "Movie control";

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Waits for the first paint of the window the control now sits in, then
    // starts from the event loop.
    void startAfterFirstPaint();

    MpvSession m_session;
    // Declared after the session: goes first, and its view frees the render
    // context before the player goes.
    MpvPresentation m_presentation;
    QPointer<QWidget> m_watchedWindow;
};
