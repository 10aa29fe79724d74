#include "platform/mci/DiscSheet.h"

#include <QList>
#include <QStringDecoder>
#include <algorithm>

namespace DiscSheet {
namespace {

QByteArray placeholder(int n) {
    return "@@FILE" + QByteArray::number(n) + "@@";
}

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

QList<QByteArray> lines(QByteArray bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    return bytes.split('\n');
}

// The first word of a line, in capitals, and where the rest begins.
QByteArray keyword(const QByteArray& line, qsizetype* rest) {
    qsizetype i = 0;
    while (i < line.size() && isSpace(line[i]))
        ++i;
    const qsizetype start = i;
    while (i < line.size() && !isSpace(line[i]))
        ++i;
    *rest = i;
    return line.mid(start, i - start).toUpper();
}

// Lines a CUE sheet may have that only describe the disc (comments and
// CD-TEXT): they are not played, and libcdio is not given them.
bool isDescription(const QByteArray& word) {
    static const QList<QByteArray> words = {"REM",       "TITLE",      "PERFORMER", "SONGWRITER",
                                            "COMPOSER",  "ARRANGER",   "MESSAGE",   "DISC_ID",
                                            "GENRE",     "TOC_INFO1",  "TOC_INFO2", "UPC_EAN",
                                            "SIZE_INFO", "CDTEXTFILE", "ISRC",      "CATALOG"};
    return words.contains(word);
}

// A line that no sheet needs: libcdio reads lines into small buffers.
constexpr qsizetype MaxLineBytes = 1024;

qint64 be(const QByteArray& b, qsizetype at, int bytes) {
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | quint8(b[at + i]);
    return qint64(std::min<quint64>(v, quint64(1) << 62));
}

// A cdrdao time: mm:ss:ff (CD frames), or a number of samples; in bytes.
bool tocTimeBytes(const QByteArray& word, qint64* bytes) {
    const QList<QByteArray> parts = word.split(':');
    bool ok = true;
    if (parts.size() == 1) {
        const qint64 samples = word.toLongLong(&ok);
        if (!ok || samples < 0 || samples > (qint64(1) << 40))
            return false;
        *bytes = samples * 4;
        return true;
    }
    if (parts.size() != 3)
        return false;
    qint64 v[3];
    for (int i = 0; i < 3; ++i) {
        v[i] = parts[i].toLongLong(&ok);
        if (!ok || v[i] < 0 || v[i] > 100000)
            return false;
    }
    *bytes = ((v[0] * 60 + v[1]) * 75 + v[2]) * 2352;
    return true;
}

} // namespace

namespace {
// What keeps a file from being read as a sheet of the kind at all.
QString textError(const QByteArray& bytes, const char* kind) {
    if (bytes.size() > MaxSheetBytes)
        return QStringLiteral("it is too large for a %1 sheet").arg(QLatin1String(kind));
    if (bytes.contains('\0'))
        return QStringLiteral("it is not a text file");
    return {};
}
} // namespace

QString ShownName(const QByteArray& name) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(name);
    return utf8.hasError() ? QString::fromLatin1(name) : text;
}

Sheet ReadCue(const QByteArray& bytes) {
    Sheet sheet;
    sheet.error = textError(bytes, "CUE");
    if (!sheet.error.isEmpty())
        return sheet;
    QByteArray out;
    // libcdio keeps the name of a FILE line for the track that follows it
    // and loses it when no track does (a FILE line after another, or at the
    // end). Each FILE line is written just before the first TRACK after it,
    // and one that no TRACK follows is left out.
    QByteArray fileLine;
    for (const QByteArray& line : lines(bytes)) {
        qsizetype rest = 0;
        const QByteArray word = keyword(line, &rest);
        if (word.isEmpty() || isDescription(word))
            continue;
        if (line.size() > MaxLineBytes) {
            sheet.error = QStringLiteral("it has a line of %1 bytes").arg(line.size());
            return sheet;
        }
        if (word == "FILE") {
            // FILE "name" TYPE, or FILE name TYPE without quotes.
            qsizetype i = rest;
            while (i < line.size() && isSpace(line[i]))
                ++i;
            FileRef ref;
            if (i < line.size() && line[i] == '"') {
                const qsizetype close = line.indexOf('"', i + 1);
                if (close < 0) {
                    sheet.error = QStringLiteral("a FILE line has no closing quote");
                    return sheet;
                }
                ref.name = line.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype start = i;
                while (i < line.size() && !isSpace(line[i]))
                    ++i;
                ref.name = line.mid(start, i - start);
            }
            ref.type = line.mid(i).trimmed().toUpper();
            if (ref.name.isEmpty()) {
                sheet.error = QStringLiteral("a FILE line names no file");
                return sheet;
            }
            fileLine = "FILE \"" + placeholder(int(sheet.files.size())) + "\" BINARY\r\n";
            sheet.files.append(ref);
            continue;
        }
        if (word == "TRACK") {
            out += fileLine;
            fileLine.clear();
        }
        out += line.trimmed() + "\r\n";
    }
    sheet.text = out;
    return sheet;
}

