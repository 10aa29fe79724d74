// CUE and TOC sheets that our reader lets through go on to libcdio, staged as
// the player stages them: a copy of the sheet in a folder of its own, with
// its data files in it. Opening them and reading their table of contents and
// a sector of each track must end, without reading or writing out of bounds
// and without keeping anything (the leak checker runs after each input).
//
// The first byte chooses the sheet's kind (bit 0: CUE or TOC) and the length
// of its data file (bits 1 to 3: 0 to 7 seconds of audio, and one sector).
#include "platform/mci/DiscSheet.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
void quiet(cdio_log_level_t, const char*) {}

constexpr qint64 SectorBytes = 2352;

// A folder of this process for the staged sheets and their data files.
const std::string& folder() {
    static const std::string path = [] {
        std::string p = "/tmp/vistrel-fuzz-" + std::to_string(getpid());
        const std::string cmd = "mkdir -p " + p;
        if (std::system(cmd.c_str()) != 0)
            std::abort();
        return p;
    }();
    return path;
}

bool writeFile(const std::string& path, const char* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// A data file of `sectors` silent sectors, written once.
std::string dataFile(qint64 sectors) {
    const std::string path = folder() + "/data" + std::to_string(sectors) + ".bin";
    if (access(path.c_str(), F_OK) != 0) {
        const std::string zeros(size_t(sectors * SectorBytes), '\0');
        if (!writeFile(path, zeros.data(), zeros.size()))
            std::abort();
    }
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    cdio_log_set_handler(&quiet);
    const bool cue = (data[0] & 1) == 0;
    const qint64 sectors = ((data[0] >> 1) & 7) * 75 + 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const DiscSheet::Sheet sheet = cue ? DiscSheet::ReadCue(bytes) : DiscSheet::ReadToc(bytes);
    if (!sheet.error.isEmpty() || sheet.files.isEmpty())
        return 0;
    // What the player checks before it stages a sheet: CUE data files are
    // BINARY, and a TOC reads no further than its files hold.
    const std::string bin = dataFile(sectors);
    for (const DiscSheet::FileRef& ref : sheet.files) {
        if (cue ? ref.type != "BINARY" : ref.needBytes > sectors * SectorBytes)
            return 0;
    }
    // libcdio's CUE driver reads "<cue name>.bin"; the TOC names its files.
    const std::string sheetPath = folder() + (cue ? "/disc.cue" : "/disc.toc");
    const QByteArray name = cue ? QByteArray("disc.bin") : QByteArray::fromStdString(bin);
    const QByteArray text =
        DiscSheet::WithFileNames(sheet, QVector<QByteArray>(sheet.files.size(), name));
    for (const QByteArray& line : text.split('\n')) {
        if (line.size() >= DiscSheet::TocLineBytes)
            std::abort(); // a line libcdio would read as two
    }
    if (!writeFile(sheetPath, text.constData(), size_t(text.size())))
        return 0;
    const std::string link = folder() + "/disc.bin";
    if (cue) {
        unlink(link.c_str());
        if (symlink(bin.c_str(), link.c_str()) != 0)
            std::abort();
    }
    if (CdIo_t* cdio = cdio_open(sheetPath.c_str(), cue ? DRIVER_BINCUE : DRIVER_CDRDAO)) {
        const track_t first = cdio_get_first_track_num(cdio);
        const track_t count = cdio_get_num_tracks(cdio);
        const lsn_t last = cdio_get_disc_last_lsn(cdio);
        if (first != CDIO_INVALID_TRACK && count != CDIO_INVALID_TRACK) {
            if (first + count - 1 > 99)
                std::abort(); // more tracks than libcdio's table holds
            std::string sector(SectorBytes, '\0');
            for (int t = first; t < first + count; ++t) {
                const lsn_t lsn = cdio_get_track_lsn(cdio, track_t(t));
                (void)cdio_get_track_format(cdio, track_t(t));
                if (lsn >= 0 && lsn < last && lsn < sectors)
                    (void)cdio_read_audio_sectors(cdio, sector.data(), lsn, 1);
            }
            (void)cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
        }
        cdio_destroy(cdio);
    }
    std::remove(sheetPath.c_str());
    return 0;
}
