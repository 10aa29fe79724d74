#pragma once

#include "core/MediaRoute.h"
#include "platform/TMediaPlayer.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class TActiveMovie;

// The playback state of the program and the commands that change it. It holds
// what is loaded and on which engine, the CD's tracks and the loop and shuffle
// rules, the cue interval and the rule of ending after a fatal open, and drives
// the two engines it is given. It reads no widget: the window asks it and shows
// what it says.
//
// Positions and lengths it reports are in milliseconds. The MCI device keeps
// the time format it opened with (track/minute/second/frame on a disc,
// milliseconds otherwise); the player converts, and never switches a format
// or a display mode to read a value.
class Player : public QObject {
    Q_OBJECT
public:
    // Which engine is switched on, and how far its media is.
    enum class Loaded {
        Nothing,      // both engines switched off
        MovieControl, // the movie control is switched on; no media has opened in it
        Movie,        // the movie control holds open media
        Device,       // the MCI device is switched on (open, or left without a file)
    };
    Q_ENUM(Loaded)

    // Where the media stands, as the window shows it.
    enum class Playback { Stopped, Paused, Playing };
    Q_ENUM(Playback)

    // What the device shows of the disc at one reading.
    struct DiscReading {
        TMPModes mode = mpNotReady;
        // Stopped away from the start of a track, by the time shown before:
        // the device reports a paused disc as stopped.
        bool pausedLook = false;
        int lengthTrack = 0;      // the track current before this reading
        qint64 trackLengthMs = 0; // that track's length, whole seconds
        int trackCount = 0;
        qint64 discLengthMs = 0; // whole seconds
        int currentTrack = 0;    // the track the position is in
        qint64 trackTimeMs = 0;  // time into that track, whole seconds
    };

    // The commands the window offers for the media that the desktop can ask
    // for too.
    enum class Command { Open, Exit, Play, Pause, Stop, Forward, Rewind, CueForward, CueReview };

    // What one reading of the engines found. Each engine is read only while
    // it holds open media of the kind chosen; the displays of the window show
    // this reading.
    struct Reading {
        // The movie control, in the unit the window shows (seconds or frames).
        bool movie = false;
        QString movieFileName;
        int movieState = 0;
        double moviePosition = 0;
        double movieDuration = 0;
        int movieUnit = 0;
        double movieFrameRate = 0;
        bool movieHasVideo = false; // read only while a picture could hold the screen
        // The MCI device, in milliseconds.
        bool device = false;
        QString deviceFileName;
        TMPModes deviceMode = mpNotReady;
        qint64 devicePositionMs = 0;
        qint64 deviceLengthMs = 0;
        // The disc's tracks from track 1: where each starts and how long it is.
        struct Track {
            qint64 startMs = 0;
            qint64 lengthMs = 0;
            QString title{}; // a CD rip's sheet names them; empty otherwise
            QString performer{};
        };
        QVector<Track> tracks;
    };

    // Where the media stands, for the desktop's media controls.
    struct Progress {
        using Status = Playback;
        bool hasMedia = false;
        QString fileName;   // empty for the disc
        int discTrack = 0;  // the track shown on the disc, from 1
        QString trackTitle; // that track's title and performer, where named
        QString trackPerformer;
        double positionMs = 0; // into the disc's track, or the media
        double lengthMs = 0;
        Status status = Status::Stopped;
        // A picture is moving on the movie control: the screen must not blank.
        bool moviePlaying = false;
    };

    Player(TActiveMovie& movie, TMediaPlayer& device, QObject* parent = nullptr);

    // --- what is loaded ---------------------------------------------------
    // The media kind chosen (Media menu or the file's extension).
    MediaRoute route() const { return m_route; }
    // A kind with its own device type sets the device's type too.
    void select(MediaRoute route, std::optional<TMPDeviceTypes> deviceType = std::nullopt);
    Loaded loaded() const { return m_loaded; }
    bool onMovieControl() const {
        return m_loaded == Loaded::MovieControl || m_loaded == Loaded::Movie;
    }
    bool movieOpen() const { return m_loaded == Loaded::Movie; }
    bool onDevice() const { return m_loaded == Loaded::Device; }
    // The movie control serves the chosen kind and is switched on.
    bool movieServes() const { return MovieControlRoute(m_route) && onMovieControl(); }
    // The device has media open and has been told to report its commands:
    // the status poll follows it from its first Play on.
    bool devicePolled() const;

