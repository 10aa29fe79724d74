// `cmake --install` into a fresh prefix: the program, its help book, desktop
// entry, icons and AppStream metadata land where the desktop looks, pass the
// desktop's validators, and the installed program finds its book; its manual
// page is where man looks and has no fault.
#include "InstallKit.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Installs the built project once into a temporary prefix, then checks the installed files one by
// one, with outside tools and by running the installed program. initTestCase does the
// installation, and Qt Test runs it before the other slots and skips them if it fails. The slots
// share the result through m_prefix and do not depend on each other; the files they write
// themselves go beside the prefix, in m_dir. Run starts a command, and VERIFY_RAN checks its
// outcome before the output is looked at.
const QString AppId = QStringLiteral("com.morvane.Vistrel");

// Gives a null string when the file cannot be opened, so to the callers a missing file looks like
// an empty one. Their checks for content fail in both cases.
QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

class TstInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void filesWhereTheDesktopLooks();
    void desktopEntryIsValidAndOffersTheMediaTypes();
    void iconsAtTheirSizes();
    void appStreamMetadataIsValid();
    void installedProgramFindsItsBook();
    void manualPageWhereManLooks();
    void programElsewhereFindsTheBookInTheDataFolders();

private:
    QTemporaryDir m_dir;
    // Has no slash at its end; the paths below add their own. It stays empty until initTestCase
    // has run.
    QString m_prefix;
};

void TstInstall::initTestCase() {
    // filePath() of an invalid temporary folder is an empty string, and the paths built on it
    // would then start at the root of the file system.
    QVERIFY(m_dir.isValid());
    m_prefix = m_dir.filePath(QStringLiteral("prefix"));
    // The prefix folder does not exist yet, so what is found in it later was put there by this
    // installation.
    const Ran install = Run(QStringLiteral("cmake"), {QStringLiteral("--install"), BuildDir(),
                                                      QStringLiteral("--prefix"), m_prefix});
    VERIFY_RAN(install);
}

void TstInstall::filesWhereTheDesktopLooks() {
    const QFileInfo program(m_prefix + QStringLiteral("/bin/vistrel"));
    QVERIFY(program.isFile());
    QVERIFY(program.isExecutable());
    for (const QString& page : HelpPages()) {
        const QString path = m_prefix + QStringLiteral("/share/vistrel/help/") + page;
        const QString text = ReadAll(path);
        QVERIFY2(!text.isEmpty(), qPrintable(path));
        // Every placeholder was filled in.
        QVERIFY2(!text.contains(QLatin1String("@VISTREL_")) &&
                     !text.contains(QLatin1String("@PROJECT_")),
                 qPrintable(path));
    }
    // The size of a missing file is 0, so this one check covers both a missing and an empty
    // catalog.
    for (const QString& catalog : Translations())
        QVERIFY(QFileInfo(m_prefix + "/share/vistrel/translations/" + catalog).size() > 0);
    QVERIFY(QFileInfo::exists(m_prefix + "/share/applications/" + AppId + ".desktop"));
    QVERIFY(QFileInfo::exists(m_prefix + "/share/metainfo/" + AppId + ".metainfo.xml"));
    QVERIFY(QFileInfo::exists(m_prefix + "/share/icons/hicolor/scalable/apps/" + AppId + ".svg"));
    QVERIFY(QFileInfo(m_prefix + "/share/doc/vistrel/copyright").size() > 0);
    QVERIFY(QFileInfo(m_prefix + "/share/doc/vistrel/changelog.gz").size() > 0);
    // Nothing of the tests or the build is installed.
    QDirIterator it(m_prefix, QDir::Files, QDirIterator::Subdirectories);
    // The tst_ check looks at the file name alone: QTemporaryDir names its folder after the
    // application by default, so the path above the prefix may hold "tst_" itself.
    while (it.hasNext()) {
        const QString path = it.next();
        QVERIFY2(!QFileInfo(path).fileName().startsWith(QLatin1String("tst_")), qPrintable(path));
        QVERIFY2(!path.contains(QLatin1String("make_icons")), qPrintable(path));
    }
}

