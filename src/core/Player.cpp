#include "core/Player.h"

#include "core/CueNumbers.h"
#include "platform/TActiveMovie.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <utility>

namespace {

// Draws a track index 0..count-1 from a generator seeded afresh; a disc without
// tracks gives 0.
int ShuffleDraw(unsigned seed, int count) {
    if (count < 1)
        return 0;
    std::mt19937 generator(seed);
    return std::uniform_int_distribution<int>(0, count - 1)(generator);
}

unsigned ClockSeed() {
    return unsigned(std::chrono::system_clock::now().time_since_epoch().count());
}

// A time as the disc display counts it: whole seconds.
qint64 WholeSecondsMs(qint64 ms) {
    return ms / 1000 * 1000;
}

} // namespace

Player::Player(TActiveMovie& movie, TMediaPlayer& device, QObject* parent)
    : QObject(parent), m_movie(movie), m_device(device) {
    // The device never shows and starts switched off.
    m_device.SetEnabled(false);
}

void Player::select(MediaRoute route, std::optional<TMPDeviceTypes> deviceType) {
    m_route = route;
    if (deviceType)
        m_device.SetDeviceType(*deviceType);
    poll();
}

void Player::setLoaded(Loaded loaded) {
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged(loaded);
}

bool Player::devicePolled() const {
    return onDevice() && m_device.Notify();
}

// --- opening -------------------------------------------------------------------

void Player::switchOff() {
    m_device.SetNotify(false);
    m_device.SetEnabled(false);
    m_movie.SetEnabled(false);
    setLoaded(Loaded::Nothing);
    m_movie.hide();
    poll();
}

void Player::giveToMovie(const QString& fileName) {
    m_device.SetEnabled(false);
    m_movie.SetEnabled(true);
    setLoaded(Loaded::MovieControl);
    m_movie.show();
    m_movie.SetFileName(fileName);
    setCommands({true, true, true});
    poll();
}

bool Player::giveOtherToMovie(const QString& fileName) {
    // The control counts as switched on from here: its open-complete, or its
    // error, may arrive while the name is being given.
    m_device.SetFileName(fileName);
    setLoaded(Loaded::MovieControl);
    m_movie.show();
    m_movie.SetFileName(fileName);
    // An error that came at once has handed the file to the device already;
    // the engines are switched as for the control all the same, and the
    // caller hands the file to the device once more.
    const bool fellBack = m_loaded == Loaded::Device;
    m_device.SetEnabled(false);
    m_movie.SetEnabled(true);
    setCommands({true, true, true});
    poll();
    return fellBack;
}

void Player::switchToDevice(const QString& fileName) {
    m_movie.SetEnabled(false);
    m_device.SetEnabled(true);
    setLoaded(Loaded::Device);
    m_device.SetFileName(fileName);
    poll();
}

// The device plays at its own speed.
void Player::openDevice() {
    m_device.Open();
    // A disc's table of contents stays as it is while the disc is open: read
    // once here, not on every tick.
    m_discTracks.clear();
    if (m_route == mrCD) {
        const int count = m_device.Tracks();
        for (int i = 1; i <= count; ++i)
            m_discTracks.append({m_device.TrackPositionMs(i), m_device.TrackLengthMs(i),
                                 m_device.TrackTitle(i), m_device.TrackPerformer(i)});
    }
    setCommands({true, true, false});
    poll();
}

void Player::closeDevice() {
    m_device.Close();
    m_device.SetEnabled(false);
    setLoaded(Loaded::Nothing);
    poll();
}

void Player::movieOpened() {
    if (m_loaded == Loaded::MovieControl)
        setLoaded(Loaded::Movie);
    poll();
}

void Player::holdMovie() {
    m_movie.Pause();
}

void Player::discOpened() {
    m_cdCurrentTrack = 1;
    m_cdPlayTrack = 1;
    setCommands({m_commands.on, false, m_commands.speeds});
    poll();
}

void Player::withdrawCommands() {
    setCommands({});
}

// --- what can be done ----------------------------------------------------------

void Player::setCommands(Commands commands) {
    if (commands == m_commands)
        return;
    m_commands = commands;
    emit reachableChanged();
}

bool Player::reachable(Command command) const {
    switch (command) {
    case Command::Open:
    case Command::Exit:
        return true;
    case Command::CueForward:
    case Command::CueReview:
        return m_commands.cue;
    case Command::Play:
    case Command::Pause:
    case Command::Stop:
    case Command::Forward:
    case Command::Rewind:
        break;
    }
    return m_commands.on;
}

// --- transport -----------------------------------------------------------------