    // --- opening ------------------------------------------------------------
    // Both engines off and no notices, before a file is opened.
    void switchOff();
    // The movie control takes the file: on, shown, and the name given.
    void giveToMovie(const QString& fileName);
    // The Other kind tries the movie control first; the control is switched
    // on once the name is given. True when the control failed at once and
    // the file went on to the device meanwhile.
    bool giveOtherToMovie(const QString& fileName);
    // The device is switched on with this file name (the disc has none).
    void switchToDevice(const QString& fileName);
    // Opens the device; throws what the device throws.
    void openDevice();
    // The device's media is stopped and closed, and the device switched off.
    void closeDevice();
    // The movie control has opened its media; it then waits paused.
    void movieOpened();
    void holdMovie();
    // A disc just opened: its first track is current and the one played; the
    // cue commands are not offered on it.
    void discOpened();
    // The device is about to close for another open: its commands are
    // withdrawn until an engine takes the next media.
    void withdrawCommands();

    // --- what can be done -----------------------------------------------------
    // Open and Exit always; the media's commands once an engine has taken
    // media (the cue commands not on the disc), until they are withdrawn.
    bool reachable(Command command) const;
    // The commands the window switches together: transport, loop, cue,
    // capture, size and speed.
    bool commandsReachable() const { return m_commands.on; }
    // The speeds, on the movie control only.
    bool speedsReachable() const { return m_commands.speeds; }

    // --- transport --------------------------------------------------------
    void play();
    void pause();
    void stop();
    void forward();
    void rewind();
    // Cue by the interval: movie positions by the interval taken from the
    // box, MIDI by `intervalText` in whole seconds (which throws when it is
    // not a whole number). Forward steps other media on the device by one
    // step; back steps every media on the device (MIDI and the disc too) by
    // one step first.
    void cueForward(const QString& intervalText);
    void cueBack(const QString& intervalText);
    // Takes the text of the interval box while the movie control serves the
    // media. True when the interval is unusable and the box must show 1.
    bool takeCueInterval(const QString& text);
    double cueInterval() const { return m_cueInterval; }
    void setCueInterval(double interval) { m_cueInterval = interval; }
    // Disc track stepping: stopped, the device moves and the current track is
    // found; resume() plays on after the window has shown it.
    void seekNextTrack();
    void seekPriorTrack();
    void resume();

    // --- rules --------------------------------------------------------------
    bool loopOn() const { return m_loopOn; }
    bool toggleLoop();
    bool shuffleOn() const { return m_shuffleOn; }
    bool toggleShuffle();
    // Seeds the shuffle pick; unset, the clock does.
    void setShuffleSeed(std::function<unsigned()> seed) { m_shuffleSeed = std::move(seed); }
    // The device's play ran to its end with loop on: it plays again.
    bool replaysAfterNotice() const;
    // MIDI and other device media within their last 100 ms with loop on.
    bool replaysAtEnd() const;
    // The disc has played on into another track than the one picked.
    bool picksAgain() const;
    // Stopped on the last track with loop on.
    bool restartsStoppedDisc() const;
    // The time shown has reached the length of the last track.
    bool atEndOfLastTrack() const;
    // Stops the device where it stands: before a shuffle pick is played
    // again, or when the disc's tray has opened.
    void stopDevice();

    // --- the disc ---------------------------------------------------------
    // The disc as the last reading found it: the current track follows the
    // position. Reads no engine.
    DiscReading readDisc();
    int trackCount() const { return m_cdTrackCount; }
    int currentTrack() const { return m_cdCurrentTrack; }
    int playTrack() const { return m_cdPlayTrack; }
    void setPlayTrack(int track) { m_cdPlayTrack = track; }
    // The time into the track as last shown; none before the first display.
    std::optional<qint64> shownTrackTimeMs() const { return m_cdTrackTimeMs; }
    std::optional<qint64> shownTrackLengthMs() const { return m_cdTrackLengthMs; }
    bool discEjected() const { return m_discEjected; }
    void setDiscEjected(bool ejected) { m_discEjected = ejected; }

