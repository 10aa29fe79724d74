#include "platform/mci/DriverChoice.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Enough to see the header of a media file and the first lines of a CUE sheet.
constexpr qint64 HeadBytes = 4096;

bool isCueSheet(const QByteArray& head) {
    if (head.contains('\0'))
        return false;
    bool file = false;
    bool track = false;
    for (const QByteArray& raw : head.split('\n')) {
        const QByteArray line = raw.trimmed().toUpper();
        if (line.startsWith("FILE ") && line.count('"') >= 2)
            file = true;
        else if (line.startsWith("TRACK ") && (line.contains(" AUDIO") || line.contains(" MODE")))
            track = true;
    }
    return file && track;
}
} // namespace

bool ChooseMciDriverByContent(const QByteArray& head, MciDriverFactory::Kind* kind) {
    if (head.startsWith("MThd") ||
        (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "RMID")) {
        *kind = MciDriverFactory::Sequencer;
        return true;
    }
    if (isCueSheet(head)) {
        *kind = MciDriverFactory::CDAudio;
        return true;
    }
    return false;
}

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

MciDriverFactory::Kind ChooseMciDriver(const QString& fileName) {
    QFile file(fileName);
    // Only a plain file is read: opening a named pipe would wait for a writer.
    if (!fileName.isEmpty() && MediaFileProblem(fileName).isNull() &&
        file.open(QIODevice::ReadOnly)) {
        MciDriverFactory::Kind kind;
        if (ChooseMciDriverByContent(file.read(HeadBytes), &kind))
            return kind;
    }
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("mid") || suffix == QLatin1String("rmi") ||
        suffix == QLatin1String("kar"))
        return MciDriverFactory::Sequencer;
    if (suffix == QLatin1String("cda") || suffix == QLatin1String("cue") ||
        suffix == QLatin1String("toc") || suffix == QLatin1String("nrg"))
        return MciDriverFactory::CDAudio;
    if (suffix == QLatin1String("avi"))
        return MciDriverFactory::GenericVideo;
    return MciDriverFactory::Generic;
}
