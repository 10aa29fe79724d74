#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// The movie control: plays video and sampled audio inside the silver panel.
// This is the contract the form talks to; MpvMovie is the real control
// (libmpv) and the tests hand the form a scriptable fake.
//
// Positions, the duration and SelectionStart share the unit of DisplayMode
// (0 seconds, 1 frames). A failed property access or method throws a
// VistrelError that the caller does not catch.
class TActiveMovie : public QWidget {
    Q_OBJECT
public:
    enum State { Stopped = 0, Paused = 1, Running = 2 };

    explicit TActiveMovie(QWidget* parent = nullptr) : QWidget(parent) {}
    ~TActiveMovie() override = default;

    // The program's switch for an active movie route.
    virtual bool Enabled() const { return isEnabled(); }
    virtual void SetEnabled(bool on) { setEnabled(on); }

    // Setting a full path opens it (paused); OnOpenComplete or OnError follows,
    // possibly before SetFileName returns.
    virtual QString FileName() const = 0;
    virtual void SetFileName(const QString& fileName) = 0;

    virtual double Duration() const = 0;
    virtual double CurrentPosition() const = 0;
    virtual void SetCurrentPosition(double position) = 0;
    virtual int PlayCount() const = 0;
    virtual void SetPlayCount(int count) = 0;
    virtual double SelectionStart() const = 0;
    virtual void SetSelectionStart(double position) = 0;
    // 0 stopped, 1 paused, 2 running.
    virtual int CurrentState() const = 0;
    virtual double Rate() const = 0;
    virtual void SetRate(double rate) = 0;
    // 0 seconds, 1 frames.
    virtual int DisplayMode() const = 0;
    virtual void SetDisplayMode(int mode) = 0;
    // Frames a second of the open media, by which frames and seconds
    // convert; 0 when unknown (frames then read as seconds).
    virtual double FrameRate() const { return 0; }
    // 0 original, 1 twice, 2 sixteenth, 3 quarter, 4 half screen.
    virtual int MovieWindowSize() const = 0;
    virtual void SetMovieWindowSize(int size) = 0;
    virtual bool FullScreenMode() const = 0;
    virtual void SetFullScreenMode(bool on) = 0;

    virtual void Run() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;

    // The picture now shown, at its own size (for frame capture). Null when
    // there is none.
    virtual QImage CurrentFrame() const = 0;
    // Whether the open media has a picture of its own (not audio alone).
    virtual bool HasVideo() const { return false; }
    // The frames of movies shown on the screen, and those left out (drawn
    // too late, or not at all), since the control started: for --stats.
    struct FramesPlayed {
        qint64 shown = 0;
        qint64 dropped = 0;
    };
    virtual FramesPlayed Frames() const { return {}; }

signals:
    // The file named by FileName is open; from now on width() and height()
    // are the picture's size.
    void OnOpenComplete();
    // The control failed: a file it cannot open or a failure during playback.
    void OnError(int SCode, const QString& Description, const QString& Source);
};
