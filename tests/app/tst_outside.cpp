// Files from outside the window: `vistrel FILE` and a file dropped on the
// window take the road of File, Open after its dialog.
#include "app/CommandLine.h"
#include "app/Help.h"
#include "app/TOpenDialog.h"
#include "support/PlaybackSetup.h"
#include "support/Waits.h"
#include "ui_main_form.h"

#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QtTest>

namespace {

// Everything an open leaves behind that the user or the next command sees.
QString Outcome(FormFixture& f) {
    // Each line starts with its own name, so a failed QCOMPARE of two outcomes shows which part
    // differs. f->player() is the form's player, which holds the route, while f.player is the
    // device control. A new effect of opening a file has to be added here, or the comparisons in
    // sameRoadAsTheDialog do not notice it.
    QStringList lines;
    lines << QStringLiteral("route %1").arg(int(f->player().route()))
          << QStringLiteral("extension %1").arg(f->player().extension())
          << QStringLiteral("label %1").arg(f.ui().FilePlaying->text())
          << QStringLiteral("movie %1 %2 %3")
                 .arg(f.movie->Enabled())
                 .arg(f.movie->isHidden())
                 .arg(f.movie->fileName)
          << QStringLiteral("device %1 %2 %3")
                 .arg(f.player->Enabled())
                 .arg(f.player->IsOpen())
                 .arg(f.player->FileName())
          << QStringLiteral("play %1 pause %2 loop %3 snapshot %4 size %5")
                 .arg(f.ui().Play1->isEnabled())
                 .arg(f.ui().Pause1->isEnabled())
                 .arg(f.ui().Loop1->isEnabled())
                 .arg(f.ui().Snapshot1->isEnabled())
                 .arg(f.ui().CycleVideoSize1->isEnabled())
          << QStringLiteral("errors %1").arg(f.errors.join(QStringLiteral(" | ")))
          << QStringLiteral("ends %1").arg(f.terminations);
    return lines.join(QLatin1Char('\n'));
}

// Sends a drag of `data` onto the form and drops it; returns whether the
// window took the drag.
bool Drop(FormFixture& f, QMimeData* data) {
    const QPoint where(20, 20);
    // sendEvent delivers before it returns, so the accepted flag read afterwards is already the
    // form's answer. Both events only point at `data`, which stays the caller's and must outlive
    // the call.
    QDragEnterEvent enter(where, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.form(), &enter);
    // Qt sends no drop to a widget that refused the drag on entry, so a refusal ends here.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(where), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.form(), &drop);
    return drop.isAccepted();
}

// Scripts the fakes for a case: "midi" a playable MIDI file, "bad midi" one
// the sequencer refuses; the rest open on the movie control.
void Script(FormFixture& f, const QString& kind) {
    // Every other kind, "movie" included, gets the playable script of length 30000. A new kind
    // that should fail needs its own branch, or it is silently taken as playable.
    if (kind == QLatin1String("bad midi"))
        f.drivers->setScript(MciDriverFactory::Sequencer,
                             FakeMciDriver::Script::failing(QStringLiteral("not a MIDI file")));
    else
        f.drivers->setScript(MciDriverFactory::Sequencer, FakeMciDriver::Script::file(30000));
}

QString ProgramPath() {
    // VISTREL_BIN_DIR must be defined by the build as a quoted string, because it is joined to
    // "/vistrel" as adjacent literals at compile time.
    return QStringLiteral(VISTREL_BIN_DIR "/vistrel");
}

} // namespace

// The parser is checked alone first, then whole opens on forms with fake devices, and last the
// built program as a child process. QtTest runs the slots in the order declared here and calls a
// slot once for each row of the _data slot of the same name.
class TstOutside : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void sameRoadAsTheDialog_data();
    void sameRoadAsTheDialog();
    void dropTakesOnlyLocalFiles();
    void openFromOutsideStopsThePlayingDevice();
    void programAnswersWithoutADisplay_data();
    void programAnswersWithoutADisplay();
    void statsOption_data();
    void statsOption();
};

