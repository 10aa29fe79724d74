// The 100 ms status poll and the three status displays: the audio CD, other
// media in the MCI device, and media in the movie control.
#include "app/TMainForm.h"
#include "app/form/PlaybackText.h"
#include "ui_main_form.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// Mode names of the CD display, indexed by the device's Mode.
const char* const ModeNames[] = {"Not ready", "Stopped", "Playing", "Recording",
                                 "Seeking",   "Paused",  "Open"};

// "m:ss" of whole seconds: minutes never padded, seconds with a leading zero
// below 10.
QString MinutesSeconds(qint64 ms) {
    const qint64 seconds = ms / 1000;
    return QString::number(seconds / 60) + QLatin1Char(':') +
           QString::number(seconds % 60).rightJustified(2, QLatin1Char('0'));
}

// A millisecond count as the seconds text (empty below one second) and the
// hundredths text; the count is cut, not rounded.
struct MsTexts {
    QString seconds;
    QString hundredths;
};
MsTexts MillisecondTexts(qint64 ms) {
    const QString digits = QString::number(std::max<qint64>(ms, 0)).rightJustified(3, '0');
    const qsizetype split = digits.size() - 3;
    return {digits.left(split), digits.mid(split, 2)};
}

} // namespace

// Shows num / den * 100 on the gauge rounded half
// to even and held within 0..100. A zero length shows 0.
void TMainForm::setGauge(double num, double den) {
    double percent = den != 0 ? num / den * 100 : 0;
    if (std::isnan(percent))
        percent = 0;
    ui->PosGuage->SetProgress(int(std::nearbyint(std::clamp(percent, 0.0, 100.0))));
}

QString FileNamePart(const QString& path) {
    return QFileInfo(path).fileName();
}

QString FixedText(double value, int decimals, int width) {
    return QString::number(value, 'f', decimals).rightJustified(width, QLatin1Char(' '));
}

void TMainForm::Timer1Timer() {
    // A failed open has been reported and the program is ending; a reopen of
    // the disc below that fails ends the tick as well.
    if (m_player->ending())
        return;
    const MediaRoute route = m_player->route();
    if ((route == mrAudio || route == mrOther) && m_player->devicePolled())
        MIDIDisplay();
    if (MovieControlRoute(route) && m_player->movieOpen())
        MovieDisplay();
    if (route == mrCD && m_player->devicePolled()) {
        if (m_player->deviceMode() != mpOpen) {
            if (m_player->discEjected())
                reopenDisc();
            if (m_player->ending())
                return;
            CDDisplay();
            if (m_player->ending())
                return;
            ShuffleCheck();
            LoopCheck();
            if (m_player->ending())
                return;
            m_player->setDiscEjected(false);
        }
        if (m_player->deviceMode() == mpOpen) {
            m_player->stopDevice();
            ui->NowPlayLabel->setText(QStringLiteral("CD Audio Disc"));
            ui->FilePlaying->setText(QStringLiteral("has been ejected."));
            m_player->setDiscEjected(true);
        }
    }
    ButtonUpdate();
}

void TMainForm::CDDisplay() {
    ui->FilePlaying->setText(QStringLiteral("CD Audio File"));

    const Player::DiscReading disc = m_player->readDisc();
    if (disc.pausedLook)
        ui->NowPlayLabel->setText(QStringLiteral("Now Paused: "));
    else
        ui->NowPlayLabel->setText(QStringLiteral("Now ") + QLatin1String(ModeNames[disc.mode]) +
                                  QStringLiteral(": "));

    ui->TotalFrames->setText(QStringLiteral("Number of Tracks is ") +
                             QString::number(disc.trackCount));
    ui->CurrentPosition->setText(QStringLiteral("Current Track is ") +
                                 QString::number(disc.lengthTrack));
    ui->TrackLength->setText(QStringLiteral("Track Length is ") +
                             MinutesSeconds(disc.trackLengthMs));
    ui->Time->setText(QStringLiteral("Total Disc Length is ") + MinutesSeconds(disc.discLengthMs));
    ui->SilverPanel->setCaption(QStringLiteral("Current Time in Track ") +
                                MinutesSeconds(disc.trackTimeMs));

    setGauge(double(disc.trackTimeMs / 1000), double(disc.trackLengthMs / 1000));

    // End of the last track: the disc starts again with loop or shuffle on.
    // The second test sees the disc as the first one's reopen left it.
    if (m_player->atEndOfLastTrack() && m_player->loopOn())
        reopenDisc();
    if (!m_player->ending() && m_player->atEndOfLastTrack() && m_player->shuffleOn())
        reopenDisc();
}

void TMainForm::MIDIDisplay() {
    const qint64 length = m_player->deviceLengthMs();
    const qint64 position = m_player->devicePositionMs();
    const MsTexts lengthText = MillisecondTexts(length);
    const MsTexts positionText = MillisecondTexts(position);

    ui->CurrentPosition->setText(QStringLiteral("Current Position in "));
    ui->TotalFrames->setText(QStringLiteral("File Length in "));
    ui->Time->setText(QStringLiteral("Seconds: ") + lengthText.seconds + QLatin1Char('.') +
                      lengthText.hundredths + QLatin1Char(' '));
    ui->TrackLength->setText(QStringLiteral("Seconds: ") + positionText.seconds + QLatin1Char('.') +
                             positionText.hundredths + QLatin1Char(' '));

    setGauge(double(position), double(length));

    // Four tests, each reading the device afresh; a later match wins.
    QString state;
    if (m_player->deviceMode() == mpPaused)
        state = QStringLiteral("Now Paused: ");
    if (m_player->deviceMode() == mpStopped && m_player->devicePositionMs() > 0)
        state = QStringLiteral("Now Paused: ");
    if (m_player->deviceMode() == mpStopped && m_player->devicePositionMs() == 0)
        state = QStringLiteral("Now Stopped: ");
    if (m_player->deviceMode() == mpPlaying)
        state = QStringLiteral("Now Playing: ");
    if (!state.isNull())
        ui->NowPlayLabel->setText(state);

    ui->FilePlaying->setText(FileNamePart(m_player->deviceFileName()));

    // Loop: within the last 100 ms, and once standing at the end, play again.
    if (m_player->replaysAtEnd())
        startPlay();
}

void TMainForm::MovieDisplay() {
    switch (m_player->movieState()) {
    case TActiveMovie::Stopped:
        ui->NowPlayLabel->setText(QStringLiteral("Now Stopped: "));
        break;
    case TActiveMovie::Paused:
        ui->NowPlayLabel->setText(QStringLiteral("Now Paused: "));
        break;
    case TActiveMovie::Running:
        ui->NowPlayLabel->setText(QStringLiteral("Now Playing: "));
        break;
    default:
        break;
    }

    const double position = m_player->moviePosition();
    const double duration = m_player->movieDuration();
    setGauge(position, duration);

    const QString positionText = FixedText(position, State.PositionDecimals, 6).left(12);
    const QString lengthText = FixedText(duration, State.PositionDecimals, 6).left(12);
    ui->CurrentPosition->setText(QStringLiteral("Current Position "));
    ui->TrackLength->setText(QStringLiteral("in ") + State.PositionUnitText + positionText);
    ui->Time->setText(State.PositionUnitText + lengthText);

    m_player->applyLoopToMovie();
}
