#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

// The desktop's screensaver service (org.freedesktop.ScreenSaver) as a test
// sees it: each Inhibit gets a new cookie; what is held and every call are
// recorded. Register it at /org/freedesktop/ScreenSaver with ExportAllSlots.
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
