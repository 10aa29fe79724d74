/*
 * Finds this process's network sockets by joining two views in Linux's /proc: the inodes behind
 * its open descriptors, and the kernel tables that list sockets of other processes too. Only rows
 * whose inode is in the first set are reported. The helpers at the end supply a session
 * description and a port number for stream tests.
 */
#include "support/NetworkSockets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

QStringList OwnNetworkSockets() {
    // Our descriptors name their sockets as "socket:[inode]".
    QSet<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // Socket links point to no real file, and QDir lists such broken links only with the System
    // filter.
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = fd.symLinkTarget().isEmpty()
                                   ? QFile::symLinkTarget(fd.absoluteFilePath())
                                   : fd.symLinkTarget();
        // Qt may return the target as an absolute path, so only its last part is compared.
        const QString name = QFileInfo(target).fileName();
        // The prefix has 8 characters and the closing bracket is one more: "socket:[12345]" has
        // 14, which leaves the 5 digits.
        if (name.startsWith(QLatin1String("socket:[")))
            inodes.insert(name.mid(8, name.size() - 9).toLatin1());
    }
    QStringList sockets;
    for (const char* table : {"udp", "udp6", "tcp", "tcp6"}) {
        QFile file(QStringLiteral("/proc/self/net/") + QLatin1String(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // the column titles
        for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine()) {
            // simplified() collapses the padding between columns, so that the inode is at index 9.
            const QList<QByteArray> columns = line.simplified().split(' ');
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
            if (columns.size() > 9 && inodes.contains(columns.at(9)))
                sockets << QStringLiteral("%1 %2 inode %3")
                               .arg(QLatin1String(table), QString::fromLatin1(columns.at(1)),
                                    QString::fromLatin1(columns.at(9)));
        }
    }
    return sockets;
}

QByteArray SessionDescription(int port) {
    return QByteArray("v=0\r\n"
                      "o=- 0 0 IN IP4 127.0.0.1\r\n"
                      "s=stream\r\n"
                      "c=IN IP4 0.0.0.0\r\n"
                      "t=0 0\r\n"
                      "m=audio ") +
           QByteArray::number(port) + " RTP/AVP 0\r\n";
}

int TestPort() {
    // Gives even ports from 20000 to 59998; process 12345 gets 44690. Process ids that differ by a
    // multiple of 20000 share a port.
    return 20000 + int(QCoreApplication::applicationPid() % 20000) * 2;
}
