#include "app/MediaControls.h"

#include "app/TMainForm.h"
#include "playback/PlaybackText.h"
#include "ui_main_form.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr double MicrosecondsPerSecond = 1e6;

qint64 SecondsToUs(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return std::llround(std::min(seconds * MicrosecondsPerSecond, 9e18));
}

struct Speed {
    QAction* entry;
    double rate;
};

// The four speed entries of the Movie menu.
std::array<Speed, 4> Speeds(Ui::TMainForm& ui) {
    return {{{ui.MS05X, 0.5}, {ui.MS10X, 1.0}, {ui.MS15X, 1.5}, {ui.MS20X, 2.0}}};
}

// Reads the movie control in seconds whatever unit the window shows, and
// puts the unit back.
class SecondsUnit {
public:
    explicit SecondsUnit(TActiveMovie& movie) : m_movie(movie), m_mode(movie.DisplayMode()) {
        if (m_mode != 0)
            m_movie.SetDisplayMode(0);
    }
    ~SecondsUnit() {
        if (m_mode == 0)
            return;
        try {
            m_movie.SetDisplayMode(m_mode);
        } catch (...) {
            // The control failed on the way back; the window's next reading
            // reports it.
        }
    }
    SecondsUnit(const SecondsUnit&) = delete;
    SecondsUnit& operator=(const SecondsUnit&) = delete;

private:
    TActiveMovie& m_movie;
    int m_mode;
};

// The same for the MCI device's time format: milliseconds while it is read.
class MillisecondFormat {
public:
    explicit MillisecondFormat(TMediaPlayer& device)
        : m_device(device), m_format(device.TimeFormat()) {
        if (m_format != tfMilliseconds)
            m_device.SetTimeFormat(tfMilliseconds);
    }
    ~MillisecondFormat() {
        if (m_format == tfMilliseconds)
            return;
        try {
            m_device.SetTimeFormat(m_format);
        } catch (...) {
            // As above.
        }
    }
    MillisecondFormat(const MillisecondFormat&) = delete;
    MillisecondFormat& operator=(const MillisecondFormat&) = delete;

private:
    TMediaPlayer& m_device;
    TMPTimeFormats m_format;
};

bool DeviceRoute(MediaRoute route) {
    return route == mrAudio || route == mrOther || route == mrCD;
}

} // namespace

MediaControls::MediaControls(TMainForm& form) : m_form(form) {}

bool MediaControls::Accepting() const {
    return !m_form.Ending && QApplication::activeModalWidget() == nullptr;
}

QString MediaControls::trackKey() const {
    const MediaRoute route = m_form.State.Route;
    if (route == mrCD)
        return QStringLiteral("cd");
    if (MovieControlRoute(route) && m_form.Movie1->Enabled())
        return QStringLiteral("movie:") + m_form.Movie1->FileName();
    return QStringLiteral("device:") + m_form.MediaPlayer1->FileName();
}

