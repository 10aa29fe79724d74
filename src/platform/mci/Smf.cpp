#include "platform/mci/Smf.h"

#include "platform/VistrelError.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <array>
#include <limits>

namespace {
[[noreturn]] void bad(const QString& why) {
    throw EMCIDeviceError(
        QCoreApplication::translate("Smf", "This is not a usable MIDI file: %1.").arg(why));
}

quint32 be32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | u[3];
}
quint16 be16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] << 8 | u[1]);
}

// Reads the bytes of one track, failing clearly when they run out.
class TrackReader {
public:
    TrackReader(const char* data, qint64 size, int track)
        : m_data(data), m_size(size), m_track(track) {}
    bool atEnd() const { return m_pos >= m_size; }
    quint8 peek() const {
        need(1);
        return quint8(m_data[m_pos]);
    }
    quint8 byte() {
        need(1);
        return quint8(m_data[m_pos++]);
    }
    // A variable-length quantity: at most four bytes of seven bits.
    qint64 vlq() {
        qint64 value = 0;
        for (int i = 0; i < 4; ++i) {
            const quint8 b = byte();
            value = value << 7 | (b & 0x7f);
            if (!(b & 0x80))
                return value;
        }
        fail(QCoreApplication::translate("Smf", "a length or time is too long"));
    }
    const char* take(qint64 n) {
        need(n);
        const char* p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    [[noreturn]] void fail(const QString& what) const {
        bad(QCoreApplication::translate("Smf", "track %1 is damaged (%2)").arg(m_track).arg(what));
    }

private:
    void need(qint64 n) const {
        if (n < 0 || m_pos + n > m_size)
            bad(QCoreApplication::translate("Smf", "track %1 is cut short").arg(m_track));
    }
    const char* m_data;
    qint64 m_size;
    qint64 m_pos = 0;
    int m_track;
};

// The summary of the settings a song makes (Smf::stateAt).
constexpr int NoSetting = -1;
constexpr int LastSetting = std::numeric_limits<int>::max();
// Events between two checkpoints, and the most event indices all checkpoints
// together keep (16 MB).
constexpr int CheckpointEvents = 1 << 16;
constexpr qint64 MaxCheckpointEntries = qint64(1) << 22;
constexpr quint8 Unset = 0xff;

// The controllers whose meaning depends on others, or that change others.
enum Controller : quint8 {
    BankMsb = 0,
    DataMsb = 6,
    BankLsb = 32,
    DataLsb = 38,
    NrpnLsb = 98,
    NrpnMsb = 99,
    RpnLsb = 100,
    RpnMsb = 101,
    ResetAllControllers = 121,
};

bool IsSetting(const Smf::Event& e) {
    const int kind = e.status & 0xf0;
    return kind != 0x80 && kind != 0x90 && kind != 0xa0;
}
bool IsDataEntry(const Smf::Event& e) {
    return (e.status & 0xf0) == 0xb0 && (e.data1 == DataMsb || e.data1 == DataLsb);
}

// What a channel has selected at a point of the song: the bank a program
// change takes its program from, the parameter a data entry goes to, and the
// low half of the data that the high half completes.
struct Selection {
    quint8 bankMsb = Unset;
    quint8 bankLsb = Unset;
    quint8 rpnMsb = Unset;
    quint8 rpnLsb = Unset;
    quint8 nrpnMsb = Unset;
    quint8 nrpnLsb = Unset;
    bool nrpn = false;
    quint8 dataLsb = Unset;

