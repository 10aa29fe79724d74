#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <memory>

// One engine behind the MCI device: CD audio, the MIDI sequencer or the generic
// (libmpv) driver. TMediaPlayer implements the device semantics once on top of
// this small interface. Times are in driver units (unitsPerSecond(): 75 CD
// frames for a disc, 1000 for the others).
//
// Positions run from 0 (the start of the media; for a disc, the start of track
// 1) to length(); tracks() lie inside that range, in order.
//
// Every method is called on the UI thread. A driver with threads of its own
// emits its signals from the UI thread (queued). A play that was paused, moved
// by seek() or closed before its end never reports endOfMedia() afterwards.
class MciDriver : public QObject {
    Q_OBJECT
public:
    struct Track {
        qint64 start = 0;  // first unit of the track
        qint64 length = 0; // units
        // A rip's TITLE and PERFORMER from its sheet; empty elsewhere.
        QString title{};
        QString performer{};
    };

    using QObject::QObject;
    ~MciDriver() override = default;

    // Opens the media; throws EMCIDeviceError with a readable reason. A
    // driver that learns what the media holds from the event loop returns
    // before it knows: opening() is true until opened() or openFailed()
    // comes, from the event loop; meanwhile it reads as empty media and is
    // given no command.
    virtual void open(const QString& fileName) = 0;
    virtual bool opening() const { return false; }
    virtual void close() = 0;

    virtual int unitsPerSecond() const = 0;
    virtual qint64 length() const = 0;
    // The tracks of a disc; other media are one track covering the whole.
    virtual QVector<Track> tracks() const { return {Track{0, length()}}; }
    virtual bool hasVideo() const { return false; }

    virtual qint64 position() const = 0;
    // Moves to pos and leaves the driver not playing.
    virtual void seek(qint64 pos) = 0;
    // Plays from the position to the end; endOfMedia() follows when it gets
    // there, never from inside play(). Not called at the end of the media:
    // the device completes a play from there itself. May throw
    // EMCIDeviceError when the media cannot be played.
    virtual void play() = 0;
    // Holds the current position (not playing).
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;

    // Drive state: a tray that is open, or no medium ready.
    virtual bool trayOpen() const { return false; }
    virtual bool ready() const { return true; }

signals:
    // Playback reached the end of the media and stopped there: isPlaying() is
    // false and position() is length().
    void endOfMedia();
    // Playback failed after it had started.
    void failed(const QString& reason);
    // An open that returned while opening() has ended: the media is open, or
    // it failed for `reason` (in the words open() would have thrown).
    void opened();
    void openFailed(const QString& reason);
};

// Makes drivers for TMediaPlayer, so tests can hand it fakes.
class MciDriverFactory {
public:
    enum Kind { CDAudio, Sequencer, Generic };
    virtual ~MciDriverFactory() = default;
    virtual std::unique_ptr<MciDriver> create(Kind kind) = 0;
};
