// The 100 ms status poll and the three status displays: the audio CD, other
// media in the MCI device, and media in the movie control.
#include "app/TMainForm.h"
#include "playback/PlaybackText.h"
#include "ui_main_form.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// Mode names of the CD display, indexed by the device's Mode.
const char* const ModeNames[] = {"Not ready", "Stopped", "Playing", "Recording",
                                 "Seeking",   "Paused",  "Open"};

// Byte i of a packed MCI value (byte 0 the least significant).
int PackedByte(qint64 packed, int i) {
    return int((quint64(packed) >> (8 * i)) & 0xFF);
}

// "m:ss": minutes never padded, seconds with a leading zero below 10.
QString MinutesSeconds(int minutes, int seconds) {
    return QString::number(minutes) + QLatin1Char(':') +
           QString::number(seconds).rightJustified(2, QLatin1Char('0'));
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

// Shows num / den * 100 on the gauge rounded half to even and held within
// 0..100. A zero length shows 0.
void SetGauge(TMainForm& form, double num, double den) {
    double percent = den != 0 ? num / den * 100 : 0;
    if (std::isnan(percent))
        percent = 0;
    form.ui->PosGuage->SetProgress(int(std::nearbyint(std::clamp(percent, 0.0, 100.0))));
}

} // namespace

QString FileNamePart(const QString& path) {
    return QFileInfo(path).fileName();
}

QString FixedText(double value, int decimals, int width) {
    return QString::number(value, 'f', decimals).rightJustified(width, QLatin1Char(' '));
}

void TMainForm::Timer1Timer() {
    // A failed open has been reported and the program is ending; a reopen of
    // the disc below that fails ends the tick as well.
    if (Ending)
        return;
    const MediaRoute route = State.Route;
    // A device is polled from its first Play on (Notify set).
    const auto devicePolled = [this] { return MediaPlayer1->Enabled() && MediaPlayer1->Notify(); };

    if ((route == mrAudio || route == mrOther) && devicePolled())
        MIDIDisplay();
    if (MovieControlRoute(route) && Movie1->Enabled() && State.MovieOpened)
        MovieDisplay();
    if (route == mrCD && devicePolled()) {
        if (MediaPlayer1->Mode() != mpOpen) {
            if (State.DiscEjected)
                CDAudio1Click();
            if (Ending)
                return;
            CDDisplay();
            if (Ending)
                return;
            ShuffleCheck();
            LoopCheck();
            if (Ending)
                return;
            State.DiscEjected = false;
        }
        if (MediaPlayer1->Mode() == mpOpen) {
            MediaPlayer1->Stop();
            ui->NowPlayLabel->setText(QStringLiteral("CD Audio Disc"));
            ui->FilePlaying->setText(QStringLiteral("has been ejected."));
            State.DiscEjected = true;
        }
    }
    ButtonUpdate();
}

