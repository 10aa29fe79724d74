#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class QDBusPendingCallWatcher;
class QImage;

// Makes the picture saved in `file` the tiled wallpaper of the running
// desktop, through the desktop's own settings:
// - GNOME, Budgie, Unity, Pantheon: GSettings org.gnome.desktop.background;
//   Cinnamon and MATE their own schemas (the schema must be installed);
// - KDE Plasma: plasmashell's scripting interface over D-Bus;
// - Xfce: xfconf over D-Bus (every backdrop it already has);
// - any other X11 desktop: the root window's background pixmap, tiled by
//   the X server, announced through _XROOTPMAP_ID and ESETROOT_PMAP_ID.
// Where none of these applies (see DesktopSetsWallpaperItself) it fails:
// ask the desktop portal instead (WallpaperPortalRequest).
// `picture` is the file's content, for the root window. Returns false, with
// the reason logged, when the settings could not be written.
bool SetTiledWallpaper(const QString& file, const QImage& picture);

// Whether one of the desktop's own ways above applies: a desktop that
// SetTiledWallpaper knows, or an X11 one, and the program not sandboxed
// (Flatpak, Snap), where the desktop's settings are out of its reach. Where
// not, the wallpaper is the desktop portal's business.
bool DesktopSetsWallpaperItself();

// One request to the desktop portal to make a picture file the wallpaper
// (org.freedesktop.portal.Wallpaper.SetWallpaperFile on `bus`, the file
// passed open, as a file descriptor): the standard way on Wayland desktops
// that are not GNOME, KDE or Xfce, and in sandboxes. The portal has no tiled
// setting; the desktop chooses how the picture fills the screen.
//
// Asynchronous: start() returns at once, and finished() comes exactly once,
// on this object's thread, when the portal has answered, has refused, or has
// not answered within the time given. Every failure is logged with its
// reason. Nothing comes after the object is destroyed.
class WallpaperPortalRequest : public QObject {
    Q_OBJECT
public:
    // How long the portal may take to answer (it may ask the user first).
    static constexpr int DefaultTimeoutMs = 60000;

    WallpaperPortalRequest(const QDBusConnection& bus, const QString& file,
                           int timeoutMs = DefaultTimeoutMs, QObject* parent = nullptr);
    ~WallpaperPortalRequest() override;

    void start();

signals:
    // True when the portal set the wallpaper.
    void finished(bool ok);

private slots:
    void responded(uint response, const QVariantMap& results, const QDBusMessage& message);

private:
    void called(QDBusPendingCallWatcher* call);
    // Hears the portal's answers (on), or no longer (off).
    bool listen(bool on);
    // Takes the portal's answer to our request.
    void take(uint response);
    // Logs `reason` when it is a failure and reports the outcome, once.
    void finish(bool ok, const QString& reason = {});

    QDBusConnection m_bus;
    QString m_file;
    int m_timeoutMs;
    QString m_requestPath; // the portal's request object for our call
    // Answers on other request objects while the reply (which may name one
    // of them as ours) is still on its way.
    QHash<QString, uint> m_earlyAnswers;
    QTimer m_timeout;
    bool m_started = false;
    bool m_listening = false;
    bool m_replied = false;
    bool m_finished = false;
};
