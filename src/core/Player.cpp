#include "core/Player.h"

#include "core/CueNumbers.h"
#include "platform/TActiveMovie.h"
#include "platform/mci/MciLog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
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

// The kinds by extension, in the exact forms the table knows.
struct ExtensionKind {
    const char* extension;
    Player::Kind kind;
};
constexpr ExtensionKind ExtensionKinds[] = {
    {".CDA", Player::Kind::CDAudio},    {".cda", Player::Kind::CDAudio},
    {".MID", Player::Kind::MIDI},       {".mid", Player::Kind::MIDI},
    {".RMI", Player::Kind::MIDI},       {".rmi", Player::Kind::MIDI},
    {".MP3", Player::Kind::MPEGAudio},  {".mp3", Player::Kind::MPEGAudio},
    {".MP2", Player::Kind::MPEGAudio},  {".mp2", Player::Kind::MPEGAudio},
    {".MPA", Player::Kind::MPEGAudio},  {".mpa", Player::Kind::MPEGAudio},
    {".AIFF", Player::Kind::AIFF},      {".aiff", Player::Kind::AIFF},
    {".WAV", Player::Kind::WAV},        {".wav", Player::Kind::WAV},
    {".AVI", Player::Kind::VideoAVI},   {".avi", Player::Kind::VideoAVI},
    {".MPG", Player::Kind::MPEGVideo},  {".mpg", Player::Kind::MPEGVideo},
    {".MPE", Player::Kind::MPEGVideo},  {".mpe", Player::Kind::MPEGVideo},
    {".MPV", Player::Kind::MPEGVideo},  {".mpv", Player::Kind::MPEGVideo},
    {".MPEG", Player::Kind::MPEGVideo}, {".mpeg", Player::Kind::MPEGVideo},
    {".MOV", Player::Kind::QuickTime},  {".mov", Player::Kind::QuickTime},
    {".QT", Player::Kind::QuickTime},   {".qt", Player::Kind::QuickTime},
};

// What choosing a kind sets up.
struct KindSetup {
    MediaRoute route;
    std::optional<TMPDeviceTypes> deviceType;
    bool hidesMovie;   // the kind never shows a picture
    bool offersCueBox; // the cue interval can be typed before the media opens
    bool seconds;      // movie positions show in seconds
    bool opensDisc;
};
KindSetup SetupOf(Player::Kind kind) {
    using K = Player::Kind;
    switch (kind) {
    case K::CDAudio:
        return {mrCD, dtCDAudio, true, false, false, true};
    case K::MIDI:
        return {mrAudio, dtSequencer, true, false, false, false};
    case K::WAV:
    case K::MPEGAudio:
    case K::AIFF:
        return {mrWavAudio, std::nullopt, false, false, true, false};
    case K::VideoAVI:
        return {mrMovie, dtAVIVideo, false, true, false, false};
    case K::MPEGVideo:
    case K::QuickTime:
        return {mrMovie, std::nullopt, false, true, false, false};
    case K::Other:
        break;
    }
    return {mrOther, std::nullopt, false, false, false, false};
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
    connect(&m_movie, &TActiveMovie::OnOpenComplete, this,
            [this] { runEvent([this] { movieOpenCompleted(); }); });
    connect(&m_movie, &TActiveMovie::OnError, this,
            [this](int, const QString& description, const QString&) {
                runEvent([this, description] { movieFailed(description); });
            });
    connect(&m_device, &TMediaPlayer::OnNotify, this,
            [this] { runEvent([this] { deviceNotified(); }); });
    connect(&m_device, &TMediaPlayer::OnOpenComplete, this,
            [this] { runEvent([this] { deviceOpenCompleted(); }); });
    connect(&m_device, &TMediaPlayer::OnOpenError, this, [this](const QString& message) {
        runEvent([this, message] { deviceOpenFailed(message); });
    });
}

void Player::runEvent(const std::function<void()>& event) {
    if (m_runEvent) {
        m_runEvent(event);
        return;
    }
    try {
        event();
    } catch (const std::exception& e) {
        qCWarning(lcMci) << "An engine's event failed:" << e.what();
    }
}

