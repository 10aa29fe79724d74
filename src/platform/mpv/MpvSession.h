#pragma once

#include "platform/UiPost.h"
#include "platform/mpv/MpvClient.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <mpv/client.h>

class MpvHandle;
class MpvLibrary;

// The program's session with libmpv, under the movie control and the MCI
// device's generic driver: the player, its events and the properties it
// observes, what is known about the file now asked for, the state, positions
// in the control's units, the rate and the count of plays. It owns no widget:
// the movie control shows the video in its view (MpvPresentation); the
// device's player shows it in a window of its own.
//
// UI thread only, and nothing here waits for the player: commands and
// property writes go without waiting, and what the session must know of a
// file it asks for and learns from the answers (the player may itself be
// waiting on a hung sound server). Making a session costs nothing; start()
// makes the player.
// Until then the values set are kept, and are given to the player when it
// starts. The player, its events and its seeks are the client's (MpvClient).
//
// The values the status display reads ten times a second (state, position,
// duration) are observed and kept, so that reading them costs no call into
// libmpv; writing one updates the kept value at once. Positions are kept in
// seconds; display mode 1 turns them into frames at the container's frame
// rate on the way in and out.
//
// Every open ends: opened() or failed() comes within a bound of the load,
// whatever the player does (a video that reaches its end before a picture
// fails at once).
//
// With a view (Output::Rendered), a file opens only once the view can show its
// video: setViewReady(true); the open is over once the picture's size is
// known. A view that loses its render context (viewLost()) has the file opened
// again, where and as it was, once it is back. Without one
// (Output::OwnWindow) a file opens at once, and the open is over once the
// player has told what the file holds.
class MpvSession final : public QObject {
    Q_OBJECT
public:
    // What is known about the file now asked for.
    struct FileState {
        uint64_t load = 0;  // the client's id of the load of this file
        int64_t entry = -1; // libmpv's playlist entry of this file
        bool started = false;
        bool loadedEvent = false; // the player said it loaded the file
        bool loaded = false;      // ... and answered what the open needs
        bool opened = false;      // opened() was sent
        bool failed = false;      // failed() was sent
        bool hasVideo = false;
        bool albumArt = false; // the video is a picture attached to audio
        int64_t displayWidth = 0;
        int64_t displayHeight = 0;
        double duration = 0;
        double timePos = 0;
        double containerFps = 0;
        double estimatedFps = 0;
        bool eof = false;
    };

    // Where the video is shown: in the control's view (rendered for it), or
    // in a window of the player's own.
    using Output = MpvClient::Video;

    // Why an open, or a play, failed; `description` says it in the movie
    // control's words, `code` is libmpv's error.
    struct Failure {
        enum Why {
            NotStarted, // the player could not be started
            Refused,    // the file was not given to the player (see MpvClient::refusal)
            NotLoaded,  // the player refused to load it, or ended
            Error,      // the player failed on the file: `code`
            Playlist,   // the file names other files
            Ended,      // the player left the file before it was open
            TooSlow,    // the open took longer than its bound
            Picture,    // the picture cannot be shown (view only)
        };
        Why why = Error;
        int code = 0;
        QString description;
        QString refusal; // Refused: the refusal's own message, if it has one
        bool afterOpen = false;
    };

    using LogCategory = const QLoggingCategory& (*)();

    // The player is made with `library` when the session starts; the real
    // reasons of failures go to `log`.
    explicit MpvSession(std::shared_ptr<MpvLibrary> library, Output output = Output::Rendered,
                        LogCategory log = nullptr, QObject* parent = nullptr);
    ~MpvSession() override;

    // Makes and starts the player, once, and sets `properties` on it (a
    // window's title, say); false when libmpv could not, and every open then
    // fails with a clear error.
    bool start(std::initializer_list<std::pair<const char*, const char*>> properties = {});
    bool isStarted() const;
    // The player runs: start() succeeded.
    bool isRunning() const { return m_engineReady; }
    // After start(): the player, running or not (views need one to ask for
    // a render context, which fails on a player that does not run).
    MpvHandle* player() const;

    const FileState& file() const { return m_file; }
    QString fileName() const { return m_fileName; }
    // Opens the file (paused); opened() or failed() follows, from the event
    // loop. An empty name closes the file. Without a started player every
    // open fails.
    void setFileName(const QString& fileName);

    double duration() const;
    double currentPosition() const;
    void setCurrentPosition(double position);
    int playCount() const { return m_playCount; }
    void setPlayCount(int count);
    double selectionStart() const;
    void setSelectionStart(double position);
    // TActiveMovie::State.
    int currentState() const;
    double rate() const { return m_rate; }
    void setRate(double rate);
    int displayMode() const { return m_displayMode; }
    // The container's frame rate, else mpv's estimate; 0 when neither is known.
    double frameRate() const;
    void setDisplayMode(int mode);
    void run();
    void pause();
    void stop();

    // A seek was sent and the player has not yet shown where it landed.
    bool seekUnderWay() const;

    // Frames the player left out since it started: late decoding, or a frame
    // that came before the view drew the one before.
    qint64 framesDropped() const;

    // The view's render context exists (true) or went away (false).
    void setViewReady(bool ready);
    // The view's render context went away under a file: libmpv turned the
    // video off; open it again once the view is back.
    void viewLost();
    // A file waits for a view to open in.
    bool waitingForView() const { return m_pendingLoad; }
    // How long an open may take from the load before it fails.
    void setOpenBound(int ms);

signals:
    // The file is open and, with a view, its picture size known
    // (OnOpenComplete).
    void opened();
    void failed(const MpvSession::Failure& failure);
    // The last play has run to the end: the session stands stopped there.
    void playEnded();
    // The picture's size changed after the open.
    void pictureSizeChanged();
    // Another file was asked for; nothing is known about it yet.
    void fileChanged();

private:
    void handleEvent(const mpv_event& event);
    void handleProperty(uint64_t id, const mpv_event_property& property);
    void handleEndFile(const mpv_event_end_file& endFile);
    void handleFileLoaded();
    void handleAnswer(uint64_t question, const mpv_event_property& value);
    void loadAnswered(uint64_t id, int64_t entry);
    void fileInfoKnown(const MpvClient::FileInfo& info);
    void openTookTooLong();
    void writePause(bool paused);

    void startPendingLoad();
    void maybeComplete();
    void failNow(Failure::Why why, int code, const QString& description);
    void failLater(Failure::Why why, int code, const QString& description,
                   const QString& refusal = QString());
    QString shownName() const;

    void seekSeconds(double seconds);
    void syncPosition();
    void endOfPlay();

    double toUnit(double seconds, bool whole) const;
    double fromUnit(double value) const;

    const std::shared_ptr<MpvLibrary> m_library;
    const Output m_output;
    const LogCategory m_log;
    std::unique_ptr<MpvClient> m_client;
    MpvHandle* m_mpv = nullptr; // the client's player, once started
    bool m_engineReady = false;
    bool m_viewReady = false;
    // Renewed with every file asked for: a refusal told from the event loop
    // is dropped once another file is asked for.
    UiPost m_post{this};

    QString m_fileName;
    QString m_loadPath;
    QString m_refusal; // the message of the refusal being told
    bool m_pendingLoad = false;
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

    QTimer m_openBound;
    int m_openBoundMs;
    QString m_currentAo;
    qint64 m_framesDropped = 0;
    qint64 m_decoderFramesDropped = 0;

    bool m_stopped = true;
    bool m_paused = true;
    int m_playCount = 1;
    int m_playsDone = 0;
    double m_selectionStart = 0;
    double m_rate = 1.0;
    int m_displayMode = 0;
};
