#pragma once

#include "app/MediaControls.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TMainForm;
class ScreenSaverInhibitor;
class MprisRootAdaptor;
class MprisPlayerAdaptor;
class QDBusMessage;

// The player on the desktop's session bus: MPRIS 2 (org.mpris.MediaPlayer2
// and its Player interface at /org/mpris/MediaPlayer2) for the media keys and
// the desktop's media controls, and the screen-blanking inhibit while a movie
// plays. It follows the window at every tick of the status timer and after
// each command it runs, and tells clients only what changed.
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

private:
    bool registerOn();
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
    std::function<qint64()> m_clock;

    bool m_haveSent = false;
    MediaControlsState m_sent; // what clients were last told
    qint64 m_sentAt = 0;       // when (m_clock)
};
