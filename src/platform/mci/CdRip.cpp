/*
 * Presents a CUE sheet that names audio files as one continuous disc. The constructor reads the
 * sheet, finds and probes its files, and lays them end to end with the sheet's extra silence as a
 * list of segments, shifted so that track 1 starts at 0. read() maps a disc position to a segment
 * and either writes silence or has readFile() decode the audio. One decoder is kept open for the
 * file last read, guarded by the mutex that read() holds. Problems while opening go through
 * refuse(), which logs and throws; problems while reading come back as -1.
 */
#include "platform/mci/CdRip.h"

#include "platform/VistrelError.h"
#include "platform/mci/DiscSheet.h"
#include "platform/mci/MciLog.h"
#include "platform/mci/RipDecoder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rip {

constexpr qint64 SamplesPerFrame = CdDisc::SamplesPerFrame;
// The longest disc: 99:59:74, as a sheet's times.
constexpr qint64 MaxFrames = (99 * 60 + 59) * 75 + 74;
// How long the probe of one file may keep the opening thread.
constexpr int ProbeMs = 1000;
// A file whose audio ends less than this before the length it gave is
// played out with silence (compressed files estimate their length); one that
// ends earlier is damaged.
constexpr qint64 ShortfallSamples = RipDecoder::Rate / 2;

// The extensions of audio files a sheet may have been written for, in the
// order they are preferred when a name is found by its stem.
const QList<QByteArray> AudioExtensions = {"flac", "wav", "wave", "aiff", "aif", "aifc", "wv",
                                           "ape",  "ogg", "oga",  "opus", "mp3", "m4a",  "mpc",
                                           "tta",  "tak", "w64",  "caf",  "wma", "mp2"};

// Success leaves *error untouched, so callers pass an empty string and test it afterwards. An
// empty result alone is no sign of failure: an empty sheet reads as empty bytes without an error.
QByteArray readRipSheet(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return {};
    }
    if (f.size() > DiscSheet::MaxSheetBytes) {
        *error = QStringLiteral("too large");
        return {};
    }
    return f.read(DiscSheet::MaxSheetBytes);
}

QString ripSheetName(const QString& path) {
    return QFileInfo(path).fileName();
}

// The message is what the user gets to see; the reason goes to the log alone. It does not return,
// so callers carry on without a check of their own.
[[noreturn]] void refuse(const QString& message, const QString& reason) {
    qCWarning(lcMci).noquote() << message << "-" << reason;
    throw EMCIDeviceError(message);
}

QString readPastEnd(const QString& sheet, const QString& file) {
    return QCoreApplication::translate(
               "DiscImage", "The disc image \"%1\" reads past the end of its data file \"%2\".")
        .arg(sheet, file);
}

// A name that leads out of the sheet's folder, or away from plain files: a
// path of any kind, a URL.
bool namesElsewhere(const QByteArray& name) {
    // A backslash counts as well as a slash, since sheets written on Windows use it to separate
    // folders.
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\\'))
        return true;
    // scheme:... (http:, file:, C: ...)
    const qsizetype colon = name.indexOf(':');
    // Looks at what stands before the first colon. "http:" is all scheme characters and is turned
    // away, while "01: One.flac" starts with a digit and passes as a plain name.
    if (colon > 0) {
        bool scheme = true;
        for (qsizetype i = 0; i < colon; ++i) {
            const char c = name[i];
            scheme =
                scheme && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')));
        }
        if (scheme)
            return true;
    }
    return false;
}

bool ripFileExists(const QByteArray& path) {
    struct stat st {};
    // lstat() does not follow links, so a link that leads nowhere counts as found. resolveFile()
    // then reports it as not a plain file instead of as missing.
    return ::lstat(path.constData(), &st) == 0;
}

// The stem of a file name (up to its last dot) and its extension, in small
// letters.
std::pair<QString, QByteArray> stemAndExtension(const QByteArray& name) {
    // A dot in first place does not start an extension: ".flac" is all stem. "A.B.WAV" gives the
    // stem "a.b" and the extension "wav".
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray stem = dot > 0 ? name.left(dot) : name;
    const QByteArray ext = dot > 0 ? name.mid(dot + 1).toLower() : QByteArray();
    return {DiscSheet::ShownName(stem).toCaseFolded(), ext};
}

} // namespace rip

