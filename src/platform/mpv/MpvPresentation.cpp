/*
 * Makes the view that draws the video, and keeps its place, size and visibility in step with the
 * session's file and with full screen. A view reports back through hooks: once it is ready the
 * session is told, and an OpenGL view that fails, or stays unready too long on an exposed window,
 * is replaced by a software one. The view widget is a child of either the control or the
 * full-screen window, and its current parent decides who sets its geometry. For audio-only media
 * the view is hidden and the program's picture is painted beneath it, by the control or by the
 * event filter.
 */
#include "platform/mpv/MpvPresentation.h"

#include "platform/UiPost.h"
#include "platform/mpv/MpvGlView.h"
#include "platform/mpv/MpvLog.h"
#include "platform/mpv/MpvSession.h"
#include "platform/mpv/MpvSwView.h"
#include "platform/mpv/MpvViewChoice.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace {

constexpr int AudioPictureSide = 64;
// How long a control on the screen waits for OpenGL before it draws in
// software.
constexpr int GlGraceMs = 3000;

} // namespace

MpvPresentation::MpvPresentation(QWidget& control, MpvSession& session)
    : m_control(control), m_session(session) {
    m_glGrace.setSingleShot(true);
    m_glGrace.setInterval(GlGraceMs);
    // The state may have changed during the wait, so it is looked at afresh. A window that is not
    // exposed, for instance a minimised one, gets another full wait instead of losing OpenGL for
    // good.
    connect(&m_glGrace, &QTimer::timeout, this, [this] {
        if (!m_session.waitingForView() || !m_view || m_view->isReady() || m_view->isSoftware())
            return;
        // Only a window on the screen gives OpenGL its chance.
        const QWindow* shown = m_control.window()->windowHandle();
        if (shown && shown->isExposed())
            viewFailed();
        else
            m_glGrace.start();
    });
}

// The view goes first, whichever window holds it, and takes itself out of that parent, so it is
// not deleted twice. The full-screen window has no parent to delete it and is freed here.
MpvPresentation::~MpvPresentation() {
    // The view frees the render context (with its OpenGL context current)
    // before the player goes.
    delete m_viewWidget;
    m_viewWidget = nullptr;
    m_view = nullptr;
    delete m_fullScreenWindow.data();
}

void MpvPresentation::start() {
    if (m_view)
        return;
    const MovieViewChoice choice = chooseMovieViewHere();
    qCInfo(lcMovie) << "movie view:" << (choice.view == MovieView::Software ? "software" : "OpenGL")
                    << "-" << choice.reason;
    createView(choice.view == MovieView::Software);
}

// Needs a player object even when the session is not running, since both kinds of view take a
// reference to it. Also called in mid-play by viewFailed(), so it must place the new view for the
// present mode.
void MpvPresentation::createView(bool software) {
    MpvView::Hooks hooks;
    // The hooks may come from inside initializeGL: act on them from the event
    // loop, with no OpenGL context current.
    hooks.ready = [this] { UiPost::queue(this, [this] { viewReady(); }); };
    // Not queued, unlike the other two: the session has been told by the time the hook returns to
    // the view.
    hooks.lost = [this] { m_session.viewLost(); };
    hooks.failed = [this] { UiPost::queue(this, [this] { viewFailed(); }); };
    MpvHandle* player = m_session.player();
    Q_ASSERT(player);
    if (!m_session.isRunning()) {
        // No player, nothing to show: a plain black software view stands in.
        software = true;
    }
    if (software) {
        // m_view and m_viewWidget point to the same object, once as a view and once as a widget;
        // it is deleted through m_viewWidget, and both must be changed together.
        auto* view = new MpvSwView(*player, hooks, &m_control);
        m_view = view;
        m_viewWidget = view;
    } else {
        auto* view = new MpvGlView(*player, hooks, &m_control);
        m_view = view;
        m_viewWidget = view;
    }
    m_viewWidget->setFocusPolicy(Qt::NoFocus);
    m_viewWidget->installEventFilter(this);
    // When OpenGL fails during full screen, the replacement joins the full-screen window's layout;
    // in the control it has no layout and gets its geometry by hand.
    if (m_fullScreen && m_fullScreenWindow)
        m_fullScreenWindow->layout()->addWidget(m_viewWidget);
    else
        m_viewWidget->setGeometry(m_control.rect());
    updateViewVisibility();
}

// Runs from the event loop, so the view that reported may have been replaced since; the present
// one is asked again.
void MpvPresentation::viewReady() {
    if (!m_view || !m_view->isReady())
        return;
    m_glGrace.stop();
    m_session.setViewReady(true);
}

