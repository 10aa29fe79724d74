#include "platform/MediaFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The head of a file that the content checks look at: more than a session
// description ever is.
constexpr qint64 ContentHeadBytes = 64 * 1024;

// A session description (SDP) names network streams: the demuxer that reads
// one opens RTP sockets on the addresses it names. It starts with its version
// line; the demuxer takes any text with a connection line.
bool isSessionDescription(const QByteArray& head) {
    // The demuxer reads text up to its first NUL.
    const qsizetype end = head.indexOf('\0');
    const QByteArray text = end < 0 ? head : head.left(end);
    if (text.startsWith("v=0"))
        return true;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.startsWith('\r') ? line.sliced(1) : line;
        if (trimmed.startsWith("c=IN IP"))
            return true;
    }
    return false;
}

} // namespace

QString MediaFileProblem(const QString& fileName) {
    const QString shown = QFileInfo(fileName).fileName();
    if (fileName.isEmpty())
        return QStringLiteral("No file name was given to open.");
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        const int error = errno;
        struct stat link {};
        if (error == ELOOP)
            return QStringLiteral("The file \"%1\" cannot be opened: its symbolic links form a "
                                  "loop.")
                .arg(shown);
        if (error == ENOENT && ::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return QStringLiteral("The file \"%1\" is a link to a file that does not exist.")
                .arg(shown);
        if (error == ENOENT || error == ENOTDIR)
            return QStringLiteral("The file \"%1\" does not exist.").arg(shown);
        return QStringLiteral("The file \"%1\" cannot be opened: %2.")
            .arg(shown, QString::fromLocal8Bit(std::strerror(error)));
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("\"%1\" is a folder, not a media file.").arg(shown);
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("\"%1\" is a named pipe, not a media file.").arg(shown);
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("\"%1\" is a socket, not a media file.").arg(shown);
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("\"%1\" is a device, not a media file.").arg(shown);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("\"%1\" is not a media file.").arg(shown);
    if (::access(path.constData(), R_OK) != 0)
        return QStringLiteral("The file \"%1\" cannot be read: %2.")
            .arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

QString MediaContentProblem(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read: %1").arg(file.errorString());
    const QByteArray head = file.read(ContentHeadBytes);
    if (head.isEmpty())
        return QStringLiteral("the file is empty");
    if (isSessionDescription(head))
        return QStringLiteral("it is a session description of a network stream");
    return QString();
}
