#include "desktop/ScreenSaverInhibitor.h"

#include "desktop/DesktopLog.h"
#include "desktop/DesktopPortal.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString ScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString ScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString ScreenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString PortalInterface = QStringLiteral("org.freedesktop.portal.Inhibit");
// The portal's flag for "the session going idle" (blanking, locking).
constexpr uint PortalIdleFlag = 8;
// A desktop service that does not answer within this time counts as absent.
constexpr int CallTimeoutMs = 5000;

// Why the screen stays awake, as the desktop shows it to the user.
QString Reason() {
    return QCoreApplication::translate("ScreenSaverInhibitor", "Playing a movie");
}

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(const QDBusConnection& bus,
                                           const QString& applicationName, QObject* parent)
    : QObject(parent), m_bus(bus), m_applicationName(applicationName) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    m_wanted = false;
    // An inhibit on its way would outlive the program: wait for its answer
    // (bounded by the call's timeout) so that it can be released.
    if (m_pending) {
        m_inFlight.waitForFinished();
        m_pending = false;
        takeAnswer(m_inFlight.reply());
    }
    release();
}

void ScreenSaverInhibitor::SetInhibited(bool on) {
    if (on == m_wanted)
        return;
    m_wanted = on;
    sync();
}

// Brings the desktop in line with what is wanted. While a request is on its
// way nothing else is sent; its answer runs this again.
void ScreenSaverInhibitor::sync() {
    if (m_pending || m_backend == Backend::None)
        return;
    if (m_wanted && !m_held)
        requestInhibit();
    else if (!m_wanted && m_held)
        release();
}

void ScreenSaverInhibitor::requestInhibit() {
    QDBusMessage call;
    if (m_backend == Backend::ScreenSaver) {
        call = QDBusMessage::createMethodCall(ScreenSaverService, ScreenSaverPath,
                                              ScreenSaverInterface, QStringLiteral("Inhibit"));
        call << m_applicationName << Reason();
    } else {
        call = QDBusMessage::createMethodCall(DesktopPortal::Service, DesktopPortal::Path,
                                              PortalInterface, QStringLiteral("Inhibit"));
        call << QString() << PortalIdleFlag << QVariantMap{{QStringLiteral("reason"), Reason()}};
    }
    m_pending = true;
    m_inFlight = m_bus.asyncCall(call, CallTimeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(m_inFlight, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            &ScreenSaverInhibitor::inhibitAnswered);
}

void ScreenSaverInhibitor::inhibitAnswered(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    if (!m_pending)
        return;
    m_pending = false;
    takeAnswer(call->reply());
    sync();
}

void ScreenSaverInhibitor::takeAnswer(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (m_backend == Backend::ScreenSaver) {
            // Where no screensaver service runs the desktop portal may.
            m_screenSaverError = reply.errorMessage();
            m_backend = Backend::Portal;
        } else {
            qCWarning(lcDesktop).noquote()
                << "The screen may blank during a movie: the desktop offers no inhibit (" +
                       m_screenSaverError + "; " + reply.errorMessage() + ")";
            m_backend = Backend::None;
        }
        return;
    }
    if (m_backend == Backend::ScreenSaver) {
        m_cookie = reply.arguments().value(0).toUInt();
    } else {
        m_request = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
        // Closing an empty path would be refused by the bus.
        if (m_request.isEmpty())
            return;
    }
    m_held = true;
}

void ScreenSaverInhibitor::release() {
    if (!m_held)
        return;
    m_held = false;
    // Nothing to wait for: messages on one connection arrive in order, so a
    // later inhibit cannot overtake this release.
    QDBusMessage call;
    if (m_backend == Backend::ScreenSaver) {
        call = QDBusMessage::createMethodCall(ScreenSaverService, ScreenSaverPath,
                                              ScreenSaverInterface, QStringLiteral("UnInhibit"));
        call << m_cookie;
    } else {
        call = QDBusMessage::createMethodCall(DesktopPortal::Service, m_request,
                                              DesktopPortal::RequestInterface,
                                              QStringLiteral("Close"));
    }
    m_bus.send(call);
}