    // --- the engines -------------------------------------------------------
    QString deviceFileName() const { return m_device.FileName(); }
    bool deviceOpen() const { return m_device.IsOpen(); }
    // The unit the movie control counts in now: 0 seconds, 1 frames.
    int movieUnit() const;
    // The movie's speed, 1 the original.
    void setRate(double rate);
    double rate() const { return m_rate; }
    // Loop on a movie is 255 plays; the movie display writes it every time.
    void applyLoopToMovie();
    // The movie control counts in the other unit (seconds, frames); returns
    // the unit now in force. No value is converted.
    int switchMovieUnit();

    // The last reading of the engines, and where the media stood by it, in
    // time whatever unit the window shows: what poll() and the commands last
    // reported. Neither reads an engine.
    const Reading& reading() const { return m_reading; }
    const Progress& report() const { return m_reported; }
    // Moves to a time of the media, as the cue commands move: the same kinds
    // and engines, to a position rather than by the interval.
    void seekTo(double positionMs);
    // The name the engine holding the media knows it by.
    QString loadedFileName() const;

    // Reads the engines once and reports what changed since the last report
    // (playback, position, length, what is open); nothing when nothing did.
    // Each command reports on its way out. Never throws: an engine that fails
    // to answer reads as nothing open.
    void poll();
    // The same for the window's status tick, which shows the reading: an
    // engine that fails to answer reads as nothing open and its error is
    // thrown on.
    void pollForDisplay();

    // --- ending -------------------------------------------------------------
    // Set once a failed open has been reported and the program is ending:
    // from then on nothing touches the engines.
    bool ending() const { return m_ending; }
    void endAfterFailedOpen();

signals:
    // What is loaded, or on which engine, has changed.
    void loadedChanged(Player::Loaded loaded);
    // The program is ending after a fatal open.
    void ended();
    // What poll() and the commands report, each only when it changed.
    void playbackChanged(Player::Playback playback);
    void positionChanged(qint64 positionMs);
    void lengthChanged(qint64 lengthMs);
    // What is open: the file's name, or the disc's track (name empty); both
    // empty when nothing is.
    void openChanged(const QString& fileName, int discTrack);
    void rateChanged(double rate);
    // A command became reachable or not.
    void reachableChanged();

private:
    // What the commands switched together, the cue commands and the speeds
    // are: the window shows it.
    struct Commands {
        bool on = false;
        bool cue = false;
        bool speeds = false;
        bool operator==(const Commands&) const = default;
    };
    void setLoaded(Loaded loaded);
    void setCommands(Commands commands);
    Reading readEngines() const;
    Progress progressOf(const Reading& reading) const;
    // Tells what changed in where the media stands by the reading.
    void reportReading();
    void findCurrentTrack();
    void cueDevice(const QString& intervalText, int direction);

    TActiveMovie& m_movie;
    TMediaPlayer& m_device;
    MediaRoute m_route = mrNone;
    // The movie control starts switched on, with nothing in it.
    Loaded m_loaded = Loaded::MovieControl;
    bool m_ending = false;
    bool m_loopOn = false;
    bool m_shuffleOn = false;
    bool m_discEjected = false;
    int m_cdTrackCount = 0;
    int m_cdCurrentTrack = 0;
    int m_cdPlayTrack = 0;
    std::optional<qint64> m_cdTrackTimeMs;
    std::optional<qint64> m_cdTrackLengthMs;
    double m_cueInterval = 1.0;
    double m_rate = 1.0;
    Commands m_commands;
    Reading m_reading;
    // The open disc's tracks, read when the device opened.
    QVector<Reading::Track> m_discTracks;
    Progress m_reported;
    std::function<unsigned()> m_shuffleSeed;
};