void TstOutside::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file"); // %C is the current folder
    QTest::addColumn<int>("exitCode"); // -1: the program goes on
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("information");

    // Stands for "no file" in one column and "no output expected" in the other.
    const QString none;
    QTest::newRow("nothing") << QStringList{"vistrel"} << none << -1 << none << false;
    QTest::newRow("relative file")
        << QStringList{"vistrel", "clip.avi"} << "%C/clip.avi" << -1 << none << false;
    QTest::newRow("absolute file with blanks") << QStringList{"vistrel", "/media/My Films/a b.mpg"}
                                               << "/media/My Films/a b.mpg" << -1 << none << false;
    QTest::newRow("file URL from a desktop")
        << QStringList{"vistrel", "file:///tmp/x%20y.wav"} << "/tmp/x y.wav" << -1 << none << false;
    QTest::newRow("dots resolved")
        << QStringList{"vistrel", "sub/../song.mid"} << "%C/song.mid" << -1 << none << false;
    // After -- a word is a name even when it looks like an option, so this row expects a file and
    // no request for information.
    QTest::newRow("a name after --")
        << QStringList{"vistrel", "--", "--version"} << "%C/--version" << -1 << none << false;
    QTest::newRow("--version") << QStringList{"vistrel", "--version"} << none << 0
                               << "Vistrel 1.1\n"
                               << true;
    // The option wins over the file wherever it stands: the file column is empty although clip.avi
    // was given.
    QTest::newRow("-v with a file")
        << QStringList{"vistrel", "clip.avi", "-v"} << none << 0 << "Vistrel 1.1\n"
        << true;
    QTest::newRow("--help") << QStringList{"vistrel", "--help"} << none << 0
                            << "Help book: " + HelpContentsPath() << true;
    QTest::newRow("unknown option")
        << QStringList{"vistrel", "--bogus"} << none << 2 << none << false;
    QTest::newRow("two files") << QStringList{"vistrel", "a.avi", "b.avi"} << none << 2 << none
                               << false;
    QTest::newRow("web address") << QStringList{"vistrel", "https://example.org/a.avi"} << none << 2
                                 << none << false;
    // An empty argument is an error with exit code 2, unlike the first row, where no argument at
    // all lets the program go on.
    QTest::newRow("empty name") << QStringList{"vistrel", ""} << none << 2 << none << false;
}

void TstOutside::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(bool, information);

    const CommandLine command = ParseCommandLine(arguments);
    // replace() changes the fetched copy and returns it: with /home/u as the current folder,
    // "%C/clip.avi" becomes "/home/u/clip.avi". Rows without %C are compared as they stand.
    QCOMPARE(command.file, file.replace(QStringLiteral("%C"), QDir::currentPath()));
    QCOMPARE(command.exitCode.value_or(-1), exitCode);
    // Every string contains the empty one, so rows that expect no output need a check of their
    // own.
    if (output.isEmpty())
        QVERIFY(command.output.isEmpty());
    else
        QVERIFY2(command.output.contains(output), qPrintable(command.output));
    // A wrong command line says what is wrong.
    QCOMPARE(!command.errors.isEmpty(), exitCode == 2);
    // This reads the raw arguments, not the parsed result, and must agree with the parser: in the
    // rows it is true just where the exit code is 0.
    QCOMPARE(AsksForInformation(arguments), information);
}

void TstOutside::sameRoadAsTheDialog_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("exists");
    QTest::newRow("movie") << "clip.avi"
                           << "movie" << true;
    QTest::newRow("sampled sound") << "tone.wav"
                                   << "movie" << true;
    QTest::newRow("MIDI") << "song.mid"
                          << "midi" << true;
    QTest::newRow("bad MIDI file") << "broken.mid"
                                   << "bad midi" << true;
    QTest::newRow("missing MIDI file") << "missing.mid"
                                       << "midi" << false;
    // "midi" only gives the sequencer its ordinary script here; the CD device is scripted for
    // every row in the test itself.
    QTest::newRow("CD track file") << "Track01.cda"
                                   << "midi" << true;
}

