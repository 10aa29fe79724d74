// The whole program, run as a process, ended from outside: by the signals a
// desktop session or a terminal sends, and by the display going away. Each
// time the disc image's staging folder must go with it.
// Needs a display and a sound server (scripts/services.sh).
#include "support/CdImage.h"
#include "support/MediaFactory.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/types.h>

namespace {

constexpr int Wait = EventWaitMs;

QString ProgramPath() {
    return QStringLiteral(VISTREL_BIN_DIR "/vistrel");
}

QStringList StagingFolders(const QString& temp) {
    return QDir(temp).entryList({QStringLiteral("vistrel-cd-*")},
                                QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The program on the test disc: VISTREL_CD_DEVICE names the image, and a
// track file on the command line opens the CD as the Open command does. Its
// temporary folder is `temp`.
class DiscProgram {
public:
    DiscProgram(const QString& temp, const QString& display = QString()) : m_temp(temp) {
        if (!m_dir.isValid() ||
            !m_image.write(m_dir.path(), QStringLiteral("disc.cue"), QStringLiteral("disc.bin")))
            return;
        const QString track = m_dir.filePath(QStringLiteral("Track01.cda"));
        QFile file(track);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp);
        env.insert(QStringLiteral("VISTREL_CD_DEVICE"), m_image.cuePath());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(ProgramPath(), {track});
    }
    ~DiscProgram() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(Wait);
        }
    }

    QProcess& process() { return m_process; }
    bool started() { return m_process.waitForStarted(Wait); }
    // Waits until the disc is staged, or the program has ended.
    bool staged() {
        return QTest::qWaitFor(
                   [this] {
                       return !StagingFolders(m_temp).isEmpty() ||
                              m_process.state() == QProcess::NotRunning;
                   },
                   Wait) &&
               m_process.state() == QProcess::Running;
    }
    QByteArray output() { return m_process.readAll(); }

private:
    QString m_temp;
    QTemporaryDir m_dir;
    CdImage m_image;
    QProcess m_process;
};

} // namespace

class TstSignals : public QObject {
    Q_OBJECT
private slots:
    void signalEndsTheProgramLikeExit_data();
    void signalEndsTheProgramLikeExit();
    void displayGoneLeavesNothingBehind();
    void statsPrintedAtTheEnd_data();
    void statsPrintedAtTheEnd();
};

void TstSignals::signalEndsTheProgramLikeExit_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("times"); // a second one while the program ends
    QTest::newRow("SIGTERM (the session ends)") << int(SIGTERM) << 1;
    QTest::newRow("SIGINT (Ctrl+C in its terminal)") << int(SIGINT) << 1;
    QTest::newRow("SIGHUP (its terminal goes)") << int(SIGHUP) << 1;
    QTest::newRow("SIGTERM twice") << int(SIGTERM) << 2;
}

// A signal ends the program as File, Exit does: a normal exit with status 0,
// the engines closed and the disc's staging folder removed.
void TstSignals::signalEndsTheProgramLikeExit() {
    QFETCH(int, signal);
    QFETCH(int, times);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    DiscProgram program(temp.path());
    QVERIFY(program.started());
    QVERIFY2(program.staged(), program.output().constData());

    for (int i = 0; i < times; ++i)
        QCOMPARE(::kill(pid_t(program.process().processId()), signal), 0);
    QVERIFY2(program.process().waitForFinished(Wait), "the program did not end");
    const QByteArray output = program.output();
    QVERIFY2(program.process().exitStatus() == QProcess::NormalExit, output.constData());
    QVERIFY2(program.process().exitCode() == 0, output.constData());
    QCOMPARE(StagingFolders(temp.path()), QStringList());
}

void TstSignals::statsPrintedAtTheEnd_data() {
    QTest::addColumn<bool>("stats");
    QTest::newRow("--stats") << true;
    QTest::newRow("without") << false;
}

// With --stats, the program ends by printing the movie's frames shown and
// dropped on its standard output: the counts of its movie log line.
void TstSignals::statsPrintedAtTheEnd() {
    QFETCH(bool, stats);
    QVERIFY2(MediaFactory::ffmpegAvailable(), "ffmpeg is needed to make the test media");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const MediaFactory::Made clip = MediaFactory::makeVideoClip(
        dir.path(), QStringLiteral("clip.avi"), 2, {"-c:v", "mpeg4", "-c:a", "pcm_s16le"});
    QVERIFY2(clip.ok(), qPrintable(clip.error));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vistrel.movie.info=true"));
    program.setProcessEnvironment(env);
    QStringList arguments{clip.path};
    if (stats)
        arguments.prepend(QStringLiteral("--stats"));
    program.start(ProgramPath(), arguments);
    QVERIFY(program.waitForStarted(Wait));
    // The player and its view are made once the window has its picture.
    QByteArray log;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     log += program.readAllStandardError();
                     return log.contains("player and view made") ||
                            program.state() == QProcess::NotRunning;
                 },
                 Wait) &&
                 program.state() == QProcess::Running,
             log.constData());
    QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    QVERIFY2(program.waitForFinished(Wait), "the program did not end");
    QCOMPARE(program.exitCode(), 0);
    log += program.readAllStandardError();
    const QString printed = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QRegularExpression logged(
        QStringLiteral("frames of the movie: shown (\\d+) dropped (\\d+)"));
    const QRegularExpressionMatch counts = logged.match(QString::fromLocal8Bit(log));
    QVERIFY2(counts.hasMatch(), log.constData());
    if (stats)
        QCOMPARE(printed, QStringLiteral("frames_shown %1\nframes_dropped %2\n")
                              .arg(counts.captured(1), counts.captured(2)));
    else
        QCOMPARE(printed, QString());
}

// When the display goes, the window system's plugin ends the process at once
// (exit(), no event loop, no destructors): the staging folder goes all the
// same.
void TstSignals::displayGoneLeavesNothingBehind() {
    const QString xvfbPath = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfbPath.isEmpty())
        QSKIP("Xvfb is not installed");
    // A display of the test's own, which it can take away.
    QProcess xvfb;
    xvfb.start(xvfbPath,
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    QVERIFY(xvfb.waitForStarted(Wait));
    QVERIFY(QTest::qWaitFor(
        [&] { return xvfb.canReadLine() || xvfb.state() == QProcess::NotRunning; }, Wait));
    const QByteArray number = xvfb.readLine().trimmed();
    QVERIFY2(!number.isEmpty(), xvfb.readAllStandardError().constData());

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    DiscProgram program(temp.path(), QLatin1Char(':') + QString::fromLatin1(number));
    QVERIFY(program.started());
    QVERIFY2(program.staged(), program.output().constData());

    xvfb.terminate();
    QVERIFY(xvfb.waitForFinished(Wait));
    QVERIFY2(program.process().waitForFinished(Wait), "the program did not end");
    QVERIFY2(program.process().exitStatus() == QProcess::NormalExit, program.output().constData());
    QCOMPARE(StagingFolders(temp.path()), QStringList());
}

QTEST_GUILESS_MAIN(TstSignals)
#include "tst_signals_engine.moc"
