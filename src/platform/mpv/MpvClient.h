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
// its events, the seeks and the check a file passes before the player is
// given it.
//
// UI thread only. libmpv's wakeup callback only queues one drain on the UI
// thread; the drain hands every event, in order, to eventArrived(). Seeks are sent
// without waiting, and the client tracks their replies: seekLanded() says
// when the last seek sent has landed or was refused, so the player's time-pos
// tells where it stands again.
//
// libmpv needs numbers formatted the C way (LC_NUMERIC "C"): the program's
// entry sets that once, and so do tests and benchmarks that make engines
// without it.
class MpvClient final : public QObject {
    Q_OBJECT
public:
    using Options = std::initializer_list<std::pair<const char*, const char*>>;

    // The player is made with `library` (see start()).
    explicit MpvClient(std::shared_ptr<MpvLibrary> library, QObject* parent = nullptr);
    ~MpvClient() override;

    // Makes and starts the player, with the safe defaults and then `options`;
    // false when libmpv could not make or start one.
    bool start(Options options);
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

    // Loads a file, named by its absolute path (the player never sees a URL),
    // and says its playlist entry, or a negative libmpv error.
    int64_t load(const QString& path);

    // Seeks exactly to `seconds` without waiting; false when the player
    // refused the command at once.
    bool seek(double seconds);
    // A seek was sent and has not landed.
    bool seeking() const { return m_seeking; }
    // A new file: seeks under way no longer count (their replies still come).
    void forgetSeeks() { m_seeking = false; }

signals:
    // Every event of the player, on the UI thread, in order (seek replies
    // too, after the client has counted them).
    void eventArrived(const mpv_event& event);
    void seekLanded();

private:
    void drainEvents();
    void trackSeek(const mpv_event& event);

    const std::shared_ptr<MpvLibrary> m_library;
    std::unique_ptr<MpvHandle> m_mpv;
    bool m_running = false;
    std::atomic<bool> m_drainPosted{false};
    int m_seekReplies = 0;
    bool m_seeking = false;
};