    void follow(const Smf::Event& e) {
        if ((e.status & 0xf0) != 0xb0)
            return;
        switch (e.data1) {
        case BankMsb:
            bankMsb = e.data2;
            break;
        case BankLsb:
            bankLsb = e.data2;
            break;
        case DataLsb:
            dataLsb = e.data2;
            break;
        case RpnMsb:
            rpnMsb = e.data2;
            nrpn = false;
            break;
        case RpnLsb:
            rpnLsb = e.data2;
            nrpn = false;
            break;
        case NrpnMsb:
            nrpnMsb = e.data2;
            nrpn = true;
            break;
        case NrpnLsb:
            nrpnLsb = e.data2;
            nrpn = true;
            break;
        case ResetAllControllers:
            // No parameter is selected any more, and the data is cleared.
            rpnMsb = rpnLsb = nrpnMsb = nrpnLsb = 127;
            if (dataLsb != Unset)
                dataLsb = 0;
            break;
        default:
            break;
        }
    }
    quint32 parameter() const {
        return nrpn ? quint32(nrpnMsb) | quint32(nrpnLsb) << 8 | 1u << 16
                    : quint32(rpnMsb) | quint32(rpnLsb) << 8;
    }
    // What an event depends on, packed; 0 for the events that depend on nothing.
    quint32 contextOf(const Smf::Event& e) const {
        if ((e.status & 0xf0) == 0xc0)
            return quint32(bankMsb) | quint32(bankLsb) << 8;
        if (!IsDataEntry(e))
            return 0;
        return e.data1 == DataMsb ? parameter() | quint32(dataLsb) << 24 : parameter();
    }
};

// Appends an event preceded by the controllers that give it the meaning it
// had when it came (see Selection::contextOf).
void AppendInContext(QVector<Smf::Event>& out, const Smf::Event& e, quint32 context) {
    const auto controller = [&](quint8 number, quint32 value) {
        if ((value & 0xff) == Unset)
            return;
        Smf::Event c;
        c.tick = e.tick;
        c.status = quint8(0xb0 | (e.status & 0x0f));
        c.data1 = number;
        c.data2 = quint8(value & 0xff);
        out.append(c);
    };
    if ((e.status & 0xf0) == 0xc0) {
        controller(BankMsb, context);
        controller(BankLsb, context >> 8);
    } else if (IsDataEntry(e)) {
        const bool nrpn = context >> 16 & 1;
        controller(nrpn ? NrpnMsb : RpnMsb, context);
        controller(nrpn ? NrpnLsb : RpnLsb, context >> 8);
        if (e.data1 == DataMsb)
            controller(DataLsb, context >> 24);
    }
    out.append(e);
}
} // namespace

Smf Smf::fromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EMCIDeviceError(
            QCoreApplication::translate("Smf", "The MIDI file \"%1\" cannot be read: %2.")
                .arg(QFileInfo(fileName).fileName(), file.errorString()));
    if (file.size() > MaxFileBytes)
        throw EMCIDeviceError(
            QCoreApplication::translate(
                "Smf", "The MIDI file \"%1\" is too large to play: it is over %2 MB.")
                .arg(QFileInfo(fileName).fileName())
                .arg(MaxFileBytes >> 20));
    // Read at most one byte more than allowed, whatever the size said.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes)
        throw EMCIDeviceError(
            QCoreApplication::translate(
                "Smf", "The MIDI file \"%1\" is too large to play: it is over %2 MB.")
                .arg(QFileInfo(fileName).fileName())
                .arg(MaxFileBytes >> 20));
    return parse(bytes);
}

// A RIFF MIDI file (RMID) carries a Standard MIDI File in its "data" chunk.
// Returns the bytes of that chunk, or the bytes themselves when they are not
// RIFF.
static QByteArray unwrapRmid(const QByteArray& bytes) {
    if (!bytes.startsWith("RIFF"))
        return bytes;
    if (bytes.size() < 12 || bytes.mid(8, 4) != "RMID")
        bad(QCoreApplication::translate("Smf", "it is a RIFF file without MIDI data"));
    const auto le32 = [&](qint64 at) {
        const auto* u = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
        return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
    };
    qint64 pos = 12;
    while (pos + 8 <= bytes.size()) {
        const qint64 length = le32(pos + 4);
        if (bytes.mid(pos, 4) == "data") {
            if (length > bytes.size() - pos - 8)
                bad(QCoreApplication::translate("Smf", "its RIFF data chunk is cut short"));
            return bytes.mid(pos + 8, length);
        }
        // Chunks are padded to an even length.
        pos += 8 + length + (length & 1);
    }
    bad(QCoreApplication::translate("Smf", "it is a RIFF file without MIDI data"));
}

