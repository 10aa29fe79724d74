#include "desktop/Wallpaper.h"

#include "desktop/DesktopLog.h"
#include "desktop/DesktopPortal.h"
#include "platform/UiPost.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace {

// D-Bus calls to the desktop's settings services answer in milliseconds; a
// service that hangs must not hold the window for long.
constexpr int DesktopCallTimeoutMs = 3000;

enum class Desktop { GnomeFamily, Cinnamon, Mate, Plasma, Xfce, OtherX11, Unknown };

Desktop runningDesktop() {
    const QStringList names = qEnvironmentVariable("XDG_CURRENT_DESKTOP")
                                  .toUpper()
                                  .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (name == QLatin1String("KDE"))
            return Desktop::Plasma;
        if (name == QLatin1String("XFCE"))
            return Desktop::Xfce;
        if (name == QLatin1String("X-CINNAMON") || name == QLatin1String("CINNAMON"))
            return Desktop::Cinnamon;
        if (name == QLatin1String("MATE"))
            return Desktop::Mate;
        if (name == QLatin1String("GNOME") || name == QLatin1String("UNITY") ||
            name == QLatin1String("BUDGIE") || name == QLatin1String("PANTHEON") ||
            name == QLatin1String("GNOME-FLASHBACK") || name == QLatin1String("GNOME-CLASSIC"))
            return Desktop::GnomeFamily;
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return Desktop::OtherX11;
    return Desktop::Unknown;
}

// --- GSettings -------------------------------------------------------------

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};

bool setGSettings(const char* schemaId, const QList<QPair<const char*, QString>>& values) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    std::unique_ptr<GSettingsSchema, SchemaUnref> schema(
        source ? g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr);
    if (!schema) {
        qCWarning(lcDesktop) << "Wallpaper: the settings schema" << schemaId << "is not installed";
        return false;
    }
    std::unique_ptr<GSettings, GObjectUnref> settings(
        g_settings_new_full(schema.get(), nullptr, nullptr));
    for (const auto& [key, value] : values) {
        // Some keys (the dark picture) only exist in newer schemas.
        if (!g_settings_schema_has_key(schema.get(), key))
            continue;
        if (!g_settings_is_writable(settings.get(), key)) {
            qCWarning(lcDesktop) << "Wallpaper: the setting" << schemaId << key << "is locked";
            return false;
        }
        if (!g_settings_set_string(settings.get(), key, value.toUtf8().constData())) {
            qCWarning(lcDesktop) << "Wallpaper: the setting" << schemaId << key << "refused"
                                 << value;
            return false;
        }
    }
    g_settings_sync();
    return true;
}

// --- D-Bus services ----------------------------------------------------------

// A JavaScript string literal holding `text`, whatever characters it has.
QString scriptString(const QString& text) {
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

bool setPlasmaWallpaper(const QString& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcDesktop) << "Wallpaper: no session bus for Plasma:"
                             << bus.lastError().message();
        return false;
    }
    QDBusInterface shell(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                         QStringLiteral("org.kde.PlasmaShell"), bus);
    shell.setTimeout(DesktopCallTimeoutMs);
    const QString url = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    // FillMode 3 is Plasma's tiled picture.
    const QString script =
        QStringLiteral("var all = desktops();"
                       "for (var i = 0; i < all.length; ++i) {"
                       "  var d = all[i];"
                       "  d.wallpaperPlugin = 'org.kde.image';"
                       "  d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];"
                       "  d.writeConfig('Image', %1);"
                       "  d.writeConfig('FillMode', 3);"
                       "}")
            .arg(scriptString(url));
    const QDBusMessage reply = shell.call(QStringLiteral("evaluateScript"), script);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCWarning(lcDesktop) << "Wallpaper: Plasma refused:" << reply.errorMessage();
        return false;
    }
    return true;
}

bool setXfceWallpaper(const QString& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcDesktop) << "Wallpaper: no session bus for xfconf:"
                             << bus.lastError().message();
        return false;
    }
    const QString channel = QStringLiteral("xfce4-desktop");
    QDBusInterface xfconf(QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
                          QStringLiteral("org.xfce.Xfconf"), bus);
    xfconf.setTimeout(DesktopCallTimeoutMs);
    const QDBusReply<QVariantMap> all =
        xfconf.call(QStringLiteral("GetAllProperties"), channel, QStringLiteral("/backdrop"));
    if (!all.isValid()) {
        qCWarning(lcDesktop) << "Wallpaper: xfconf did not answer:" << all.error().message();
        return false;
    }
    // Every backdrop xfdesktop keeps (one per monitor and workspace) shows the
    // picture tiled (image style 2).
    const QString imageKey = QStringLiteral("/last-image");
    int backdrops = 0;
    for (const QString& property : all.value().keys()) {
        if (!property.endsWith(imageKey))
            continue;
        const QString style = property.chopped(imageKey.size()) + QStringLiteral("/image-style");
        const QDBusMessage a = xfconf.call(QStringLiteral("SetProperty"), channel, property,
                                           QVariant::fromValue(QDBusVariant(file)));
        const QDBusMessage b = xfconf.call(QStringLiteral("SetProperty"), channel, style,
                                           QVariant::fromValue(QDBusVariant(int(2))));
        for (const QDBusMessage& reply : {a, b}) {
            if (reply.type() == QDBusMessage::ErrorMessage) {
                qCWarning(lcDesktop)
                    << "Wallpaper: xfconf refused" << property << ':' << reply.errorMessage();
                return false;
            }
        }
        ++backdrops;
    }
    if (backdrops == 0)
        qCWarning(lcDesktop) << "Wallpaper: xfconf has no backdrop to set";
    return backdrops > 0;
}