// A sheet that cannot be read or parsed is simply no rip, and CdDisc goes on to treat it as an
// ordinary image. The constructor reads and checks the sheet again for itself.
bool CdRip::isRip(const QString& cuePath) {
    QString error;
    const QByteArray bytes = rip::readRipSheet(cuePath, &error);
    if (!error.isEmpty())
        return false;
    const DiscSheet::Sheet sheet = DiscSheet::ReadCue(bytes);
    return sheet.error.isEmpty() && DiscSheet::NamesAudioFiles(sheet);
}

// Finds the file a sheet means, from the strictest match to the loosest: the exact name, the same
// name in other letters, then the same stem with another audio extension. The result is a full
// path in the file system's encoding, checked to be a readable plain file; anything else throws.
QByteArray CdRip::resolveFile(const QString& sheetPath, const QByteArray& named) {
    const QFileInfo sheet(sheetPath);
    const QString shownNamed = DiscSheet::ShownName(named);
    if (rip::namesElsewhere(named))
        rip::refuse(QCoreApplication::translate(
                        "DiscImage",
                        "The disc image \"%1\" names the file \"%2\", which is outside its folder.")
                        .arg(sheet.fileName(), shownNamed),
                    QStringLiteral("a rip's files are named without a folder, beside the sheet"));
    const QByteArray folder = QFile::encodeName(sheet.absolutePath()) + '/';
    // The name as it stands, then in UTF-8 when the sheet was in Latin-1.
    QList<QByteArray> names{named};
    if (shownNamed.toUtf8() != named)
        names.append(shownNamed.toUtf8());
    QByteArray found;
    for (const QByteArray& name : std::as_const(names)) {
        if (rip::ripFileExists(folder + name)) {
            found = folder + name;
            break;
        }
    }
    if (found.isEmpty()) {
        // Sheets from systems that ignore case, and sheets written for the
        // WAV files a rip was made from: the same name in other letters, or
        // the same stem with another audio extension.
        const auto [stem, ext] = rip::stemAndExtension(named);
        const QString folded = shownNamed.toCaseFolded();
        // Another extension only for a name of an audio file (or none).
        const bool namedAudio = ext.isEmpty() || rip::AudioExtensions.contains(ext);
        QByteArray sameName;
        QByteArray sameStem;
        // Starts one past the worst rank, so the first file with a known extension beats it. For
        // "Disc.wav", a folder with Disc.ogg (rank 8) and Disc.flac (rank 0) gives the FLAC, in
        // whatever order the folder lists them.
        qsizetype stemRank = rip::AudioExtensions.size();
        if (DIR* listing = ::opendir(folder.constData())) {
            while (const dirent* entry = ::readdir(listing)) {
                const QByteArray candidate(entry->d_name);
                if (candidate == "." || candidate == "..")
                    continue;
                // The same name in other letters beats any match by stem, so the search can end
                // here. If several names differ in case alone, the one listed first wins.
                if (DiscSheet::ShownName(candidate).toCaseFolded() == folded) {
                    sameName = candidate;
                    break;
                }
                const auto [candidateStem, candidateExt] = rip::stemAndExtension(candidate);
                // The rank is -1 for an unknown extension, and for all candidates when the sheet
                // names something other than audio: "Disc.bin" must not be replaced by Disc.flac.
                const qsizetype rank = namedAudio ? rip::AudioExtensions.indexOf(candidateExt) : -1;
                if (rank >= 0 && rank < stemRank && candidateStem == stem) {
                    sameStem = candidate;
                    stemRank = rank;
                }
            }
            ::closedir(listing);
        }
        if (!sameName.isEmpty())
            found = folder + sameName;
        else if (!sameStem.isEmpty())
            found = folder + sameStem;
        if (!found.isEmpty())
            qCInfo(lcMci).noquote() << "The rip" << sheetPath << "names" << shownNamed
                                    << "- playing" << QFile::decodeName(found);
    }
    if (found.isEmpty())
        rip::refuse(
            QCoreApplication::translate(
                "DiscImage", "The disc image \"%1\" names the file \"%2\", which is missing.")
                .arg(sheet.fileName(), shownNamed),
            QStringLiteral("no such file in %1").arg(QFile::decodeName(folder)));
    struct stat st {};
    // Unlike the earlier lstat(), this follows links, so a link to a plain file is accepted.
    // Folders, devices and pipes are refused before a decoder tries to open them.
    if (::stat(found.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        rip::refuse(
            QCoreApplication::translate(
                "DiscImage", "The disc image \"%1\" names \"%2\", which is not a plain file.")
                .arg(sheet.fileName(), shownNamed),
            QFile::decodeName(found));
    if (::access(found.constData(), R_OK) != 0)
        rip::refuse(
            QCoreApplication::translate(
                "DiscImage", "The data file \"%1\" of the disc image \"%2\" cannot be read.")
                .arg(shownNamed, sheet.fileName()),
            QString::fromLocal8Bit(std::strerror(errno)));
    return found;
}

CdRip::CdRip(const QString& cuePath) : m_shown(rip::ripSheetName(cuePath)) {
    QString readError;
    const QByteArray bytes = rip::readRipSheet(cuePath, &readError);
    if (!readError.isEmpty())
        rip::refuse(
            QCoreApplication::translate("CdDisc", "The disc image \"%1\" cannot be read: %2.")
                .arg(m_shown, readError),
            readError);
    const DiscSheet::Rip rip = DiscSheet::ReadRip(bytes);
    if (!rip.error.isEmpty())
        rip::refuse(QCoreApplication::translate(
                        "DiscImage", "The disc image \"%1\" is not a valid CUE sheet: %2.")
                        .arg(m_shown, rip.error),
                    rip.error);
    m_title = rip.title;
    m_performer = rip.performer;

    // The files and their lengths.
    QVector<qint64> frames;
    for (const DiscSheet::FileRef& ref : rip.files) {
        File file;
        file.shown = DiscSheet::ShownName(ref.name);
        file.path = resolveFile(cuePath, ref.name);
        QString why;
        // Opened here to prove that the file can be decoded and to learn its length. The decoder
        // goes at the end of the round; readFile() opens the file again when it is played.
        const std::unique_ptr<RipDecoder> decoder = RipDecoder::open(file.path, &why, rip::ProbeMs);
        if (!decoder)
            rip::refuse(
                QCoreApplication::translate("CdDisc", "The disc image \"%1\" cannot be read: %2.")
                    .arg(m_shown, QCoreApplication::translate(
                                      "CdRip", "its file \"%1\" holds no audio that can be "
                                               "played")
                                      .arg(file.shown)),
                QStringLiteral("%1: %2").arg(QFile::decodeName(file.path), why));
        file.samples = decoder->length();
        qCDebug(lcMci).noquote() << "Rip file" << QFile::decodeName(file.path) << "-"
                                 << decoder->description() << "-" << file.samples << "samples";
        // Rounded up, as a disc holds whole frames: 1000 samples take 2 frames, and readFile()
        // fills the last 176 samples with silence.
        frames.append((file.samples + rip::SamplesPerFrame - 1) / rip::SamplesPerFrame);
        m_files.append(file);
    }

    // Silence that no file holds, placed at a frame of a file: before a
    // track's INDEX 01 (PREGAP), after a track's end (POSTGAP).
    struct Insert {
        // Counted in frames of the file, without any silence inserted before it.
        qint64 at = 0;
        qint64 frames = 0;
    };
    QVector<QVector<Insert>> inserts(m_files.size());
    for (qsizetype t = 0; t < rip.tracks.size(); ++t) {
        const DiscSheet::RipTrack& track = rip.tracks[t];
        // An index equal to the file's length is refused too, since no audio is left there for the
        // track to start on.
        const auto pastEnd = [&](int file, qint64 at) {
            if (at >= frames[file])
                rip::refuse(
                    rip::readPastEnd(m_shown, m_files[file].shown),
                    QStringLiteral("track %1 has an index at frame %2 of a file of %3 frames")
                        .arg(track.number)
                        .arg(at)
                        .arg(frames[file]));
        };
        pastEnd(track.file, track.start);
        if (track.gapFile >= 0)
            pastEnd(track.gapFile, track.gap);
        if (track.pregap > 0)
            inserts[track.file].append({track.start, track.pregap});
        if (track.postgap > 0) {
            // The track ends with its file unless the next track begins in the same one. If the
            // next track has its gap at 10000 and its start at 10150, the postgap goes in at
            // 10000, ahead of the gap's audio.
            qint64 end = frames[track.file];
            if (t + 1 < rip.tracks.size()) {
                const DiscSheet::RipTrack& next = rip.tracks[t + 1];
                if (next.gapFile == track.file)
                    end = next.gap;
                else if (next.file == track.file)
                    end = next.start;
            }
            inserts[track.file].append({end, track.postgap});
        }
    }
    QVector<qint64> base(m_files.size());
    qint64 at = 0;
    for (qsizetype f = 0; f < m_files.size(); ++f) {
        base[f] = at;
        // The walk below moves forward through the file, so it needs the silences in order of
        // frame. Those at the same frame keep the order of their tracks.
        std::stable_sort(inserts[f].begin(), inserts[f].end(),
                         [](const Insert& a, const Insert& b) { return a.at < b.at; });
        qint64 from = 0;
        // Cuts the file at each silence. A file of 1000 frames with 150 silent ones at 400 becomes
        // three segments: its frames 0 to 400, silence from 400 to 550, and the file's frames from
        // 400 on, lying at 550 to 1150. Silence at frame 0 has no piece of the file before it.
        for (const Insert& insert : std::as_const(inserts[f])) {
            if (insert.at > from) {
                m_segments.append({at, insert.at - from, int(f), from});
                at += insert.at - from;
                from = insert.at;
            }
            m_segments.append({at, insert.frames, -1, 0});
            at += insert.frames;
        }
        if (frames[f] > from) {
            m_segments.append({at, frames[f] - from, int(f), from});
            at += frames[f] - from;
        }
    }
    // Where a frame of a file lies on the disc, after the silence put at it.
    const auto discFrame = [&](int file, qint64 frame) {
        qint64 pos = base[file] + frame;
        for (const Insert& insert : std::as_const(inserts[file])) {
            // Silence put at the frame itself counts as well, so a track starts after its pregap:
            // with 150 frames inserted at 400, frame 400 lies at 550.
            if (insert.at <= frame)
                pos += insert.frames;
        }
        return pos;
    };
    // The start of track 1 becomes position 0. Whatever lies before it gets a negative start, -33
    // for a track that starts 33 frames in, and CdDisc::read() refuses positions below 0.
    const qint64 origin = discFrame(rip.tracks[0].file, rip.tracks[0].start);
    for (Segment& segment : m_segments)
        segment.start -= origin;
    m_length = at - origin;
    if (m_length > rip::MaxFrames)
        rip::refuse(QCoreApplication::translate(
                        "DiscImage", "The disc image \"%1\" is not a valid CUE sheet: %2.")
                        .arg(m_shown, QCoreApplication::translate(
                                          "CdRip", "it is longer than a disc holds")),
                    QStringLiteral("%1 frames").arg(m_length));
    for (qsizetype t = 0; t < rip.tracks.size(); ++t) {
        const DiscSheet::RipTrack& track = rip.tracks[t];
        CdDisc::Track disc;
        disc.start = discFrame(track.file, track.start) - origin;
        disc.title = track.title;
        disc.performer = track.performer.isEmpty() ? rip.performer : track.performer;
        if (!m_tracks.isEmpty()) {
            CdDisc::Track& before = m_tracks.last();
            // A track runs up to the start of the next one, so it takes in the gap or pregap
            // before that start. Its length is therefore known one round late. Starts of 0, 15000
            // and 15000 give the second track a length of 0, which is refused along with starts
            // that go backwards.
            before.length = disc.start - before.start;
            if (before.length <= 0)
                rip::refuse(QCoreApplication::translate(
                                "DiscImage", "The disc image \"%1\" is not a valid CUE sheet: %2.")
                                .arg(m_shown, QCoreApplication::translate(
                                                  "CdRip", "track %1 starts before track %2 ends")
                                                  .arg(track.number)
                                                  .arg(rip.tracks[t - 1].number)),
                            QStringLiteral("track starts out of order"));
        }
        m_tracks.append(disc);
    }
    // With no track to follow, the last one takes all that is left, any postgap included.
    m_tracks.last().length = m_length - m_tracks.last().start;
    if (m_tracks.last().length <= 0)
        rip::refuse(rip::readPastEnd(m_shown, m_files.last().shown),
                    QStringLiteral("the last track is empty"));
    qCInfo(lcMci).noquote() << "Opened the rip" << cuePath << "-" << m_files.size() << "files,"
                            << m_tracks.size() << "tracks," << m_length << "frames";
}

CdRip::~CdRip() = default;

// Fills the request across as many segments as it takes, so success means all frames were written.
// A failure or a stop in the middle gives -1, even when part of out is already filled; the caller
// must not use that part.
int CdRip::read(qint64 pos, int16_t* out, int frames, const std::atomic<bool>* stop) {
    std::lock_guard lock(m_mutex);
    int done = 0;
    while (done < frames) {
        const qint64 p = pos + done;
        const Segment* segment = nullptr;
        for (const Segment& s : std::as_const(m_segments)) {
            if (p >= s.start && p < s.start + s.length) {
                segment = &s;
                break;
            }
        }
        if (!segment)
            return -1;
        // Stops at the end of the segment. For 27 frames from 390, with the file's piece ending at
        // 400, the first round takes 10 from the file and the second writes 17 of silence.
        const int n = int(std::min<qint64>(frames - done, segment->start + segment->length - p));
        int16_t* to = out + size_t(done) * rip::SamplesPerFrame * 2;
        if (segment->file < 0) {
            // The segment's offset turns the disc position back into a frame of the file: in a
            // piece at 550 that begins with the file's frame 400, position 600 is frame 450.
            std::memset(to, 0, size_t(n) * CdDisc::BytesPerFrame);
        } else if (readFile(segment->file, segment->offset + (p - segment->start), to, n, stop) <
                   0) {
            return -1;
        }
        done += n;
    }
    return done;
}

int CdRip::readFile(int index, qint64 offset, int16_t* out, int frames,
                    const std::atomic<bool>* stop) {
    const File& file = m_files[index];
    const QString shown = QFile::decodeName(file.path);
    QString why;
    if (m_decoderFile != index || !m_decoder) {
        // Both members are cleared before the open, so a failed one leaves no decoder that passes
        // for the wrong file, and the next read tries again.
        m_decoder.reset();
        m_decoderFile = -1;
        m_decoder = RipDecoder::open(file.path, &why, 0, stop);
        if (!m_decoder) {
            // A stop can make the open fail as well; that is no fault of the file and is not
            // logged.
            if (!(stop && stop->load()))
                qCWarning(lcMci).noquote()
                    << "The rip's file" << shown << "cannot be opened:" << why;
            return -1;
        }
        m_decoderFile = index;
    }
    const qint64 at = offset * rip::SamplesPerFrame;
    const qint64 wanted = qint64(frames) * rip::SamplesPerFrame;
    // The last frame of a file may be part silence: CD frames are whole.
    const qint64 held = std::clamp<qint64>(file.samples - at, 0, wanted);
    // For the second frame of a file of 1000 samples, at is 588 and held is 412, so the decoder is
    // not asked for samples past the end. When held is 0 it is not asked at all.
    const qint64 got = held > 0 ? m_decoder->read(at, out, held, stop, &why) : 0;
    if (got < 0) {
        if (!(stop && stop->load()))
            qCWarning(lcMci).noquote() << "The rip's file" << shown << "cannot be decoded at"
                                       << double(at) / RipDecoder::Rate << "s:" << why;
        return -1;
    }
    if (got < held) {
        // Half a second may be missing at the end. A file that gives 60 s but stops at 59.7 s is
        // filled up with silence; one that stops at 59.2 s fails the read.
        if (at + got < file.samples - rip::ShortfallSamples) {
            qCWarning(lcMci).noquote()
                << "The rip's file" << shown << "ends at" << double(at + got) / RipDecoder::Rate
                << "s, before the" << double(file.samples) / RipDecoder::Rate << "s it gives";
            return -1;
        }
    }
    // Covers both the unfilled part of the last frame and a tolerated early end. The result is
    // then a full count of frames, which read() relies on when it moves on by n.
    if (got < wanted)
        std::memset(out + size_t(got) * 2, 0, size_t(wanted - got) * 2 * sizeof(int16_t));
    return frames;
}
