// NRG images that our structure check lets through go on to libcdio, as the
// player hands them over: opening them and reading their table of contents
// must end, without reading or writing out of bounds.
#include "platform/mci/DiscSheet.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
void quiet(cdio_log_level_t, const char*) {}

// The image in a file of its own, as libcdio reads files.
std::string imagePath() {
    static const std::string path = "/tmp/vistrel-fuzz-" + std::to_string(getpid()) + ".nrg";
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cdio_log_set_handler(&quiet);
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString problem =
        DiscSheet::CheckNrg(bytes.size(), [&](qint64 at, qint64 n) { return bytes.mid(at, n); });
    if (!problem.isNull())
        return 0;
    const std::string path = imagePath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (CdIo_t* cdio = cdio_open(path.c_str(), DRIVER_NRG)) {
        const track_t first = cdio_get_first_track_num(cdio);
        const track_t count = cdio_get_num_tracks(cdio);
        if (first != CDIO_INVALID_TRACK && count != CDIO_INVALID_TRACK) {
            for (int t = first; t < first + count && t <= 99; ++t) {
                (void)cdio_get_track_lsn(cdio, track_t(t));
                (void)cdio_get_track_format(cdio, track_t(t));
            }
        }
        cdio_destroy(cdio);
    }
    std::remove(path.c_str());
    return 0;
}
