// Our checks of disc image sheets on any bytes. The first byte chooses the
// reader: CUE, TOC or the NRG structure check.
#include "platform/mci/DiscSheet.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const QByteArray bytes =
        QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
    case 1: {
        const DiscSheet::Sheet sheet =
            data[0] % 3 == 0 ? DiscSheet::ReadCue(bytes) : DiscSheet::ReadToc(bytes);
        if (sheet.error.isEmpty()) {
            QVector<QByteArray> names;
            for (const DiscSheet::FileRef& ref : sheet.files) {
                if (ref.name.isEmpty() || ref.needBytes < 0)
                    std::abort();
                names.append("disc.bin");
            }
            const QByteArray text = DiscSheet::WithFileNames(sheet, names);
            if (text.contains("@@FILE"))
                std::abort(); // a placeholder left for libcdio to read
            (void)DiscSheet::ShownName(bytes);
        }
        if (data[0] % 3 == 0) {
            // A rip's reading: every track in a file the sheet names, in order.
            const DiscSheet::Rip rip = DiscSheet::ReadRip(bytes);
            if (rip.error.isEmpty()) {
                for (qsizetype t = 0; t < rip.tracks.size(); ++t) {
                    const DiscSheet::RipTrack& track = rip.tracks[t];
                    if (track.file < 0 || track.file >= rip.files.size() || track.start < 0 ||
                        (t > 0 && track.file < rip.tracks[t - 1].file))
                        std::abort();
                }
            }
        }
        break;
    }
    default: {
        const auto read = [&](qint64 at, qint64 n) {
            if (at < 0 || n < 0 || at > bytes.size())
                std::abort(); // the check asked for bytes outside the file
            return bytes.mid(at, n);
        };
        (void)DiscSheet::CheckNrg(bytes.size(), read);
        break;
    }
    }
    return 0;
}
