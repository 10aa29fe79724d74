#pragma once

// Running the build's install and package tools from the tests.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// The result of a finished program.
struct Ran {
    bool finished = false;
    int exitCode = -1;
    QString output; // standard output and error together
};

// Runs `program` (found on the PATH unless a path) with `arguments` and waits
// up to `timeoutMs` for it.
inline Ran Run(const QString& program, const QStringList& arguments, int timeoutMs = 120000,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    Ran ran;
    const QString path =
        program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        ran.output = program + QStringLiteral(" is not installed (scripts/install-deps.sh test)");
        return ran;
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(path, arguments);
    ran.finished =
        process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    if (!ran.finished)
        process.kill();
    ran.exitCode = process.exitCode();
    ran.output = QString::fromLocal8Bit(process.readAll());
    return ran;
}

// Fails the test unless the program ran and ended with 0.
#define VERIFY_RAN(ran)                                                                            \
    QVERIFY2((ran).finished && (ran).exitCode == 0,                                                \
             qPrintable(QStringLiteral("exit %1: %2").arg((ran).exitCode).arg((ran).output)))

// The build folder (the tests run from its bin/).
inline QString BuildDir() {
    return QDir::cleanPath(QStringLiteral(VISTREL_BIN_DIR "/.."));
}

// The program's environment without a display (--version and --help need
// none), in the locale `lang`: by default the C locale, whose texts are the
// program's English ones.
inline QProcessEnvironment NoDisplay(const QString& lang = QStringLiteral("C")) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("LANG"), lang);
    env.insert(QStringLiteral("LC_ALL"), lang);
    env.remove(QStringLiteral("LC_MESSAGES"));
    env.remove(QStringLiteral("LANGUAGE"));
    return env;
}

inline const QStringList& IconSizes() {
    static const QStringList sizes = {"16", "22", "24", "32", "48", "64", "128", "256"};
    return sizes;
}

// The program's translations, installed in share/vistrel/translations.
inline const QStringList& Translations() {
    static const QStringList catalogs = {"vistrel_de.qm"};
    return catalogs;
}

inline const QStringList& HelpPages() {
    static const QStringList pages = {"index.html",   "opening.html",         "commands.html",
                                      "playing.html", "troubleshooting.html", "help.css"};
    return pages;
}