Smf Smf::parse(const QByteArray& riffOrSmf) {
    const QByteArray bytes = unwrapRmid(riffOrSmf);
    const char* data = bytes.constData();
    const qint64 size = bytes.size();
    if (size == 0)
        bad(QCoreApplication::translate("Smf", "the file is empty"));
    if (size < 14 || !bytes.startsWith("MThd"))
        bad(QCoreApplication::translate("Smf", "it has no MIDI header"));
    const quint32 headerLength = be32(data + 4);
    if (headerLength < 6 || headerLength > quint32(size - 8))
        bad(QCoreApplication::translate("Smf", "its header is damaged"));

    Smf smf;
    smf.m_format = be16(data + 8);
    smf.m_trackCount = be16(data + 10);
    const quint16 division = be16(data + 12);
    if (smf.m_format > 1)
        bad(QCoreApplication::translate("Smf", "format %1 is not supported").arg(smf.m_format));
    if (smf.m_trackCount == 0)
        bad(QCoreApplication::translate("Smf", "it has no tracks"));
    if (smf.m_format == 0 && smf.m_trackCount != 1)
        bad(QCoreApplication::translate("Smf", "a format 0 file must have one track"));
    if (division & 0x8000) {
        // SMPTE time: frames a second (negative) and ticks a frame.
        const int fps = -int(qint8(division >> 8));
        const int ticksPerFrame = division & 0xff;
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || ticksPerFrame == 0)
            bad(QCoreApplication::translate("Smf", "its time division is damaged"));
        smf.m_smpteRate = (fps == 29 ? 29.97 : fps) * ticksPerFrame;
    } else {
        if (division == 0)
            bad(QCoreApplication::translate("Smf", "its time division is zero"));
        smf.m_division = division;
    }

    QVector<Tempo> tempos;
    smf.m_events.reserve(size / 3); // a channel event takes three bytes or so
    qint64 pos = 8 + qint64(headerLength);
    int track = 0;
    while (track < smf.m_trackCount) {
        if (pos + 8 > size)
            bad(track == 0 ? QCoreApplication::translate("Smf", "it ends before its first track")
                           : QCoreApplication::translate("Smf", "it ends after %1 of its %2 tracks")
                                 .arg(track)
                                 .arg(smf.m_trackCount));
        const qint64 length = be32(data + pos + 4);
        const bool isTrack = QByteArray::fromRawData(data + pos, 4) == "MTrk";
        if (pos + 8 + length > size) {
            if (isTrack)
                bad(QCoreApplication::translate("Smf", "track %1 is cut short").arg(track + 1));
            bad(QCoreApplication::translate("Smf", "it is cut short"));
        }
        // Chunks of other kinds are allowed and skipped.
        if (isTrack)
            smf.readTrack(data + pos + 8, length, ++track, &tempos);
        pos += 8 + length;
    }
    // A format 0 file is in order already; the tracks of format 1 are merged.
    const auto byTick = [](const Event& a, const Event& b) { return a.tick < b.tick; };
    if (!std::is_sorted(smf.m_events.begin(), smf.m_events.end(), byTick))
        std::stable_sort(smf.m_events.begin(), smf.m_events.end(), byTick);
    smf.buildTempoMap(std::move(tempos));
    smf.indexSettings();
    return smf;
}

