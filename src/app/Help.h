#pragma once

// Help and the web-support entries: the routines behind the Help menu.

#include <QString>
#include <QStringList>

// The maker's web site. Every web address of the program is built on this host.
inline constexpr char MakerSiteHost[] = "www.morvane.com";
// A full web address on the maker's site; `path` starts with "/".
QString MakerSiteAddress(const QString& path);

// Hands a web address, a document or a program to the desktop and returns at
// once. A web address (or any URL) opens through the desktop's handler for its
// scheme; a program named without a folder is found on the PATH only, never in
// the current folder, and starts with `parameters` as its argument list in
// `directory` (empty: ours). Failures are logged, never reported: the desktop
// or the started program says what it has to say.
void ShellLaunch(const QString& file, const QStringList& parameters, const QString& directory);

// The executable `name` (no folder) in the absolute folders of the PATH, or an
// empty text. Empty and relative PATH entries are skipped.
QString FindOnPath(const QString& name);

// The desktop's opener, which starts the user's browser on the help book.
inline constexpr char HelpOpener[] = "xdg-open";
// The help book's contents page, the application's help-file name.
inline constexpr char HelpContentsPage[] = "index.html";
// The candidates for the program's data folder `name` (help, translations),
// first share/vistrel/`name` next to the program's bin folder (both installed
// and in the build folder), then vistrel/`name` in each of the desktop's data
// folders.
QStringList ProgramDataFolders(const QString& name);
// The folder of the help book: beside the program (share/vistrel/help next to
// its bin folder, both installed and in the build folder), else in the
// desktop's data folders. Empty when the book is nowhere.
QString HelpBookFolder();
// The full path of the contents page, or an empty text without a book.
QString HelpContentsPath();