Player::Kind Player::KindOfExtension(const QString& extension) {
    for (const ExtensionKind& form : ExtensionKinds) {
        if (extension == QLatin1String(form.extension))
            return form.kind;
    }
    return Kind::Other;
}

QString Player::ExtensionOf(const QString& fileName) {
    const qsizetype nameStart =
        std::max({fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')),
                  fileName.lastIndexOf(QLatin1Char(':'))}) +
        1;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= nameStart ? fileName.mid(dot) : QString();
}

void Player::setLoaded(Loaded loaded) {
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged(loaded);
}

bool Player::playPressed() const {
    return onDevice() && m_device.Notify();
}

// --- choosing the kind -----------------------------------------------------------

void Player::choose(Kind kind) {
    if (m_ending)
        return;
    const KindSetup setup = SetupOf(kind);
    if (setup.hidesMovie)
        m_movie.hide();
    m_kind = kind;
    m_route = setup.route;
    if (setup.deviceType)
        m_device.SetDeviceType(*setup.deviceType);
    poll();
    if (setup.offersCueBox) {
        Offers offers = m_offers;
        offers.cueBox = true;
        setOffers(offers);
    }
    emit kindChosen(kind);
    // Sampled audio counts in seconds: a control counting frames switches
    // once, and the unit switch is not offered for the while.
    if (setup.seconds && movieUnit() == 1) {
        m_movie.SetDisplayMode(0);
        Offers offers = m_offers;
        offers.units = false;
        setOffers(offers);
        emit unitChanged(m_movie.DisplayMode());
    }
    if (setup.opensDisc)
        openDisc();
}

void Player::chooseNothing() {
    m_kind.reset();
    m_route = mrNone;
    poll();
}

// --- opening -------------------------------------------------------------------

void Player::closeForOpen() {
    // A device left switched on without open media (a fallback that had no
    // file name) has nothing to stop.
    if ((m_route == mrAudio || m_route == mrCD || m_route == mrOther) && onDevice() &&
        m_device.IsOpen()) {
        stop();
        showDevice();
        withdrawOffers();
        closeDevice();
    }
}

void Player::open(const QString& fileName) {
    if (m_ending)
        return;
    switchOff();
    m_fileName = fileName;
    m_extension = ExtensionOf(fileName);
    emit opening(fileName);
    choose(KindOfExtension(m_extension));
    if (m_ending)
        return;
    // The route's open follows the choice; the disc, opened by its choice,
    // opens once more here.
    switch (m_route) {
    case mrMovie:
    case mrWavAudio:
        giveToMovie();
        break;
    case mrCD:
        openDisc();
        break;
    case mrAudio:
        openFileOnDevice(true);
        break;
    case mrOther:
        openOther();
        break;
    case mrNone:
        break;
    }
}

void Player::switchOff() {
    m_device.SetNotify(false);
    m_device.SetEnabled(false);
    m_movie.SetEnabled(false);
    setLoaded(Loaded::Nothing);
    m_movie.hide();
    poll();
}

// Video and sampled audio: the movie control takes the file; its open-complete
// may come while the name is given.
void Player::giveToMovie() {
    m_device.SetEnabled(false);
    m_movie.SetEnabled(true);
    setLoaded(Loaded::MovieControl);
    m_movie.show();
    m_movie.SetFileName(m_fileName);
    if (m_ending)
        return;
    offerOnMovie(m_route == mrMovie);
}

// The movie control has the file: its commands, without shuffle, and capture
// and units only with a picture.
void Player::offerOnMovie(bool picture) {
    offerAll();
    Offers offers = m_offers;
    offers.shuffle = false;
    if (!picture)
        offers.capture = offers.units = false;
    setOffers(offers);
    emit mediaTaken(m_route);
    poll();
}

// A file on the device, opened and left waiting for Play: MIDI, or the Other
// kind after the movie control failed (without the cue box).
void Player::openFileOnDevice(bool cueBox) {
    switchToDevice(m_fileName);
    if (m_fileName.isEmpty())
        return;
    openDeviceGuarded([this, cueBox] {
        Offers offers = noMovieCommands();
        offers.shuffle = false;
        offers.cueBox = offers.cueBox && cueBox;
        setOffers(offers);
        showDevice();
    });
}

