// The .deb that CPack builds: its control file declares the libraries the
// program links, a SoundFont and the fonts; it holds the installed tree under
// /usr with the manual page, the copyright file and the changelog; lintian
// finds no fault in it; the program in it runs. Installing it with apt is for
// a machine whose packages the test may change (VISTREL_TEST_APT_INSTALL=1, as
// root).
#include "InstallKit.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {
// Reads one field of the package's control file. A failed dpkg-deb gives a null string, which then
// fails the caller's comparison with a real value. Trimming touches only the two ends, so the
// leading spaces of the later lines in a field of several lines survive;
// descriptionFitsTheTerminal() relies on them.
QString Field(const QString& deb, const char* name) {
    const Ran ran = Run(QStringLiteral("dpkg-deb"),
                        {QStringLiteral("--field"), deb, QString::fromLatin1(name)}, 30000);
    return ran.finished && ran.exitCode == 0 ? ran.output.trimmed() : QString();
}

// Relative to the file system root and without a leading slash, so that the tests can put "./",
// "/" or the extracted folder in front.
const char* const ManualPage = "usr/share/man/man1/vistrel.1.gz";
const char* const Changelog = "usr/share/doc/vistrel/changelog.gz";
const char* const Copyright = "usr/share/doc/vistrel/copyright";
} // namespace

// Builds the package once in initTestCase() and lets the other tests look at the same file and its
// extracted tree. Qt Test calls initTestCase() first and runs none of the others if it fails, so
// they can use m_deb and m_root without checking them. The tests only read both, which keeps them
// independent of each other.
class TstDeb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void controlFileDeclaresTheDependencies();
    void descriptionFitsTheTerminal();
    void contentsUnderUsr();
    void compressedDocumentsAreReproducible_data();
    void compressedDocumentsAreReproducible();
    void changelogNamesThisRelease();
    void copyrightFileIsMachineReadable();
    void lintianFindsNoFault();
    void programInThePackageRuns();
    void installsWithApt();

private:
    // Holds the package, the extracted tree and the unpacked changelog, and deletes them all when
    // the test object goes.
    QTemporaryDir m_dir;
    QString m_deb;
    QString m_root; // the package's files, extracted
};

void TstDeb::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The package goes to the temporary folder through -B, so the build folder gets no .deb from
    // the test and an older one there cannot be picked up by mistake.
    const Ran cpack =
        Run(QStringLiteral("cpack"),
            {QStringLiteral("--config"), BuildDir() + QStringLiteral("/CPackConfig.cmake"),
             QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), m_dir.path()},
            300000);
    VERIFY_RAN(cpack);
    const QStringList debs = QDir(m_dir.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    // Exactly one package must come out; this also guards the first() below against an empty list.
    QCOMPARE(debs.size(), 1);
    m_deb = m_dir.filePath(debs.first());
    // Extracting only unpacks the files: nothing is installed, no root rights are needed and no
    // maintainer script runs.
    m_root = m_dir.filePath(QStringLiteral("root"));
    VERIFY_RAN(
        Run(QStringLiteral("dpkg-deb"), {QStringLiteral("--extract"), m_deb, m_root}, 60000));
}

void TstDeb::controlFileDeclaresTheDependencies() {
    QCOMPARE(Field(m_deb, "Package"), QStringLiteral("vistrel"));
    QCOMPARE(Field(m_deb, "Version"), QStringLiteral("1.1"));
    QCOMPARE(Field(m_deb, "Architecture"), QStringLiteral("amd64"));
    QVERIFY(Field(m_deb, "Maintainer").startsWith(QLatin1String("Morvane Technology Services <")));

    // Splitting at the commas leaves alternatives together, so "a | b" is one entry and must match
    // in full, with its order.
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
        // An entry may carry a version, as in "libc6 (>= 2.34)"; only the word before the first
        // space is compared, and it must be the whole package name.
        for (const QString& depend : depends)
            found = found || depend.section(QLatin1Char(' '), 0, 0) == QLatin1String(library);
        QVERIFY2(found,
                 qPrintable(QStringLiteral("%1 not in %2").arg(library, depends.join(", "))));
    }
}

