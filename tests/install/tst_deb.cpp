// The .deb that CPack builds: its control file declares the libraries the
// program links, a SoundFont and the fonts; it holds the installed tree under
// /usr; the program in it runs. Installing it with apt is for a machine whose
// packages the test may change (VISTREL_TEST_APT_INSTALL=1, as root).
#include "InstallKit.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {
QString Field(const QString& deb, const char* name) {
    const Ran ran = Run(QStringLiteral("dpkg-deb"),
                        {QStringLiteral("--field"), deb, QString::fromLatin1(name)}, 30000);
    return ran.finished && ran.exitCode == 0 ? ran.output.trimmed() : QString();
}
} // namespace

class TstDeb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void controlFileDeclaresTheDependencies();
    void contentsUnderUsr();
    void programInThePackageRuns();
    void installsWithApt();

private:
    QTemporaryDir m_dir;
    QString m_deb;
};

void TstDeb::initTestCase() {
    QVERIFY(m_dir.isValid());
    const Ran cpack =
        Run(QStringLiteral("cpack"),
            {QStringLiteral("--config"), BuildDir() + QStringLiteral("/CPackConfig.cmake"),
             QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), m_dir.path()},
            300000);
    VERIFY_RAN(cpack);
    const QStringList debs = QDir(m_dir.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    m_deb = m_dir.filePath(debs.first());
}

void TstDeb::controlFileDeclaresTheDependencies() {
    QCOMPARE(Field(m_deb, "Package"), QStringLiteral("vistrel"));
    QCOMPARE(Field(m_deb, "Version"), QStringLiteral("1.1"));
    QCOMPARE(Field(m_deb, "Architecture"), QStringLiteral("amd64"));
    QVERIFY(Field(m_deb, "Maintainer").startsWith(QLatin1String("Morvane Technology Services <")));

    const QStringList depends = Field(m_deb, "Depends").split(QStringLiteral(", "));
    QVERIFY2(depends.contains(QLatin1String("fluid-soundfont-gm | timgm6mb-soundfont")),
             qPrintable(depends.join(", ")));
    QVERIFY(depends.contains(QLatin1String("fonts-liberation")));
    // Qt's own dialogs in the user's language.
    QVERIFY(depends.contains(QLatin1String("qt6-translations-l10n")));
    // The libraries the program links, each from its Debian package.
    for (const char* library :
         {"libc6", "libmpv2", "libfluidsynth3", "libcdio19", "libcdio-paranoia2", "libpulse0",
          "libqt6core6", "libqt6gui6", "libqt6widgets6"}) {
        bool found = false;
        for (const QString& depend : depends)
            found = found || depend.section(QLatin1Char(' '), 0, 0) == QLatin1String(library);
        QVERIFY2(found,
                 qPrintable(QStringLiteral("%1 not in %2").arg(library, depends.join(", "))));
    }
}

void TstDeb::contentsUnderUsr() {
    const Ran list = Run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), m_deb}, 30000);
    VERIFY_RAN(list);
    QStringList files;
    for (const QString& line : list.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString path = line.section(QLatin1Char(' '), -1);
        if (!path.endsWith(QLatin1Char('/')))
            files << path;
    }
    QStringList expected = {QStringLiteral("./usr/bin/vistrel"),
                            QStringLiteral("./usr/share/applications/com.morvane.Vistrel.desktop"),
                            QStringLiteral("./usr/share/metainfo/com.morvane.Vistrel.metainfo.xml"),
                            QStringLiteral("./usr/share/icons/hicolor/scalable/apps/"
                                           "com.morvane.Vistrel.svg")};
    for (const QString& size : IconSizes())
        expected << QStringLiteral("./usr/share/icons/hicolor/%1x%1/apps/com.morvane.Vistrel.png")
                        .arg(size);
    for (const QString& page : HelpPages())
        expected << QStringLiteral("./usr/share/vistrel/help/") + page;
    for (const QString& catalog : Translations())
        expected << QStringLiteral("./usr/share/vistrel/translations/") + catalog;
    for (const QString& file : expected)
        QVERIFY2(files.contains(file), qPrintable(file));
    // Nothing else: no tests, no build tools, nothing outside /usr.
    for (const QString& file : files)
        QVERIFY2(expected.contains(file), qPrintable(file));
}

void TstDeb::programInThePackageRuns() {
    const QString root = m_dir.filePath(QStringLiteral("root"));
    VERIFY_RAN(Run(QStringLiteral("dpkg-deb"), {QStringLiteral("--extract"), m_deb, root}, 60000));
    const QString program = root + QStringLiteral("/usr/bin/vistrel");
    const Ran version = Run(program, {QStringLiteral("--version")}, 10000, NoDisplay());
    VERIFY_RAN(version);
    QCOMPARE(version.output, QStringLiteral("Vistrel 1.1\n"));
    const Ran help = Run(program, {QStringLiteral("--help")}, 10000, NoDisplay());
    VERIFY_RAN(help);
    QVERIFY2(help.output.endsWith("Help book: " + root + "/usr/share/vistrel/help/index.html\n"),
             qPrintable(help.output));
}

void TstDeb::installsWithApt() {
    if (qEnvironmentVariable("VISTREL_TEST_APT_INSTALL") != QLatin1String("1") || geteuid() != 0)
        QSKIP("installing with apt changes the machine: set VISTREL_TEST_APT_INSTALL=1, as root");
    QProcessEnvironment env = NoDisplay();
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    const Ran install =
        Run(QStringLiteral("apt-get"),
            {QStringLiteral("install"), QStringLiteral("-y"), QStringLiteral("-qq"), m_deb}, 600000,
            env);
    VERIFY_RAN(install);
    const Ran version =
        Run(QStringLiteral("/usr/bin/vistrel"), {QStringLiteral("--version")}, 10000, NoDisplay());
    const Ran remove = Run(QStringLiteral("apt-get"),
                           {QStringLiteral("remove"), QStringLiteral("-y"), QStringLiteral("-qq"),
                            QStringLiteral("vistrel")},
                           600000, env);
    VERIFY_RAN(version);
    QCOMPARE(version.output, QStringLiteral("Vistrel 1.1\n"));
    VERIFY_RAN(remove);
}

QTEST_MAIN(TstDeb)
#include "tst_deb.moc"
