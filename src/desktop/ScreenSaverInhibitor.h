#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QObject>
#include <QString>

class QDBusMessage;
class QDBusPendingCallWatcher;

// Asks the desktop not to blank or lock the screen while the program wants
// it: org.freedesktop.ScreenSaver on the session bus, or the desktop portal's
// Inhibit where no screensaver service answers. Every call is asynchronous:
// the UI thread never waits on the bus. A desktop that offers neither is
// logged once and left alone.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    ScreenSaverInhibitor(const QDBusConnection& bus, const QString& applicationName,
                         QObject* parent = nullptr);
    // Releases a held inhibit.
    ~ScreenSaverInhibitor() override;

    // Holds (on) or releases the inhibit; calling it again with the same value
    // costs nothing.
    void SetInhibited(bool on);
    bool Inhibited() const { return m_wanted; }
    // Whether the desktop has granted the inhibit now in force.
    bool Held() const { return m_held; }

private:
    enum class Backend { ScreenSaver, Portal, None };

    void sync();
    void requestInhibit();
    void inhibitAnswered(QDBusPendingCallWatcher* call);
    // Takes the answer to an inhibit request: the inhibit is held, or the
    // next way to ask is chosen.
    void takeAnswer(const QDBusMessage& reply);
    void release();

    QDBusConnection m_bus;
    QString m_applicationName;
    Backend m_backend = Backend::ScreenSaver;
    bool m_wanted = false;
    bool m_held = false;
    bool m_pending = false;
    QDBusPendingCall m_inFlight = QDBusPendingCall::fromError(QDBusError());
    uint m_cookie = 0; // of the screensaver service
    QString m_request; // the portal's request object
    QString m_screenSaverError;
};
