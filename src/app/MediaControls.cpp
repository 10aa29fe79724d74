/*
 * Turns what a desktop client asks for into the window's own commands, and the player's last
 * report into a MediaControlsState. Read builds that state afresh on every call; the toggling,
 * seeking and positioning methods consult it before they act. Commands check Accepting first, then
 * enter the window's RunHandler and ask there whether the command is still reachable. Read is also
 * the one place that changes m_trackKey and m_trackSerial, so a new track id appears when a read
 * first sees other media.
 */
#include "app/MediaControls.h"

#include "core/Player.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Milliseconds as the desktop counts time: whole microseconds, none below 0.
qint64 MsToUs(double ms) {
    // NaN and the infinities end here too, as llround has no defined result for them.
    if (!std::isfinite(ms) || ms <= 0)
        return 0;
    // The cap lies just under the largest qint64 (about 9.22e18), so the rounding cannot overflow.
    // As an example, 1.5 ms gives 1500.
    return std::llround(std::min(ms * 1000, 9e18));
}

} // namespace

MediaControls::MediaControls(WindowCommands& window) : m_window(window) {}

bool MediaControls::Accepting() const {
    return !m_window.player().ending() && QApplication::activeModalWidget() == nullptr;
}

bool MediaControls::reachable(WindowCommands::Command command) const {
    return m_window.player().reachable(command);
}

// The media as the player last reported it: the engine and the name.
QString MediaControls::trackKey(const Player::Progress& report) const {
    // All tracks of a disc share one key, so going from track to track keeps the serial; Read adds
    // the track number to the id instead.
    if (report.discTrack > 0)
        return QStringLiteral("cd");
    // The prefix makes the same file count as different media when the other engine serves it.
    return (m_window.player().movieServes() ? QStringLiteral("movie:")
                                            : QStringLiteral("device:")) +
           report.fileName;
}

MediaControlsState MediaControls::Read() {
    using Command = WindowCommands::Command;
    const Player& player = m_window.player();
    MediaControlsState s;
    s.canPlay = reachable(Command::Play);
    s.canPause = reachable(Command::Pause);
    s.canGoNext = reachable(Command::Forward);
    s.canGoPrevious = reachable(Command::Rewind);
    const bool canCue = reachable(Command::CueForward) && reachable(Command::CueReview);
    // Without reachable speeds all three rates keep their default of 1.0, which tells clients that
    // the rate is fixed.
    if (player.speedsReachable()) {
        s.minimumRate = 0.5;
        s.maximumRate = 2.0;
        s.rate = player.rate();
    }
    const Player::Progress& report = player.report();
    s.hasTrack = report.hasMedia;
    const QString& fileName = report.fileName;
    const int discTrack = report.discTrack;
    if (discTrack > 0) {
        s.title = report.trackTitle.isEmpty()
                      ? QCoreApplication::translate("MediaControls", "Track %1").arg(discTrack)
                      : report.trackTitle;
        s.artist = report.trackPerformer;
    }
    s.lengthUs = MsToUs(report.lengthMs);
    s.positionUs = MsToUs(report.positionMs);
    s.status = report.status == Player::Progress::Status::Playing  ? QStringLiteral("Playing")
               : report.status == Player::Progress::Status::Paused ? QStringLiteral("Paused")
                                                                   : QStringLiteral("Stopped");
    s.moviePlaying = report.moviePlaying;

    if (s.hasTrack) {
        const QString key = trackKey(report);
        // The serial moves only when the key differs from the last one seen: files A, B, A get 1,
        // 2, 3, while A read twice keeps its number. The key is kept while no media is there, so
        // the same media coming back has its old id.
        if (key != m_trackKey) {
            m_trackKey = key;
            ++m_trackSerial;
        }
        s.trackId = QStringLiteral("/org/vistrel/media%1").arg(m_trackSerial);
        // If track 3 of a disc is the first media seen, the id is /org/vistrel/media1/track3.
        if (discTrack > 0)
            s.trackId += QStringLiteral("/track%1").arg(discTrack);
        if (!fileName.isEmpty()) {
            s.title = QFileInfo(fileName).fileName();
            s.url = QString::fromUtf8(QUrl::fromLocalFile(fileName).toEncoded());
        }
    }
    // An unknown length arrives as 0 and rules seeking out, since Seek and SetPosition both
    // measure against the length.
    s.canSeek = canCue && s.hasTrack && s.lengthUs > 0;
    return s;
}

