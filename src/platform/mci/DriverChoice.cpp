/*
 * Picks a driver kind from the first 4096 bytes of a file. MIDI headers are tested first, then the
 * bytes are scanned as CUE text. When they decide nothing, or the file cannot be read, the
 * extension is used, and the generic driver takes the rest.
 */
#include "platform/mci/DriverChoice.h"

#include "platform/MediaFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

namespace {
// Enough to see the header of a media file and the first lines of a CUE sheet.
constexpr qint64 HeadBytes = 4096;

bool isCueSheet(const QByteArray& head) {
    // A NUL byte means binary data, in which words such as FILE and TRACK prove nothing.
    if (head.contains('\0'))
        return false;
    bool file = false;
    bool track = false;
    for (const QByteArray& raw : head.split('\n')) {
        const QByteArray line = raw.trimmed().toUpper();
        // Both kinds of line must lie within the head; a sheet with unquoted file names is left to
        // its extension.
        if (line.startsWith("FILE ") && line.count('"') >= 2)
            file = true;
        else if (line.startsWith("TRACK ") && (line.contains(" AUDIO") || line.contains(" MODE")))
            track = true;
    }
    return file && track;
}
} // namespace

bool ChooseMciDriverByContent(const QByteArray& head, MciDriverFactory::Kind* kind) {
    // RIFF holds its form type in bytes 8 to 11: a WAVE file starts with RIFF too, but has "WAVE"
    // there.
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
    return MciDriverFactory::Generic;
}