// The audio CD, opened as a whole and started at once on its first track.
void Player::openDisc() {
    switchToDevice(QString());
    openDeviceGuarded([this] {
        m_cdCurrentTrack = 1;
        m_cdPlayTrack = 1;
        Offers offers = noMovieCommands();
        offers.cueBox = false;
        offers.cue = false;
        setOffers(offers);
        poll();
        followDisc();
        if (m_ending)
            return;
        play();
    });
}

// Any other file: the movie control first; after it has reported an error,
// the MCI device. An error raised while the control takes the file name runs
// the fallback at once, and this open then ends on the device once more.
void Player::openOther() {
    // The control counts as switched on from here: its open-complete, or its
    // error, may arrive while the name is being given.
    m_device.SetFileName(m_fileName);
    setLoaded(Loaded::MovieControl);
    m_movie.show();
    m_movie.SetFileName(m_fileName);
    if (m_ending)
        return;
    const bool fellBack = m_loaded == Loaded::Device;
    m_device.SetEnabled(false);
    m_movie.SetEnabled(true);
    offerOnMovie(false);
    if (fellBack)
        openFileOnDevice(false);
}

void Player::switchToDevice(const QString& fileName) {
    m_movie.SetEnabled(false);
    m_device.SetEnabled(true);
    setLoaded(Loaded::Device);
    m_device.SetFileName(fileName);
    poll();
}

template <class Steps> void Player::openDeviceGuarded(Steps steps) {
    try {
        openDevice();
        offerAll();
        steps();
    } catch (const std::exception& e) {
        // The box says what every failed open says; the log says why.
        qCWarning(lcMci).noquote()
            << "The device could not open" << m_device.FileName() << "-" << e.what();
        fail(OpenFailure::Device);
    }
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
    poll();
}

void Player::closeDevice() {
    m_device.Close();
    m_device.SetEnabled(false);
    setLoaded(Loaded::Nothing);
    poll();
}

void Player::fail(OpenFailure failure, const QString& description) {
    if (m_ending)
        return;
    m_ending = true;
    emit ended();
    poll();
    emit openFailed(failure, m_extension, description);
}

// --- the engines' events -------------------------------------------------------

// The file is open: the window fits itself around the picture; the movie waits
// paused.
void Player::movieOpenCompleted() {
    if (m_loaded == Loaded::MovieControl)
        setLoaded(Loaded::Movie);
    // The open is over: an error the control reports later has no file to hand
    // to the device, which is switched on with nothing to open.
    m_fileName.clear();
    poll();
    emit movieReady();
    m_movie.Pause();
}

void Player::movieFailed(const QString& description) {
    if (m_route == mrOther) {
        openFileOnDevice(false);
        return;
    }
    fail(OpenFailure::Movie, description);
}

// A play that ran to its end restarts while loop is on (the device rewinds
// first).
void Player::deviceNotified() {
    if (replaysAfterNotice())
        play();
}

// The media the device opened is known now: its length and state show, as
// right after an open that knew them at once.
void Player::deviceOpenCompleted() {
    if (m_ending || !onDevice() || (m_route != mrAudio && m_route != mrOther))
        return;
    poll();
    showDevice();
}

// The device found it cannot open the media after all: reported as an open
// that fails at once is.
void Player::deviceOpenFailed(const QString& message) {
    if (m_ending)
        return;
    qCWarning(lcMci).noquote() << "The device could not open" << m_device.FileName() << "-"
                               << message;
    fail(OpenFailure::Device);
}

// --- what can be done ----------------------------------------------------------

void Player::setOffers(Offers offers) {
    if (offers == m_offers)
        return;
    m_offers = offers;
    emit reachableChanged();
}

void Player::offerAll() {
    setOffers({true, true, true, true, true, true, true, true});
}

// On the device: no sizes, speeds, units or capture.
Player::Offers Player::noMovieCommands() const {
    Offers offers = m_offers;
    offers.sizes = offers.speeds = offers.units = offers.capture = false;
    return offers;
}

