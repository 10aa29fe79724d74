// Help, the About box and the web-support entries.
#include "app/Help.h"
#include "app/AboutBox.h"
#include "app/HelpWindow.h"
#include "app/TMainForm.h"
#include "desktop/DesktopLog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The folder of the running program (bin/ when installed or built).
QString ProgramFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// A text that names a URL (a scheme of two letters or more before ':').
bool IsAddress(const QString& file) {
    if (file.startsWith(QLatin1Char('/')))
        return false;
    const QUrl url(file, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() > 1;
}

} // namespace

QString MakerSiteAddress(const QString& path) {
    return QStringLiteral("https://") + QString::fromLatin1(MakerSiteHost) + path;
}

QString FindOnPath(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QStringList folders =
        qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        // A relative entry ("." or "bin") would search the current folder.
        if (!QDir::isAbsolutePath(folder))
            continue;
        const QFileInfo candidate(QDir(folder).filePath(name));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return {};
}

// Where and how large a new window shows is the window manager's choice.
void ShellLaunch(const QString& file, const QStringList& parameters, const QString& directory) {
    if (IsAddress(file)) {
        if (!QDesktopServices::openUrl(QUrl(file, QUrl::StrictMode)))
            qCWarning(lcDesktop) << "The desktop could not open" << file;
        return;
    }
    const QString program = file.contains(QLatin1Char('/')) ? file : FindOnPath(file);
    const QFileInfo info(program);
    if (program.isEmpty() || !info.isFile()) {
        qCWarning(lcDesktop) << "No program" << file << "on the PATH";
        return;
    }
    if (!info.isExecutable()) {
        // A document: its desktop handler opens it.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
            qCWarning(lcDesktop) << "The desktop could not open" << program;
        return;
    }
    if (!QProcess::startDetached(program, parameters, directory))
        qCWarning(lcDesktop) << "Could not start" << program << parameters;
}

QStringList ProgramDataFolders(const QString& name) {
    QStringList folders{
        QDir::cleanPath(ProgramFolder() + QStringLiteral("/../share/vistrel/") + name)};
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << QDir::cleanPath(data + QStringLiteral("/vistrel/") + name);
    return folders;
}

QString HelpBookFolder() {
    const QString page = QString::fromLatin1(HelpContentsPage);
    for (const QString& folder : ProgramDataFolders(QStringLiteral("help"))) {
        if (QFileInfo(QDir(folder).filePath(page)).isFile())
            return folder;
    }
    return {};
}

QString HelpContentsPath() {
    const QString folder = HelpBookFolder();
    return folder.isEmpty() ? QString()
                            : QDir(folder).filePath(QString::fromLatin1(HelpContentsPage));
}

void TMainForm::Help2Click() {
    // The book opens in the user's browser through the desktop's opener.
    const QString contents = HelpContentsPath();
    if (contents.isEmpty())
        qCWarning(lcDesktop) << "The help book is not installed";
    if (!contents.isEmpty() && !FindOnPath(QString::fromLatin1(HelpOpener)).isEmpty()) {
        ShellLaunch(QString::fromLatin1(HelpOpener), {contents}, QString());
        return;
    }
    // Without an opener the program's own help window shows the contents, and
    // the program keeps that page as its help file for the rest of the run.
    SetHelpFile(QString::fromLatin1(HelpContentsPage));
    THelpWindow* window = findChild<THelpWindow*>();
    if (!window)
        window = new THelpWindow(this);
    window->ShowContents();
    window->show();
    window->raise();
    window->activateWindow();
}

void TMainForm::About1Click() {
    // The program entry makes the box right after the window first shows; a
    // click before that makes it here.
    if (!MediaAboutBox)
        MediaAboutBox = new TMediaAboutBox(this);
    MediaAboutBox->exec();
}

void TMainForm::TechSupport1Click() {
    ShellLaunch(MakerSiteAddress(QStringLiteral("/mts/support.htm")), {}, QString());
}

void TMainForm::VistrelHomePage1Click() {
    ShellLaunch(MakerSiteAddress(QStringLiteral("/vistrel")), {}, QString());
}

void TMainForm::MTS2Click() {
    ShellLaunch(MakerSiteAddress(QStringLiteral("/")), {}, QString());
}