void Player::play() {
    // Shuffle pick: any track, the current one included. The disc counts in
    // tracks, so n + 1 is the start of track n + 1.
    if (m_route == mrCD && m_shuffleOn && onDevice()) {
        const int n = ShuffleDraw(m_shuffleSeed ? m_shuffleSeed() : ClockSeed(), m_cdTrackCount);
        m_device.SetPosition(n + 1);
        m_cdPlayTrack = int(m_device.Position() & 0xFF);
    }
    if (MovieControlRoute(m_route) && movieOpen())
        m_movie.Run();
    if (m_route != mrMovie && onDevice()) {
        m_device.Play();
        m_device.SetNotify(true);
    }
    poll();
}

void Player::pause() {
    if (movieServes())
        m_movie.Pause();
    if (m_route != mrMovie && onDevice())
        m_device.Pause();
    poll();
}

void Player::stop() {
    if (movieServes())
        m_movie.Stop();
    // On the disc, Stop goes back to the start of the track (or, playing, of
    // the track before), then stops. Before any time was shown it counts as
    // away from the start.
    if (m_route == mrCD && m_cdTrackTimeMs != 0 && onDevice())
        m_device.Previous();
    if (m_route == mrCD && onDevice() && m_device.Mode() != mpStopped)
        m_device.Previous();
    if (m_route == mrAudio && onDevice())
        m_device.SetPosition(0);
    if (m_route != mrMovie && onDevice())
        m_device.Stop();
    poll();
}

void Player::forward() {
    if (movieServes())
        m_movie.SetCurrentPosition(m_movie.Duration());
    if (m_route == mrAudio && onDevice()) {
        m_device.Stop();
        m_device.SetPosition(m_device.Length());
    }
    poll();
}

void Player::rewind() {
    if (movieServes())
        m_movie.SetCurrentPosition(m_movie.SelectionStart());
    if (m_route == mrAudio && onDevice()) {
        m_device.Stop();
        m_device.SetPosition(0);
    }
    poll();
}

void Player::cueForward(const QString& intervalText) {
    if (m_route == mrOther && onDevice())
        m_device.Step();
    if (movieServes())
        m_movie.SetCurrentPosition(m_movie.CurrentPosition() + m_cueInterval);
    cueDevice(intervalText, +1);
    poll();
}

void Player::cueBack(const QString& intervalText) {
    if (m_route != mrMovie && onDevice())
        m_device.Back();
    if (movieServes())
        m_movie.SetCurrentPosition(m_movie.CurrentPosition() - m_cueInterval);
    cueDevice(intervalText, -1);
    poll();
}

// MIDI: whole seconds, taken only while more than the step remains ahead, or
// lies behind; play goes on if it was on.
void Player::cueDevice(const QString& intervalText, int direction) {
    if (m_route != mrAudio || !onDevice())
        return;
    const bool wasPlaying = m_device.Mode() == mpPlaying;
    const qint64 step = WholeNumber(intervalText) * 1000;
    if (direction > 0 && m_device.Length() - step > m_device.Position())
        m_device.SetPosition(m_device.Position() + WholeNumber(intervalText) * 1000);
    if (direction < 0 && step < m_device.Position())
        m_device.SetPosition(m_device.Position() - WholeNumber(intervalText) * 1000);
    if (wasPlaying)
        m_device.Play();
}

bool Player::takeCueInterval(const QString& text) {
    if (!(m_route == mrMovie || m_route == mrWavAudio || (m_route == mrOther && onMovieControl())))
        return false;
    m_cueInterval = LeadingNumber(text);
    if (m_movie.Duration() < m_cueInterval || m_cueInterval == 0) {
        m_cueInterval = 1.0;
        return true;
    }
    return false;
}

void Player::seekNextTrack() {
    m_device.Stop();
    m_device.Next();
    findCurrentTrack();
    poll();
}

// The first Previous goes to the start of this track (of the one before within
// the first second), the second to the start of the track before that.
void Player::seekPriorTrack() {
    m_device.Stop();
    m_device.Previous();
    m_device.Previous();
    findCurrentTrack();
    poll();
}

void Player::resume() {
    m_device.Play();
    poll();
}

// The track whose start the device now stands on becomes the current track;
// away from every track start it stays as it was.
void Player::findCurrentTrack() {
    const qint64 position = m_device.PositionMs();
    for (int i = 1; i <= m_cdTrackCount; ++i) {
        if (m_device.TrackPositionMs(i) == position)
            m_cdCurrentTrack = i;
    }
}

// --- rules ---------------------------------------------------------------------

bool Player::toggleLoop() {
    m_loopOn = !m_loopOn;
    return m_loopOn;
}

