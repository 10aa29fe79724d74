#include "platform/mci/DiscSheet.h"

#include <QCoreApplication>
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
// The lines a TOC hands over stay well below libcdio's line length, with room
// for a staged file name in place of a placeholder.
constexpr qsizetype TocLineLimit = TocLineBytes * 3 / 4;

// The words of a line from `from` on.
QList<QByteArray> wordsAfter(const QByteArray& line, qsizetype from) {
    QList<QByteArray> words = line.mid(from).simplified().split(' ');
    words.removeAll(QByteArray());
    return words;
}

// What libcdio's CUE and TOC readers can hold. They read a sheet into a
// table of 100 tracks (99 and the lead-out) without looking at its end, keep
// one data file a track, and turn times into sector numbers without a bound:
// each limit here keeps a sheet inside those tables and numbers.
constexpr int MaxTracks = 99;
// CUE: INDEX 00 to 99 in a track; TOC: INDEX lines add indexes 2 to 99.
constexpr int MaxCueIndex = 99;
constexpr int MaxTocIndexLines = 98;
// The longest time on a disc: 99:59:74.
constexpr qint64 MaxFrames = (99 * 60 + 59) * 75 + 74;
constexpr qint64 FrameBytes = 2352;
constexpr qint64 FrameSamples = 588;

// A number of 1 to `digits` decimal digits, nothing else.
bool smallNumber(const QByteArray& word, int digits, qint64* value) {
    if (word.isEmpty() || word.size() > digits)
        return false;
    qint64 v = 0;
    for (const char c : word) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// A time as mm:ss:ff, within what a disc holds; in CD frames.
bool msfFrames(const QByteArray& word, qint64* frames) {
    const QList<QByteArray> parts = word.split(':');
    qint64 m = 0, s = 0, f = 0;
    if (parts.size() != 3 || !smallNumber(parts[0], 3, &m) || !smallNumber(parts[1], 2, &s) ||
        !smallNumber(parts[2], 2, &f) || m > 99 || s > 59 || f > 74)
        return false;
    *frames = (m * 60 + s) * 75 + f;
    return true;
}

// A cdrdao time: mm:ss:ff (CD frames), or a number of samples; in bytes.
bool tocTimeBytes(const QByteArray& word, qint64* bytes) {
    qint64 v = 0;
    if (!word.contains(':')) {
        if (!smallNumber(word, 9, &v) || v > (MaxFrames + 1) * FrameSamples)
            return false;
        *bytes = v * 4;
        return true;
    }
    if (!msfFrames(word, &v))
        return false;
    *bytes = v * FrameBytes;
    return true;
}

QString badTime(const QByteArray& time) {
    return QCoreApplication::translate("DiscSheet", "a time \"%1\" is not valid")
        .arg(QString::fromLatin1(time.left(40)));
}

QString tooManyTracks() {
    return QCoreApplication::translate("DiscSheet", "it has more than %1 tracks").arg(MaxTracks);
}

} // namespace