// Links each setting to the next event that sets the same thing: the same
// controller (for a data entry, of the same parameter), the program, the
// pitch bend or the pressure of the same channel, or the same system
// exclusive message. An event counts at a point until its successor comes.
// Since every setting only sets (or, like a reset, sets a fixed group), the
// last of each, in their order, leave the synthesizer as all of them would.
void Smf::indexSettings() {
    const int count = int(m_events.size());
    m_nextSetting.fill(NoSetting, count);
    m_context.fill(0, count);
    std::array<Selection, 16> selection;
    QHash<quint64, int> lastOfKind;
    QHash<QByteArray, int> lastOfMessage;
    for (int i = 0; i < count; ++i) {
        const Event& e = m_events[i];
        if (!IsSetting(e))
            continue;
        m_nextSetting[i] = LastSetting;
        int* last = nullptr;
        if (e.status == 0xf0) {
            last = &lastOfMessage[QByteArray::fromRawData(m_sysex.constData() + e.sysexOffset,
                                                          e.sysexLength)];
        } else {
            Selection& channel = selection[e.status & 0x0f];
            m_context[i] = channel.contextOf(e);
            const quint64 number = (e.status & 0xf0) == 0xb0 ? e.data1 : 0;
            const quint64 parameter = IsDataEntry(e) ? channel.parameter() : 0;
            last = &lastOfKind[quint64(e.status) << 40 | number << 32 | parameter];
            channel.follow(e);
        }
        // The hashes hold an index plus one: a new entry is 0.
        if (*last > 0)
            m_nextSetting[*last - 1] = i;
        *last = i + 1;
    }

    Checkpoint previous;
    qint64 entries = 0;
    for (int at = CheckpointEvents; at <= count; at += CheckpointEvents) {
        Checkpoint next{at, {}};
        for (int i : std::as_const(previous.live))
            if (m_nextSetting[i] >= at)
                next.live.append(i);
        for (int i = previous.at; i < at; ++i)
            if (m_nextSetting[i] >= at)
                next.live.append(i);
        entries += next.live.size();
        if (entries > MaxCheckpointEntries)
            break;
        m_checkpoints.append(next);
        previous = std::move(next);
    }
}

QVector<Smf::Event> Smf::stateAt(qint64 tick, qint64* examined) const {
    const int end = int(std::upper_bound(m_events.begin(), m_events.end(), tick,
                                         [](qint64 t, const Event& e) { return t < e.tick; }) -
                        m_events.begin());
    // From the nearest checkpoint on: what still counted there, then the
    // events since.
    const auto checkpoint = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), end,
                                             [](int at, const Checkpoint& c) { return at < c.at; });
    QVector<int> live;
    int from = 0;
    qint64 looked = 0;
    if (checkpoint != m_checkpoints.begin()) {
        const Checkpoint& c = *(checkpoint - 1);
        from = c.at;
        looked = c.live.size();
        for (int i : c.live)
            if (m_nextSetting[i] >= end)
                live.append(i);
    }
    looked += end - from;
    for (int i = from; i < end; ++i)
        if (m_nextSetting[i] >= end)
            live.append(i);
    if (examined)
        *examined = looked;
    QVector<Event> state;
    state.reserve(live.size());
    for (int i : std::as_const(live))
        AppendInContext(state, m_events[i], m_context[i]);
    return state;
}

