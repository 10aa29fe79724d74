/*
 * Imitates the movie control with public fields and a log. Getters pass through get() and setters
 * and commands through call(), which count or record the access and then throw if a test asked for
 * it, before any field is read or changed. SetFileName() marks an open as pending, and deliver()
 * settles it, reached directly, from the event loop or through finishOpen(). Playback moves only
 * in advance(), which emits no signal, so its effect is seen by reading state and position.
 */
#include "fakes/FakeMovie.h"

#include "platform/VistrelError.h"

#include <QMetaObject>
#include <QPainter>

FakeMovie::FakeMovie(QWidget* parent) : TActiveMovie(parent) {}

void FakeMovie::paintEvent(QPaintEvent*) {
    if (frame.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), frame);
}
FakeMovie::~FakeMovie() = default;

void FakeMovie::throwOnNext(const QString& what, const QString& message) {
    // Insert replaces an earlier message for the same name, so at most one throw waits per name.
    m_throwNext.insert(what, message);
}

int FakeMovie::callCount(const QString& name) const {
    int n = 0;
    for (const QString& c : calls) {
        // Only the part before the first colon is compared, so an argument that itself holds
        // colons does no harm.
        if (c.section(QLatin1Char(':'), 0, 0) == name)
            ++n;
    }
    return n;
}

void FakeMovie::clearLog() {
    calls.clear();
    reads.clear();
}

void FakeMovie::get(const char* name) const {
    const QString key = QString::fromLatin1(name);
    ++reads[key];
    // The getter's own name goes before "*get", and that before "*". Only the entry that matched
    // is used up; the others wait for a later access.
    for (const QString& k : {key, QStringLiteral("*get"), QStringLiteral("*")}) {
        auto it = m_throwNext.find(k);
        if (it != m_throwNext.end()) {
            const QString message = it.value();
            m_throwNext.erase(it);
            throw VistrelError(message);
        }
    }
}

void FakeMovie::call(const QString& name, const QString& argument) {
    // A null argument logs the bare name, while an empty one still gets its colon: SetFileName("")
    // is logged as "SetFileName:".
    calls.append(argument.isNull() ? name : name + QLatin1Char(':') + argument);
    for (const QString& k : {name, QStringLiteral("*")}) {
        auto it = m_throwNext.find(k);
        if (it != m_throwNext.end()) {
            const QString message = it.value();
            m_throwNext.erase(it);
            throw VistrelError(message);
        }
    }
}

void FakeMovie::deliver() {
    // Cleared before the signals, so a slot that sets another file name from inside them keeps the
    // pending mark of its own open.
    m_pending = false;
    if (openFails) {
        state = Stopped;
        emit OnError(errorSCode, errorDescription, errorSource);
        return;
    }
    state = Paused;
    // The size is taken before the signal, so a slot can already lay out around the picture.
    resize(pictureSize);
    emit OnOpenComplete();
}

bool FakeMovie::finishOpen() {
    if (!m_pending)
        return false;
    deliver();
    return true;
}

void FakeMovie::raiseError(int sCode, const QString& description, const QString& source) {
    emit OnError(sCode, description, source);
}

void FakeMovie::advance(double seconds) {
    if (state != Running || duration <= 0)
        return;
    position += seconds;
    // With duration 10, playCount 2 and position 9, advancing by 3 gives 12: one play is done and
    // the position wraps to 2. Advancing by 9 more gives 11: the second play is done, so it stops
    // at 10 and the count starts afresh. The loop lets one large step cover several plays.
    while (position >= duration) {
        ++m_playsDone;
        if (m_playsDone < playCount) {
            position -= duration;
        } else {
            position = duration;
            state = Stopped;
            m_playsDone = 0;
            break;
        }
    }
}

QString FakeMovie::FileName() const {
    get("FileName");
    return fileName;
}

void FakeMovie::SetFileName(const QString& name) {
    call(QStringLiteral("SetFileName"), name);
    fileName = name;
    // A new name drops an open still under way, and an empty name starts none in its place.
    m_pending = false;
    if (name.isEmpty())
        return;
    position = 0;
    m_playsDone = 0;
    state = Stopped;
    m_pending = true;
    // Each open has its own number. If a second file is set before the event loop runs, the first
    // queued call finds a newer number and does nothing; if finishOpen() came first, m_pending is
    // already false.
    const quint64 serial = ++m_openSerial;
    switch (openTiming) {
    case Timing::Nested:
        deliver();
        break;
    case Timing::Queued:
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                if (m_pending && serial == m_openSerial)
                    deliver();
            },
            Qt::QueuedConnection);
        break;
    case Timing::Manual:
        break;
    }
}

double FakeMovie::Duration() const {
    get("Duration");
    return duration;
}

double FakeMovie::CurrentPosition() const {
    get("CurrentPosition");
    return position;
}

void FakeMovie::SetCurrentPosition(double value) {
    call(QStringLiteral("SetCurrentPosition"), QString::number(value));
    position = value;
}

int FakeMovie::PlayCount() const {
    get("PlayCount");
    return playCount;
}

void FakeMovie::SetPlayCount(int count) {
    call(QStringLiteral("SetPlayCount"), QString::number(count));
    playCount = count;
}

double FakeMovie::SelectionStart() const {
    get("SelectionStart");
    return selectionStart;
}

void FakeMovie::SetSelectionStart(double value) {
    call(QStringLiteral("SetSelectionStart"), QString::number(value));
    selectionStart = value;
}

int FakeMovie::CurrentState() const {
    get("CurrentState");
    return state;
}

double FakeMovie::Rate() const {
    get("Rate");
    return rate;
}

void FakeMovie::SetRate(double value) {
    call(QStringLiteral("SetRate"), QString::number(value));
    rate = value;
}

int FakeMovie::DisplayMode() const {
    get("DisplayMode");
    return displayMode;
}

void FakeMovie::SetDisplayMode(int mode) {
    call(QStringLiteral("SetDisplayMode"), QString::number(mode));
    displayMode = mode;
}

int FakeMovie::MovieWindowSize() const {
    get("MovieWindowSize");
    return movieWindowSize;
}

void FakeMovie::SetMovieWindowSize(int size) {
    call(QStringLiteral("SetMovieWindowSize"), QString::number(size));
    movieWindowSize = size;
    auto it = windowSizes.constFind(size);
    if (it != windowSizes.constEnd())
        resize(*it);
}

bool FakeMovie::FullScreenMode() const {
    get("FullScreenMode");
    return fullScreen;
}

void FakeMovie::SetFullScreenMode(bool on) {
    call(QStringLiteral("SetFullScreenMode"), on ? QStringLiteral("1") : QStringLiteral("0"));
    fullScreen = on;
}

void FakeMovie::Run() {
    call(QStringLiteral("Run"));
    // Running again from the end starts over, otherwise the next advance() would end the play at
    // once.
    if (position >= duration)
        position = 0;
    state = Running;
}

void FakeMovie::Pause() {
    call(QStringLiteral("Pause"));
    state = Paused;
}

void FakeMovie::Stop() {
    call(QStringLiteral("Stop"));
    state = Stopped;
    // Stopping returns to the start of the selection, which is 0 only while none is set.
    position = selectionStart;
}

QImage FakeMovie::CurrentFrame() const {
    get("CurrentFrame");
    return frame;
}

bool FakeMovie::HasVideo() const {
    get("HasVideo");
    // The name counts from SetFileName() on, so this can be true while the open is still pending.
    return hasVideo && !fileName.isEmpty();
}
