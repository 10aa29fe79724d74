#pragma once

#include "core/MediaRoute.h"
#include "platform/TMediaPlayer.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class TActiveMovie;

// The playback state of the program and every command that changes it. It
// chooses the media kind (the Media menu, or the file's extension), opens the
// media on its engine, falls back from the movie control to the MCI device for
// the Other kind and ends the program after any other failed open; it carries
// out the transport, the disc's track steps, the cue steps, loop and shuffle,
// and its tick() applies the rules that act while media plays: the end of the
// media, loop replays, shuffle picks, the disc's tray and the disc's reopen. It
// connects to its engines' events itself and reads no widget: the window
// calls its commands, listens to its signals and shows what they say.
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

    // The media kinds of the Media menu. The file's extension chooses one when
    // a file is opened; Other takes every extension the table does not name.
    enum class Kind { CDAudio, MIDI, WAV, VideoAVI, MPEGVideo, MPEGAudio, QuickTime, AIFF, Other };
    Q_ENUM(Kind)
    // By the exact, case-sensitive extension (all capitals or all small
    // letters), dot included.
    static Kind KindOfExtension(const QString& extension);
    // The extension of a file name: from the last dot of the name part (after
    // the last "/", "\" or ":") to the end, dot included; empty without a dot.
    static QString ExtensionOf(const QString& fileName);

    // Why an open failed, which ends the program.
    enum class OpenFailure {
        Movie,  // the movie control reported an error (not for the Other kind)
        Device, // the MCI device failed to open, or to start what it opened
    };
    Q_ENUM(OpenFailure)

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

    // The commands the window offers. The first nine the desktop can ask for
    // too; the rest are offered with the media that can serve them: Loop with
    // the transport, Shuffle on the disc, Capture with a picture, Units (seconds
    // or frames) and Sizes on the movie control, Speeds there too, CueBox the
    // entry of the cue interval.
    enum class Command {
        Open,
        Exit,
        Play,
        Pause,
        Stop,
        Forward,
        Rewind,
        CueForward,
        CueReview,
        Loop,
        Shuffle,
        Capture,
        CueBox,
        Units,
        Sizes,
        Speeds,
    };
    Q_ENUM(Command)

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

    // What one of the window's status displays shows: the disc, other media on
    // the MCI device, or media on the movie control, as the player found it at
    // that step; and the disc's tray found open.
    struct Display {
        enum class Of { Nothing, Disc, Device, Movie };
        Of of = Of::Nothing;
        DiscReading disc;
        Reading reading;
        // The tray was found open (after the disc's display, if one ran).
        bool ejected = false;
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

    // Runs what the engines' events start (open complete, error, completion
    // notice); the window runs them through its handler guard. Unset, an
    // error they raise is logged and dropped.
    void setEventRunner(std::function<void(const std::function<void()>&)> run) {
        m_runEvent = std::move(run);
    }

    // --- what is loaded ---------------------------------------------------
    // The media kind chosen (Media menu or the file's extension).
    MediaRoute route() const { return m_route; }
    std::optional<Kind> kind() const { return m_kind; }
    Loaded loaded() const { return m_loaded; }
    bool onMovieControl() const {
        return m_loaded == Loaded::MovieControl || m_loaded == Loaded::Movie;
    }
    bool movieOpen() const { return m_loaded == Loaded::Movie; }
    bool onDevice() const { return m_loaded == Loaded::Device; }
    // The movie control serves the chosen kind and is switched on.
    bool movieServes() const { return MovieControlRoute(m_route) && onMovieControl(); }
    // Play was pressed on the media the device holds: the status tick follows
    // the device from then on, until another file is chosen.
    bool playPressed() const;
    // The extension of the file opened last, dot included.
    QString extension() const { return m_extension; }

    // --- choosing and opening -----------------------------------------------
    // A Media menu entry: the kind's route and device type. The disc's entry
    // opens the disc and starts it; an audio kind shows movie positions in
    // seconds again.
    void choose(Kind kind);
    // Forgets the chosen kind, as the window starts.
    void chooseNothing();
    // The Open command before its dialog: the device's media is stopped, its
    // commands withdrawn and the device closed.
    void closeForOpen();
    // The Open command after its dialog: the kind from the file's extension,
    // then the open on the kind's engine. A failure is reported by
    // openFailed() and ends the program.
    void open(const QString& fileName);

    // --- what can be done -----------------------------------------------------
    // Open and Exit always; the rest as the media opened offers them, until
    // they are withdrawn for another open.
    bool reachable(Command command) const;
    // The speeds, on the movie control only.
    bool speedsReachable() const { return m_offers.speeds; }

    // --- transport --------------------------------------------------------
    // Play makes a shuffle pick first on the disc while shuffle is on.
    void play();
    void pause();
    void stop();
    // On the disc, the next and the prior track; elsewhere the end and the
    // start of the media.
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
    // Moves to a time of the media, as the cue commands move: the same kinds
    // and engines, to a position rather than by the interval.
    void seekTo(double positionMs);

    // --- options --------------------------------------------------------------
    bool loopOn() const { return m_loopOn; }
    void toggleLoop();
    bool shuffleOn() const { return m_shuffleOn; }
    // Switching shuffle on reopens the disc, which starts at a random track.
    void toggleShuffle();
    // Seeds the shuffle pick; unset, the clock does.
    void setShuffleSeed(std::function<unsigned()> seed) { m_shuffleSeed = std::move(seed); }

    // --- the status tick ----------------------------------------------------
    // Reads the engines and applies the rules of playing media: the loop
    // replays of the device's media and the movie's play count, the disc's
    // end, shuffle picks and loop restart, the tray's eject (the device
    // stops) and the reopen once the tray is closed. Returns what the status
    // display shows: the last display the tick ran. An engine that fails to
    // answer reads as nothing open and its error is thrown on.
    Display tick();

    // --- the disc ---------------------------------------------------------
    int trackCount() const { return m_cdTrackCount; }
    int currentTrack() const { return m_cdCurrentTrack; }
    // The track the last shuffle pick started on.
    int playTrack() const { return m_cdPlayTrack; }
    // The time into the track as last shown; none before the first display.
    std::optional<qint64> shownTrackTimeMs() const { return m_cdTrackTimeMs; }
    std::optional<qint64> shownTrackLengthMs() const { return m_cdTrackLengthMs; }
    // The tray was found open and the disc has not been reopened since.
    bool discEjected() const { return m_discEjected; }

    // --- the movie ---------------------------------------------------------
    // The unit the movie control counts in now: 0 seconds, 1 frames.
    int movieUnit() const;
    // The movie control counts in the other unit (seconds, frames); no value
    // is converted. unitChanged() tells the unit now in force.
    void switchMovieUnit();
    // The movie's speed, 1 the original.
    void setRate(double rate);
    double rate() const { return m_rate; }
    // The next of the six display sizes (the last one full screen); the movie
    // goes on from where it stood, as it stood.
    void nextSize();
    int sizeStep() const { return m_sizeStep; }

    // The last reading of the engines, and where the media stood by it, in
    // time whatever unit the window shows: what poll() and the commands last
    // reported. Neither reads an engine.
    const Reading& reading() const { return m_reading; }
    const Progress& report() const { return m_reported; }
    // The name the engine holding the media knows it by.
    QString loadedFileName() const;

    // Reads the engines once and reports what changed since the last report
    // (playback, position, length, what is open); nothing when nothing did.
    // Each command reports on its way out. Never throws: an engine that fails
    // to answer reads as nothing open.
    void poll();

    // --- ending -------------------------------------------------------------
    // Set once a failed open has been reported and the program is ending:
    // from then on nothing touches the engines.
    bool ending() const { return m_ending; }

signals:
    // What is loaded, or on which engine, has changed.
    void loadedChanged(Player::Loaded loaded);
    // A kind was chosen, from the Media menu or by a file's extension.
    void kindChosen(Player::Kind kind);
    // A file is about to open, under this name.
    void opening(const QString& fileName);
    // An engine has taken the media of the route chosen.
    void mediaTaken(MediaRoute route);
    // The movie control reports its media open: it waits paused.
    void movieReady();
    // Play was started on the disc.
    void discPlayStarted();
    // Outside the tick: what a status display shows now (after an open, a
    // track step, and before the device closes for another open).
    void displayed(const Player::Display& display);
    // An open failed and the program is ending; `description` is the movie
    // control's account of its error.
    void openFailed(Player::OpenFailure failure, const QString& extension,
                    const QString& description);
    // The program is ending after a fatal open.
    void ended();
    void loopChanged(bool on);
    void shuffleChanged(bool on);
    // The unit the movie control counts in: 0 seconds, 1 frames.
    void unitChanged(int unit);
    // The display size step now shown (0 to 5), once the movie has its size:
    // the window fits itself around it. Full screen (step 5) follows after.
    void sizeChanged(int step);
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
    // Which commands the media opened offers: the window shows it.
    struct Offers {
        bool transport = false; // Play, Pause, Stop, Forward, Rewind, Loop
        bool cue = false;
        bool shuffle = false;
        bool capture = false;
        bool cueBox = false;
        bool units = false;
        bool sizes = false;
        bool speeds = false;
        bool operator==(const Offers&) const = default;
    };
    void setLoaded(Loaded loaded);
    void setOffers(Offers offers);
    // Every command on (the window's buttons follow at once), then the ones
    // this media cannot serve off again.
    void offerAll();
    void withdrawOffers() { setOffers({}); }
    // What is offered, less what only the movie control serves.
    Offers noMovieCommands() const;

    // The steps of opening.
    void switchOff();
    void giveToMovie();
    void offerOnMovie(bool picture);
    void openFileOnDevice(bool cueBox);
    void openDisc();
    void openOther();
    void switchToDevice(const QString& fileName);
    // Opens the device and runs what follows a successful open; any failure
    // on the way ends the program.
    template <class Steps> void openDeviceGuarded(Steps steps);
    void openDevice();
    void closeDevice();
    void fail(OpenFailure failure, const QString& description = QString());

    // The engines' events.
    void movieOpenCompleted();
    void movieFailed(const QString& description);
    void deviceNotified();
    // The end of a device open that went on after Open returned.
    void deviceOpenCompleted();
    void deviceOpenFailed(const QString& message);
    void runEvent(const std::function<void()>& event);

    // The displays and the rules that go with them.
    void show(const Display& display);
    // Other media on the device: shown, then replayed at its end with loop on.
    void showDevice();
    // The disc: the current track and times follow the position, then the
    // disc starts again at the end of its last track with loop or shuffle on.
    void followDisc();
    DiscReading discDisplay();
    void stopDevice();
    bool replaysAfterNotice() const;
    bool replaysAtEnd() const;
    bool picksAgain() const;
    bool restartsStoppedDisc() const;
    bool atEndOfLastTrack() const;
    void stepDiscTrack(bool next);
    void findCurrentTrack();
    void applyLoopToMovie();

    Reading readEngines() const;
    Progress progressOf(const Reading& reading) const;
    void pollForDisplay();
    // Tells what changed in where the media stands by the reading.
    void reportReading();
    void cueDevice(const QString& intervalText, int direction);

    TActiveMovie& m_movie;
    TMediaPlayer& m_device;
    std::function<void(const std::function<void()>&)> m_runEvent;
    MediaRoute m_route = mrNone;
    std::optional<Kind> m_kind;
    // The movie control starts switched on, with nothing in it.
    Loaded m_loaded = Loaded::MovieControl;
    QString m_fileName;
    QString m_extension;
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
    int m_sizeStep = 0;
    Offers m_offers;
    Reading m_reading;
    // The open disc's tracks, read when the device opened.
    QVector<Reading::Track> m_discTracks;
    Progress m_reported;
    std::function<unsigned()> m_shuffleSeed;
    // While a tick runs, what its displays show goes here.
    Display* m_tickDisplay = nullptr;
};
