#pragma once

#include "platform/TActiveMovie.h"

#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mpv/client.h>

class MpvHandle;
class MpvView;

// The movie control on libmpv. A view widget fills the control and shows the
// video (OpenGL, or libmpv's software renderer where OpenGL cannot be had);
// audio-only media show a small picture of the program's own instead.
//
// Everything here runs on the UI thread. libmpv's wakeup callback only queues
// drainEvents(), which handles every pending event. The values the status
// display reads ten times a second (state, position, duration) are observed
// and kept, so reading them costs no call into libmpv; writing one updates the
// kept value at once.
//
// Positions are kept in seconds; DisplayMode 1 turns them into frames at the
// container's frame rate on the way in and out.
class MpvMovie final : public TActiveMovie {
    Q_OBJECT
public:
    explicit MpvMovie(QWidget* parent = nullptr);
    ~MpvMovie() override;

    QString FileName() const override { return m_fileName; }
    void SetFileName(const QString& fileName) override;
    double Duration() const override;
    double CurrentPosition() const override;
    void SetCurrentPosition(double position) override;
    int PlayCount() const override { return m_playCount; }
    void SetPlayCount(int count) override;
    double SelectionStart() const override;
    void SetSelectionStart(double position) override;
    int CurrentState() const override;
    double Rate() const override { return m_rate; }
    void SetRate(double rate) override;
    int DisplayMode() const override { return m_displayMode; }
    void SetDisplayMode(int mode) override;
    int MovieWindowSize() const override { return m_windowSize; }
    void SetMovieWindowSize(int size) override;
    bool FullScreenMode() const override { return m_fullScreen; }
    void SetFullScreenMode(bool on) override;

    void Run() override;
    void Pause() override;
    void Stop() override;

    QImage CurrentFrame() const override;
    bool HasVideo() const override;

    // True when the picture comes from libmpv's software renderer.
    bool softwareRendering() const;
    // The program's own picture shown in place of the video for audio-only
    // media, at its fixed size.
    static QImage audioPicture();

    // The text sent as Source with every OnError.
    static constexpr char ErrorSource[] = "Movie control";

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What is known about the file now asked for.
    struct FileState {
        int64_t entry = -1; // libmpv's playlist entry of this file
        bool started = false;
        bool loaded = false;
        bool opened = false; // OnOpenComplete was sent
        bool failed = false; // OnError was sent
        bool hasVideo = false;
        int64_t displayWidth = 0;
        int64_t displayHeight = 0;
        double duration = 0;
        double timePos = 0;
        double containerFps = 0;
        double estimatedFps = 0;
        bool eof = false;
    };

    static void wakeup(void* self);
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void handleProperty(uint64_t id, const mpv_event_property& property);
    void handleEndFile(const mpv_event_end_file& endFile);
    void handleFileLoaded();

    void setUpPlayer();
    void createView(bool software);
    void viewReady();
    void viewLost();
    void viewFailed();
    void startPendingLoad();
    void awaitOpenGl();

    void maybeComplete();
    void failNow(int code, const QString& description);
    void failLater(int code, const QString& description);
    QString describeEngineError(int code) const;
    QString shownName() const;

    void seekSeconds(double seconds);
    void syncPosition();
    void endOfPlay();

    double frameRate() const;
    double toUnit(double seconds, bool whole) const;
    double fromUnit(double value) const;

    QSize pictureSize() const;
    void applyPictureSize();
    void updateViewVisibility();
    void enterFullScreen();
    void leaveFullScreen();

    std::unique_ptr<MpvHandle> m_mpv;
    MpvView* m_view = nullptr;
    QWidget* m_viewWidget = nullptr;
    QPointer<QWidget> m_fullScreenWindow;
    QTimer m_glGrace;

    std::atomic<bool> m_drainPosted{false};
    bool m_engineReady = false;

    QString m_fileName;
    QString m_loadPath;
    bool m_pendingLoad = false;
    quint64 m_loadSerial = 0;
    FileState m_file;
    QString m_vid;
    // Set while the file is opened again after the view lost its render
    // context: how the movie stood then.
    struct Reopen {
        bool active = false;
        double position = 0;
        bool paused = true;
        bool stopped = true;
    };
    Reopen m_reopen;

    bool m_stopped = true;
    bool m_paused = true;
    int m_playCount = 1;
    int m_playsDone = 0;
    double m_selectionStart = 0;
    double m_rate = 1.0;
    int m_displayMode = 0;
    int m_windowSize = 0;
    bool m_fullScreen = false;

    int m_seekReplies = 0;
    bool m_seeking = false;
};