void TstInstall::desktopEntryIsValidAndOffersTheMediaTypes() {
    const QString entry = m_prefix + "/share/applications/" + AppId + ".desktop";
    const Ran validate = Run(QStringLiteral("desktop-file-validate"), {entry});
    VERIFY_RAN(validate);
    // The validator can print warnings and still succeed, so its output has to be empty as well.
    QVERIFY2(validate.output.trimmed().isEmpty(), qPrintable(validate.output));

    const QString text = ReadAll(entry);
    // The line breaks on both sides make this match a whole line; a key that merely ends in
    // "Exec", such as TryExec, does not pass.
    QVERIFY(text.contains(QLatin1String("\nExec=vistrel %F\n")));
    QVERIFY(text.contains("\nIcon=" + AppId + "\n"));
    // MultilineOption lets ^ and $ match at each line instead of only at the ends of the text.
    // Without such a line the capture is empty and the list holds no type, so the loop below fails
    // at its first one.
    const QRegularExpression mimeLine(QStringLiteral("^MimeType=(.*)$"),
                                      QRegularExpression::MultilineOption);
    const QStringList types = mimeLine.match(text).captured(1).split(QLatin1Char(';'));
    for (const char* type : {"video/x-msvideo", "video/mpeg", "video/quicktime", "audio/x-wav",
                             "audio/mpeg", "audio/x-aiff", "audio/midi"})
        QVERIFY2(types.contains(QString::fromLatin1(type)), type);
}

void TstInstall::iconsAtTheirSizes() {
    for (const QString& size : IconSizes()) {
        // %2 stands twice in the pattern and one argument fills both: "48" would give
        // hicolor/48x48/apps.
        const QString path =
            QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/%3.png").arg(m_prefix, size, AppId);
        const QImage icon(path);
        QVERIFY2(!icon.isNull(), qPrintable(path));
        QCOMPARE(icon.size(), QSize(size.toInt(), size.toInt()));
        // The navy ground of the program's picture, not an empty image.
        QCOMPARE(icon.pixelColor(0, 0), QColor(0, 0, 128));
    }
    const QString svg = ReadAll(m_prefix + "/share/icons/hicolor/scalable/apps/" + AppId + ".svg");
    QVERIFY(svg.contains(QLatin1String("<svg")));
    QVERIFY(svg.contains(QLatin1String("viewBox=\"0 0 211 211\"")));
}