MediaControlsState MediaControls::Read() {
    Ui::TMainForm& ui = *m_form.ui;
    MediaControlsState s;
    s.canPlay = ui.Play1->isEnabled();
    s.canPause = ui.Pause1->isEnabled();
    s.canGoNext = ui.Forward1->isEnabled();
    s.canGoPrevious = ui.Rewind1->isEnabled();
    const bool canCue = ui.CueForward1->isEnabled() && ui.CueReview1->isEnabled();
    if (ui.MS10X->isEnabled()) {
        s.minimumRate = 0.5;
        s.maximumRate = 2.0;
        for (const Speed& speed : Speeds(ui)) {
            if (speed.entry->isChecked())
                s.rate = speed.rate;
        }
    }
    if (m_form.Ending)
        return s;

    const MediaRoute route = m_form.State.Route;
    TActiveMovie& movie = *m_form.Movie1;
    TMediaPlayer& device = *m_form.MediaPlayer1;
    QString fileName;
    int discTrack = 0;
    try {
        if (MovieControlRoute(route) && movie.Enabled() && m_form.State.MovieOpened) {
            s.hasTrack = true;
            fileName = movie.FileName();
            {
                SecondsUnit seconds(movie);
                s.lengthUs = SecondsToUs(movie.Duration());
                s.positionUs = SecondsToUs(movie.CurrentPosition());
            }
            const int state = movie.CurrentState();
            s.status = state == TActiveMovie::Running  ? QStringLiteral("Playing")
                       : state == TActiveMovie::Paused ? QStringLiteral("Paused")
                                                       : QStringLiteral("Stopped");
            // Sampled audio never holds the screen; other media only with a picture.
            s.moviePlaying = state == TActiveMovie::Running &&
                             (route == mrMovie || (route == mrOther && movie.HasVideo()));
        } else if (DeviceRoute(route) && device.Enabled() && device.IsOpen()) {
            s.hasTrack = true;
            MillisecondFormat milliseconds(device);
            const TMPModes mode = device.Mode();
            qint64 position = 0;
            qint64 length = 0;
            if (route == mrCD) {
                discTrack =
                    std::clamp(m_form.State.CDCurrentTrack, 1, std::max(device.Tracks(), 1));
                const qint64 start = device.TrackPosition(discTrack);
                length = device.TrackLength(discTrack);
                position = std::clamp<qint64>(device.Position() - start, 0, length);
                s.title = QStringLiteral("Track %1").arg(discTrack);
            } else {
                fileName = device.FileName();
                length = device.Length();
                position = std::clamp<qint64>(device.Position(), 0, std::max<qint64>(length, 0));
            }
            s.lengthUs = std::max<qint64>(length, 0) * 1000;
            s.positionUs = position * 1000;
            // As the window reads it: stopped away from the start is paused.
            s.status = mode == mpPlaying                     ? QStringLiteral("Playing")
                       : mode == mpPaused                    ? QStringLiteral("Paused")
                       : (mode == mpStopped && position > 0) ? QStringLiteral("Paused")
                                                             : QStringLiteral("Stopped");
        }
    } catch (...) {
        MediaControlsState nothing;
        nothing.canPlay = s.canPlay;
        nothing.canPause = s.canPause;
        nothing.canGoNext = s.canGoNext;
        nothing.canGoPrevious = s.canGoPrevious;
        nothing.rate = s.rate;
        nothing.minimumRate = s.minimumRate;
        nothing.maximumRate = s.maximumRate;
        return nothing;
    }

    if (s.hasTrack) {
        const QString key = trackKey();
        if (key != m_trackKey) {
            m_trackKey = key;
            ++m_trackSerial;
        }
        s.trackId = QStringLiteral("/org/vistrel/media%1").arg(m_trackSerial);
        if (discTrack > 0)
            s.trackId += QStringLiteral("/track%1").arg(discTrack);
        if (!fileName.isEmpty()) {
            s.title = QFileInfo(fileName).fileName();
            s.url = QString::fromUtf8(QUrl::fromLocalFile(fileName).toEncoded());
        }
    }
    s.canSeek = canCue && s.hasTrack && s.lengthUs > 0;
    return s;
}

void MediaControls::runCommand(QAction* entry, void (TMainForm::*handler)()) {
    if (!Accepting())
        return;
    m_form.RunHandler([&] {
        if (entry->isEnabled())
            (m_form.*handler)();
    });
}

void MediaControls::Play() {
    if (Read().status != QLatin1String("Playing"))
        runCommand(m_form.ui->Play1, &TMainForm::PlayBtnClick);
}

void MediaControls::Pause() {
    // The window's Pause resumes a paused device: only a playing one pauses.
    if (Read().status == QLatin1String("Playing"))
        runCommand(m_form.ui->Pause1, &TMainForm::PauseBtnClick);
}

void MediaControls::PlayPause() {
    if (Read().status == QLatin1String("Playing"))
        runCommand(m_form.ui->Pause1, &TMainForm::PauseBtnClick);
    else
        runCommand(m_form.ui->Play1, &TMainForm::PlayBtnClick);
}