bool Player::toggleShuffle() {
    m_shuffleOn = !m_shuffleOn;
    return m_shuffleOn;
}

// Other notified commands complete successfully too - a Pause or a Stop right
// after Play - and must not undo themselves; nor does a notice that arrives
// after the device was closed or switched off. Stopped at the end counts as the
// loop rule of the display counts it: within the last 100 ms.
bool Player::replaysAfterNotice() const {
    return m_device.NotifyValue() == nvSuccessful && m_loopOn && onDevice() && m_device.IsOpen() &&
           m_device.Mode() == mpStopped && m_device.PositionMs() >= m_device.LengthMs() - 100;
}

bool Player::replaysAtEnd() const {
    return m_reading.devicePositionMs >= m_reading.deviceLengthMs - 100 && m_loopOn;
}

bool Player::picksAgain() const {
    return m_cdPlayTrack != m_cdCurrentTrack && m_shuffleOn;
}

bool Player::restartsStoppedDisc() const {
    return m_reading.deviceMode == mpStopped && m_cdCurrentTrack == m_cdTrackCount && m_loopOn;
}

bool Player::atEndOfLastTrack() const {
    return m_cdTrackTimeMs == m_cdTrackLengthMs && m_cdCurrentTrack == m_cdTrackCount;
}

void Player::stopDevice() {
    m_device.Stop();
    poll();
}

// --- the disc ------------------------------------------------------------------

namespace {
// The track holding a position: the last one starting at or before it.
int TrackAt(const QVector<Player::Reading::Track>& tracks, qint64 positionMs) {
    int track = 1;
    for (int i = 1; i <= tracks.size(); ++i) {
        if (tracks[i - 1].startMs <= positionMs)
            track = i;
    }
    return track;
}
// A track of the reading by its number; one out of range reads as 0.
Player::Reading::Track TrackOf(const Player::Reading& reading, int track) {
    if (track < 1 || track > reading.tracks.size())
        return {};
    return reading.tracks[track - 1];
}
} // namespace

Player::DiscReading Player::readDisc() {
    DiscReading r;
    r.mode = m_reading.deviceMode;
    r.pausedLook = m_cdTrackTimeMs != 0 && r.mode == mpStopped;
    r.lengthTrack = m_cdCurrentTrack;
    r.trackLengthMs = WholeSecondsMs(TrackOf(m_reading, m_cdCurrentTrack).lengthMs);
    m_cdTrackLengthMs = r.trackLengthMs;
    m_cdTrackCount = int(m_reading.tracks.size());
    r.trackCount = m_cdTrackCount;
    r.discLengthMs = WholeSecondsMs(m_reading.deviceLengthMs);

    const qint64 position = m_reading.devicePositionMs;
    const int track = TrackAt(m_reading.tracks, position);
    m_cdCurrentTrack = track;
    m_cdTrackTimeMs = WholeSecondsMs(position - TrackOf(m_reading, track).startMs);
    r.currentTrack = track;
    r.trackTimeMs = *m_cdTrackTimeMs;
    return r;
}

// --- the engines' values -------------------------------------------------------

int Player::movieUnit() const {
    return m_movie.DisplayMode();
}

void Player::setRate(double rate) {
    m_movie.SetRate(rate);
    if (rate == m_rate)
        return;
    m_rate = rate;
    emit rateChanged(rate);
}

void Player::applyLoopToMovie() {
    m_movie.SetPlayCount(m_loopOn ? 255 : 1);
}

int Player::switchMovieUnit() {
    m_movie.SetDisplayMode(m_movie.DisplayMode() == 0 ? 1 : 0);
    return m_movie.DisplayMode();
}

// --- progress ------------------------------------------------------------------

namespace {
// The movie control counts in frames while the window shows frames; a control
// that knows no frame rate counts seconds all the same.
double MovieSeconds(int unit, double fps, double value) {
    return unit == 1 && fps > 0 ? value / fps : value;
}
double MovieUnits(const TActiveMovie& movie, double seconds) {
    const double fps = movie.FrameRate();
    return movie.DisplayMode() == 1 && fps > 0 ? seconds * fps : seconds;
}
} // namespace

