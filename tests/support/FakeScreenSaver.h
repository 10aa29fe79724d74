#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QStringList>

// The desktop's screensaver service (org.freedesktop.ScreenSaver) as a test
// sees it: each Inhibit gets a new cookie; what is held and every call are
// recorded. ScreenSaverOnBus offers it on a bus connection.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls; // "Inhibit:<application>" and "UnInhibit:<cookie>"
    QSet<uint> held;

public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        Q_UNUSED(reason);
        const uint cookie = ++m_next;
        held.insert(cookie);
        calls.append(QStringLiteral("Inhibit:") + application);
        return cookie;
    }
    void UnInhibit(uint cookie) {
        held.remove(cookie);
        calls.append(QStringLiteral("UnInhibit:") + QString::number(cookie));
    }

private:
    uint m_next = 0;
};

// Offers a FakeScreenSaver on `bus` under the desktop's name and path for as
// long as it lives (or until unpublish()).
class ScreenSaverOnBus {
public:
    ScreenSaverOnBus(QDBusConnection& bus, FakeScreenSaver& saver) : m_bus(bus) {
        m_published = m_bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                           QDBusConnection::ExportAllSlots) &&
                      m_bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
    }
    ~ScreenSaverOnBus() { unpublish(); }
    ScreenSaverOnBus(const ScreenSaverOnBus&) = delete;
    ScreenSaverOnBus& operator=(const ScreenSaverOnBus&) = delete;

    bool published() const { return m_published; }
    void unpublish() {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        m_published = false;
    }

private:
    QDBusConnection& m_bus;
    bool m_published = false;
};