void MediaControls::runCommand(WindowCommands::Command command) {
    if (!Accepting())
        return;
    // Reachability is asked inside the handler, directly before the command runs, and not taken
    // from an earlier Read.
    m_window.RunHandler([&] {
        if (reachable(command))
            m_window.RunCommand(command);
    });
}

void MediaControls::Play() {
    if (Read().status != QLatin1String("Playing"))
        runCommand(WindowCommands::Command::Play);
}

void MediaControls::Pause() {
    // The window's Pause resumes a paused device: only a playing one pauses.
    if (Read().status == QLatin1String("Playing"))
        runCommand(WindowCommands::Command::Pause);
}

// A stopped player takes the Play branch as well, not only a paused one.
void MediaControls::PlayPause() {
    if (Read().status == QLatin1String("Playing"))
        runCommand(WindowCommands::Command::Pause);
    else
        runCommand(WindowCommands::Command::Play);
}

void MediaControls::Stop() {
    runCommand(WindowCommands::Command::Stop);
}

void MediaControls::Next() {
    runCommand(WindowCommands::Command::Forward);
}

void MediaControls::Previous() {
    runCommand(WindowCommands::Command::Rewind);
}

// The positional step of the cue commands: the same kinds, engines and
// switches, to a position rather than by the interval.
void MediaControls::seekTo(qint64 positionUs) {
    // The division is done in double, so fractions of a millisecond survive: 1500 us becomes 1.5
    // ms.
    m_window.player().seekTo(double(positionUs) / 1000);
}

bool MediaControls::Seek(qint64 offsetUs) {
    if (!Accepting())
        return false;
    const MediaControlsState s = Read();
    if (!s.canSeek)
        return false;
    // Compares with the time left rather than adding first, so a huge offset from a client cannot
    // overflow. With a length of 10 s and a position of 8 s, an offset of 3 s exceeds the 2 s left
    // and goes to Next; exactly 2 s still seeks, to the end. Next returns false here because the
    // track changes instead of the position jumping.
    if (offsetUs > s.lengthUs - s.positionUs) {
        Next();
        return false;
    }
    // From 8 s, an offset of -9 s gives 0 and one of -3 s gives 5 s.
    const qint64 target = offsetUs < -s.positionUs ? 0 : s.positionUs + offsetUs;
    bool moved = false;
    m_window.RunHandler([&] {
        if (reachable(WindowCommands::Command::CueForward)) {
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
    // The id must match the current one, so a request made for an earlier track cannot move the
    // new one. Positions out of range are dropped, not clamped as in Seek.
    if (!s.canSeek || trackId != s.trackId || positionUs < 0 || positionUs > s.lengthUs)
        return false;
    bool moved = false;
    m_window.RunHandler([&] {
        if (reachable(WindowCommands::Command::CueForward)) {
            seekTo(positionUs);
            moved = true;
        }
    });
    return moved;
}

void MediaControls::SetRate(double rate) {
    // NaN has to be stopped here: both range comparisons below are false for it, so it would pass
    // them.
    if (!Accepting() || !std::isfinite(rate))
        return;
    // Must come before the range test, which would discard 0 as too slow.
    if (rate == 0) {
        Pause();
        return;
    }
    if (rate < 0.5 || rate > 2.0)
        return;
    m_window.RunHandler([&] {
        if (m_window.player().speedsReachable())
            m_window.ChooseSpeed(rate);
    });
}

QString MediaControls::LocalFileOf(const QString& uri) {
    QString path;
    const QUrl url(uri);
    // A file URI naming another host yields no path. A plain absolute path is taken literally,
    // without percent-decoding.
    if (url.isValid() && url.scheme() == QLatin1String("file") &&
        (url.host().isEmpty() || url.host() == QLatin1String("localhost")))
        path = url.toLocalFile();
    else if (uri.startsWith(QLatin1Char('/')))
        path = uri;
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return QString();
    return path;
}

// The result says whether the URI names a usable local file, not whether it was opened: it is true
// even when commands are not being accepted.
bool MediaControls::OpenUri(const QString& uri) {
    const QString path = LocalFileOf(uri);
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    if (Accepting()) {
        m_window.RunHandler([&] {
            if (reachable(WindowCommands::Command::Open))
                m_window.OpenNamedFile(path);
        });
    }
    return true;
}

// Skips the Accepting check, so the request reaches the window even while a dialog is open; Quit
// does not skip it.
void MediaControls::Raise() {
    m_window.Raise();
}

void MediaControls::Quit() {
    runCommand(WindowCommands::Command::Exit);
}
