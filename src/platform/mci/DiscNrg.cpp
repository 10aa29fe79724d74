/*
 * Decides whether a Nero image is well enough formed to be handed on, reading it only through the
 * callback it is given. The footer at the end of the file gives the offset of a chunk list, which
 * is read in one piece and walked chunk by chunk until "END!". Each known chunk type has its own
 * checks, while counters kept across the whole walk bound the tracks, cue entries and track maps
 * in total. The first rule broken ends the check with a translated reason; an image that breaks
 * none gives an empty string.
 */
#include "platform/mci/DiscSheet.h"

#include <QCoreApplication>
#include <algorithm>

// The check of a Nero image (NRG) before libcdio reads it.
namespace DiscSheet {
namespace {

// A big-endian number of `bytes` bytes at `at`, held below 2^62 so that sums
// of offsets cannot overflow.
qint64 bigEndian(const QByteArray& b, qsizetype at, int bytes) {
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | quint8(b[at + i]);
    // Without the clamp, an 8-byte value with its top bit set would turn negative in the cast and
    // slip under upper-bound tests such as chunks >= end.
    return qint64(std::min<quint64>(v, quint64(1) << 62));
}

} // namespace

QString CheckNrg(qint64 size, const std::function<QByteArray(qint64, qint64)>& read) {
    // The footer: "NER5" and a 64-bit offset of the chunks (Nero 5.5 on), or
    // "NERO" and a 32-bit one.
    if (size < 16)
        return QCoreApplication::translate("DiscSheet", "it is too small to be a Nero image");
    // One read serves both footers: "NER5" starts 12 bytes before the end, "NERO" 8 bytes before
    // it, which is index 4 of this tail.
    const QByteArray tail = read(size - 12, 12);
    if (tail.size() != 12)
        return QCoreApplication::translate("DiscSheet", "it cannot be read to its end");
    qint64 chunks = 0;
    qint64 footer = 0;
    if (tail.mid(0, 4) == "NER5") {
        chunks = bigEndian(tail, 4, 8);
        footer = 12;
    } else if (tail.mid(4, 4) == "NERO") {
        chunks = bigEndian(tail, 8, 4);
        footer = 8;
    } else {
        return QCoreApplication::translate("DiscSheet", "it has no Nero footer");
    }
    const qint64 end = size - footer;
    // Real images keep a few hundred bytes of chunks.
    constexpr qint64 MaxChunkBytes = 1 << 20;
    // The list must have at least one byte and end where the footer starts. The size cap also
    // bounds the single read below, whatever offset the file claims.
    if (chunks < 0 || chunks >= end || end - chunks > MaxChunkBytes)
        return QCoreApplication::translate("DiscSheet", "its footer points outside the file");
    const QByteArray area = read(chunks, end - chunks);
    if (area.size() != end - chunks)
        return QCoreApplication::translate("DiscSheet", "its chunk list cannot be read");

    int trackEntries = 0;
    int sessionTracks = 0;
    int cueEntries = 0;
    int mappings = 0;
    int mappedTracks = 0;
    int count = 0;
    for (qint64 pos = 0;;) {
        // A chunk may fill the list exactly, leaving pos at its end; if that chunk was not "END!",
        // the walk stops here.
        if (pos + 8 > area.size())
            return QCoreApplication::translate("DiscSheet", "its chunk list has no end");
        // An empty chunk moves pos by only 8 bytes, so the size cap alone would still allow some
        // 131,000 rounds.
        if (++count > 256)
            return QCoreApplication::translate("DiscSheet", "it has too many chunks");
        const QByteArray id = area.mid(pos, 4);
        const qint64 length = bigEndian(area, pos + 4, 4);
        // The test above keeps the right side from going negative. Passing here means body holds
        // exactly length bytes, which the fixed indexes below rely on.
        if (length > area.size() - pos - 8)
            return QCoreApplication::translate("DiscSheet", "its chunk %1 runs past the chunk list")
                .arg(QString::fromLatin1(id.toHex()));
        const QByteArray body = area.mid(pos + 8, length);
        if (id == "END!")
            break;
        // libcdio keeps one track map: from one cue list or one track list.
        const bool mapping = id == "CUES" || id == "CUEX" || id == "ETNF" || id == "ETN2";
        if (mapping && ++mappings > 1)
            return QCoreApplication::translate("DiscSheet", "it has more than one track map");
        if (id == "CUES" || id == "CUEX") {
            if (length % 8 != 0)
                return QCoreApplication::translate("DiscSheet", "its cue chunk is damaged");
            const qint64 entries = length / 8;
            cueEntries += int(entries);
            if (cueEntries > 3 * 101)
                return QCoreApplication::translate("DiscSheet", "its cue list is too long");
            // Entries come in pairs, one pair a track: the same track in
            // both of a pair for CUES, two different ones for CUEX, whose
            // first entry is the lead-in at -150.
            const bool cues = id == "CUES";
            if (entries < (cues ? 2 : 1))
                return QCoreApplication::translate("DiscSheet", "its cue list is too short");
            // The field is read unsigned, so -150 arrives as 0xffffff6a, and the cast to qint32
            // turns it back.
            if (!cues && qint32(bigEndian(body, 4, 4)) != -150 &&
                bigEndian(body, 4, 4) != 0xffffff6a)
                return QCoreApplication::translate("DiscSheet",
                                                   "its cue list does not start at the lead-in");
            // CUES skips one leading entry and CUEX two. Four CUES entries give one pair, 1 and 2;
            // six CUEX entries give two, 2 with 3 and 4 with 5. A last entry without a partner is
            // not looked at.
            for (qint64 i = cues ? 1 : 2; i + 1 < entries; i += 2) {
                const char track = body[i * 8 + 1];
                const char next = body[(i + 1) * 8 + 1];
                if (cues ? track != next : track == next)
                    return QCoreApplication::translate("DiscSheet", "its cue list is damaged");
                if (!cues && (quint8(body[i * 8 + 2]) >> 4) > 1)
                    return QCoreApplication::translate("DiscSheet", "its cue list is damaged");
                ++mappedTracks;
            }
        } else if (id == "DAOI" || id == "DAOX") {
            const qint64 per = id == "DAOI" ? 30 : 42;
            if (length < 22 || (length - 22) % per != 0)
                return QCoreApplication::translate("DiscSheet", "its track list is damaged");
            const qint64 tracks = (length - 22) / per;
            const int first = quint8(body[20]);
            const int last = quint8(body[21]);
            // A DAOX of 106 bytes holds (106 - 22) / 42 = 2 tracks, so first 1 and last 2 fit. It
            // must also cover the tracks mapped by the chunks before it.
            if (tracks < 1 || tracks > 99 || first < 1 || last > 99 || last < first ||
                last - first + 1 != tracks || tracks < mappedTracks)
                return QCoreApplication::translate("DiscSheet", "its track list is damaged");
        } else if (id == "ETNF" || id == "ETN2") {
            const qint64 per = id == "ETNF" ? 20 : 32;
            const int width = id == "ETNF" ? 4 : 8;
            if (length % per != 0)
                return QCoreApplication::translate("DiscSheet", "its track list is damaged");
            for (qint64 at = 0; at < length; at += per) {
                const qint64 start = bigEndian(body, at, width);
                const qint64 bytes = bigEndian(body, at + width, width);
                // Track data has to end before the chunk list. Comparing with what is left after
                // start avoids adding two numbers from the file.
                if (start > chunks || bytes > chunks - start)
                    return QCoreApplication::translate("DiscSheet",
                                                       "a track lies outside the image");
                // The mode decides the sector size; the track must be whole
                // sectors, starting where its sector number says.
                const qint64 mode = bigEndian(body, at + 2 * width, 4);
                const qint64 sector = mode == 7                                  ? 2352
                                      : (mode == 0 || mode == 2)                 ? 2048
                                      : (mode == 3 || mode == 6 || mode == 0x20) ? 2336
                                                                                 : 0;
                const qint64 startSector = bigEndian(body, at + 2 * width + 4, 4);
                // An unknown mode leaves sector at 0, so that test must stay first, ahead of the
                // modulo. In mode 7, start sector 100 requires a start of 235200.
                if (sector == 0 || bytes % sector != 0 || startSector * sector != start)
                    return QCoreApplication::translate("DiscSheet", "its track list is damaged");
                if (++trackEntries > 99)
                    return QCoreApplication::translate("DiscSheet", "it has more than 99 tracks");
                ++mappedTracks;
            }
        } else if (id == "SINF") {
            if (length != 4)
                return QCoreApplication::translate("DiscSheet", "its session list is damaged");
            // Anything above 99 counts as 100, which keeps the sum small and still fails the test
            // below. Sessions of 60 and 39 tracks pass; 60 and 40 do not.
            sessionTracks += int(bigEndian(body, 0, 4) > 99 ? 100 : bigEndian(body, 0, 4));
            if (sessionTracks > 99)
                return QCoreApplication::translate("DiscSheet", "it has more than 99 tracks");
        } else if (id == "MTYP") {
            if (length != 4)
                return QCoreApplication::translate("DiscSheet", "its media type is damaged");
        }
        // Other chunks (CD-TEXT, file names) are skipped by libcdio too.
        pos += 8 + length;
    }
    if (mappings == 0)
        return QCoreApplication::translate("DiscSheet", "it has no track map");
    return QString();
}

} // namespace DiscSheet