void Smf::readTrack(const char* data, qint64 size, int track, QVector<Tempo>* tempos) {
    TrackReader in(data, size, track);
    qint64 tick = 0;
    quint8 running = 0;
    QVector<Event>& events = m_events;
    while (!in.atEnd()) {
        tick += in.vlq();
        // Each delta is under 2^28 and the file under MaxFileBytes, so the
        // sum cannot overflow; the length check bounds it further.
        m_lastTick = std::max(m_lastTick, tick);
        quint8 status = in.peek();
        if (status & 0x80)
            in.byte();
        else if (running)
            status = running;
        else
            in.fail(QCoreApplication::translate("Smf", "data without a status"));

        if (status < 0xf0) {
            running = status;
            Event e;
            e.tick = tick;
            e.status = status;
            e.data1 = in.byte();
            const quint8 kind = status & 0xf0;
            if (kind != 0xc0 && kind != 0xd0)
                e.data2 = in.byte();
            if ((e.data1 | e.data2) & 0x80)
                in.fail(
                    QCoreApplication::translate("Smf", "a note or controller value out of range"));
            events.append(e);
        } else if (status == 0xff) {
            running = 0;
            const quint8 type = in.byte();
            const qint64 length = in.vlq();
            const char* meta = in.take(length);
            if (type == 0x51 && length == 3) {
                const qint64 tempo =
                    qint64(quint8(meta[0])) << 16 | quint8(meta[1]) << 8 | quint8(meta[2]);
                tempos->append(Tempo{tick, std::max<qint64>(1, tempo), 0});
            } else if (type == 0x2f) {
                break; // end of track; anything after it is not played
            }
        } else if (status == 0xf0 || status == 0xf7) {
            running = 0;
            const qint64 length = in.vlq();
            const char* body = in.take(length);
            if (status == 0xf0) {
                const qint64 n =
                    length > 0 && quint8(body[length - 1]) == 0xf7 ? length - 1 : length;
                Event e;
                e.tick = tick;
                e.status = 0xf0;
                e.sysexOffset = int(m_sysex.size());
                e.sysexLength = int(n);
                m_sysex.append(body, n);
                events.append(e);
            }
        } else {
            in.fail(QCoreApplication::translate("Smf", "an unknown event 0x%1")
                        .arg(status, 2, 16, QLatin1Char('0')));
        }
    }
}

void Smf::buildTempoMap(QVector<Tempo> changes) {
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    // The song's length is checked in wide arithmetic before any time is
    // worked out: within MaxLengthMs every sum below fits in 64 bits.
    const auto tooLong = [] {
        bad(QCoreApplication::translate("Smf", "it would play for more than %1 hours")
                .arg(MaxLengthMs / 3600000));
    };
    if (m_smpteRate > 0) {
        if (double(m_lastTick) * 1000.0 / m_smpteRate > double(MaxLengthMs))
            tooLong();
    } else {
        __int128 num = 0;
        qint64 tick = 0;
        qint64 tempo = Tempo{}.tempo;
        for (const Tempo& change : changes) {
            num += __int128(change.tick - tick) * tempo;
            tick = change.tick;
            tempo = change.tempo;
        }
        num += __int128(m_lastTick - tick) * tempo;
        if (num / m_division > __int128(MaxLengthMs) * 1000)
            tooLong();
    }
    m_tempoMap = {Tempo{}};
    for (const Tempo& change : changes) {
        Tempo& last = m_tempoMap.last();
        if (change.tick == last.tick) {
            last.tempo = change.tempo;
            continue;
        }
        m_tempoMap.append(Tempo{change.tick, change.tempo,
                                last.startNum + (change.tick - last.tick) * last.tempo});
    }
}

qint64 Smf::tickToMicroseconds(qint64 tick) const {
    tick = std::clamp<qint64>(tick, 0, m_lastTick);
    if (m_smpteRate > 0)
        return qint64(double(tick) * 1e6 / m_smpteRate);
    auto it = std::upper_bound(m_tempoMap.begin(), m_tempoMap.end(), tick,
                               [](qint64 t, const Tempo& seg) { return t < seg.tick; });
    const Tempo& seg = *(it - 1);
    return (seg.startNum + (tick - seg.tick) * seg.tempo) / m_division;
}

qint64 Smf::msToTick(qint64 ms) const {
    ms = std::clamp<qint64>(ms, 0, MaxLengthMs);
    if (m_smpteRate > 0)
        return qint64(double(ms) * m_smpteRate / 1000.0);
    const qint64 target = ms * 1000 * m_division;
    auto it = std::upper_bound(m_tempoMap.begin(), m_tempoMap.end(), target,
                               [](qint64 t, const Tempo& seg) { return t < seg.startNum; });
    const Tempo& seg = *(it - 1);
    return seg.tick + (target - seg.startNum) / seg.tempo;
}