Player::Reading Player::readEngines() const {
    Reading r;
    if (m_ending)
        return r;
    if (MovieControlRoute(m_route) && movieOpen()) {
        r.movie = true;
        r.movieFileName = m_movie.FileName();
        r.movieDuration = m_movie.Duration();
        r.moviePosition = m_movie.CurrentPosition();
        r.movieState = m_movie.CurrentState();
        if (r.movieState == TActiveMovie::Running && m_route == mrOther)
            r.movieHasVideo = m_movie.HasVideo();
        r.movieFrameRate = m_movie.FrameRate();
        r.movieUnit = m_movie.DisplayMode();
    } else if ((m_route == mrAudio || m_route == mrOther || m_route == mrCD) && onDevice() &&
               m_device.IsOpen()) {
        r.device = true;
        r.deviceMode = m_device.Mode();
        r.deviceFileName = m_device.FileName();
        r.devicePositionMs = m_device.PositionMs();
        r.deviceLengthMs = m_device.LengthMs();
        if (m_route == mrCD)
            r.tracks = m_discTracks;
    }
    return r;
}

Player::Progress Player::progressOf(const Reading& reading) const {
    Progress p;
    if (reading.movie) {
        p.hasMedia = true;
        p.fileName = reading.movieFileName;
        const auto seconds = [&](double value) {
            return MovieSeconds(reading.movieUnit, reading.movieFrameRate, value);
        };
        p.lengthMs = seconds(reading.movieDuration) * 1000;
        p.positionMs = seconds(reading.moviePosition) * 1000;
        const int state = reading.movieState;
        p.status = state == TActiveMovie::Running  ? Progress::Status::Playing
                   : state == TActiveMovie::Paused ? Progress::Status::Paused
                                                   : Progress::Status::Stopped;
        // Sampled audio never holds the screen; other media only with a picture.
        p.moviePlaying = state == TActiveMovie::Running &&
                         (m_route == mrMovie || (m_route == mrOther && reading.movieHasVideo));
    } else if (reading.device) {
        p.hasMedia = true;
        const TMPModes mode = reading.deviceMode;
        qint64 position = 0;
        qint64 length = 0;
        if (!reading.tracks.isEmpty()) {
            // The track the position is in, as the disc display finds it.
            p.discTrack = TrackAt(reading.tracks, reading.devicePositionMs);
            const Reading::Track track = TrackOf(reading, p.discTrack);
            p.trackTitle = track.title;
            p.trackPerformer = track.performer;
            length = track.lengthMs;
            position = std::clamp<qint64>(reading.devicePositionMs - track.startMs, 0, length);
        } else {
            p.fileName = reading.deviceFileName;
            length = reading.deviceLengthMs;
            position = std::clamp<qint64>(reading.devicePositionMs, 0, std::max<qint64>(length, 0));
        }
        p.lengthMs = double(std::max<qint64>(length, 0));
        p.positionMs = double(position);
        // As the window shows it: stopped away from the start is paused.
        p.status = mode == mpPlaying                     ? Progress::Status::Playing
                   : mode == mpPaused                    ? Progress::Status::Paused
                   : (mode == mpStopped && position > 0) ? Progress::Status::Paused
                                                         : Progress::Status::Stopped;
    }
    return p;
}

void Player::seekTo(double positionMs) {
    if (movieServes())
        m_movie.SetCurrentPosition(MovieUnits(m_movie, positionMs / 1000));
    if ((m_route == mrAudio || m_route == mrOther) && onDevice()) {
        const bool wasPlaying = m_device.Mode() == mpPlaying;
        m_device.SetPosition(qint64(positionMs));
        if (wasPlaying)
            m_device.Play();
    }
    poll();
}

QString Player::loadedFileName() const {
    if (movieServes())
        return m_movie.FileName();
    return m_device.FileName();
}

// --- ending --------------------------------------------------------------------

void Player::endAfterFailedOpen() {
    if (m_ending)
        return;
    m_ending = true;
    emit ended();
    poll();
}

void Player::poll() {
    try {
        pollForDisplay();
    } catch (...) {
        // Reported as nothing open already.
    }
}

void Player::pollForDisplay() {
    try {
        m_reading = readEngines();
    } catch (...) {
        // An engine that fails to answer: nothing open, as the window shows it.
        m_reading = Reading();
        reportReading();
        throw;
    }
    reportReading();
}

void Player::reportReading() {
    const Progress now = progressOf(m_reading);
    // The news goes out after the record is updated: a listener may ask again.
    const Progress was = std::exchange(m_reported, now);
    const qint64 positionMs = std::llround(now.positionMs);
    const qint64 lengthMs = std::llround(now.lengthMs);
    if (now.fileName != was.fileName || now.discTrack != was.discTrack)
        emit openChanged(now.fileName, now.discTrack);
    if (lengthMs != std::llround(was.lengthMs))
        emit lengthChanged(lengthMs);
    if (positionMs != std::llround(was.positionMs))
        emit positionChanged(positionMs);
    if (now.status != was.status)
        emit playbackChanged(now.status);
}
