// Play, Pause, Stop, Forward and Rewind on each route, the completion notice
// with loop on, and the shuffle pick of the CD.
#include "support/PlaybackSetup.h"
#include "ui_main_form.h"

#include <QSet>
#include <QtTest>

namespace {

// Opens media on the route. Movie routes: 10 s long, at 4 s, selection from
// 0.5 s. Device routes: playing at 5 s (the disc at 30 s into track 1)
// unless `playing` is false, then standing at the start.
void Prepare(FormFixture& f, TestRoute route, bool playing) {
    // The movie branch returns early because the fake movie takes its position and selection start
    // directly. The device branches have to reach their state through the form, the clock and the
    // timer tick.
    OpenRoute(f, route);
    if (OnMovieControl(route)) {
        f.movie->position = 4;
        f.movie->selectionStart = 0.5;
        // Clearing the log last leaves only the calls of the command under test, since
        // commandByRoute compares the whole log.
        f.movie->clearLog();
        return;
    }
    // The movie log is cleared on the device routes too: commandByRoute expects it to be empty
    // after the command.
    f.movie->clearLog();
    if (!playing) {
        // An opened disc is taken to be playing already, so it has to be stopped to stand at the
        // start. The other device routes need no command here.
        if (route == Disc)
            f->StopBtnClick();
        f.drivers->last()->clearCalls();
        return;
    }
    // The disc gets no Play for the same reason; MIDI and the other device route start only with
    // this click.
    if (route != Disc)
        f->PlayBtnClick();
    // The clock is in milliseconds: 30000 puts the disc at 30 s, 5000 puts the others at 5 s.
    f.drivers->clock().advance(route == Disc ? 30000 : 5000);
    // The tick lets the form take in the new position, and the notices of the preparation are
    // delivered here so that none reaches the form during the test proper.
    f->Timer1Timer();
    DeliverNotices();
    f.drivers->last()->clearCalls();
}

// The device as mode and whole seconds from the start of the media.
QString DeviceState(FormFixture& f) {
    // Indexed directly by the value of Mode(), so the order must follow the mode values from 0
    // (not ready) to 6 (open).
    static const char* const names[] = {"not ready", "stopped", "playing", "recording",
                                        "seeking",   "paused",  "open"};
    // The driver made last is the one behind the media now open.
    FakeMciDriver* driver = f.drivers->last();
    // Dividing by the driver's own units makes the routes comparable: a disc counts 75 units a
    // second, so position 2250 reads as 30s.
    return QStringLiteral("%1 %2s")
        .arg(QLatin1String(names[f.player->Mode()]))
        .arg(driver->position() / driver->unitsPerSecond());
}

} // namespace

// Each test builds its own FormFixture, so the tests share no state and may run in any order. Qt
// Test feeds a slot from the slot of the same name ending in _data and runs it once per row.
class TstTransport : public QObject {
    Q_OBJECT
private slots:
    void commandByRoute_data();
    void commandByRoute();
    void menuEntriesRunTheirButtons();
    void pauseTwiceResumes();
    void forwardOnMidiThenPlayStartsAgain();
    void stopOnDiscAtTrackStart();
    void loopRestartsAtTheEnd_data();
    void loopRestartsAtTheEnd();
    void noticesOfOtherCommandsDoNotRestart();
    void noticeAfterTheDeviceClosed();
    void shufflePick();
};

// The expected text has two forms: "movie" and the logged calls for the movie routes, or the
// device's mode and seconds as DeviceState writes them.
void TstTransport::commandByRoute_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");

    // The three movie routes must behave alike, so one loop writes the same five rows for each.
    const std::pair<TestRoute, const char*> movieRoutes[] = {
        {Video, "video"}, {Wave, "sampled audio"}, {OtherMovie, "other, movie control"}};
    for (const auto& [route, name] : movieRoutes) {
        QTest::addRow("%s: play", name) << int(route) << "play"
                                        << "movie Run";
        QTest::addRow("%s: pause", name) << int(route) << "pause"
                                         << "movie Pause";
        QTest::addRow("%s: stop", name) << int(route) << "stop"
                                        << "movie Stop";
        // Forward goes to the end of the 10 s movie.
        QTest::addRow("%s: forward", name) << int(route) << "forward"
                                           << "movie SetCurrentPosition:10";
        // Rewind goes to the selection start that Prepare set, 0.5, and not to 0.
        QTest::addRow("%s: rewind", name) << int(route) << "rewind"
                                          << "movie SetCurrentPosition:0.5";
    }
    // Play is the one command tried from a standing device, hence 0s; the other device rows start
    // from playing at 5 s, or at 30 s on the disc.
    QTest::newRow("midi: play") << int(Midi) << "play"
                                << "playing 0s";
    QTest::newRow("midi: pause") << int(Midi) << "pause"
                                 << "paused 5s";
    QTest::newRow("midi: stop") << int(Midi) << "stop"
                                << "stopped 0s";
    // On MIDI both Forward and Rewind end in a stop, at the end (60 s) or at the start.
    QTest::newRow("midi: forward") << int(Midi) << "forward"
                                   << "stopped 60s";
    QTest::newRow("midi: rewind") << int(Midi) << "rewind"
                                  << "stopped 0s";
    QTest::newRow("disc: play") << int(Disc) << "play"
                                << "playing 0s";
    QTest::newRow("disc: pause") << int(Disc) << "pause"
                                 << "paused 30s";
    QTest::newRow("disc: stop") << int(Disc) << "stop"
                                << "stopped 0s";
    // Unlike MIDI, the disc goes on playing after Forward and Rewind, from 200 s and from 0 s.
    QTest::newRow("disc: forward") << int(Disc) << "forward"
                                   << "playing 200s";
    QTest::newRow("disc: rewind") << int(Disc) << "rewind"
                                  << "playing 0s";
    QTest::newRow("other, device: play") << int(OtherAudioDevice) << "play"
                                         << "playing 0s";
    QTest::newRow("other, device: pause") << int(OtherAudioDevice) << "pause"
                                          << "paused 5s";
    // Here Stop keeps the position, where MIDI and the disc return to 0 s.
    QTest::newRow("other, device: stop") << int(OtherAudioDevice) << "stop"
                                         << "stopped 5s";
    // Forward and Rewind have no effect on this route: the device still plays at 5 s.
    QTest::newRow("other, device: forward") << int(OtherAudioDevice) << "forward"
                                            << "playing 5s";
    QTest::newRow("other, device: rewind") << int(OtherAudioDevice) << "rewind"
                                           << "playing 5s";
}