void TstOutside::sameRoadAsTheDialog() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    // The missing file gets a path in a new, empty folder. The path must be absolute and already
    // tidy, since the parser's result is compared with it unchanged below.
    const QString path = exists ? MediaFile(name) : dir.filePath(name);

    FormFixture dialog;
    Script(dialog, kind);
    dialog.drivers->setScript(MciDriverFactory::CDAudio, FakeMciDriver::Script::cd({200, 185}));
    // The answer has to be in place before Open1Click, which asks for it. This open is complete
    // when the click returns, so its outcome is read without waiting.
    dialog.answerDialog(path);
    dialog->Open1Click();
    const QString expected = Outcome(dialog);
    // Even a failed open must leave a route set, because the waits below take a route other than
    // mrNone as the sign that the open has run.
    QVERIFY(dialog->player().route() != mrNone);
    if (kind == QLatin1String("bad midi") || !exists)
        QCOMPARE(dialog.terminations, 1); // the usual fatal open error

    // The command line: the file opens once the event loop runs.
    FormFixture command;
    Script(command, kind);
    command.drivers->setScript(MciDriverFactory::CDAudio, FakeMciDriver::Script::cd({200, 185}));
    const CommandLine line = ParseCommandLine({QStringLiteral("vistrel"), path});
    QCOMPARE(line.file, path);
    OpenFromOutside(*command.form(), line.file);
    // Read before the event loop gets a turn: an open done directly inside OpenFromOutside would
    // fail here.
    QCOMPARE(command->player().route(), mrNone);
    QTRY_VERIFY_WITH_TIMEOUT(command->player().route() != mrNone, EventWaitMs);
    // The wait ends as soon as the route is set, so this relies on the rest of the state being
    // settled by then. Work put off to a later turn of the event loop would make the comparison
    // unreliable.
    QCOMPARE(Outcome(command), expected);
    QCOMPARE(command.dialogsShown, 0);

    // A drop on the window.
    FormFixture dropped;
    Script(dropped, kind);
    dropped.drivers->setScript(MciDriverFactory::CDAudio, FakeMciDriver::Script::cd({200, 185}));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QVERIFY(Drop(dropped, &data));
    QTRY_VERIFY_WITH_TIMEOUT(dropped->player().route() != mrNone, EventWaitMs);
    QCOMPARE(Outcome(dropped), expected);
    QCOMPARE(dropped.dialogsShown, 0);
}

void TstOutside::dropTakesOnlyLocalFiles() {
    FormFixture f;
    // Qt passes drags only to widgets that accept drops. Without this check the refusals below
    // could pass merely because the form never saw the events.
    QVERIFY(f->acceptDrops());

    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/clip.avi"))});
    QVERIFY(!Drop(f, &web));
    // A path given as plain text is not a file URL and is refused, even though it names a local
    // file.
    QMimeData text;
    text.setText(QStringLiteral("/tmp/clip.avi"));
    QVERIFY(!Drop(f, &text));
    // Opens from outside wait for the event loop, so one queued by mistake would show only after
    // this turn.
    QCoreApplication::processEvents();
    QCOMPARE(f->player().route(), mrNone);
    QVERIFY(f.movie->fileName.isEmpty());

    // Of several files the first local one opens.
    QMimeData several;
    several.setUrls({QUrl(QStringLiteral("https://example.org/a.avi")),
                     QUrl::fromLocalFile(MediaFile(QStringLiteral("first.mov"))),
                     QUrl::fromLocalFile(MediaFile(QStringLiteral("second.avi")))});
    QVERIFY(Drop(f, &several));
    QTRY_COMPARE_WITH_TIMEOUT(f->player().route(), mrMovie, EventWaitMs);
    QCOMPARE(f.movie->fileName, MediaFile(QStringLiteral("first.mov")));
    QVERIFY(f.errors.isEmpty());
}

