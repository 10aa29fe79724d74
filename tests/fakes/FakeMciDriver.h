#pragma once

#include "platform/MciDriver.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <memory>

// A clock that only moves when a test advances it. Fake drivers (and anything
// else a test wires to it) follow it.
class FakeClock : public QObject {
    Q_OBJECT
public:
    qint64 now() const { return m_now; }
    // Moves time on by ms; fakes that play move with it and report their end.
    void advance(qint64 ms) {
        m_now += ms;
        emit advanced(ms);
    }

signals:
    void advanced(qint64 ms);

private:
    qint64 m_now = 0;
};

// A scriptable MCI driver: media of a given length (or CD tracks) whose
// position moves with a FakeClock while playing and which reports its end.
// Every call is written to calls() ("open:NAME", "play", "pause", "seek:POS",
// "close") so tests can see what the device did; reads() counts what was read
// of it (length, tracks, position and the play, tray and ready states).
class FakeMciDriver : public MciDriver {
    Q_OBJECT
public:
    // What the driver will be like once opened.
    struct Script {
        int unitsPerSecond = 1000;
        qint64 length = 60000;            // units
        QVector<MciDriver::Track> tracks; // empty: one track over the whole
        bool hasVideo = false;
        bool trayOpen = false;
        bool ready = true;
        QString openError; // open() throws EMCIDeviceError with this text
        // open() returns while opening(), until the test calls finishOpen()
        // or failOpen().
        bool opensLater = false;
        bool refusePlay = false; // play() throws, as a driver that cannot play

        // A disc of tracks of the given lengths in seconds, back to back, in
        // CD frames (75 a second).
        static Script cd(const QVector<int>& trackSeconds);
        // A file of lengthMs milliseconds, with or without video.
        static Script file(qint64 lengthMs, bool video = false);
        // A driver whose open() fails with this reason.
        static Script failing(const QString& openError);
    };

    FakeMciDriver(MciDriverFactory::Kind kind, const Script& script, FakeClock* clock);

    void open(const QString& fileName) override;
    bool opening() const override { return m_opening; }
    void close() override;
    int unitsPerSecond() const override { return m_script.unitsPerSecond; }
    qint64 length() const override {
        ++m_reads;
        return m_opening ? 0 : m_script.length;
    }
    QVector<Track> tracks() const override;
    bool hasVideo() const override { return m_script.hasVideo; }
    qint64 position() const override {
        ++m_reads;
        return m_position;
    }
    void seek(qint64 pos) override;
    void play() override;
    void pause() override;
    bool isPlaying() const override {
        ++m_reads;
        return m_playing;
    }
    bool trayOpen() const override {
        ++m_reads;
        return m_script.trayOpen;
    }
    bool ready() const override {
        ++m_reads;
        return m_script.ready;
    }

    // Scripting a driver that is already open.
    MciDriverFactory::Kind kind() const { return m_kind; }
    QString fileName() const { return m_fileName; }
    bool isOpen() const { return m_open; }
    void setTrayOpen(bool open) { m_script.trayOpen = open; }
    void setReady(bool ready) { m_script.ready = ready; }
    void setRefusePlay(bool refuse) { m_script.refusePlay = refuse; }
    // Puts the position anywhere without a command (as the disc moving on).
    void setPosition(qint64 units) { m_position = units; }
    // Playback fails now (failed() is emitted and playing stops).
    void fail(const QString& reason);
    // An open still under way ends now: opened, or failed for `reason`.
    void finishOpen();
    void failOpen(const QString& reason);
    // Playing or not, the media ends now: the position goes to the end and
    // endOfMedia() is emitted.
    void reachEnd();

    QStringList calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    int reads() const { return m_reads; }

private:
    void tick(qint64 ms);

    MciDriverFactory::Kind m_kind;
    Script m_script;
    QPointer<FakeClock> m_clock;
    QString m_fileName;
    QStringList m_calls;
    mutable int m_reads = 0;
    qint64 m_position = 0;
    qint64 m_carryMs = 0; // clock time not yet worth a whole unit
    bool m_playing = false;
    bool m_open = false;
    bool m_opening = false;
};

// Hands out fake drivers and keeps track of them. Typical use:
//
//   auto* f = new FakeMciDriverFactory;
//   f->setScript(MciDriverFactory::CDAudio, FakeMciDriver::Script::cd({200, 185, 240}));
//   TMediaPlayer p(std::unique_ptr<MciDriverFactory>(f));
//   p.SetDeviceType(dtCDAudio); p.Open(); p.Play();
//   f->clock().advance(1000);
//   QCOMPARE(f->last()->position(), 75);
class FakeMciDriverFactory : public MciDriverFactory {
public:
    FakeMciDriverFactory();
    ~FakeMciDriverFactory() override;

    std::unique_ptr<MciDriver> create(Kind kind) override;

    // The script of every kind without a script of its own.
    void setScript(const FakeMciDriver::Script& script) { m_default = script; }
    void setScript(Kind kind, const FakeMciDriver::Script& script);
    // create() returns null for this kind (no such device on the system).
    void setUnavailable(Kind kind, bool unavailable = true);

    FakeClock& clock() { return *m_clock; }
    // The last driver made; null once the device has closed it.
    FakeMciDriver* last() const { return m_made.isEmpty() ? nullptr : m_made.last().data(); }
    // The kinds asked for, in order.
    QVector<Kind> kinds() const { return m_kinds; }
    int created() const { return int(m_kinds.size()); }

private:
    std::unique_ptr<FakeClock> m_clock;
    FakeMciDriver::Script m_default;
    QVector<QPair<Kind, FakeMciDriver::Script>> m_scripts;
    QVector<Kind> m_unavailable;
    QVector<QPointer<FakeMciDriver>> m_made;
    QVector<Kind> m_kinds;
};
