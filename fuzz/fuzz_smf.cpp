// The MIDI reader on any bytes: it either reads them or refuses them with a
// message, and every time it then works out stays within the song.
#include "platform/VistrelError.h"
#include "platform/mci/Smf.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const Smf smf = Smf::parse(bytes);
        const qint64 length = smf.lengthMs();
        if (length < 0 || length > Smf::MaxLengthMs)
            std::abort();
        qint64 last = -1;
        int checked = 0;
        for (const Smf::Event& e : smf.events()) {
            const qint64 us = smf.tickToMicroseconds(e.tick);
            if (us < last || us / 1000 > length)
                std::abort(); // times go backwards or past the end
            last = us;
            if (++checked == 2000)
                break;
        }
        for (qint64 ms : {qint64(0), length / 2, length, length + 1, Smf::MaxLengthMs}) {
            const qint64 tick = smf.msToTick(ms);
            if (tick < 0)
                std::abort();
        }
    } catch (const EMCIDeviceError&) {
    }
    return 0;
}