void TstDeb::descriptionFitsTheTerminal() {
    // The summary, then the extended description: each of its lines starts
    // with a space and fits an 80-column terminal, as apt and dpkg show it.
    const QStringList lines = Field(m_deb, "Description").split(QLatin1Char('\n'));
    QCOMPARE(lines.first(),
             QStringLiteral("multimedia player for video, sound, MIDI and audio CDs"));
    // More than two lines means the summary and at least two lines of extended description.
    QVERIFY2(lines.size() > 2, qPrintable(lines.join('\n')));
    for (const QString& line : lines.mid(1)) {
        // A line with nothing but its space fails as well; Debian writes an empty line in a
        // description as a space and a dot.
        QVERIFY2(line.startsWith(QLatin1Char(' ')) && line.size() > 1, qPrintable(line));
        // The leading space counts towards the 80.
        QVERIFY2(line.size() <= 80, qPrintable(line));
    }
}

void TstDeb::contentsUnderUsr() {
    const Ran list = Run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), m_deb}, 30000);
    VERIFY_RAN(list);
    QStringList files;
    for (const QString& line : list.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The listing looks like that of tar, with mode, owner, size and time before the path, so
        // the path is what follows the last space. This needs packaged paths without spaces.
        const QString path = line.section(QLatin1Char(' '), -1);
        // Folders are listed with a slash at the end and are left out; only files are compared.
        if (!path.endsWith(QLatin1Char('/')))
            files << path;
    }
    QStringList expected = {QStringLiteral("./usr/bin/vistrel"),
                            QStringLiteral("./usr/share/applications/com.morvane.Vistrel.desktop"),
                            QStringLiteral("./usr/share/metainfo/com.morvane.Vistrel.metainfo.xml"),
                            QStringLiteral("./usr/share/icons/hicolor/scalable/apps/"
                                           "com.morvane.Vistrel.svg"),
                            QStringLiteral("./") + ManualPage,
                            QStringLiteral("./") + Changelog,
                            QStringLiteral("./") + Copyright};
    // arg() replaces both places marked %1, so 48 becomes 48x48.
    for (const QString& size : IconSizes())
        expected << QStringLiteral("./usr/share/icons/hicolor/%1x%1/apps/com.morvane.Vistrel.png")
                        .arg(size);
    for (const QString& page : HelpPages())
        expected << QStringLiteral("./usr/share/vistrel/help/") + page;
    for (const QString& catalog : Translations())
        expected << QStringLiteral("./usr/share/vistrel/translations/") + catalog;
    // The lists are compared in both directions, first for files that are missing and then for
    // files too many, so that a failure names the file concerned.
    for (const QString& file : expected)
        QVERIFY2(files.contains(file), qPrintable(file));
    // Nothing else: no tests, no build tools, nothing outside /usr.
    for (const QString& file : files)
        QVERIFY2(expected.contains(file), qPrintable(file));
}

// Each row runs the test below once, with its path under the package's root.
void TstDeb::compressedDocumentsAreReproducible_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("manual page") << QString::fromLatin1(ManualPage);
    QTest::newRow("changelog") << QString::fromLatin1(Changelog);
}

void TstDeb::compressedDocumentsAreReproducible() {
    QFETCH(QString, file);
    // Opened as raw bytes, because the header to be checked is gone once gzip has unpacked the
    // file.
    QFile compressed(m_root + QLatin1Char('/') + file);
    QVERIFY2(compressed.open(QIODevice::ReadOnly), qPrintable(compressed.fileName()));
    // The gzip header (RFC 1952): magic, method, flags, time, extra flags.
    const QByteArray header = compressed.read(10);
    // A shorter read must stop the test here, since the checks below index into these ten bytes.
    QCOMPARE(header.size(), 10);
    QCOMPARE(header.left(3), QByteArray("\x1f\x8b\x08"));
    // No file name and no time in it (gzip -n): two builds make the same bytes.
    QCOMPARE(header[3] & 0x08, 0);
    QCOMPARE(header.mid(4, 4), QByteArray(4, '\0'));
    // The best compression (gzip -9), as Debian's tools make it.
    QCOMPARE(int(uchar(header[8])), 2);
    // Unpacking to standard output leaves the extracted tree as it was, and gzip fails if the data
    // does not match the checksum stored with it.
    const Ran text = Run(QStringLiteral("gzip"), {QStringLiteral("-dc"), compressed.fileName()});
    VERIFY_RAN(text);
    QVERIFY(!text.output.isEmpty());
}