void TstOutside::openFromOutsideStopsThePlayingDevice() {
    // As with the dialog: a playing MIDI file is stopped and closed first.
    FormFixture f;
    OpenMidi(f, 30000);
    f->PlayBtnClick();
    // Without a device that really plays, the checks below that it was closed would prove nothing.
    QVERIFY(f.drivers->last()->isPlaying());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(MediaFile(QStringLiteral("clip.avi")))});
    QVERIFY(Drop(f, &data));
    QTRY_COMPARE_WITH_TIMEOUT(f->player().route(), mrMovie, EventWaitMs);
    QVERIFY(!f.player->IsOpen());
    QVERIFY(!f.player->Enabled());
    QVERIFY(f.movie->Enabled());
    QVERIFY(f.errors.isEmpty());
}

void TstOutside::programAnswersWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Vistrel 1.1\n";
    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << "Help book: " + HelpContentsPath() + "\n";
}

void TstOutside::programAnswersWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display to reach and the xcb platform forced, creating the GUI application would
    // abort the program. A normal exit therefore shows that it answered before that point.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.start(ProgramPath(), arguments);
    // Also false when the program could not be started, so a missing binary fails here.
    QVERIFY(program.waitForFinished(EventWaitMs));
    // Must come before the exit code, which means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QString printed = QString::fromLocal8Bit(program.readAllStandardOutput());
    // Only the end is compared, because the help prints its usage text before the line that names
    // the help book; the start of that text is checked next.
    QVERIFY2(printed.endsWith(output), qPrintable(printed));
    if (arguments.first() == QLatin1String("--help"))
        QVERIFY2(printed.startsWith(QLatin1String("Usage: vistrel [options] [FILE]\n")),
                 qPrintable(printed));
}

void TstOutside::statsOption_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("stats");
    QTest::addColumn<QString>("file");
    QTest::newRow("none") << QStringList{"vistrel", "clip.avi"} << false << "%C/clip.avi";
    QTest::newRow("before the file")
        << QStringList{"vistrel", "--stats", "clip.avi"} << true << "%C/clip.avi";
    QTest::newRow("after the file")
        << QStringList{"vistrel", "clip.avi", "--stats"} << true << "%C/clip.avi";
    QTest::newRow("alone") << QStringList{"vistrel", "--stats"} << true << QString();
    QTest::newRow("a file of that name after --")
        << QStringList{"vistrel", "--", "--stats"} << false << "%C/--stats";
}

void TstOutside::statsOption() {
    // --stats asks for the frame counts at the end, beside a file or not,
    // and the help names it.
    QFETCH(QStringList, arguments);
    QFETCH(bool, stats);
    QFETCH(QString, file);
    const CommandLine command = ParseCommandLine(arguments);
    // Tests that there is no exit code at all: a code of 0 would fail too, since it would end the
    // program instead of letting it go on.
    QVERIFY(!command.exitCode);
    QCOMPARE(command.stats, stats);
    QCOMPARE(command.file, file.replace(QStringLiteral("%C"), QDir::currentPath()));
    // Unlike --version and --help, --stats must not count as a request for information, or the
    // program would answer and never open its window.
    QVERIFY(!AsksForInformation(arguments));
    const CommandLine help =
        ParseCommandLine({QStringLiteral("vistrel"), QStringLiteral("--help")});
    QVERIFY2(help.output.contains(QLatin1String("--stats")), qPrintable(help.output));
}

// QTEST_MAIN creates the QApplication before any slot runs, and the forms need it because they are
// widgets.
QTEST_MAIN(TstOutside)
#include "tst_outside.moc"