void TstInstall::appStreamMetadataIsValid() {
    const QString metainfo = m_prefix + "/share/metainfo/" + AppId + ".metainfo.xml";
    // --no-net keeps the validator from checking web addresses, so the result does not depend on a
    // connection.
    const Ran validate = Run(QStringLiteral("appstreamcli"),
                             {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    VERIFY_RAN(validate);
    const QString text = ReadAll(metainfo);
    QVERIFY(text.contains("<id>" + AppId + "</id>"));
    QVERIFY(text.contains("<launchable type=\"desktop-id\">" + AppId + ".desktop</launchable>"));
    // The version is written out here, in the --version check and in the manual page check; a new
    // release has to change all three.
    QVERIFY(text.contains(QLatin1String("<release version=\"1.1\"")));
    QVERIFY(text.contains(QLatin1String("https://www.morvane.com/vistrel")));
}

void TstInstall::installedProgramFindsItsBook() {
    const QString program = m_prefix + QStringLiteral("/bin/vistrel");
    const Ran version = Run(program, {QStringLiteral("--version")}, 10000, NoDisplay());
    VERIFY_RAN(version);
    QCOMPARE(version.output, QStringLiteral("Vistrel 1.1\n"));
    const Ran help = Run(program, {QStringLiteral("--help")}, 10000, NoDisplay());
    VERIFY_RAN(help);
    // Compared as text, so the program has to print the prefix just as m_prefix spells it, and as
    // its last line.
    QVERIFY2(help.output.endsWith("Help book: " + m_prefix + "/share/vistrel/help/index.html\n"),
             qPrintable(help.output));
    // A German user reads it in German, from the installed translations.
    const Ran german =
        Run(program, {QStringLiteral("--help")}, 10000, NoDisplay(QStringLiteral("de_DE.UTF-8")));
    VERIFY_RAN(german);
    QVERIFY2(german.output.startsWith(QStringLiteral("Aufruf: vistrel")),
             qPrintable(german.output));
    QVERIFY2(german.output.endsWith("Hilfebuch: " + m_prefix + "/share/vistrel/help/index.html\n"),
             qPrintable(german.output));
}

void TstInstall::manualPageWhereManLooks() {
    // man finds the page in the prefix's manual folder, as `man vistrel`
    // does under /usr/local or /usr.
    const QString page = m_prefix + QStringLiteral("/share/man/man1/vistrel.1.gz");
    // -M replaces man's search path, so a page already installed on the system cannot pass for
    // this one. -w prints where the page is instead of showing it.
    const Ran where = Run(QStringLiteral("man"),
                          {QStringLiteral("-M"), m_prefix + QStringLiteral("/share/man"),
                           QStringLiteral("-w"), QStringLiteral("vistrel")},
                          30000);
    VERIFY_RAN(where);
    QCOMPARE(where.output.trimmed(), page);

    const Ran source = Run(QStringLiteral("gzip"), {QStringLiteral("-dc"), page});
    VERIFY_RAN(source);
    // The release's version and date, and every placeholder filled in.
    QVERIFY2(source.output.contains(QRegularExpression(
                 QStringLiteral("\\n\\.TH VISTREL 1 \"\\d{4}-\\d\\d-\\d\\d\" \"Vistrel 1\\.1\" "))),
             qPrintable(source.output.left(400)));
    QVERIFY2(!source.output.contains(QRegularExpression(QStringLiteral("@[A-Z_]+@"))),
             qPrintable(source.output));
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "FILES"})
        QVERIFY2(
            source.output.contains(QStringLiteral("\n.SH %1\n").arg(QString::fromLatin1(section))),
            section);

    // groff, with every warning on, finds nothing to say about it.
    const QString plain = m_dir.filePath(QStringLiteral("vistrel.1"));
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(source.output.toUtf8());
    // Closing writes out what is still buffered, before groff reads the file.
    file.close();
    // -z suppresses the formatted page, so that only diagnostics are left to print.
    const Ran groff = Run(QStringLiteral("groff"),
                          {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"),
                           QStringLiteral("-Tutf8"), plain},
                          30000);
    VERIFY_RAN(groff);
    QVERIFY2(groff.output.isEmpty(), qPrintable(groff.output));
}

void TstInstall::programElsewhereFindsTheBookInTheDataFolders() {
    // A program whose bin/ has no share/ beside it looks in the desktop's
    // data folders.
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere/vistrel"));
    QVERIFY(QDir().mkpath(QFileInfo(elsewhere).path()));
    // QFile::copy carries the permissions over too, so the copy can be run.
    QVERIFY(QFile::copy(m_prefix + QStringLiteral("/bin/vistrel"), elsewhere));
    QProcessEnvironment env = NoDisplay();
    env.insert(QStringLiteral("XDG_DATA_DIRS"), m_prefix + QStringLiteral("/share"));
    // This folder is never made; it keeps a book in the user's own data folder from being found
    // instead.
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("home")));
    const Ran help = Run(elsewhere, {QStringLiteral("--help")}, 10000, env);
    VERIFY_RAN(help);
    QVERIFY2(help.output.endsWith("Help book: " + m_prefix + "/share/vistrel/help/index.html\n"),
             qPrintable(help.output));
    // Its translations come from there too.
    QProcessEnvironment german = env;
    // LC_ALL outranks LANG, so both are set; otherwise an LC_ALL already in the environment could
    // decide the language.
    german.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    german.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    const Ran helpInGerman = Run(elsewhere, {QStringLiteral("--help")}, 10000, german);
    VERIFY_RAN(helpInGerman);
    QVERIFY2(helpInGerman.output.startsWith(QStringLiteral("Aufruf: vistrel")),
             qPrintable(helpInGerman.output));

    // With neither data folder present the program must still succeed and say that it has no book.
    env.insert(QStringLiteral("XDG_DATA_DIRS"), m_dir.filePath(QStringLiteral("nothing")));
    const Ran without = Run(elsewhere, {QStringLiteral("--help")}, 10000, env);
    VERIFY_RAN(without);
    QVERIFY2(without.output.endsWith(QLatin1String("Help book: not found\n")),
             qPrintable(without.output));
}

QTEST_MAIN(TstInstall)
#include "tst_install.moc"
