#pragma once

#include "app/WindowCommands.h"
#include "core/Player.h"

#include <QString>

// What the desktop's media controls show of the player: where the media
// stood by the player's last report, and which commands it offers.
struct MediaControlsState {
    QString status = QStringLiteral("Stopped"); // "Playing", "Paused" or "Stopped"
    bool hasTrack = false;
    QString trackId; // an object path naming the media (and the disc's track)
    QString title;
    QString artist; // a disc track's performer, where the disc names it
    QString url;    // empty for a disc track
    qint64 lengthUs = 0;
    qint64 positionUs = 0;
    double rate = 1.0;
    double minimumRate = 1.0;
    double maximumRate = 1.0;
    bool canPlay = false;
    bool canPause = false;
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool canSeek = false;
    // A picture is moving on the movie control: the screen must not blank.
    bool moviePlaying = false;

    bool operator==(const MediaControlsState&) const = default;
};

// The player's commands as the desktop asks for them. Each one runs the
// player's matching command through the window's handler guard (the window
// shows what changed from the player's signals), and only while the player
// offers that command; nothing runs while one of the window's dialogs or
// message boxes is open, as the user could not reach the window either.
class MediaControls {
public:
    explicit MediaControls(WindowCommands& window);

    // What the player last reported; reads no engine and never throws.
    MediaControlsState Read();

    // Whether commands are taken now.
    bool Accepting() const;

    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    // Moves by offsetUs; past the end counts as Next, before the start as the
    // start. Returns whether the position jumped.
    bool Seek(qint64 offsetUs);
    // Moves to positionUs of the track named; another track or a position
    // outside the media is ignored. Returns whether the position jumped.
    bool SetPosition(const QString& trackId, qint64 positionUs);
    // One of the four speeds (the nearest); 0 pauses; outside 0.5..2 ignored.
    void SetRate(double rate);
    // A local file (file:// URI or absolute path) takes the Open command's
    // road after its dialog. Returns false for anything else.
    bool OpenUri(const QString& uri);
    // The local file a URI names, or empty when it names none. The path may
    // hold a NUL character (from %00), which no file name can.
    static QString LocalFileOf(const QString& uri);
    void Raise();
    void Quit();

private:
    void runCommand(WindowCommands::Command command);
    void seekTo(qint64 positionUs);
    bool reachable(WindowCommands::Command command) const;
    QString trackKey(const Player::Progress& report) const;

    WindowCommands& m_window;
    QString m_trackKey;
    int m_trackSerial = 0;
};
