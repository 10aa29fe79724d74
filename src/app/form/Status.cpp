// The 100 ms status tick and the three status displays: the audio CD, other
// media in the MCI device, and media in the movie control. The player reads
// the engines and applies its rules; the displays show what it found.
#include "app/TMainForm.h"
#include "app/form/PlaybackText.h"
#include "ui_main_form.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// The CD display's state label for each of the device's Modes.
const char* const ModeLabels[] = {QT_TRANSLATE_NOOP("TMainForm", "Now Not ready: "),
                                  QT_TRANSLATE_NOOP("TMainForm", "Now Stopped: "),
                                  QT_TRANSLATE_NOOP("TMainForm", "Now Playing: "),
                                  QT_TRANSLATE_NOOP("TMainForm", "Now Recording: "),
                                  QT_TRANSLATE_NOOP("TMainForm", "Now Seeking: "),
                                  QT_TRANSLATE_NOOP("TMainForm", "Now Paused: "),
                                  QT_TRANSLATE_NOOP("TMainForm", "Now Open: ")};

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
    // the disc in the tick that fails ends the tick as well.
    if (m_player->ending())
        return;
    const Player::Display display = m_player->tick();
    if (m_player->ending())
        return;
    showDisplay(display);
    ButtonUpdate();
}

void TMainForm::showDisplay(const Player::Display& display) {
    switch (display.of) {
    case Player::Display::Of::Disc:
        CDDisplay(display.disc);
        break;
    case Player::Display::Of::Device:
        MIDIDisplay(display.reading);
        break;
    case Player::Display::Of::Movie:
        MovieDisplay(display.reading);
        break;
    case Player::Display::Of::Nothing:
        break;
    }
    if (display.ejected) {
        ui->NowPlayLabel->setText(tr("CD Audio Disc"));
        ui->FilePlaying->setText(tr("has been ejected."));
    }
}

void TMainForm::CDDisplay(const Player::DiscReading& disc) {
    ui->FilePlaying->setText(tr("CD Audio File"));

    if (disc.pausedLook)
        ui->NowPlayLabel->setText(tr("Now Paused: "));
    else
        ui->NowPlayLabel->setText(tr(ModeLabels[disc.mode]));

    ui->TotalFrames->setText(tr("Number of Tracks is %1").arg(disc.trackCount));
    ui->CurrentPosition->setText(tr("Current Track is %1").arg(disc.lengthTrack));
    ui->TrackLength->setText(tr("Track Length is %1").arg(MinutesSeconds(disc.trackLengthMs)));
    ui->Time->setText(tr("Total Disc Length is %1").arg(MinutesSeconds(disc.discLengthMs)));
    ui->SilverPanel->setCaption(
        tr("Current Time in Track %1").arg(MinutesSeconds(disc.trackTimeMs)));

    setGauge(double(disc.trackTimeMs / 1000), double(disc.trackLengthMs / 1000));
}

void TMainForm::MIDIDisplay(const Player::Reading& reading) {
    const qint64 length = reading.deviceLengthMs;
    const qint64 position = reading.devicePositionMs;
    const MsTexts lengthText = MillisecondTexts(length);
    const MsTexts positionText = MillisecondTexts(position);

    ui->CurrentPosition->setText(tr("Current Position in "));
    ui->TotalFrames->setText(tr("File Length in "));
    ui->Time->setText(tr("Seconds: ") + lengthText.seconds + QLatin1Char('.') +
                      lengthText.hundredths + QLatin1Char(' '));
    ui->TrackLength->setText(tr("Seconds: ") + positionText.seconds + QLatin1Char('.') +
                             positionText.hundredths + QLatin1Char(' '));

    setGauge(double(position), double(length));

    // Stopped away from the start shows as paused; a stopped position below
    // the start, and the other modes, leave the label as it is.
    const TMPModes mode = reading.deviceMode;
    QString state;
    if (mode == mpPaused || (mode == mpStopped && position > 0))
        state = tr("Now Paused: ");
    else if (mode == mpStopped && position == 0)
        state = tr("Now Stopped: ");
    else if (mode == mpPlaying)
        state = tr("Now Playing: ");
    if (!state.isNull())
        ui->NowPlayLabel->setText(state);

    ui->FilePlaying->setText(FileNamePart(reading.deviceFileName));
}

void TMainForm::MovieDisplay(const Player::Reading& reading) {
    switch (reading.movieState) {
    case TActiveMovie::Stopped:
        ui->NowPlayLabel->setText(tr("Now Stopped: "));
        break;
    case TActiveMovie::Paused:
        ui->NowPlayLabel->setText(tr("Now Paused: "));
        break;
    case TActiveMovie::Running:
        ui->NowPlayLabel->setText(tr("Now Playing: "));
        break;
    default:
        break;
    }

    const double position = reading.moviePosition;
    const double duration = reading.movieDuration;
    setGauge(position, duration);

    const QString positionText = FixedText(position, State.PositionDecimals, 6).left(12);
    const QString lengthText = FixedText(duration, State.PositionDecimals, 6).left(12);
    ui->CurrentPosition->setText(tr("Current Position "));
    ui->TrackLength->setText(tr("in %1").arg(State.PositionUnitText + positionText));
    ui->Time->setText(State.PositionUnitText + lengthText);
}
