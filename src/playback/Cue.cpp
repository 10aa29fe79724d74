// Cue forward and cue review by the interval typed into Edit1, and the entry of
// that interval.
#include "app/TMainForm.h"
#include "platform/VistrelError.h"
#include "playback/PlaybackText.h"
#include "ui_main_form.h"

#include <charconv>
#include <limits>

namespace {

// The interval box's text as a whole number: leading blanks, an optional sign
// and digits, nothing else, within the range of a 32-bit integer.
qint64 WholeNumber(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    while (p != end && *p == ' ')
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    qint64 value = 0;
    const char* digits = p;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            break;
    }
    if (negative)
        value = -value;
    const bool valid = p == end && p != digits && value >= std::numeric_limits<qint32>::min() &&
                       value <= std::numeric_limits<qint32>::max();
    if (!valid)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// The number at the start of the text: leading blanks, an optional sign,
// digits, an optional decimal part and exponent. Nothing usable, or a value
// out of range, gives 0.
double LeadingNumber(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    const char* p = begin;
    while (p != end && *p == ' ')
        ++p;
    const char* number = p;
    if (p != end && (*p == '+' || *p == '-'))
        ++p;
    if (p == end || *p < '0' || *p > '9')
        return 0;
    // from_chars takes no leading '+'.
    if (*number == '+')
        ++number;
    double value = 0;
    const auto [last, error] = std::from_chars(number, end, value, std::chars_format::general);
    (void)last;
    return error == std::errc() ? value : 0;
}

} // namespace

void TMainForm::FwdBtnClick() {
    const MediaRoute route = State.Route;
    if (route == mrOther && MediaPlayer1->Enabled())
        MediaPlayer1->Step();
    if (MovieControlRoute(route) && Movie1->Enabled())
        Movie1->SetCurrentPosition(Movie1->CurrentPosition() + State.CueInterval);
    // MIDI: whole seconds, taken only while more than the step remains.
    if (route == mrAudio && MediaPlayer1->Enabled()) {
        State.WasPlaying = MediaPlayer1->Mode() == mpPlaying;
        const qint64 step = WholeNumber(ui->Edit1->text()) * 1000;
        if (MediaPlayer1->Length() - step > MediaPlayer1->Position())
            MediaPlayer1->SetPosition(MediaPlayer1->Position() +
                                      WholeNumber(ui->Edit1->text()) * 1000);
        if (State.WasPlaying)
            MediaPlayer1->Play();
    }
}

void TMainForm::RewBtnClick() {
    const MediaRoute route = State.Route;
    if (route != mrMovie && MediaPlayer1->Enabled())
        MediaPlayer1->Back();
    if (MovieControlRoute(route) && Movie1->Enabled())
        Movie1->SetCurrentPosition(Movie1->CurrentPosition() - State.CueInterval);
    // MIDI: whole seconds, taken only while the position is further than the
    // step from the start.
    if (route == mrAudio && MediaPlayer1->Enabled()) {
        State.WasPlaying = MediaPlayer1->Mode() == mpPlaying;
        const qint64 step = WholeNumber(ui->Edit1->text()) * 1000;
        if (step < MediaPlayer1->Position())
            MediaPlayer1->SetPosition(MediaPlayer1->Position() -
                                      WholeNumber(ui->Edit1->text()) * 1000);
        if (State.WasPlaying)
            MediaPlayer1->Play();
    }
}

void TMainForm::CueForward1Click() {
    FwdBtnClick();
}
void TMainForm::CueReview1Click() {
    RewBtnClick();
}

// Judged on every change of the text, also while it is typed. An interval of 0
// or one longer than the media resets the box to 1 in the unit shown; writing
// that text runs this handler once more, where it stands.
void TMainForm::Edit1Change() {
    const MediaRoute route = State.Route;
    if (!(route == mrMovie || route == mrWavAudio || (route == mrOther && Movie1->Enabled())))
        return;
    State.CueInterval = LeadingNumber(ui->Edit1->text());
    if (Movie1->Duration() < State.CueInterval || State.CueInterval == 0) {
        State.CueInterval = 1.0;
        ui->Edit1->setText(FixedText(1.0, Movie1->DisplayMode() == 0 ? 2 : 0, 12));
    }
}