namespace {
// What keeps a file from being read as a sheet of the kind at all.
QString textError(const QByteArray& bytes, const char* kind) {
    if (bytes.size() > MaxSheetBytes)
        return QCoreApplication::translate("DiscSheet", "it is too large for a %1 sheet")
            .arg(QLatin1String(kind));
    if (bytes.contains('\0'))
        return QCoreApplication::translate("DiscSheet", "it is not a text file");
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
    int tracks = 0;
    int trackIndexes = 0;
    for (const QByteArray& line : lines(bytes)) {
        qsizetype rest = 0;
        const QByteArray word = keyword(line, &rest);
        if (word.isEmpty() || isDescription(word))
            continue;
        if (line.size() > MaxLineBytes) {
            sheet.error = QCoreApplication::translate("DiscSheet", "it has a line of %1 bytes")
                              .arg(line.size());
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
                    sheet.error = QCoreApplication::translate("DiscSheet",
                                                              "a FILE line has no closing quote");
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
                sheet.error = QCoreApplication::translate("DiscSheet", "a FILE line names no file");
                return sheet;
            }
            fileLine = "FILE \"" + placeholder(int(sheet.files.size())) + "\" BINARY\r\n";
            sheet.files.append(ref);
            continue;
        }
        const QList<QByteArray> args = wordsAfter(line, rest);
        qint64 n = 0;
        if (word == "TRACK") {
            if (++tracks > MaxTracks) {
                sheet.error = tooManyTracks();
                return sheet;
            }
            if (args.isEmpty() || !smallNumber(args[0], 3, &n) || n < 1 || n > MaxTracks) {
                sheet.error =
                    QCoreApplication::translate("DiscSheet", "a track number is not valid");
                return sheet;
            }
            trackIndexes = 0;
            out += fileLine;
            fileLine.clear();
        } else if (word == "INDEX") {
            if (++trackIndexes > MaxCueIndex + 1) {
                sheet.error =
                    QCoreApplication::translate("DiscSheet", "a track has more than %1 indexes")
                        .arg(MaxCueIndex + 1);
                return sheet;
            }
            if (args.size() != 2 || !smallNumber(args[0], 3, &n) || n > MaxCueIndex) {
                sheet.error =
                    QCoreApplication::translate("DiscSheet", "an INDEX line is not valid");
                return sheet;
            }
            if (!msfFrames(args[1], &n)) {
                sheet.error = badTime(args[1]);
                return sheet;
            }
        } else if (word == "PREGAP" || word == "POSTGAP") {
            if (args.size() != 1 || !msfFrames(args[0], &n)) {
                sheet.error = badTime(args.value(0));
                return sheet;
            }
        }
        out += line.trimmed() + "\r\n";
    }
    // A track reads one file at most.
    if (sheet.files.size() > std::max(tracks, 1)) {
        sheet.error =
            QCoreApplication::translate("DiscSheet", "it has more FILE lines than tracks");
        return sheet;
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
    int tracks = 0;
    int trackFiles = 0;
    int trackIndexes = 0;
    const auto fail = [&sheet](const QString& why) {
        sheet.error = why;
        return sheet;
    };
    for (const QByteArray& line : lines(bytes)) {
        qsizetype rest = 0;
        const QByteArray word = keyword(line, &rest);
        if (word.isEmpty() || word.startsWith("//"))
            continue;
        if (line.size() > MaxLineBytes)
            return fail(QCoreApplication::translate("DiscSheet", "it has a line of %1 bytes")
                            .arg(line.size()));
        const bool fileWord = word == "FILE" || word == "AUDIOFILE" || word == "DATAFILE";
        if (!fileWord) {
            if (word == "TRACK") {
                if (++tracks > MaxTracks)
                    return fail(tooManyTracks());
                // libcdio knows the sector size of these modes only, and
                // divides by it.
                static const QList<QByteArray> modes = {"AUDIO", "MODE1", "MODE1_RAW",
                                                        "MODE2_FORM_MIX", "MODE2_RAW"};
                const QList<QByteArray> args = wordsAfter(line, rest);
                if (args.isEmpty() || !modes.contains(args[0]))
                    return fail(QCoreApplication::translate("DiscSheet",
                                                            "a track's mode \"%1\" cannot be read")
                                    .arg(QString::fromLatin1(args.value(0).left(40))));
                trackFiles = 0;
                trackIndexes = 0;
            } else if (word == "INDEX" && ++trackIndexes > MaxTocIndexLines) {
                return fail(
                    QCoreApplication::translate("DiscSheet", "a track has more than %1 INDEX lines")
                        .arg(MaxTocIndexLines));
            }
            // The lines that hold a time: libcdio turns it into a sector
            // number without a bound.
            if (word == "START" || word == "PREGAP" || word == "INDEX" || word == "SILENCE" ||
                word == "ZERO") {
                const QList<QByteArray> args = wordsAfter(line, rest);
                qint64 b = 0;
                if (!args.isEmpty() && !args[0].startsWith("//") && !tocTimeBytes(args[0], &b))
                    return fail(badTime(args[0]));
            }
            if (line.size() > TocLineLimit)
                return fail(QCoreApplication::translate("DiscSheet", "it has a line of %1 bytes")
                                .arg(line.size()));
            out += line + "\n";
            continue;
        }
        // libcdio keeps one data file a track (a second one is opened and
        // never closed), and none outside a track.
        if (tracks == 0)
            return fail(
                QCoreApplication::translate("DiscSheet", "a %1 line comes before the first track")
                    .arg(QString::fromLatin1(word)));
        if (++trackFiles > 1)
            return fail(
                QCoreApplication::translate("DiscSheet", "a track names more than one data file"));
        // FILE "name" [#offset] start [length]; DATAFILE "name" [#offset] [length].
        qsizetype i = rest;
        while (i < line.size() && isSpace(line[i]))
            ++i;
        if (i >= line.size() || line[i] != '"')
            return fail(
                QCoreApplication::translate("DiscSheet", "a %1 line has no quoted file name")
                    .arg(QString::fromLatin1(word)));
        FileRef ref;
        ref.type = word;
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size())
                ++i;
            ref.name += line[i];
        }
        if (i >= line.size() || ref.name.isEmpty())
            return fail(QCoreApplication::translate("DiscSheet", "a %1 line names no file")
                            .arg(QString::fromLatin1(word)));
        QList<QByteArray> words = wordsAfter(line, i + 1);
        qint64 need = 0;
        QByteArray swap;
        if (!words.isEmpty() && words.first().toUpper() == "SWAP")
            swap = words.takeFirst() + ' ';
        if (!words.isEmpty() && words.first().startsWith('#')) {
            bool ok = false;
            const qint64 offset = words.first().mid(1).toLongLong(&ok);
            if (!ok || offset < 0 || offset > (qint64(1) << 50))
                return fail(QCoreApplication::translate("DiscSheet", "a file offset is not valid"));
            need = offset;
        }
        // Past the times may come more words (a FILE's is the last of the
        // line); the times are checked, the rest is libcdio's to judge. A
        // DATAFILE's time is checked but read to its end.
        const int offsetWords = !words.isEmpty() && words.first().startsWith('#') ? 1 : 0;
        const int times =
            int(std::min<qsizetype>(word == "DATAFILE" ? 1 : 2, words.size() - offsetWords));
        for (int t = 0; t < times; ++t) {
            qint64 b = 0;
            const QByteArray& time = words[offsetWords + t];
            if (time.startsWith("//"))
                break;
            if (!tocTimeBytes(time, &b))
                return fail(badTime(time));
            if (word != "DATAFILE")
                need += b;
        }
        ref.needBytes = need;
        const QByteArray written = line.left(rest) + " \"" + placeholder(int(sheet.files.size())) +
                                   "\" " + swap + words.join(' ');
        if (written.size() > TocLineLimit)
            return fail(QCoreApplication::translate("DiscSheet", "it has a line of %1 bytes")
                            .arg(line.size()));
        out += written + "\n";
        sheet.files.append(ref);
    }
    sheet.text = out;
    return sheet;
}

