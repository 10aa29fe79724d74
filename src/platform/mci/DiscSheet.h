#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <functional>

// Our own reading of disc image sheets, done before libcdio sees an image:
// libcdio's parsers trust the structure of what they read, so a sheet or an
// NRG image is checked here first and only a clean copy is handed over.
// Pure functions on bytes (no files), so they can be fuzzed.
namespace DiscSheet {

// A data file named by a sheet.
struct FileRef {
    QByteArray name;      // as the sheet spells it: raw bytes, quotes removed
    QByteArray type;      // CUE: BINARY, WAVE...; TOC: FILE, AUDIOFILE or DATAFILE
    qint64 needBytes = 0; // how much of the file the sheet reads, at least
};

struct Sheet {
    QVector<FileRef> files;
    // The sheet as libcdio gets it, with the placeholder "@@FILE<n>@@" for
    // the n-th file's name. CUE comments and CD-TEXT are left out.
    QByteArray text;
    QString error; // why the sheet cannot be used; empty when it can
};

// The largest sheet (CUE or TOC) read: real ones are a few kilobytes.
constexpr qint64 MaxSheetBytes = 1 << 20;
// libcdio reads a TOC sheet in lines of fewer bytes than this, and a longer
// line as two.
constexpr qsizetype TocLineBytes = 512;

// Each refuses a sheet that does not fit libcdio's tables and numbers: more
// than 99 tracks, more data files than tracks (a TOC: one a track), more
// indexes than a track may have, a time past 99:59:74, or a TOC line that
// libcdio would read as two.
Sheet ReadCue(const QByteArray& bytes);
Sheet ReadToc(const QByteArray& bytes);

// A CUE sheet of a CD rip: its FILE lines name audio files (FLAC, WAVE,
// MP3...), which are decoded, not read as sectors. Times are CD frames into
// the file the line stands in.
struct RipTrack {
    int number = 0;
    int file = -1;      // the file of INDEX 01
    qint64 start = -1;  // INDEX 01
    int gapFile = -1;   // the file of INDEX 00, when there is one
    qint64 gap = -1;    // INDEX 00
    qint64 pregap = 0;  // PREGAP: silence before INDEX 01 that no file holds
    qint64 postgap = 0; // POSTGAP: silence after the track
    QString title;
    QString performer;
};

struct Rip {
    QVector<FileRef> files;
    QVector<RipTrack> tracks;
    QString title;
    QString performer;
    QString error; // why the sheet cannot be played; empty when it can
};

// Whether a CUE sheet keeps its audio in audio files (every FILE line is of
// a type other than BINARY and MOTOROLA) rather than in a sector image.
bool NamesAudioFiles(const Sheet& sheet);

// Reads a CUE sheet of a rip, within the limits ReadCue keeps (it is read by
// ReadCue first), and also refuses tracks without an INDEX 01, tracks that
// are not audio, indexes out of order and tracks that name no file.
Rip ReadRip(const QByteArray& bytes);

// The sheet's text with the placeholders replaced by these names.
QByteArray WithFileNames(const Sheet& sheet, const QVector<QByteArray>& names);

// Checks the structure of a Nero image (NRG) of `size` bytes, reading it
// through `read` (offset, length; fewer bytes back means the file ended).
// Returns why it cannot be handed to libcdio, or a null string.
QString CheckNrg(qint64 size, const std::function<QByteArray(qint64, qint64)>& read);

// A name from a sheet for messages: UTF-8 when it is, else Latin-1.
QString ShownName(const QByteArray& name);

} // namespace DiscSheet
