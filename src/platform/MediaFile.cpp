#include "platform/MediaFile.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The head of a file that the content checks look at: more than a session
// description ever is.
constexpr qint64 ContentHeadBytes = 64 * 1024;
// The index boxes of an MP4 file read for the check at most: a ten-hour movie
// has an index of some tens of megabytes.
constexpr qint64 Mp4IndexReadBytes = 64 * 1024 * 1024;
// Top-level boxes looked at, at most (a fragmented file has one per fragment).
constexpr int Mp4TopBoxes = 100000;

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

// --- MP4 and QuickTime index -------------------------------------------------

quint64 be32(QByteArrayView bytes, qsizetype at) {
    return qFromBigEndian<quint32>(bytes.data() + at);
}

quint64 be64(QByteArrayView bytes, qsizetype at) {
    return qFromBigEndian<quint64>(bytes.data() + at);
}

// One box of `rest`, taken off its front; false at the end. A box that claims
// more than is left is cut to what is there, as the demuxer reads it.
bool takeBox(QByteArrayView& rest, QByteArrayView* type, QByteArrayView* body) {
    if (rest.size() < 8)
        return false;
    quint64 size = be32(rest, 0);
    qsizetype header = 8;
    if (size == 1) {
        if (rest.size() < 16)
            return false;
        size = be64(rest, 8);
        header = 16;
    } else if (size == 0) {
        size = quint64(rest.size());
    }
    if (size < quint64(header))
        return false;
    size = std::min<quint64>(size, quint64(rest.size()));
    *type = rest.sliced(4, 4);
    *body = rest.sliced(header, qsizetype(size) - header);
    rest = rest.sliced(qsizetype(size));
    return true;
}

quint64 saturatingAdd(quint64 a, quint64 b) {
    return a > ~quint64(0) - b ? ~quint64(0) : a + b;
}

quint64 saturatingMul(quint64 a, quint64 b) {
    return b != 0 && a > ~quint64(0) / b ? ~quint64(0) : a * b;
}

// What the tables of one track (or one fragment) claim.
struct SampleClaims {
    quint64 most = 0; // the largest count any table claims
    quint64 chunks = 0;
    QByteArrayView chunkRuns; // stsc entries

    void claim(quint64 count) { most = std::max(most, count); }
};

// Sum of the counts of a table of (count, value) pairs: stts, ctts.
quint64 pairCountSum(QByteArrayView body) {
    if (body.size() < 8)
        return 0;
    const quint64 entries = std::min<quint64>(be32(body, 4), quint64(body.size() - 8) / 8);
    quint64 sum = 0;
    for (quint64 i = 0; i < entries; ++i)
        sum = saturatingAdd(sum, be32(body, qsizetype(8 + i * 8)));
    return sum;
}

// Samples the chunk runs (stsc) give the track's chunks.
quint64 chunkRunSamples(QByteArrayView runs, quint64 chunks) {
    if (runs.size() < 8)
        return 0;
    const quint64 entries = std::min<quint64>(be32(runs, 4), quint64(runs.size() - 8) / 12);
    quint64 sum = 0;
    for (quint64 i = 0; i < entries; ++i) {
        const qsizetype at = qsizetype(8 + i * 12);
        const quint64 first = be32(runs, at);
        const quint64 perChunk = be32(runs, at + 4);
        const quint64 next = i + 1 < entries ? be32(runs, at + 12) : chunks + 1;
        if (first == 0 || next <= first)
            continue;
        sum = saturatingAdd(sum, saturatingMul(perChunk, std::min(next, chunks + 1) - first));
    }
    return sum;
}

void walkBoxes(QByteArrayView boxes, SampleClaims& track, quint64& most) {
    QByteArrayView type;
    QByteArrayView body;
    while (takeBox(boxes, &type, &body)) {
        if (type == "trak" || type == "traf") {
            SampleClaims inner;
            walkBoxes(body, inner, most);
            inner.claim(chunkRunSamples(inner.chunkRuns, inner.chunks));
            most = std::max(most, inner.most);
        } else if (type == "moov" || type == "moof" || type == "mdia" || type == "minf" ||
                   type == "stbl" || type == "edts" || type == "mvex") {
            walkBoxes(body, track, most);
        } else if ((type == "stsz" || type == "stz2" || type == "trun") && body.size() >= 12) {
            track.claim(be32(body, type == "trun" ? 4 : 8));
        } else if (type == "stts" || type == "ctts") {
            track.claim(pairCountSum(body));
        } else if ((type == "stco" || type == "co64") && body.size() >= 8) {
            track.chunks = std::min<quint64>(be32(body, 4),
                                             quint64(body.size() - 8) / (type == "stco" ? 4 : 8));
        } else if (type == "stsc") {
            track.chunkRuns = body;
        }
    }
}