bool NamesAudioFiles(const Sheet& sheet) {
    if (sheet.files.isEmpty())
        return false;
    for (const FileRef& ref : sheet.files) {
        if (ref.type.isEmpty() || ref.type == "BINARY" || ref.type == "MOTOROLA")
            return false;
    }
    return true;
}

namespace {
// The text of a TITLE or PERFORMER line: quoted, or the rest of the line.
QString quotedText(const QByteArray& line, qsizetype from) {
    QByteArray text = line.mid(from).trimmed();
    if (text.startsWith('"')) {
        const qsizetype close = text.indexOf('"', 1);
        text = close < 0 ? text.mid(1) : text.mid(1, close - 1);
    }
    return ShownName(text).trimmed();
}
} // namespace

Rip ReadRip(const QByteArray& bytes) {
    Rip rip;
    const Sheet sheet = ReadCue(bytes);
    rip.files = sheet.files;
    if (!sheet.error.isEmpty()) {
        rip.error = sheet.error;
        return rip;
    }
    const auto fail = [&rip](const QString& why) {
        rip.error = why;
        rip.tracks.clear();
        return rip;
    };
    int file = -1;
    RipTrack* track = nullptr;
    for (const QByteArray& line : lines(bytes)) {
        qsizetype rest = 0;
        const QByteArray word = keyword(line, &rest);
        if (word == "FILE") {
            ++file;
            continue;
        }
        if (word == "TITLE" || word == "PERFORMER") {
            QString& text = track ? (word == "TITLE" ? track->title : track->performer)
                                  : (word == "TITLE" ? rip.title : rip.performer);
            text = quotedText(line, rest);
            continue;
        }
        const QList<QByteArray> args = wordsAfter(line, rest);
        qint64 n = 0;
        if (word == "TRACK") {
            // ReadCue has checked the number.
            if (file < 0)
                return fail(QCoreApplication::translate(
                    "DiscSheet", "a track comes before the first FILE line"));
            smallNumber(args[0], 3, &n);
            if (args.size() < 2 || args[1].toUpper() != "AUDIO")
                return fail(
                    QCoreApplication::translate("DiscSheet", "track %1 is not an audio track")
                        .arg(n));
            if (track && track->start < 0)
                return fail(QCoreApplication::translate("DiscSheet", "track %1 has no INDEX 01")
                                .arg(track->number));
            if (!rip.tracks.isEmpty() && n <= rip.tracks.last().number)
                return fail(
                    QCoreApplication::translate("DiscSheet", "the track numbers are out of order"));
            RipTrack next;
            next.number = int(n);
            rip.tracks.append(next);
            track = &rip.tracks.last();
        } else if (word == "INDEX" || word == "PREGAP" || word == "POSTGAP") {
            if (!track)
                return fail(
                    QCoreApplication::translate("DiscSheet", "%1 comes before the first track")
                        .arg(QString::fromLatin1(word)));
            qint64 time = 0;
            msfFrames(args.value(word == "INDEX" ? 1 : 0), &time);
            if (word == "PREGAP") {
                track->pregap = time;
                continue;
            }
            if (word == "POSTGAP") {
                track->postgap = time;
                continue;
            }
            smallNumber(args[0], 3, &n);
            if (n == 0) {
                track->gapFile = file;
                track->gap = time;
            } else if (n == 1) {
                if (track->start >= 0)
                    return fail(
                        QCoreApplication::translate("DiscSheet", "track %1 has two INDEX 01 lines")
                            .arg(track->number));
                if (track->gapFile == file && track->gap > time)
                    return fail(QCoreApplication::translate(
                                    "DiscSheet", "track %1 has its INDEX 00 after its INDEX 01")
                                    .arg(track->number));
                track->file = file;
                track->start = time;
                if (rip.tracks.size() > 1) {
                    const RipTrack& before = rip.tracks[rip.tracks.size() - 2];
                    if (before.file == file && before.start >= time)
                        return fail(QCoreApplication::translate(
                                        "DiscSheet", "track %1 starts before the end of track %2")
                                        .arg(track->number)
                                        .arg(before.number));
                }
            }
        }
    }
    if (rip.tracks.isEmpty())
        return fail(QCoreApplication::translate("DiscSheet", "it has no tracks"));
    if (track && track->start < 0)
        return fail(QCoreApplication::translate("DiscSheet", "track %1 has no INDEX 01")
                        .arg(track->number));
    return rip;
}

QByteArray WithFileNames(const Sheet& sheet, const QVector<QByteArray>& names) {
    QByteArray text = sheet.text;
    for (int n = int(names.size()) - 1; n >= 0; --n)
        text.replace(placeholder(n), names[n]);
    return text;
}

} // namespace DiscSheet
