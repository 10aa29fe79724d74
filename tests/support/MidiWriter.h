#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Writes small Standard MIDI Files for tests and benchmarks.
//
//   MidiWriter w(1, 96);            // format 1, 96 ticks a quarter note
//   int conductor = w.addTrack();
//   w.tempo(conductor, 0, 500000);
//   int t = w.addTrack();
//   w.program(t, 0, 0, 19);
//   w.note(t, 0, 0, 69, 100, 192);  // A4 for two quarter notes
//   w.save(path);
class MidiWriter {
public:
    // division: ticks a quarter note, or a raw SMPTE division word.
    MidiWriter(int format, int division);

    int addTrack();
    void tempo(int track, qint64 tick, int microsecondsPerQuarter);
    void program(int track, qint64 tick, int channel, int program);
    void controller(int track, qint64 tick, int channel, int controller, int value);
    // A note on at tick and its note off `duration` ticks later.
    void note(int track, qint64 tick, int channel, int key, int velocity, qint64 duration);
    // Any other event as its bytes after the time (a pitch bend, a pressure,
    // a system exclusive message with its length).
    void raw(int track, qint64 tick, const QByteArray& data);
    // Puts the track's end later than its last event (trailing silence).
    void endAt(int track, qint64 tick);

    QByteArray bytes() const;
    bool save(const QString& path) const;

private:
    struct Event {
        qint64 tick;
        QByteArray data;
    };
    struct Track {
        QVector<Event> events;
        qint64 end = 0;
    };
    void add(int track, qint64 tick, const QByteArray& data);

    int m_format;
    int m_division;
    QVector<Track> m_tracks;
};