// Can be reached both by the hook and by the grace timer. Whichever comes second finds a software
// view and does nothing, so the fall back happens once.
void MpvPresentation::viewFailed() {
    if (!m_view || m_view->isSoftware())
        return;
    // OpenGL cannot be had here: draw in software from now on.
    qCWarning(lcMovie) << "the OpenGL view cannot render here; drawing in software";
    // The session learns that the view is gone before it is destroyed, and the members are cleared
    // before the delete, so that code called back meanwhile finds no view instead of a dying one.
    m_session.setViewReady(false);
    QWidget* old = m_viewWidget;
    m_view = nullptr;
    m_viewWidget = nullptr;
    delete old;
    createView(true);
}

void MpvPresentation::setWindowSize(int size) {
    m_windowSize = size;
    applyPictureSize();
}

void MpvPresentation::fileChanged() {
    updateViewVisibility();
}

void MpvPresentation::fileOpened() {
    applyPictureSize();
    updateViewVisibility();
    m_control.update();
}

void MpvPresentation::pictureSizeChanged() {
    applyPictureSize();
}

// With no file open this is the control's present size. Step 1 makes a 320x240 video 640x480; step
// 0 keeps its own size.
QSize MpvPresentation::pictureSize() const {
    const auto& m_file = m_session.file();
    if (!m_file.opened)
        return m_control.size();
    if (!m_file.hasVideo)
        return {AudioPictureSide, AudioPictureSide};
    const auto w = double(m_file.displayWidth);
    const auto h = double(m_file.displayHeight);
    switch (m_windowSize) {
    case 1:
        return {int(2 * w), int(2 * h)};
    case 2:
    case 3:
    case 4: {
        // The largest picture of the video's shape that covers a sixteenth,
        // a quarter or a half of the screen.
        const int parts = m_windowSize == 2 ? 16 : m_windowSize == 3 ? 4 : 2;
        // Without a screen the video's own size stands in for it: step 3 then shows a 640x480
        // video at 320x240.
        const QScreen* s = m_control.screen();
        const QSize screenSize = s ? s->geometry().size() : QSize(int(w), int(h));
        const double area = double(screenSize.width()) * screenSize.height() / parts;
        // Both sides are scaled, so the area grows with the square of the scale, hence the root. A
        // 640x480 video at step 3 on a 1920x1080 screen: the area is 518400, the scale about
        // 1.299, and the picture 831x623 after rounding down.
        const double scale = std::sqrt(area / (w * h));
        return {int(std::floor(w * scale)), int(std::floor(h * scale))};
    }
    default:
        return {int(w), int(h)};
    }
}

// The view hears of the video's size even before the file is open, but the control is resized only
// for an open file. A size step chosen earlier is kept and takes effect when fileOpened() comes
// here.
void MpvPresentation::applyPictureSize() {
    const auto& file = m_session.file();
    if (m_view)
        m_view->videoSizeChanged(QSize(int(file.displayWidth), int(file.displayHeight)));
    if (file.opened)
        m_control.resize(pictureSize());
}

// With no file open the view stays visible. The full-screen window is repainted too, as the audio
// picture may have to appear on it or vanish.
void MpvPresentation::updateViewVisibility() {
    if (!m_viewWidget)
        return;
    // Audio-only media show our own picture, painted by the control itself.
    const bool audioOnly = m_session.file().opened && !m_session.file().hasVideo;
    m_viewWidget->setVisible(!audioOnly);
    if (m_fullScreenWindow)
        m_fullScreenWindow->update();
}

// Each call starts the wait over, so the control gets the full 3000 ms from the latest show or
// file request.
void MpvPresentation::awaitOpenGl() {
    // An OpenGL view gets its render context once shown; should that never
    // happen, the software view takes over after a while.
    if (m_session.waitingForView() && m_view && !m_view->isReady() && !m_view->isSoftware())
        m_glGrace.start();
}

// In full screen the view belongs to the other window, whose layout sizes it, and a resize of the
// control must not touch it.
void MpvPresentation::controlResized() {
    if (m_viewWidget && m_viewWidget->parentWidget() == &m_control)
        m_viewWidget->setGeometry(m_control.rect());
}

QImage MpvPresentation::audioPicture() {
    QImage picture(AudioPictureSide, AudioPictureSide, QImage::Format_RGB32);
    picture.fill(QColor(0x1c, 0x24, 0x48));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0xf0, 0xf0));
    // Two beamed eighth notes.
    auto head = [&p](QPointF centre) {
        p.save();
        p.translate(centre);
        p.rotate(-20);
        p.drawEllipse(QRectF(-7, -5, 14, 10));
        p.restore();
    };
    head({20, 46});
    head({44, 40});
    p.drawRect(QRectF(25, 16, 3, 30));
    p.drawRect(QRectF(49, 10, 3, 30));
    // The beam slants from the top of the left stem at (25, 16) to the outer edge of the right one
    // at (52, 10), 8 pixels thick throughout.
    QPainterPath beam;
    beam.moveTo(25, 16);
    beam.lineTo(52, 10);
    beam.lineTo(52, 18);
    beam.lineTo(25, 24);
    beam.closeSubpath();
    p.drawPath(beam);
    return picture;
}