void TstDeb::changelogNamesThisRelease() {
    const Ran text =
        Run(QStringLiteral("gzip"), {QStringLiteral("-dc"), m_root + QLatin1Char('/') + Changelog});
    VERIFY_RAN(text);
    // dpkg-parsechangelog gets a plain file to read, so the unpacked text is written next to the
    // package.
    QFile plain(m_dir.filePath(QStringLiteral("changelog")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write(text.output.toUtf8());
    // Closing writes out what is still buffered; without it the other program could see a cut-off
    // file.
    plain.close();
    // Debian's own reader takes it, and its top entry is this package.
    const auto field = [&](const char* name) {
        const Ran parsed = Run(QStringLiteral("dpkg-parsechangelog"),
                               {QStringLiteral("--file"), plain.fileName(),
                                QStringLiteral("--show-field"), QString::fromLatin1(name)},
                               30000);
        // A failure gives the program's output in brackets, never an empty string. It therefore
        // cannot equal the null string of a failed Field(), and the failed comparison shows the
        // reason.
        return parsed.finished && parsed.exitCode == 0 ? parsed.output.trimmed()
                                                       : QStringLiteral("(%1)").arg(parsed.output);
    };
    // The values are compared with the control file, not with fixed texts, so this test fails when
    // the changelog and the package disagree.
    QCOMPARE(field("Source"), Field(m_deb, "Package"));
    QCOMPARE(field("Version"), Field(m_deb, "Version"));
    QCOMPARE(field("Maintainer"), Field(m_deb, "Maintainer"));
}

void TstDeb::copyrightFileIsMachineReadable() {
    QFile file(m_root + QLatin1Char('/') + Copyright);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(text.startsWith(QLatin1String(
                 "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")),
             qPrintable(text));
    // The maker's address and site, filled in from the program's own.
    QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("@[A-Z_]+@"))), qPrintable(text));
    const QString maintainer = Field(m_deb, "Maintainer");
    // The line breaks on both sides make this a match of a whole line, so extra text after the
    // maintainer fails it.
    QVERIFY2(text.contains(QStringLiteral("\nUpstream-Contact: ") + maintainer + '\n'),
             qPrintable(maintainer + QLatin1Char('\n') + text));
    QVERIFY(text.contains(QStringLiteral("\nSource: ") + Field(m_deb, "Homepage") + '\n'));
    // Every file is covered, each licence has its text.
    QVERIFY(text.contains(QLatin1String("\n\nFiles: *\nCopyright: ")));
    // With MultilineOption, ^ and $ match at every line. A match is a License line with a single
    // word, then a line that starts with a space; the second capture is that line's text.
    const QRegularExpression licence(QStringLiteral("^License: (\\S+)\n (.*)$"),
                                     QRegularExpression::MultilineOption);
    QRegularExpressionMatchIterator it = licence.globalMatch(text);
    // Without this the loop would pass on a file in which the pattern matches nothing.
    QVERIFY(it.hasNext());
    while (it.hasNext())
        QVERIFY2(!it.next().captured(2).trimmed().isEmpty(), qPrintable(text));
}