void TMainForm::CDDisplay() {
    ui->FilePlaying->setText(QStringLiteral("CD Audio File"));

    // The device reports a paused disc as stopped: stopped away from the start
    // of a track reads as paused.
    const TMPModes mode = MediaPlayer1->Mode();
    if (State.CDTrackTimeText != QLatin1String("0:00") && mode == mpStopped)
        ui->NowPlayLabel->setText(QStringLiteral("Now Paused: "));
    else
        ui->NowPlayLabel->setText(QStringLiteral("Now ") + QLatin1String(ModeNames[mode]) +
                                  QStringLiteral(": "));

    const qint64 trackLength = MediaPlayer1->TrackLength(State.CDCurrentTrack);
    const int trackSeconds = PackedByte(trackLength, 0) * 60 + PackedByte(trackLength, 1);
    State.CDTrackLengthText =
        MinutesSeconds(PackedByte(trackLength, 0), PackedByte(trackLength, 1));

    State.CDTrackCount = MediaPlayer1->Tracks();
    ui->TotalFrames->setText(QStringLiteral("Number of Tracks is ") +
                             QString::number(State.CDTrackCount));
    ui->CurrentPosition->setText(QStringLiteral("Current Track is ") +
                                 QString::number(State.CDCurrentTrack));
    ui->TrackLength->setText(QStringLiteral("Track Length is ") + State.CDTrackLengthText);

    const qint64 discLength = MediaPlayer1->Length();
    ui->Time->setText(QStringLiteral("Total Disc Length is ") +
                      MinutesSeconds(PackedByte(discLength, 0), PackedByte(discLength, 1)));

    MediaPlayer1->SetTimeFormat(tfTMSF);
    const qint64 position = MediaPlayer1->Position();
    State.CDCurrentTrack = PackedByte(position, 0);
    const int minutes = PackedByte(position, 1);
    const int seconds = PackedByte(position, 2);
    State.CDTrackTimeText = MinutesSeconds(minutes, seconds);
    ui->SilverPanel->setCaption(QStringLiteral("Current Time in Track ") + State.CDTrackTimeText);

    SetGauge(*this, minutes * 60 + seconds, trackSeconds);

    // End of the track: the last track restarts the disc with loop or shuffle
    // on. The second test sees the texts as the first one's reopen left them.
    if (State.CDTrackTimeText == State.CDTrackLengthText && State.LoopOn &&
        State.CDCurrentTrack == State.CDTrackCount)
        CDAudio1Click();
    if (!Ending && State.CDTrackTimeText == State.CDTrackLengthText && State.ShuffleOn &&
        State.CDCurrentTrack == State.CDTrackCount)
        CDAudio1Click();
}

void TMainForm::MIDIDisplay() {
    MediaPlayer1->SetTimeFormat(tfMilliseconds);
    const qint64 length = MediaPlayer1->Length();
    const qint64 position = MediaPlayer1->Position();
    const MsTexts lengthText = MillisecondTexts(length);
    const MsTexts positionText = MillisecondTexts(position);

    ui->CurrentPosition->setText(QStringLiteral("Current Position in "));
    ui->TotalFrames->setText(QStringLiteral("File Length in "));
    ui->Time->setText(QStringLiteral("Seconds: ") + lengthText.seconds + QLatin1Char('.') +
                      lengthText.hundredths + QLatin1Char(' '));
    ui->TrackLength->setText(QStringLiteral("Seconds: ") + positionText.seconds + QLatin1Char('.') +
                             positionText.hundredths + QLatin1Char(' '));

    SetGauge(*this, double(position), double(length));

    // Four tests, each reading the device afresh; a later match wins.
    QString state;
    if (MediaPlayer1->Mode() == mpPaused)
        state = QStringLiteral("Now Paused: ");
    if (MediaPlayer1->Mode() == mpStopped && MediaPlayer1->Position() > 0)
        state = QStringLiteral("Now Paused: ");
    if (MediaPlayer1->Mode() == mpStopped && MediaPlayer1->Position() == 0)
        state = QStringLiteral("Now Stopped: ");
    if (MediaPlayer1->Mode() == mpPlaying)
        state = QStringLiteral("Now Playing: ");
    if (!state.isNull())
        ui->NowPlayLabel->setText(state);

    ui->FilePlaying->setText(FileNamePart(MediaPlayer1->FileName()));

    // Loop: within the last 100 ms, and once standing at the end, play again.
    if (MediaPlayer1->Position() >= MediaPlayer1->Length() - 100 && State.LoopOn)
        PlayBtnClick();
}

void TMainForm::MovieDisplay() {
    switch (Movie1->CurrentState()) {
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

    const double position = Movie1->CurrentPosition();
    const double duration = Movie1->Duration();
    SetGauge(*this, position, duration);

    const QString positionText = FixedText(position, State.PositionDecimals, 6).left(12);
    const QString lengthText = FixedText(duration, State.PositionDecimals, 6).left(12);
    ui->CurrentPosition->setText(QStringLiteral("Current Position "));
    ui->TrackLength->setText(QStringLiteral("in ") + State.PositionUnitText + positionText);
    ui->Time->setText(State.PositionUnitText + lengthText);

    // Loop on a movie is 255 plays; written on every display.
    Movie1->SetPlayCount(State.LoopOn ? 255 : 1);
}