// --- The X11 root window -----------------------------------------------------

// The errors of the requests below, counted by the X error handler they set.
// A global on purpose, and the only one here: Xlib's error handler is a plain
// C function, set for the whole process, that gets no pointer of ours. It is
// set, read and reset on the UI thread, around the root window's requests.
int g_xErrors = 0;
int countXError(Display*, XErrorEvent* event) {
    ++g_xErrors;
    qCWarning(lcDesktop) << "Wallpaper: X error" << int(event->error_code) << "in request"
                         << int(event->request_code);
    return 0;
}

bool setRootWindowBackground(const QImage& source) {
    if (source.isNull()) {
        qCWarning(lcDesktop) << "Wallpaper: no picture for the root window";
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        qCWarning(lcDesktop) << "Wallpaper: cannot open the X display"
                             << qEnvironmentVariable("DISPLAY");
        return false;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    // Our pixels are 0xffRRGGBB words; the usual 24- and 32-bit true-colour
    // visuals take them as they are.
    if ((depth != 24 && depth != 32) || visual->red_mask != 0xff0000 ||
        visual->green_mask != 0x00ff00 || visual->blue_mask != 0x0000ff) {
        qCWarning(lcDesktop) << "Wallpaper: the root window's visual (depth" << depth
                             << ") takes no 24-bit pixels";
        XCloseDisplay(display);
        return false;
    }

    g_xErrors = 0;
    XErrorHandler previous = XSetErrorHandler(countXError);

    QImage picture = source.convertToFormat(QImage::Format_RGB32);
    const unsigned width = unsigned(picture.width());
    const unsigned height = unsigned(picture.height());
    const Pixmap pixmap = XCreatePixmap(display, root, width, height, unsigned(depth));
    XImage* image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(picture.bits()), width, height, 32,
                                 int(picture.bytesPerLine()));
    bool ok = image != nullptr;
    if (image) {
        image->byte_order = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? LSBFirst : MSBFirst;
        GC gc = XCreateGC(display, pixmap, 0, nullptr);
        XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, width, height);
        XFreeGC(display, gc);
        image->data = nullptr; // the pixels are the QImage's
        XDestroyImage(image);
    }

    // The pixmap a setter left behind last time (ours or another's, by the
    // same convention) goes away with the connection that kept it.
    const Atom rootId = XInternAtom(display, "_XROOTPMAP_ID", False);
    const Atom setRootId = XInternAtom(display, "ESETROOT_PMAP_ID", False);
    auto readPixmap = [&](Atom property) -> Pixmap {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Pixmap value = None;
        if (XGetWindowProperty(display, root, property, 0, 1, False, XA_PIXMAP, &type, &format,
                               &count, &after, &data) == Success &&
            type == XA_PIXMAP && format == 32 && count == 1 && data)
            value = Pixmap(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return value;
    };
    const Pixmap old = readPixmap(rootId);
    if (old != None && old == readPixmap(setRootId))
        XKillClient(display, old);

    unsigned long id = pixmap;
    XChangeProperty(display, root, rootId, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&id), 1);
    XChangeProperty(display, root, setRootId, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&id), 1);
    // A background pixmap smaller than the window is tiled by the server.
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    // The pixmap must outlive this connection: it is the desktop's now.
    XSetCloseDownMode(display, RetainPermanent);
    XSync(display, False);
    ok = ok && g_xErrors == 0;
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return ok;
}

} // namespace

bool DesktopSetsWallpaperItself() {
    // Flatpak puts this file at the root of every sandbox; Snap names the
    // package's folder in SNAP.
    if (QFileInfo::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP"))
        return false;
    return runningDesktop() != Desktop::Unknown;
}

bool SetTiledWallpaper(const QString& file, const QImage& picture) {
    const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    const QString tiled = QStringLiteral("wallpaper");
    switch (runningDesktop()) {
    case Desktop::GnomeFamily:
        return setGSettings(
            "org.gnome.desktop.background",
            {{"picture-uri", uri}, {"picture-uri-dark", uri}, {"picture-options", tiled}});
    case Desktop::Cinnamon:
        return setGSettings("org.cinnamon.desktop.background",
                            {{"picture-uri", uri}, {"picture-options", tiled}});
    case Desktop::Mate:
        return setGSettings("org.mate.background",
                            {{"picture-filename", file}, {"picture-options", tiled}});
    case Desktop::Plasma:
        return setPlasmaWallpaper(file);
    case Desktop::Xfce:
        return setXfceWallpaper(file);
    case Desktop::OtherX11:
        return setRootWindowBackground(picture);
    case Desktop::Unknown:
        break;
    }
    qCWarning(lcDesktop) << "Wallpaper: no way to set it on this desktop"
                         << qEnvironmentVariable("XDG_CURRENT_DESKTOP")
                         << QGuiApplication::platformName();
    return false;
}

// --- The desktop portal ----------------------------------------------------

namespace {

const QString WallpaperInterface = QStringLiteral("org.freedesktop.portal.Wallpaper");

// The portal's answers in Response.
constexpr uint PortalSuccess = 0;
constexpr uint PortalCancelled = 1;

} // namespace

WallpaperPortalRequest::WallpaperPortalRequest(const QDBusConnection& bus, const QString& file,
                                               int timeoutMs, QObject* parent)
    : QObject(parent), m_bus(bus), m_file(file), m_timeoutMs(timeoutMs) {
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this,
            [this] { finish(false, QStringLiteral("no answer within %1 ms").arg(m_timeoutMs)); });
}