void TstDeb::lintianFindsNoFault() {
    // Run() would report a missing program as not finished and fail the test; looking first turns
    // that into a skip.
    if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty())
        QSKIP("lintian is not installed (scripts/install-deps.sh test)");
    // Debian's checks, with none of the user's settings: errors (E:) and
    // warnings (W:) are shown; informational tags are not.
    const Ran lintian = Run(QStringLiteral("lintian"), {QStringLiteral("--no-cfg"), m_deb}, 300000);
    // The exit code waits until the end: the tags are checked first because their list explains a
    // failure better, and the code then catches a failure that printed no such line.
    QVERIFY2(lintian.finished, qPrintable(lintian.output));
    QStringList tags;
    for (const QString& line : lintian.output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("E: ")) || line.startsWith(QLatin1String("W: ")))
            tags << line;
    }
    QVERIFY2(tags.isEmpty(), qPrintable(tags.join(QLatin1Char('\n'))));
    QVERIFY2(lintian.exitCode == 0, qPrintable(lintian.output));
}

void TstDeb::programInThePackageRuns() {
    const QString program = m_root + QStringLiteral("/usr/bin/vistrel");
    // Started from the extracted tree, without a display and in the C locale, so the English texts
    // below hold whatever the user's language is.
    const Ran version = Run(program, {QStringLiteral("--version")}, 10000, NoDisplay());
    VERIFY_RAN(version);
    // The output holds standard error as well, so a single warning at start-up makes this exact
    // comparison fail.
    QCOMPARE(version.output, QStringLiteral("Vistrel 1.1\n"));
    const Ran help = Run(program, {QStringLiteral("--help")}, 10000, NoDisplay());
    VERIFY_RAN(help);
    // The path must lie in the extracted tree: the program has to find its help from where it
    // stands, and a fixed /usr path would fail.
    QVERIFY2(help.output.endsWith("Help book: " + m_root + "/usr/share/vistrel/help/index.html\n"),
             qPrintable(help.output));
}

void TstDeb::installsWithApt() {
    // Both are needed: the variable as consent to change the machine, and root rights because
    // apt-get cannot install without them.
    if (qEnvironmentVariable("VISTREL_TEST_APT_INSTALL") != QLatin1String("1") || geteuid() != 0)
        QSKIP("installing with apt changes the machine: set VISTREL_TEST_APT_INSTALL=1, as root");
    QProcessEnvironment env = NoDisplay();
    // Keeps package configuration from asking questions, which nobody would answer before the time
    // runs out.
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    // m_deb contains slashes, so apt-get takes it as a file and not as a package name, and fetches
    // the dependencies it declares.
    const Ran install =
        Run(QStringLiteral("apt-get"),
            {QStringLiteral("install"), QStringLiteral("-y"), QStringLiteral("-qq"), m_deb}, 600000,
            env);
    VERIFY_RAN(install);
    // The results are only collected here and checked after the removal. A failing check returns
    // from the test at once, and checking earlier would leave the package installed.
    const Ran version =
        Run(QStringLiteral("/usr/bin/vistrel"), {QStringLiteral("--version")}, 10000, NoDisplay());
    // `man vistrel` shows the package's page.
    const Ran manual =
        Run(QStringLiteral("man"), {QStringLiteral("-w"), QStringLiteral("vistrel")}, 30000, env);
    const Ran remove = Run(QStringLiteral("apt-get"),
                           {QStringLiteral("remove"), QStringLiteral("-y"), QStringLiteral("-qq"),
                            QStringLiteral("vistrel")},
                           600000, env);
    VERIFY_RAN(version);
    QCOMPARE(version.output, QStringLiteral("Vistrel 1.1\n"));
    VERIFY_RAN(manual);
    // man -w prints the path of the page it would show, so this proves that man finds the
    // installed page under its usual name.
    QCOMPARE(manual.output.trimmed(), QStringLiteral("/") + ManualPage);
    VERIFY_RAN(remove);
    // Nothing of it is left.
    for (const char* file : {"usr/bin/vistrel", ManualPage, Copyright})
        QVERIFY2(!QFileInfo::exists(QStringLiteral("/") + file), file);
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here, after the class.
QTEST_MAIN(TstDeb)
#include "tst_deb.moc"