Sheet ReadToc(const QByteArray& bytes) {
    Sheet sheet;
    sheet.error = textError(bytes, "TOC");
    if (!sheet.error.isEmpty())
        return sheet;
    QByteArray out;
    for (const QByteArray& line : lines(bytes)) {
        qsizetype rest = 0;
        const QByteArray word = keyword(line, &rest);
        if (word.isEmpty() || word.startsWith("//"))
            continue;
        if (line.size() > MaxLineBytes) {
            sheet.error = QStringLiteral("it has a line of %1 bytes").arg(line.size());
            return sheet;
        }
        if (word != "FILE" && word != "AUDIOFILE" && word != "DATAFILE") {
            out += line + "\n";
            continue;
        }
        // FILE "name" [#offset] start [length]; DATAFILE "name" [#offset] [length].
        qsizetype i = rest;
        while (i < line.size() && isSpace(line[i]))
            ++i;
        if (i >= line.size() || line[i] != '"') {
            sheet.error =
                QStringLiteral("a %1 line has no quoted file name").arg(QString::fromLatin1(word));
            return sheet;
        }
        FileRef ref;
        ref.type = word;
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size())
                ++i;
            ref.name += line[i];
        }
        if (i >= line.size() || ref.name.isEmpty()) {
            sheet.error = QStringLiteral("a %1 line names no file").arg(QString::fromLatin1(word));
            return sheet;
        }
        QList<QByteArray> words = line.mid(i + 1).simplified().split(' ');
        words.removeAll(QByteArray());
        qint64 need = 0;
        QByteArray swap;
        if (!words.isEmpty() && words.first().toUpper() == "SWAP")
            swap = words.takeFirst() + ' ';
        if (!words.isEmpty() && words.first().startsWith('#')) {
            bool ok = false;
            const qint64 offset = words.first().mid(1).toLongLong(&ok);
            if (!ok || offset < 0 || offset > (qint64(1) << 50)) {
                sheet.error = QStringLiteral("a file offset is not valid");
                return sheet;
            }
            need = offset;
        }
        // Past the times may come more words (a FILE's is the last of the
        // line); the times are checked, the rest is libcdio's to judge.
        const int offsetWords = !words.isEmpty() && words.first().startsWith('#') ? 1 : 0;
        const int times =
            word == "DATAFILE" ? 0 : int(std::min<qsizetype>(2, words.size() - offsetWords));
        for (int t = 0; t < times; ++t) {
            qint64 b = 0;
            const QByteArray& time = words[offsetWords + t];
            if (!tocTimeBytes(time, &b)) {
                sheet.error = QStringLiteral("a time \"%1\" is not valid")
                                  .arg(QString::fromLatin1(time.left(40)));
                return sheet;
            }
            need += b;
        }
        ref.needBytes = need;
        out += line.left(rest) + " \"" + placeholder(int(sheet.files.size())) + "\" " + swap +
               words.join(' ') + "\n";
        sheet.files.append(ref);
    }
    sheet.text = out;
    return sheet;
}

QByteArray WithFileNames(const Sheet& sheet, const QVector<QByteArray>& names) {
    QByteArray text = sheet.text;
    for (int n = int(names.size()) - 1; n >= 0; --n)
        text.replace(placeholder(n), names[n]);
    return text;
}