void TstTransport::commandByRoute() {
    QFETCH(int, route);
    QFETCH(QString, command);
    QFETCH(QString, expected);

    FormFixture f;
    // Play needs a device that stands still, otherwise the row could pass without the click doing
    // anything.
    Prepare(f, TestRoute(route), command != QLatin1String("play"));
    const bool movieRoute = OnMovieControl(TestRoute(route));
    if (command == QLatin1String("play"))
        f->PlayBtnClick();
    else if (command == QLatin1String("pause"))
        f->PauseBtnClick();
    else if (command == QLatin1String("stop"))
        f->StopBtnClick();
    else if (command == QLatin1String("forward"))
        f->ForwardBtnClick();
    else if (command == QLatin1String("rewind"))
        f->RewindBtnClick();

    if (movieRoute) {
        // The complete log is compared, so an extra or repeated call fails the row as surely as a
        // missing one.
        QCOMPARE(QStringLiteral("movie ") + f.movie->calls.join(QLatin1Char(' ')), expected);
        // The device is not touched (never even opened).
        QCOMPARE(f.drivers->created(), 0);
    } else {
        QCOMPARE(DeviceState(f), expected);
        QCOMPARE(f.movie->calls, QStringList());
    }
    // Play leaves Notify on for the command that follows it. The loop tests below depend on this.
    if (command == QLatin1String("play") && !movieRoute)
        QVERIFY(f.player->Notify());
    if (route == Disc && command == QLatin1String("play"))
        QCOMPARE(f.ui().FilePlaying->text(), QStringLiteral("CD Audio File"));
}

// Runs one MIDI song through the five menu entries in a row, each starting from the state the last
// one left: for example, Forward is tried from pause and still ends at 60 s, stopped.
void TstTransport::menuEntriesRunTheirButtons() {
    FormFixture f;
    Prepare(f, Midi, false);
    f.ui().Play1->trigger();
    QCOMPARE(DeviceState(f), QStringLiteral("playing 0s"));
    // Two seconds of play make a pause in place (2s) distinct from a return to the start (0s).
    f.drivers->clock().advance(2000);
    f.ui().Pause1->trigger();
    QCOMPARE(DeviceState(f), QStringLiteral("paused 2s"));
    f.ui().Forward1->trigger();
    QCOMPARE(DeviceState(f), QStringLiteral("stopped 60s"));
    f.ui().Rewind1->trigger();
    QCOMPARE(DeviceState(f), QStringLiteral("stopped 0s"));
    f.ui().Play1->trigger();
    f.drivers->clock().advance(1000);
    f.ui().Stop1->trigger();
    QCOMPARE(DeviceState(f), QStringLiteral("stopped 0s"));
}

void TstTransport::pauseTwiceResumes() {
    FormFixture f;
    Prepare(f, Midi, true);
    f->PauseBtnClick();
    QCOMPARE(f.player->Mode(), mpPaused);
    // The clock has not moved since the first click, so resuming must show the same 5 s; a restart
    // would show 0 s.
    f->PauseBtnClick();
    QCOMPARE(DeviceState(f), QStringLiteral("playing 5s"));
}

void TstTransport::forwardOnMidiThenPlayStartsAgain() {
    FormFixture f;
    Prepare(f, Midi, true);
    f->ForwardBtnClick();
    QCOMPARE(DeviceState(f), QStringLiteral("stopped 60s"));
    // At the end of the song there is nothing left to play, so Play has to go back to the start
    // first.
    f->PlayBtnClick();
    QCOMPARE(DeviceState(f), QStringLiteral("playing 0s"));
}

