#pragma once

class QImage;
class QString;

// Makes the picture saved in `file` the tiled wallpaper of the running
// desktop, through the desktop's own settings:
// - GNOME, Budgie, Unity, Pantheon: GSettings org.gnome.desktop.background;
//   Cinnamon and MATE their own schemas (the schema must be installed);
// - KDE Plasma: plasmashell's scripting interface over D-Bus;
// - Xfce: xfconf over D-Bus (every backdrop it already has);
// - any other X11 desktop: the root window's background pixmap, tiled by
//   the X server, announced through _XROOTPMAP_ID and ESETROOT_PMAP_ID.
// `picture` is the file's content, for the root window. Returns false, with
// the reason logged, when the settings could not be written.
bool SetTiledWallpaper(const QString& file, const QImage& picture);