QString CheckNrg(qint64 size, const std::function<QByteArray(qint64, qint64)>& read) {
    // The footer: "NER5" and a 64-bit offset of the chunks (Nero 5.5 on), or
    // "NERO" and a 32-bit one.
    if (size < 16)
        return QStringLiteral("it is too small to be a Nero image");
    const QByteArray tail = read(size - 12, 12);
    if (tail.size() != 12)
        return QStringLiteral("it cannot be read to its end");
    qint64 chunks = 0;
    qint64 footer = 0;
    if (tail.mid(0, 4) == "NER5") {
        chunks = be(tail, 4, 8);
        footer = 12;
    } else if (tail.mid(4, 4) == "NERO") {
        chunks = be(tail, 8, 4);
        footer = 8;
    } else {
        return QStringLiteral("it has no Nero footer");
    }
    const qint64 end = size - footer;
    // Real images keep a few hundred bytes of chunks.
    constexpr qint64 MaxChunkBytes = 1 << 20;
    if (chunks < 0 || chunks >= end || end - chunks > MaxChunkBytes)
        return QStringLiteral("its footer points outside the file");
    const QByteArray area = read(chunks, end - chunks);
    if (area.size() != end - chunks)
        return QStringLiteral("its chunk list cannot be read");

    int trackEntries = 0;
    int sessionTracks = 0;
    int cueEntries = 0;
    int mappings = 0;
    int mappedTracks = 0;
    int count = 0;
    for (qint64 pos = 0;;) {
        if (pos + 8 > area.size())
            return QStringLiteral("its chunk list has no end");
        if (++count > 256)
            return QStringLiteral("it has too many chunks");
        const QByteArray id = area.mid(pos, 4);
        const qint64 length = be(area, pos + 4, 4);
        if (length > area.size() - pos - 8)
            return QStringLiteral("its chunk %1 runs past the chunk list")
                .arg(QString::fromLatin1(id.toHex()));
        const QByteArray body = area.mid(pos + 8, length);
        if (id == "END!")
            break;
        // libcdio keeps one track map: from one cue list or one track list.
        const bool mapping = id == "CUES" || id == "CUEX" || id == "ETNF" || id == "ETN2";
        if (mapping && ++mappings > 1)
            return QStringLiteral("it has more than one track map");
        if (id == "CUES" || id == "CUEX") {
            if (length % 8 != 0)
                return QStringLiteral("its cue chunk is damaged");
            const qint64 entries = length / 8;
            cueEntries += int(entries);
            if (cueEntries > 3 * 101)
                return QStringLiteral("its cue list is too long");
            // Entries come in pairs, one pair a track: the same track in
            // both of a pair for CUES, two different ones for CUEX, whose
            // first entry is the lead-in at -150.
            const bool cues = id == "CUES";
            if (entries < (cues ? 2 : 1))
                return QStringLiteral("its cue list is too short");
            if (!cues && qint32(be(body, 4, 4)) != -150 && be(body, 4, 4) != 0xffffff6a)
                return QStringLiteral("its cue list does not start at the lead-in");
            for (qint64 i = cues ? 1 : 2; i + 1 < entries; i += 2) {
                const char track = body[i * 8 + 1];
                const char next = body[(i + 1) * 8 + 1];
                if (cues ? track != next : track == next)
                    return QStringLiteral("its cue list is damaged");
                if (!cues && (quint8(body[i * 8 + 2]) >> 4) > 1)
                    return QStringLiteral("its cue list is damaged");
                ++mappedTracks;
            }
        } else if (id == "DAOI" || id == "DAOX") {
            const qint64 per = id == "DAOI" ? 30 : 42;
            if (length < 22 || (length - 22) % per != 0)
                return QStringLiteral("its track list is damaged");
            const qint64 tracks = (length - 22) / per;
            const int first = quint8(body[20]);
            const int last = quint8(body[21]);
            if (tracks < 1 || tracks > 99 || first < 1 || last > 99 || last < first ||
                last - first + 1 != tracks || tracks < mappedTracks)
                return QStringLiteral("its track list is damaged");
        } else if (id == "ETNF" || id == "ETN2") {
            const qint64 per = id == "ETNF" ? 20 : 32;
            const int width = id == "ETNF" ? 4 : 8;
            if (length % per != 0)
                return QStringLiteral("its track list is damaged");
            for (qint64 at = 0; at < length; at += per) {
                const qint64 start = be(body, at, width);
                const qint64 bytes = be(body, at + width, width);
                if (start > chunks || bytes > chunks - start)
                    return QStringLiteral("a track lies outside the image");
                // The mode decides the sector size; the track must be whole
                // sectors, starting where its sector number says.
                const qint64 mode = be(body, at + 2 * width, 4);
                const qint64 sector = mode == 7                                  ? 2352
                                      : (mode == 0 || mode == 2)                 ? 2048
                                      : (mode == 3 || mode == 6 || mode == 0x20) ? 2336
                                                                                 : 0;
                const qint64 startSector = be(body, at + 2 * width + 4, 4);
                if (sector == 0 || bytes % sector != 0 || startSector * sector != start)
                    return QStringLiteral("its track list is damaged");
                if (++trackEntries > 99)
                    return QStringLiteral("it has more than 99 tracks");
                ++mappedTracks;
            }
        } else if (id == "SINF") {
            if (length != 4)
                return QStringLiteral("its session list is damaged");
            sessionTracks += int(be(body, 0, 4) > 99 ? 100 : be(body, 0, 4));
            if (sessionTracks > 99)
                return QStringLiteral("it has more than 99 tracks");
        } else if (id == "MTYP") {
            if (length != 4)
                return QStringLiteral("its media type is damaged");
        }
        // Other chunks (CD-TEXT, file names) are skipped by libcdio too.
        pos += 8 + length;
    }
    if (mappings == 0)
        return QStringLiteral("it has no track map");
    return QString();
}

} // namespace DiscSheet