// During full screen the audio picture is drawn on the full-screen window, and the control stays
// black.
void MpvPresentation::paintControl(QPainter& painter) {
    const auto& file = m_session.file();
    if (file.opened && !file.hasVideo && !m_fullScreen)
        painter.drawImage(m_control.rect(), audioPicture());
    else
        painter.fillRect(m_control.rect(), Qt::black);
}

QImage MpvPresentation::currentFrame() const {
    const auto& file = m_session.file();
    if (!file.opened)
        return {};
    if (!file.hasVideo)
        return audioPicture();
    return m_view ? m_view->picture() : QImage();
}

bool MpvPresentation::softwareRendering() const {
    return m_view && m_view->isSoftware();
}

qint64 MpvPresentation::framesShown() const {
    return m_view ? m_view->framesShown() : 0;
}

QString MpvPresentation::drawingCounts() const {
    // The cast gives null both for an OpenGL view and for no view, so m_view is asked again to
    // tell them apart.
    const auto* software = dynamic_cast<const MpvSwView*>(m_view);
    if (!software)
        return m_view ? QStringLiteral("OpenGL view") : QStringLiteral("no view");
    const MpvSwView::DrawCounts counts = software->drawCounts();
    return QStringLiteral("drawn %1 times by the software view, %2 by its drawing thread, "
                          "%3 into its own image")
        .arg(counts.renders)
        .arg(counts.direct)
        .arg(counts.renders - counts.direct);
}

void MpvPresentation::setFullScreen(bool on) {
    if (on == m_fullScreen)
        return;
    // Set before the switch, since code run during it reads the flag: paintControl(), and
    // eventFilter(), which lets the events of a window being left pass.
    m_fullScreen = on;
    if (on)
        enterFullScreen();
    else
        leaveFullScreen();
}

void MpvPresentation::enterFullScreen() {
    // The window is made once and afterwards only hidden, so later entries reuse it with its
    // layout and event filter.
    if (!m_fullScreenWindow) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setWindowTitle(window->tr("Vistrel"));
        window->setAutoFillBackground(true);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, Qt::black);
        window->setPalette(palette);
        window->setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        window->installEventFilter(this);
        m_fullScreenWindow = window;
    }
    QWidget* window = m_fullScreenWindow;
    if (QScreen* s = m_control.screen()) {
        window->setScreen(s);
        window->setGeometry(s->geometry());
    }
    // Adding the view to the layout also makes it a child of this window, so m_viewWidget must not
    // be null here.
    window->layout()->addWidget(m_viewWidget);
    updateViewVisibility();
    window->showFullScreen();
    window->raise();
    window->activateWindow();
    // The view itself takes no focus, so the window must have it for Escape to reach the filter.
    window->setFocus();
    m_control.update();
}

void MpvPresentation::leaveFullScreen() {
    if (m_viewWidget && m_viewWidget->parentWidget() != &m_control) {
        // setParent() hides a widget; updateViewVisibility() below shows the view again unless the
        // media are audio-only.
        m_viewWidget->setParent(&m_control);
        m_viewWidget->setGeometry(m_control.rect());
    }
    updateViewVisibility();
    if (m_fullScreenWindow)
        m_fullScreenWindow->hide();
    m_control.update();
}

bool MpvPresentation::eventFilter(QObject* watched, QEvent* event) {
    // The filter sits on both the window and the view that covers it, so a double click on either
    // leaves full screen. Outside full screen these events pass untouched.
    const bool ours = watched == m_fullScreenWindow.data() || watched == m_viewWidget;
    if (!ours || !m_fullScreen)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            setFullScreen(false);
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        setFullScreen(false);
        return true;
    case QEvent::Close:
        // Closing the full-screen window (the window manager's close, or the
        // program quitting, which closes every window first) leaves full
        // screen, and the close goes on: refused, it would cancel the quit.
        if (watched == m_fullScreenWindow.data()) {
            setFullScreen(false);
            event->accept();
            return true;
        }
        break;
    case QEvent::Paint:
        // The black background is already filled when the paint event arrives, so the picture
        // stays on top of it. On a 1920x1080 window the 64x64 picture gets its top left corner at
        // (928, 508).
        if (watched == m_fullScreenWindow.data() && m_session.file().opened &&
            !m_session.file().hasVideo) {
            QPainter painter(m_fullScreenWindow);
            const QImage picture = audioPicture();
            QRect place(QPoint(), picture.size());
            place.moveCenter(m_fullScreenWindow->rect().center());
            painter.drawImage(place, picture);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
