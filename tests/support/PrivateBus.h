#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A D-Bus bus of a test's own (dbus-daemon, package dbus-daemon): no service
// directories, so no call starts anything on the machine. The machine's
// session bus, if any, is never touched. Stopped with the object.
class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Starts the daemon and waits (bounded) for its address; false with
    // error() when it could not.
    bool start();
    QString address() const { return m_address; }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};