void MediaControls::Stop() {
    runCommand(m_form.ui->Stop1, &TMainForm::StopBtnClick);
}

void MediaControls::Next() {
    runCommand(m_form.ui->Forward1, &TMainForm::ForwardBtnClick);
}

void MediaControls::Previous() {
    runCommand(m_form.ui->Rewind1, &TMainForm::RewindBtnClick);
}

// The positional step of the cue commands: the same routes, engines and
// switches, to a position rather than by the interval.
void MediaControls::seekTo(qint64 positionUs) {
    const MediaRoute route = m_form.State.Route;
    TActiveMovie& movie = *m_form.Movie1;
    TMediaPlayer& device = *m_form.MediaPlayer1;
    if (MovieControlRoute(route) && movie.Enabled()) {
        SecondsUnit seconds(movie);
        movie.SetCurrentPosition(double(positionUs) / MicrosecondsPerSecond);
    }
    if ((route == mrAudio || route == mrOther) && device.Enabled()) {
        MillisecondFormat milliseconds(device);
        const bool wasPlaying = device.Mode() == mpPlaying;
        device.SetPosition(positionUs / 1000);
        if (wasPlaying)
            device.Play();
    }
}

bool MediaControls::Seek(qint64 offsetUs) {
    if (!Accepting())
        return false;
    const MediaControlsState s = Read();
    if (!s.canSeek)
        return false;
    if (offsetUs > s.lengthUs - s.positionUs) {
        Next();
        return false;
    }
    const qint64 target = offsetUs < -s.positionUs ? 0 : s.positionUs + offsetUs;
    bool moved = false;
    m_form.RunHandler([&] {
        if (m_form.ui->CueForward1->isEnabled()) {
            seekTo(target);
            moved = true;
        }
    });
    return moved;
}

bool MediaControls::SetPosition(const QString& trackId, qint64 positionUs) {
    if (!Accepting())
        return false;
    const MediaControlsState s = Read();
    if (!s.canSeek || trackId != s.trackId || positionUs < 0 || positionUs > s.lengthUs)
        return false;
    bool moved = false;
    m_form.RunHandler([&] {
        if (m_form.ui->CueForward1->isEnabled()) {
            seekTo(positionUs);
            moved = true;
        }
    });
    return moved;
}

void MediaControls::SetRate(double rate) {
    if (!Accepting() || !std::isfinite(rate))
        return;
    if (rate == 0) {
        Pause();
        return;
    }
    if (rate < 0.5 || rate > 2.0)
        return;
    const auto speeds = Speeds(*m_form.ui);
    const Speed nearest = *std::min_element(speeds.begin(), speeds.end(), [rate](auto a, auto b) {
        return std::abs(a.rate - rate) < std::abs(b.rate - rate);
    });
    // The entry's own click: it runs its handler only while enabled.
    m_form.RunHandler([&] { nearest.entry->trigger(); });
}

QString MediaControls::LocalFileOf(const QString& uri) {
    QString path;
    const QUrl url(uri);
    if (url.isValid() && url.scheme() == QLatin1String("file") &&
        (url.host().isEmpty() || url.host() == QLatin1String("localhost")))
        path = url.toLocalFile();
    else if (uri.startsWith(QLatin1Char('/')))
        path = uri;
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return QString();
    return path;
}

bool MediaControls::OpenUri(const QString& uri) {
    const QString path = LocalFileOf(uri);
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    if (Accepting()) {
        m_form.RunHandler([&] {
            if (m_form.ui->Open1->isEnabled())
                m_form.OpenNamedFile(path);
        });
    }
    return true;
}

void MediaControls::Raise() {
    if (m_form.isMinimized())
        m_form.showNormal();
    m_form.show();
    m_form.raise();
    m_form.activateWindow();
}

void MediaControls::Quit() {
    runCommand(m_form.ui->Exit1, &TMainForm::Exit1Click);
}
