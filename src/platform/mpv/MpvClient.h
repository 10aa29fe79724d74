#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <mpv/client.h>
#include <utility>

class MpvHandle;
class MpvLibrary;

// The program's libmpv client, one kind under both the movie control's
// session and the MCI device's generic driver: the player with its options,
// its events, the seeks, the questions asked about the file loaded, the pause
// writes, and the check a file passes before the player is given it.
//
// UI thread only. libmpv's wakeup callback only queues one drain on the UI
// thread; the drain hands every event, in order, to eventArrived(). Nothing
// here waits for the player (see MpvHandle): loads and seeks are sent without
// waiting, and the client tracks their replies. loadAnswered() tells a load's
// playlist entry; seekLanded() says when the last seek sent has landed or was
// refused, so the player's time-pos tells where it stands again.
//
// Reply ids below FirstOwnReply are the caller's to use for its own
// asynchronous calls; the client's own are FirstOwnReply and up. Questions
// (ask()) carry the number of the load they belong to: answers about a file
// that was replaced meanwhile never reach answered().
//
// libmpv needs numbers formatted the C way (LC_NUMERIC "C"): the program's
// entry sets that once, and so do tests and benchmarks that make engines
// without it.
class MpvClient final : public QObject {
    Q_OBJECT
public:
    using Options = std::initializer_list<std::pair<const char*, const char*>>;

    // What an open needs to know of the file the player has loaded.
    struct FileInfo {
        QString vid;           // the video track chosen: empty or "no" without one
        bool albumArt = false; // that track is a picture attached to audio
        double duration = 0;
        double containerFps = 0;
        QString fileFormat; // libavformat's name of the container
    };

    // The player is made with `library` (see start()).
    explicit MpvClient(std::shared_ptr<MpvLibrary> library, QObject* parent = nullptr);
    ~MpvClient() override;

    // Makes and starts the player, with the safe defaults and then `options`;
    // false when libmpv could not make or start one.
    bool start(Options options);
    // Where the player's video goes: frames rendered for a view of the
    // program's, or a plain window of the player's own.
    enum class Video { Rendered, OwnWindow };
    // start() with the options of the program's players for `video`.
    bool startPlayer(Video video);
    // Made (start() was called and libmpv made a player), running or not.
    MpvHandle* player() const { return m_mpv.get(); }
    bool isRunning() const { return m_running; }

    // Why the file must not be given to the player: a problem of the file
    // itself (missing, a folder, a pipe...) with its message, or one of its
    // content (empty, a network stream's description, an absurd index), which
    // the caller tells in its words for `code`, as if the player had refused
    // the file. `reason` goes to the log.
    struct Refusal {
        int code = 0; // 0: none
        QString message;
        QString reason;
        bool isNull() const { return code == 0; }
    };
    static Refusal refusal(const QString& fileName);

    // The value a property event (a change, or a get's reply) carries, in the
    // format asked for; `fallback` when it carries none.
    static bool flagOf(const mpv_event_property& property, bool fallback);
    static double doubleOf(const mpv_event_property& property, double fallback);
    static int64_t intOf(const mpv_event_property& property, int64_t fallback);
    static QString stringOf(const mpv_event_property& property);

    static constexpr uint64_t FirstOwnReply = uint64_t(1) << 62;

    // Loads a file, named by its absolute path (the player never sees a URL),
    // without waiting: loadAnswered() follows with the returned id. 0 when
    // the player refused the command at once.
    uint64_t load(const QString& path);

    // Seeks exactly to `seconds` without waiting; false when the player
    // refused the command at once.
    bool seek(double seconds);
    // A seek was sent and has not landed.
    bool seeking() const { return m_seeking; }
    // A new file: seeks under way no longer count (their replies still come),
    // nor do the answers to questions about the file before.
    void forgetFile();

    // Asks a property of the file now loaded without waiting; answered()
    // follows with `question` (below 128) unless another file was loaded or
    // forgotten meanwhile. False when the player refused at once.
    bool ask(uint64_t question, const char* name, mpv_format format);
    // Asks what an open needs (FileInfo) of the file the player has just
    // loaded: fileInfoKnown() follows, unless another file was loaded or
    // forgotten meanwhile. False when the player refused at once.
    bool askFileInfo();

    // Writes pause without waiting.
    void writePause(bool paused);
    // A pause write has not been answered yet: the pause the player reports
    // meanwhile is older than it.
    bool pauseInFlight() const { return m_pauseWrites > 0; }

signals:
    // Every event of the player, on the UI thread, in order (seek replies
    // too, after the client has counted them).
    void eventArrived(const mpv_event& event);
    void seekLanded();
    // The load `id` is in the playlist as `entry`, or failed: a negative
    // libmpv error.
    void loadAnswered(uint64_t id, int64_t entry);
    void answered(uint64_t question, const mpv_event_property& value);
    void fileInfoKnown(const MpvClient::FileInfo& info);

private:
    bool start(Options options, Options more, Options last);
    void drainEvents();
    void trackSeek(const mpv_event& event);
    void trackLoad(const mpv_event& event);
    void trackAnswer(const mpv_event& event);
    uint64_t questionId(uint64_t question) const;

    const std::shared_ptr<MpvLibrary> m_library;
    std::unique_ptr<MpvHandle> m_mpv;
    bool m_running = false;
    std::atomic<bool> m_drainPosted{false};
    uint64_t m_lastLoad = FirstOwnReply;
    int m_seekReplies = 0;
    bool m_seeking = false;
    // Counts the files loaded or forgotten: the questions carry it.
    uint64_t m_file = 0;
    FileInfo m_info;
    int m_pauseWrites = 0;
};
