#include "platform/TemporaryFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcTemporary, "vistrel.files")

bool Usable(const QString& folder) {
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isWritable();
}
} // namespace

QString TemporaryFolder() {
    // QDir::tempPath() is TMPDIR made canonical, or /tmp when TMPDIR is
    // unset or empty; it is empty when TMPDIR names nothing.
    const QString fromEnvironment = QDir::tempPath();
    if (Usable(fromEnvironment))
        return fromEnvironment;
    const QString system = QDir(QStringLiteral("/tmp")).canonicalPath();
    const QString named = qEnvironmentVariable("TMPDIR");
    if (Usable(system)) {
        qCWarning(lcTemporary).nospace()
            << "TMPDIR (\"" << named << "\") is not a folder the program can write to; using "
            << system;
        return system;
    }
    qCWarning(lcTemporary).nospace() << "No temporary folder: TMPDIR (\"" << named
                                     << "\") and /tmp are not folders the program can write to";
    return QString();
}
