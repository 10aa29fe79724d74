#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

// A Standard MIDI File (format 0 or 1), bare or in a RIFF MIDI (RMID) file,
// read and checked in full: its events
// merged into one list in time order, and its tempo map, from which times in
// milliseconds are worked out (the synthesizer only knows ticks).
class Smf {
public:
    // Larger files are refused with a message: real songs are well below it,
    // and a file this size of dense events already takes a second or two to
    // read.
    static constexpr qint64 MaxFileBytes = qint64(16) << 20;
    // Longer songs are refused: their times would not fit the arithmetic
    // below, and no real song comes near.
    static constexpr qint64 MaxLengthMs = qint64(24) * 3600 * 1000;

    struct Event {
        qint64 tick = 0;
        quint8 status = 0; // 0x80..0xEF channel messages, 0xF0 system exclusive
        quint8 data1 = 0;
        quint8 data2 = 0;
        int sysexOffset = 0; // into sysexData(), for 0xF0
        int sysexLength = 0; // without the leading 0xF0 and the closing 0xF7
    };

    // Reads the file; throws EMCIDeviceError naming what is wrong with it.
    static Smf fromFile(const QString& fileName);
    // Reads the bytes of a file (bare or RMID); throws EMCIDeviceError with a
    // reason.
    static Smf parse(const QByteArray& bytes);

    int format() const { return m_format; }
    int trackCount() const { return m_trackCount; }
    // Channel and system exclusive events of every track, by tick (stable:
    // events at the same tick keep their file order, track by track).
    const QVector<Event>& events() const { return m_events; }
    const QByteArray& sysexData() const { return m_sysex; }
    // The tick of the last event of any track, end-of-track events included.
    qint64 lastTick() const { return m_lastTick; }

    // Exact time of a tick in microseconds, rounded down.
    qint64 tickToMicroseconds(qint64 tick) const;
    qint64 tickToMs(qint64 tick) const { return tickToMicroseconds(tick) / 1000; }
    // The last tick at or before a time.
    qint64 msToTick(qint64 ms) const;
    // The length: the time of the last tick in whole milliseconds.
    qint64 lengthMs() const { return tickToMs(m_lastTick); }

    // The events that set a synthesizer up as the song has it once every
    // event up to and including `tick` has been played, notes left out: of the
    // controllers, programs, pitch bends, channel pressures and system
    // exclusive messages until then, only the last of each per channel, in
    // their order. A program change comes with the bank selected when it came,
    // a data entry with the parameter it was for. The song is summed up once
    // when it is read, so this costs about the number of settings the song
    // makes, not the number of its events. `examined`, when given, receives
    // the number of events looked at.
    QVector<Event> stateAt(qint64 tick, qint64* examined = nullptr) const;

private:
    // From tick `tick` on, a quarter note lasts `tempo` microseconds; the
    // segment starts at `startNum` / division microseconds (kept as a
    // numerator so that the sum stays exact).
    struct Tempo {
        qint64 tick = 0;
        qint64 tempo = 500000;
        qint64 startNum = 0;
    };

    void readTrack(const char* data, qint64 size, int track, QVector<Tempo>* tempos);
    void buildTempoMap(QVector<Tempo> changes);
    void indexSettings();

    // The events before a point that still count at it, kept every
    // CheckpointEvents events (while they take little memory), so that
    // stateAt() starts from the nearest one.
    struct Checkpoint {
        int at = 0; // events before it
        QVector<int> live;
    };

    int m_format = 0;
    int m_trackCount = 0;
    int m_division = 96;    // ticks per quarter note
    double m_smpteRate = 0; // ticks per second for SMPTE time, else 0
    QVector<Event> m_events;
    QByteArray m_sysex;
    QVector<Tempo> m_tempoMap;
    qint64 m_lastTick = 0;
    // Per event: the index of the next event that sets the same thing (the
    // event no longer counts from there on), NoSetting for the notes, which
    // set nothing.
    QVector<int> m_nextSetting;
    // Per event: what a program change or a data entry depended on when it
    // came (the bank, the parameter selected), packed.
    QVector<quint32> m_context;
    QVector<Checkpoint> m_checkpoints;
};