void TstTransport::stopOnDiscAtTrackStart() {
    FormFixture f;
    Prepare(f, Disc, false);
    f->Timer1Timer(); // the time text reads 0:00
    // The shown time must hold a value, and that value must be 0; an empty optional would fail
    // here.
    QCOMPARE(f->player().shownTrackTimeMs(), std::optional<qint64>(0));
    f->StopBtnClick();
    // Stopped at a track start: nothing but Stop (no seek).
    QCOMPARE(f.drivers->last()->calls(), QStringList());
    QCOMPARE(DeviceState(f), QStringLiteral("stopped 0s"));
}

// Loop on and off give the same end of media; only what follows the notice differs, a restart at 0
// s or staying at 60 s.
void TstTransport::loopRestartsAtTheEnd_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<QString>("expected");
    QTest::newRow("midi, loop") << int(Midi) << true << "playing 0s";
    QTest::newRow("midi, no loop") << int(Midi) << false << "stopped 60s";
    QTest::newRow("other on the device, loop") << int(OtherAudioDevice) << true << "playing 0s";
    QTest::newRow("other on the device, no loop")
        << int(OtherAudioDevice) << false << "stopped 60s";
}

void TstTransport::loopRestartsAtTheEnd() {
    QFETCH(int, route);
    QFETCH(bool, loop);
    QFETCH(QString, expected);

    FormFixture f;
    Prepare(f, TestRoute(route), true);
    if (loop)
        f->LoopBtnClick();
    // The first Play after an open asks for no notice (the Open command set
    // Notify off); this one does. Its notice at the end, without a tick in
    // between, restarts play.
    f->PlayBtnClick();
    // Play at 5 s goes on from there, so 56 s more reach 61 s, past the end of the 60 s media.
    f.drivers->clock().advance(56000);
    // Checked before the notice is delivered, in every row: the end alone does not restart play,
    // the notice does.
    QCOMPARE(DeviceState(f), QStringLiteral("stopped 60s"));
    DeliverNotices();
    QCOMPARE(DeviceState(f), expected);
}

void TstTransport::noticesOfOtherCommandsDoNotRestart() {
    // With loop on, the first command after Play also asks for a notice and
    // succeeds; Pause and Stop must still hold.
    FormFixture f;
    // Starts at 5 s, which tells a held pause (5s) from an unwanted loop restart (playing 0s).
    Prepare(f, Midi, true);
    f->LoopBtnClick();
    f->PlayBtnClick();
    f->PauseBtnClick();
    DeliverNotices();
    QCOMPARE(DeviceState(f), QStringLiteral("paused 5s"));

    // The same again with Stop: Play resumes from the pause, and the notice of Stop must not set
    // the song playing again.
    f->PlayBtnClick();
    f->StopBtnClick();
    DeliverNotices();
    QCOMPARE(DeviceState(f), QStringLiteral("stopped 0s"));
}

// Opening a movie replaces the playing MIDI song while loop is on. Notices delivered after that
// must neither report an error nor start the movie.
void TstTransport::noticeAfterTheDeviceClosed() {
    FormFixture f;
    Prepare(f, Midi, true);
    f->LoopBtnClick();
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    // Drops the calls made by the opening itself, so that the count of Run below covers the
    // delivery alone.
    f.movie->clearLog();
    DeliverNotices();
    QVERIFY(f.errors.isEmpty());
    // The new movie waits paused for Play.
    QCOMPARE(f.movie->callCount(QStringLiteral("Run")), 0);
}

void TstTransport::shufflePick() {
    FormFixture f;
    const QVector<int> tracks(12, 30);
    OpenDisc(f, tracks);
    unsigned seed = 0;
    // The lambda holds a reference to seed, so each later change of the variable reaches the next
    // pick without setting the function again.
    f->player().setShuffleSeed([&seed] { return seed; });
    f->ShuffleBtnClick(); // reopens the disc: the first pick

    QSet<int> seen;
    // The loop counts with the outer seed itself, so every pass picks under a new one, from 0 to
    // 299.
    for (seed = 0; seed < 300; ++seed) {
        f->PlayBtnClick();
        // Tracks count from 1. With 12 tracks of 30 s at 75 units a second, track 3 starts at 2 *
        // 30 * 75 = 4500.
        const int track = f->player().playTrack();
        QVERIFY2(track >= 1 && track <= 12, qPrintable(QString::number(track)));
        // The device stands at the start of the picked track, playing.
        QCOMPARE(f.drivers->last()->position(), qint64(track - 1) * 30 * 75);
        QCOMPARE(f.player->Mode(), mpPlaying);
        seen.insert(track);
    }
    // Every track must turn up at least once in the 300 picks, so a pick that leaves out the first
    // or last track fails.
    QCOMPARE(seen.size(), 12);

    // The same seed picks the same track; the clock reseeds otherwise.
    seed = 7;
    f->PlayBtnClick();
    const int first = f->player().playTrack();
    f->PlayBtnClick();
    QCOMPARE(f->player().playTrack(), first);
}

// The class with Q_OBJECT stands in a .cpp file, so its moc output has to be included below it.
QTEST_MAIN(TstTransport)
#include "tst_transport.moc"