WallpaperPortalRequest::~WallpaperPortalRequest() {
    listen(false);
}

void WallpaperPortalRequest::start() {
    if (m_started)
        return;
    m_started = true;
    // Every outcome, failures found here included, comes from the event loop.
    m_timeout.start(m_timeoutMs);
    auto failLater = [this](const QString& reason) {
        UiPost::queue(this, [this, reason] { finish(false, reason); });
    };
    if (!m_bus.isConnected()) {
        failLater(QStringLiteral("no session bus: ") + m_bus.lastError().message());
        return;
    }
    if (!(m_bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) {
        failLater(QStringLiteral("the session bus passes no files"));
        return;
    }
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly)) {
        failLater(QStringLiteral("cannot open %1: %2").arg(m_file, file.errorString()));
        return;
    }

    // The answer comes as a signal of a request object whose path the portal
    // makes from our name on the bus and a token of ours (older portals choose
    // it themselves and tell it in their reply). Every answer of the portal is
    // heard from before the call on, so that none comes too early to be heard;
    // the one on our request's path counts.
    if (!listen(true)) {
        failLater(QStringLiteral("cannot listen for the answer: ") + m_bus.lastError().message());
        return;
    }
    // A token of its own for every request, with no count kept for it: the
    // portal's request objects of our other requests never share its path.
    const QString token =
        QStringLiteral("vistrel_wallpaper_") + QUuid::createUuid().toString(QUuid::Id128);
    QString sender = m_bus.baseService();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    m_requestPath = QStringLiteral("%1/request/%2/%3").arg(DesktopPortal::Path, sender, token);

    QDBusMessage call =
        QDBusMessage::createMethodCall(DesktopPortal::Service, DesktopPortal::Path,
                                       WallpaperInterface, QStringLiteral("SetWallpaperFile"));
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("show-preview"), false},
                              {QStringLiteral("set-on"), QStringLiteral("background")}};
    // The descriptor is copied into the message: the file closes here.
    call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(file.handle())) << options;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &WallpaperPortalRequest::called);
}

void WallpaperPortalRequest::called(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
        finish(false, QStringLiteral("the call failed: %1 %2")
                          .arg(reply.error().name(), reply.error().message()));
        return;
    }
    m_replied = true;
    const QString path = reply.value().path();
    if (!path.isEmpty())
        m_requestPath = path;
    // An answer that came before the reply, on the path the portal chose.
    const auto early = m_earlyAnswers.constFind(m_requestPath);
    if (early != m_earlyAnswers.constEnd())
        take(*early);
    m_earlyAnswers.clear();
}

bool WallpaperPortalRequest::listen(bool on) {
    if (on == m_listening)
        return true;
    const char* slot = SLOT(responded(uint, QVariantMap, QDBusMessage));
    // No path: the answers on every request object of the portal.
    if (on)
        m_listening =
            m_bus.connect(DesktopPortal::Service, QString(), DesktopPortal::RequestInterface,
                          QStringLiteral("Response"), this, slot);
    else
        m_listening =
            !m_bus.disconnect(DesktopPortal::Service, QString(), DesktopPortal::RequestInterface,
                              QStringLiteral("Response"), this, slot);
    return m_listening == on;
}

void WallpaperPortalRequest::responded(uint response, const QVariantMap& results,
                                       const QDBusMessage& message) {
    Q_UNUSED(results);
    if (message.path() == m_requestPath)
        take(response);
    else if (!m_replied)
        m_earlyAnswers.insert(message.path(), response);
}

void WallpaperPortalRequest::take(uint response) {
    if (response == PortalSuccess)
        finish(true);
    else if (response == PortalCancelled)
        finish(false, QStringLiteral("the user cancelled it"));
    else
        finish(false, QStringLiteral("the portal ended the request (response %1)").arg(response));
}

void WallpaperPortalRequest::finish(bool ok, const QString& reason) {
    if (m_finished)
        return;
    m_finished = true;
    m_timeout.stop();
    listen(false);
    if (!ok)
        qCWarning(lcDesktop).noquote()
            << "Wallpaper: the desktop portal did not set" << m_file << "-" << reason;
    emit finished(ok);
}