bool isBoxType(QByteArrayView type) {
    return type.size() == 4 && std::all_of(type.begin(), type.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == ' ';
           });
}

// The most samples any table of the file's index claims for one track; 0
// when the file is no MP4 or QuickTime file.
quint64 mostMp4Samples(QFile& file) {
    const qint64 size = file.size();
    qint64 at = 0;
    quint64 most = 0;
    for (int n = 0; n < Mp4TopBoxes && at + 8 <= size; ++n) {
        if (!file.seek(at))
            break;
        const QByteArray header = file.read(16);
        if (header.size() < 8 || !isBoxType(QByteArrayView(header).sliced(4, 4)))
            break;
        quint64 boxSize = be32(header, 0);
        if (boxSize == 1 && header.size() == 16)
            boxSize = be64(header, 8);
        else if (boxSize == 0)
            boxSize = quint64(size - at);
        if (boxSize < 8)
            break;
        const QByteArrayView type = QByteArrayView(header).sliced(4, 4);
        if (type == "moov" || type == "moof") {
            const QByteArray box = file.read(std::min<qint64>(
                qint64(std::min<quint64>(boxSize, quint64(size - at))) - 16, Mp4IndexReadBytes));
            // Read as one box again with its header, so the walk sees it whole.
            SampleClaims none;
            walkBoxes(QByteArray(header + box), none, most);
        }
        if (boxSize >= quint64(size - at))
            break;
        at += qint64(boxSize);
    }
    return most;
}

} // namespace

QString MediaFileProblem(const QString& fileName) {
    const QString shown = QFileInfo(fileName).fileName();
    if (fileName.isEmpty())
        return QCoreApplication::translate("MediaFile", "No file name was given to open.");
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        const int error = errno;
        struct stat link {};
        if (error == ELOOP)
            return QCoreApplication::translate(
                       "MediaFile", "The file \"%1\" cannot be opened: its symbolic links form a "
                                    "loop.")
                .arg(shown);
        if (error == ENOENT && ::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return QCoreApplication::translate(
                       "MediaFile", "The file \"%1\" is a link to a file that does not exist.")
                .arg(shown);
        if (error == ENOENT || error == ENOTDIR)
            return QCoreApplication::translate("MediaFile", "The file \"%1\" does not exist.")
                .arg(shown);
        return QCoreApplication::translate("MediaFile", "The file \"%1\" cannot be opened: %2.")
            .arg(shown, QString::fromLocal8Bit(std::strerror(error)));
    }
    if (S_ISDIR(st.st_mode))
        return QCoreApplication::translate("MediaFile", "\"%1\" is a folder, not a media file.")
            .arg(shown);
    if (S_ISFIFO(st.st_mode))
        return QCoreApplication::translate("MediaFile", "\"%1\" is a named pipe, not a media file.")
            .arg(shown);
    if (S_ISSOCK(st.st_mode))
        return QCoreApplication::translate("MediaFile", "\"%1\" is a socket, not a media file.")
            .arg(shown);
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QCoreApplication::translate("MediaFile", "\"%1\" is a device, not a media file.")
            .arg(shown);
    if (!S_ISREG(st.st_mode))
        return QCoreApplication::translate("MediaFile", "\"%1\" is not a media file.").arg(shown);
    if (::access(path.constData(), R_OK) != 0)
        return QCoreApplication::translate("MediaFile", "The file \"%1\" cannot be read: %2.")
            .arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

QString MediaContentProblem(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QCoreApplication::translate("MediaFile", "it cannot be read: %1")
            .arg(file.errorString());
    const QByteArray head = file.read(ContentHeadBytes);
    if (head.isEmpty())
        return QCoreApplication::translate("MediaFile", "the file is empty");
    if (isSessionDescription(head))
        return QCoreApplication::translate("MediaFile",
                                           "it is a session description of a network stream");
    // Every sample has data of its own in the file, at least a byte: an index
    // that claims more samples than the file has bytes is a lie, and the
    // demuxer would build it whole before anything else.
    const quint64 samples = mostMp4Samples(file);
    if (samples > quint64(file.size()))
        return QCoreApplication::translate("MediaFile",
                                           "its index claims %1 samples for a file of %2 bytes")
            .arg(samples)
            .arg(file.size());
    return QString();
}
