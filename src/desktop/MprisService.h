#pragma once

#include "app/MediaControls.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class TMainForm;
class ScreenSaverInhibitor;
class MprisRootAdaptor;
class MprisPlayerAdaptor;

// The player on the desktop's session bus: MPRIS 2 (org.mpris.MediaPlayer2
// and its Player interface at /org/mpris/MediaPlayer2) for the media keys and
// the desktop's media controls, and the screen-blanking inhibit while a movie
// plays. It listens to the player's news and to the window's changes of the
// commands it offers, reads once the handler under way has ended, and tells
// clients only what changed.
class MprisService : public QObject {
    Q_OBJECT
public:
    // The bus name taken when it is free; a second player takes this name with
    // ".instance<pid>" added.
    static const QString ServiceName;
    static const QString ObjectPath;

    // Puts the player on the bus. Without a session bus the program runs as
    // before: one line goes to the log and the result is null.
    static std::unique_ptr<MprisService> Start(TMainForm& form,
                                               QDBusConnection bus = QDBusConnection::sessionBus());

    MprisService(TMainForm& form, const QDBusConnection& bus);
    ~MprisService() override;

    // The bus name actually taken.
    QString serviceName() const { return m_serviceName; }
    // Compares what clients see with what they were last told and sends the
    // changes; emits Seeked when the position jumped.
    void Poll();
    // The clock used to tell a jump from playing on, in milliseconds; tests
    // set their own.
    void SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    MediaControls& controls() { return m_controls; }
    // The state read now.
    MediaControlsState current() { return m_controls.Read(); }

    // Run by the adaptors: a command, then the news of its result. `jumped`
    // reports a move of the position the command made.
    void afterCommand(bool jumped = false);
    // Answers a call with an error (the call is marked for a delayed reply).
    void replyError(const QDBusMessage& call, const QString& name, const QString& text);

    // The transport commands of the Player interface are not run as they
    // come: each call is recorded and answered once the window has run what
    // all calls recorded until then ask for, in one flush queued on the
    // window's event loop, so a burst of calls cannot keep the window busy.
    // A single call runs as it would alone; of a burst, the play and pause
    // calls come to the status the last of them asks for, Next and Previous
    // count (on a disc; elsewhere the last one wins), the seeks add up into
    // one, and the last SetPosition wins. Calls that come while the window
    // takes no commands are answered and dropped, as before.
    enum class Transport { Play, Pause, PlayPause, Stop };
    void record(Transport command, const QDBusMessage& call);
    // +1 for Next, -1 for Previous.
    void recordMove(int direction, const QDBusMessage& call);
    void recordSeek(qint64 offsetUs, const QDBusMessage& call);
    void recordSetPosition(const QString& trackId, qint64 positionUs, const QDBusMessage& call);
    // Opens a local file as the Open command does, after the calls recorded
    // before it have run; the caller has had its answer by then.
    void queueOpen(const QString& path);

private:
    // What the calls of a burst ask for.
    struct Commands {
        // A Stop came; the play and pause calls after it run from there.
        bool stop = false;
        // The status the play and pause calls (after the last Stop) lead to
        // from each status (see TransportEffect in the source); empty while
        // there were none.
        std::optional<std::array<int, 3>> transport;
        int moves = 0;    // Next counts +1, Previous -1
        int lastMove = 0; // the direction of the last of them, 0 for none
        std::optional<std::pair<QString, qint64>> setPosition;
        std::optional<qint64> seekUs;
        // Which came last: play and pause calls or the moves of the position.
        quint64 transportAt = 0;
        quint64 positionAt = 0;
        QList<QDBusMessage> replies;
        QString openPath; // opened after the commands; nothing is added then
    };
    Commands& recording(const QDBusMessage& call);
    void flush();
    void runCommands(const Commands& commands);
    void runTransport(const Commands& commands);

    bool registerOn();
    // Queues one Poll for all the news of the handler under way.
    void newsLater();
    // Sends what changed since m_sent; a length that moved only a little is
    // put back to the one told.
    void sendChanges(MediaControlsState& now);

    TMainForm& m_form;
    QDBusConnection m_bus;
    QString m_serviceName;
    MediaControls m_controls;
    MprisRootAdaptor* m_root = nullptr;
    MprisPlayerAdaptor* m_player = nullptr;
    std::unique_ptr<ScreenSaverInhibitor> m_inhibitor;
    // The clock's time is counted from when the service was made.
    QElapsedTimer m_started;
    std::function<qint64()> m_clock;

    QList<Commands> m_recorded; // in order; the last one takes new calls
    bool m_flushQueued = false;
    bool m_pollQueued = false;
    quint64 m_calls = 0;

    bool m_haveSent = false;
    MediaControlsState m_sent; // what clients were last told
    qint64 m_sentAt = 0;       // when (m_clock)
};
