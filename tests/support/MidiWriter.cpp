/*
 * Collects events per track in the order the caller adds them and turns them into a Standard MIDI
 * File when bytes() runs. The event methods build the message bytes and hand them to add(), which
 * stores them under an absolute tick. bytes() sorts copies of the tracks and derives the delta
 * times, so events can arrive out of order and more can follow a call. A track number must come
 * from addTrack(), since it indexes the list directly.
 */
#include "support/MidiWriter.h"

#include <QFile>
#include <algorithm>

namespace {
// Seven bits go in a byte, and the high bit marks that more follow. The lowest group is placed
// first and higher ones are prepended: 192 becomes 81 40, and 0 still gives one byte. The value
// must not be negative.
void putVlq(QByteArray& out, qint64 value) {
    QByteArray bytes;
    bytes.prepend(char(value & 0x7f));
    while ((value >>= 7) > 0)
        bytes.prepend(char(0x80 | (value & 0x7f)));
    out += bytes;
}
void put32(QByteArray& out, quint32 v) {
    out += char(v >> 24);
    out += char(v >> 16);
    out += char(v >> 8);
    out += char(v);
}
void put16(QByteArray& out, quint16 v) {
    out += char(v >> 8);
    out += char(v);
}
} // namespace

MidiWriter::MidiWriter(int format, int division) : m_format(format), m_division(division) {}

int MidiWriter::addTrack() {
    m_tracks.append(Track{});
    return int(m_tracks.size()) - 1;
}

void MidiWriter::add(int track, qint64 tick, const QByteArray& data) {
    m_tracks[track].events.append(Event{tick, data});
    m_tracks[track].end = std::max(m_tracks[track].end, tick);
}

void MidiWriter::tempo(int track, qint64 tick, int us) {
    // The tempo has three bytes, high byte first, so us must stay below 2^24; 500000 becomes 07 A1
    // 20.
    add(track, tick, QByteArray("\xff\x51\x03", 3) + char(us >> 16) + char(us >> 8) + char(us));
}

void MidiWriter::program(int track, qint64 tick, int channel, int program) {
    add(track, tick, QByteArray(1, char(0xc0 | channel)) + char(program));
}

void MidiWriter::controller(int track, qint64 tick, int channel, int controller, int value) {
    add(track, tick, QByteArray(1, char(0xb0 | channel)) + char(controller) + char(value));
}

void MidiWriter::note(int track, qint64 tick, int channel, int key, int velocity, qint64 duration) {
    add(track, tick, QByteArray(1, char(0x90 | channel)) + char(key) + char(velocity));
    add(track, tick + duration, QByteArray(1, char(0x80 | channel)) + char(key) + char(0));
}

void MidiWriter::raw(int track, qint64 tick, const QByteArray& data) {
    add(track, tick, data);
}

void MidiWriter::endAt(int track, qint64 tick) {
    m_tracks[track].end = std::max(m_tracks[track].end, tick);
}

QByteArray MidiWriter::bytes() const {
    QByteArray out("MThd");
    put32(out, 6);
    put16(out, quint16(m_format));
    put16(out, quint16(m_tracks.size()));
    put16(out, quint16(m_division));
    for (Track track : m_tracks) {
        // The sort must be stable: a program change added before a note at the same tick has to
        // stay before it.
        std::stable_sort(track.events.begin(), track.events.end(),
                         [](const Event& a, const Event& b) { return a.tick < b.tick; });
        QByteArray body;
        qint64 at = 0;
        for (const Event& e : track.events) {
            putVlq(body, e.tick - at);
            body += e.data;
            at = e.tick;
        }
        // add() and endAt() only raise end, so this delta is not negative after the last event.
        putVlq(body, track.end - at);
        // The explicit length keeps the zero byte, which would otherwise end the string.
        body += QByteArray("\xff\x2f\x00", 3);
        out += "MTrk";
        put32(out, quint32(body.size()));
        out += body;
    }
    return out;
}

bool MidiWriter::save(const QString& path) const {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes()) >= 0;
}