bool Player::reachable(Command command) const {
    switch (command) {
    case Command::Open:
    case Command::Exit:
        return true;
    case Command::CueForward:
    case Command::CueReview:
        return m_offers.cue;
    case Command::Shuffle:
        return m_offers.shuffle;
    case Command::Capture:
        return m_offers.capture;
    case Command::CueBox:
        return m_offers.cueBox;
    case Command::Units:
        return m_offers.units;
    case Command::Sizes:
        return m_offers.sizes;
    case Command::Speeds:
        return m_offers.speeds;
    case Command::Play:
    case Command::Pause:
    case Command::Stop:
    case Command::Forward:
    case Command::Rewind:
    case Command::Loop:
        break;
    }
    return m_offers.transport;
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
    if (m_route == mrCD)
        emit discPlayStarted();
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

// On the disc, stopped, the device moves a track; the display shows the new
// track before play goes on (as it was: no shuffle pick, no notice asked).
// Next goes to the start of the next track; the first Previous to the start of
// this track (of the one before within the first second), the second to the
// start of the track before that.
void Player::stepDiscTrack(bool next) {
    m_device.Stop();
    if (next) {
        m_device.Next();
    } else {
        m_device.Previous();
        m_device.Previous();
    }
    findCurrentTrack();
    poll();
    followDisc();
    if (!m_ending)
        m_device.Play();
}

void Player::forward() {
    if (m_route == mrCD && onDevice())
        stepDiscTrack(true);
    if (m_ending)
        return;
    if (movieServes())
        m_movie.SetCurrentPosition(m_movie.Duration());
    if (m_route == mrAudio && onDevice()) {
        m_device.Stop();
        m_device.SetPosition(m_device.Length());
    }
    poll();
}

void Player::rewind() {
    if (m_route == mrCD && onDevice())
        stepDiscTrack(false);
    if (m_ending)
        return;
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

// The track whose start the device now stands on becomes the current track;
// away from every track start it stays as it was.
void Player::findCurrentTrack() {
    const qint64 position = m_device.PositionMs();
    for (int i = 1; i <= m_cdTrackCount; ++i) {
        if (m_device.TrackPositionMs(i) == position)
            m_cdCurrentTrack = i;
    }
}

// --- options -------------------------------------------------------------------

void Player::toggleLoop() {
    m_loopOn = !m_loopOn;
    emit loopChanged(m_loopOn);
}

void Player::toggleShuffle() {
    m_shuffleOn = !m_shuffleOn;
    emit shuffleChanged(m_shuffleOn);
    if (m_shuffleOn)
        choose(Kind::CDAudio);
}

// --- the status tick -------------------------------------------------------------

void Player::show(const Display& display) {
    if (m_tickDisplay) {
        const bool ejected = m_tickDisplay->ejected;
        *m_tickDisplay = display;
        m_tickDisplay->ejected = ejected;
        return;
    }
    emit displayed(display);
}

void Player::showDevice() {
    Display display;
    display.of = Display::Of::Device;
    display.reading = m_reading;
    show(display);
    // Loop: within the last 100 ms, and once standing at the end, play again.
    if (replaysAtEnd())
        play();
}

void Player::followDisc() {
    Display display;
    display.of = Display::Of::Disc;
    display.disc = discDisplay();
    show(display);
    // End of the last track: the disc starts again with loop or shuffle on.
    // The second test sees the disc as the first one's reopen left it.
    if (atEndOfLastTrack() && m_loopOn)
        choose(Kind::CDAudio);
    if (!m_ending && atEndOfLastTrack() && m_shuffleOn)
        choose(Kind::CDAudio);
}

Player::Display Player::tick() {
    Display shown;
    // A failed open has been reported and the program is ending.
    if (m_ending)
        return shown;
    struct During {
        Display*& slot;
        ~During() { slot = nullptr; }
    } during{m_tickDisplay};
    m_tickDisplay = &shown;
    pollForDisplay();
    const MediaRoute route = m_route;
    if ((route == mrAudio || route == mrOther) && playPressed())
        showDevice();
    if (MovieControlRoute(route) && movieOpen()) {
        Display display;
        display.of = Display::Of::Movie;
        display.reading = m_reading;
        show(display);
        applyLoopToMovie();
    }
    if (route == mrCD && playPressed()) {
        if (m_reading.deviceMode != mpOpen) {
            if (m_discEjected)
                choose(Kind::CDAudio);
            if (m_ending)
                return shown;
            followDisc();
            if (m_ending)
                return shown;
            // The disc has played on into another track than the one picked:
            // pick again.
            if (picksAgain()) {
                stopDevice();
                play();
            }
            // Stopped on the last track with loop on: start the disc again.
            if (restartsStoppedDisc())
                choose(Kind::CDAudio);
            if (m_ending)
                return shown;
            m_discEjected = false;
        }
        if (m_reading.deviceMode == mpOpen) {
            stopDevice();
            shown.ejected = true;
            m_discEjected = true;
        }
    }
    return shown;
}

// Other notified commands complete successfully too - a Pause or a Stop right
// after Play - and must not undo themselves; nor does a notice that arrives
// after the device was closed or switched off. Stopped at the end counts as the
// loop rule of the display counts it: within the last 100 ms.
bool Player::replaysAfterNotice() const {
    return m_device.NotifyValue() == nvSuccessful && m_loopOn && onDevice() && m_device.IsOpen() &&
           m_device.Mode() == mpStopped && m_device.PositionMs() >= m_device.LengthMs() - 100;
}

// MIDI and other device media within their last 100 ms with loop on.
bool Player::replaysAtEnd() const {
    // A device still opening its media has no end yet.
    return m_reading.devicePositionMs >= m_reading.deviceLengthMs - 100 && m_loopOn &&
           m_reading.deviceMode != mpNotReady;
}

bool Player::picksAgain() const {
    return m_cdPlayTrack != m_cdCurrentTrack && m_shuffleOn;
}

bool Player::restartsStoppedDisc() const {
    return m_reading.deviceMode == mpStopped && m_cdCurrentTrack == m_cdTrackCount && m_loopOn;
}

// The time shown has reached the length of the last track.
bool Player::atEndOfLastTrack() const {
    return m_cdTrackTimeMs == m_cdTrackLengthMs && m_cdCurrentTrack == m_cdTrackCount;
}

void Player::stopDevice() {
    m_device.Stop();
    poll();
}

// Loop on a movie is 255 plays, written on every display.
void Player::applyLoopToMovie() {
    m_movie.SetPlayCount(m_loopOn ? 255 : 1);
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

// The disc by the last reading: the length shown is the current track's before
// the current track follows the position.
Player::DiscReading Player::discDisplay() {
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

// --- the movie -------------------------------------------------------------------

int Player::movieUnit() const {
    return m_movie.DisplayMode();
}

void Player::switchMovieUnit() {
    m_movie.SetDisplayMode(m_movie.DisplayMode() == 0 ? 1 : 0);
    emit unitChanged(m_movie.DisplayMode());
}

void Player::setRate(double rate) {
    m_movie.SetRate(rate);
    if (rate == m_rate)
        return;
    m_rate = rate;
    emit rateChanged(rate);
}

namespace {
// The movie's window size of each step; step 5 is full screen at the original
// size.
constexpr int SizeOfStep[] = {0, 1, 2, 3, 4, 0};
constexpr int SizeSteps = int(std::size(SizeOfStep));
constexpr int FullScreenStep = 5;
} // namespace

void Player::nextSize() {
    const int state = m_movie.CurrentState();
    const double position = m_movie.CurrentPosition();
    m_movie.Stop();

    m_sizeStep = (m_sizeStep + 1) % SizeSteps;
    if (m_sizeStep == 0)
        m_movie.SetFullScreenMode(false);
    m_movie.SetMovieWindowSize(SizeOfStep[m_sizeStep]);
    emit sizeChanged(m_sizeStep);
    if (m_sizeStep == FullScreenStep)
        m_movie.SetFullScreenMode(true);

    m_movie.SetCurrentPosition(position);
    if (state == TActiveMovie::Paused)
        m_movie.Pause();
    else if (state == TActiveMovie::Running)
        m_movie.Run();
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
