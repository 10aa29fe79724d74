/*
 * Runs a dbus-daemon as a child process with a configuration written to a temporary directory.
 * start() writes the file, launches the daemon and reads the address it prints, which clients then
 * get from address(). The destructor ends the daemon while the directory still exists.
 */
#include "support/PrivateBus.h"
#include "support/Waits.h"

#include <QFile>

PrivateBus::~PrivateBus() {
    // Covers a bus that was not started or has already ended. Otherwise the daemon is asked to
    // stop first and killed only if it does not.
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(EventWaitMs)) {
        m_daemon.kill();
        m_daemon.waitForFinished(EventWaitMs);
    }
}

bool PrivateBus::start() {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary directory");
        return false;
    }
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    file.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:dir=" +
        m_dir.path().toUtf8() +
        "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
        "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
        "<allow own=\"*\"/></policy>"
        // As many calls may wait for their answers as on a desktop's
        // session bus (the daemon's own default is 128).
        "<limit name=\"max_replies_per_connection\">50000</limit></busconfig>\n");
    // Closing flushes the text to disk before the daemon reads it.
    file.close();
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // Without forking, the daemon stays the child that m_daemon can stop. Its address goes to
    // descriptor 1, the output read below.
    m_daemon.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                           QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    m_daemon.start();
    if (!m_daemon.waitForStarted(EventWaitMs)) {
        m_error = QStringLiteral("dbus-daemon (package dbus-daemon) did not start: ") +
                  m_daemon.errorString();
        return false;
    }
    // Waits for a whole line, since the address may arrive in pieces. The loop also ends when the
    // daemon exits or stays silent for EventWaitMs; the address is then usually empty and reported
    // as an error.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(EventWaitMs)) {
    }
    m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon printed no address: ") +
                  QString::fromLocal8Bit(m_daemon.readAllStandardError());
        return false;
    }
    return true;
}
