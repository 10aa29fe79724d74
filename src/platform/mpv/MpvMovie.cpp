/*
 * Ties the two halves of the movie control together: the session's signals are passed to the
 * presentation and, for an opened or failed file, on to the form as events. The form's calls go to
 * the half that holds the matter, with checks and the making of the player added here where
 * needed. The queued start after the window's first paint and the calls that need a player or view
 * sooner meet in start(), which does its work once. The session starts before the presentation,
 * because the view is built on the session's player.
 */
#include "platform/mpv/MpvMovie.h"

#include "platform/Engines.h"
#include "platform/UiPost.h"
#include "platform/VistrelError.h"
#include "platform/audio/SinkWake.h"
#include "platform/mpv/MpvLog.h"
#include "platform/mpv/MpvViewChoice.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>

MpvMovie::MpvMovie(std::shared_ptr<MpvLibrary> library, QWidget* parent)
    : TActiveMovie(parent), m_session(std::move(library)), m_presentation(*this, m_session) {
    // Both branches of paintControl() cover the whole control, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_session, &MpvSession::fileChanged, this, [this] { m_presentation.fileChanged(); });
    connect(&m_session, &MpvSession::pictureSizeChanged, this,
            [this] { m_presentation.pictureSizeChanged(); });
    // The control takes its new size before OnOpenComplete goes out, so a handler that reads the
    // size finds the opened file's.
    connect(&m_session, &MpvSession::opened, this, [this] {
        m_presentation.fileOpened();
        emit OnOpenComplete();
    });
    connect(&m_session, &MpvSession::failed, this, [this](const MpvSession::Failure& failure) {
        emit OnError(failure.code, failure.description, QString::fromLatin1(ErrorSource));
    });
    startAfterFirstPaint();
}

MpvMovie::~MpvMovie() {
    // With QT_LOGGING_RULES="vistrel.movie.info=true" the program tells, as
    // it ends, how the movie's frames went: what a benchmark reads from
    // outside, and where to look when frames were dropped.
    if (lcMovie().isInfoEnabled() && m_session.isRunning()) {
        const FrameCounts counts = frameCounts();
        qCInfo(lcMovie).noquote() << QStringLiteral("frames of the movie: shown %1 dropped %2; %3")
                                         .arg(counts.shown)
                                         .arg(counts.dropped)
                                         .arg(m_presentation.drawingCounts());
    }
}

void MpvMovie::start() {
    if (m_session.isStarted())
        return;
    // A start by a direct call comes before the paint; the filter has no more use then.
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = nullptr;
    QElapsedTimer clock;
    clock.start();
    m_session.start();
    m_presentation.start();
    qCInfo(lcMovie) << "player and view made in" << clock.elapsed() << "ms";
}

void MpvMovie::startAfterFirstPaint() {
    if (m_session.isStarted())
        return;
    // For a control without a parent, window() is the control itself, which then watches its own
    // paint.
    QWidget* top = window();
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);
}

bool MpvMovie::event(QEvent* event) {
    // The form moves the control into its panel after making it: watch the
    // window it is in now.
    if (event->type() == QEvent::ParentChange)
        startAfterFirstPaint();
    return TActiveMovie::event(event);
}

bool MpvMovie::eventFilter(QObject* watched, QEvent* event) {
    // Dropping the filter at the first paint keeps later paints from queueing more starts. Should
    // a direct call make the player before the queued start() runs, that one returns at once.
    if (watched == m_watchedWindow.data() && event->type() == QEvent::Paint) {
        // The window is on the screen: start once this paint is done, from
        // the event loop.
        m_watchedWindow->removeEventFilter(this);
        UiPost::queue(this, [this] { start(); });
    }
    return TActiveMovie::eventFilter(watched, event);
}

void MpvMovie::SetFileName(const QString& fileName) {
    start();
    m_session.setFileName(fileName);
    if (isVisible())
        m_presentation.awaitOpenGl();
}

void MpvMovie::Run() {
    // Read before run(), which may change the state. Run on a movie that already plays, or with no
    // file open, leaves the sound sink alone.
    const bool starting = m_session.file().opened && m_session.currentState() != Running;
    m_session.run();
    // The sound, and the movie's clock with it, starts only once the sound
    // server serves the player's stream.
    if (starting)
        WakeIdleSoundSink();
}

void MpvMovie::SetMovieWindowSize(int size) {
    // A refused size, such as 5, leaves the current one in force.
    if (size < 0 || size > 4)
        throw VistrelError(tr("Invalid movie window size %1").arg(size));
    m_presentation.setWindowSize(size);
}

void MpvMovie::SetFullScreenMode(bool on) {
    // Entering moves the view into another window, so the view must exist; leaving needs no
    // player.
    if (on)
        start();
    m_presentation.setFullScreen(on);
}

bool MpvMovie::softwareRendering() {
    start();
    return m_presentation.softwareRendering();
}

MpvMovie::FrameCounts MpvMovie::frameCounts() const {
    return {m_presentation.framesShown(), m_session.framesDropped()};
}

void MpvMovie::showEvent(QShowEvent*) {
    m_presentation.awaitOpenGl();
}

void MpvMovie::resizeEvent(QResizeEvent*) {
    m_presentation.controlResized();
}

void MpvMovie::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_presentation.paintControl(painter);
}

bool MpvMovie::HasVideo() const {
    return m_session.file().opened && m_session.file().hasVideo;
}

bool PrepareMovieControl() {
    return prepareMovieRendering();
}

TActiveMovie* CreateMovieControl(std::shared_ptr<MpvLibrary> mpv, QWidget* parent) {
    return new MpvMovie(std::move(mpv), parent);
}
