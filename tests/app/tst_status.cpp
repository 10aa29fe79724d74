// The 100 ms status poll: the CD, device and movie displays, the gauge and
// the CD tray.
#include "fakes/EngineReads.h"
#include "platform/widgets/TGauge.h"
#include "platform/widgets/TPanel.h"
#include "support/PlaybackSetup.h"
#include "support/Waits.h"
#include "ui_main_form.h"

#include <QtTest>

namespace {

// A disc of 12 tracks, track 3 lasting 4:07, 74:05 in all.
const QVector<int> TwelveTracks = {382, 382, 247, 382, 382, 382, 382, 382, 382, 382, 382, 378};

// Gives the disc position, in CD frames of 75 to the second, at which a 1-based track begins, by
// adding up the tracks before it. Track 1 gives 0; track 3 of TwelveTracks gives (382 + 382) * 75
// = 57300. The track may be at most one past the last, or the loop reads beyond the vector.
qint64 TrackStart(const QVector<int>& tracks, int track) {
    qint64 seconds = 0;
    for (int i = 0; i < track - 1; ++i)
        seconds += tracks[i];
    return seconds * 75;
}

} // namespace

// Each test builds its own FormFixture, so no state passes between tests or data rows. Nearly all
// call Timer1Timer by hand, which makes a tick happen exactly where the test wants it;
// failedTickShowsOneBoxAndTickingGoesOn starts the timer instead. A slot ending in _data fills the
// table for the test of the same name, which Qt Test runs once for each row.
class TstStatus : public QObject {
    Q_OBJECT
private slots:
    void discDisplay();
    void discState_data();
    void discState();
    void trayOpenedKeptOpenClosed();
    void deviceTexts_data();
    void deviceTexts();
    void deviceNotPolledBeforePlay();
    void deviceLoopAtTheEnd_data();
    void deviceLoopAtTheEnd();
    void movieTexts_data();
    void movieTexts();
    void movieLoopCount();
    void gaugePercent_data();
    void gaugePercent();
    void failedTickShowsOneBoxAndTickingGoesOn();
    void failedReopenEndsTheTick_data();
    void failedReopenEndsTheTick();
    void oneReadingATick_data();
    void oneReadingATick();
};

void TstStatus::discDisplay() {
    FormFixture f;
    OpenDisc(f, TwelveTracks);
    // 125 seconds into track 3, that is second 889 of the disc. The move is made on the driver
    // behind the form's back, so only a tick can discover it.
    f.drivers->last()->setPosition(TrackStart(TwelveTracks, 3) + 125 * 75);

    // The first display after the move still names the track it came from.
    f->Timer1Timer();
    QCOMPARE(f.ui().CurrentPosition->text(), QStringLiteral("Current Track is 1"));
    QCOMPARE(f.ui().TrackLength->text(), QStringLiteral("Track Length is 6:22"));
    // The player has already taken in the new track while the labels still describe track 1 (382 s
    // is 6:22). The assertions must keep this order: another tick before them would hide the lag.
    QCOMPARE(f->player().currentTrack(), 3);

    f->Timer1Timer();
    QCOMPARE(f.ui().NowPlayLabel->text(), QStringLiteral("Now Playing: "));
    QCOMPARE(f.ui().FilePlaying->text(), QStringLiteral("CD Audio File"));
    QCOMPARE(f.ui().CurrentPosition->text(), QStringLiteral("Current Track is 3"));
    QCOMPARE(f.ui().TotalFrames->text(), QStringLiteral("Number of Tracks is 12"));
    QCOMPARE(f.ui().TrackLength->text(), QStringLiteral("Track Length is 4:07"));
    // The sum of all twelve lengths: 10 * 382 + 247 + 378 = 4445 seconds, or 74 minutes and 5
    // seconds.
    QCOMPARE(f.ui().Time->text(), QStringLiteral("Total Disc Length is 74:05"));
    QCOMPARE(f.ui().SilverPanel->caption(), QStringLiteral("Current Time in Track 2:05"));
    // The gauge follows the track, not the disc: 125 of 247 seconds is 50.6 percent, rounded to
    // 51. Measured over the disc it would be 20.
    QCOMPARE(f.ui().PosGuage->Progress(), 51);
    QCOMPARE(f->player().trackCount(), 12);
    QCOMPARE(f->player().shownTrackTimeMs(), std::optional<qint64>(125000));
    QCOMPARE(f->player().shownTrackLengthMs(), std::optional<qint64>(247000));

    // Seven seconds in: minutes unpadded, seconds padded.
    f.drivers->last()->setPosition(TrackStart(TwelveTracks, 3) + 7 * 75);
    f->Timer1Timer();
    QCOMPARE(f.ui().SilverPanel->caption(), QStringLiteral("Current Time in Track 0:07"));
}

void TstStatus::discState_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");
    QTest::newRow("stopped at a track start") << "stop"
                                              << "Now Stopped: ";
    QTest::newRow("paused mid-track") << "pause"
                                      << "Now Paused: ";
    // The driver's mode alone does not choose the text. A disc stopped away from a track start
    // reads as paused, so this row expects the same words as the pause row.
    QTest::newRow("stopped mid-track") << "stopped mid-track"
                                       << "Now Paused: ";
    QTest::newRow("not ready") << "not ready"
                               << "Now Not ready: ";
}

void TstStatus::discState() {
    QFETCH(QString, how);
    QFETCH(QString, expected);
    FormFixture f;
    OpenDisc(f, {100, 100});
    // Twenty seconds into the first 100-second track, so that the time in the track is not zero
    // before the row's action. Otherwise a stop in mid-track could not be told from one at a track
    // start.
    f.drivers->clock().advance(20000);
    f->Timer1Timer();
    if (how == QLatin1String("stop"))
        f->StopBtnClick();
    else if (how == QLatin1String("pause"))
        f->PauseBtnClick();
    else if (how == QLatin1String("stopped mid-track"))
        f.player->Stop();
    else if (how == QLatin1String("not ready"))
        f.drivers->last()->setReady(false);
    f->Timer1Timer(); // the time text of the previous display decides
    f->Timer1Timer();
    QCOMPARE(f.ui().NowPlayLabel->text(), expected);
}

void TstStatus::trayOpenedKeptOpenClosed() {
    FormFixture f;
    OpenDisc(f, {100, 100, 100});
    // With tracks of 100 seconds, 150 seconds is halfway through track 2. Starting away from track
    // 1 is what lets the end of the test show that the disc plays from the beginning again.
    f.drivers->clock().advance(150000);
    f->Timer1Timer();
    QCOMPARE(f->player().currentTrack(), 2);
    // The number of drivers made so far. An unchanged count means the disc was not opened again;
    // one more means exactly one reopening.
    const int opened = f.drivers->created();

    f.drivers->last()->setTrayOpen(true);
    // The first tick notices the open tray; the second shows that a tray left open changes nothing
    // more and causes no attempt to reopen the disc.
    for (int tick = 0; tick < 2; ++tick) {
        f->Timer1Timer();
        QCOMPARE(f.ui().NowPlayLabel->text(), QStringLiteral("CD Audio Disc"));
        QCOMPARE(f.ui().FilePlaying->text(), QStringLiteral("has been ejected."));
        QVERIFY(f->player().discEjected());
        QVERIFY(!f.drivers->last()->isPlaying());
        QCOMPARE(f.drivers->created(), opened);
    }

    // Closed again: the disc is opened afresh and plays from track 1.
    f.drivers->last()->setTrayOpen(false);
    // A single tick must do it all: see the closed tray, open the disc, start it and show it.
    // Calls to last() after this reach the new driver, not the one whose tray was opened.
    f->Timer1Timer();
    QCOMPARE(f.drivers->created(), opened + 1);
    QVERIFY(!f->player().discEjected());
    QCOMPARE(f.player->Mode(), mpPlaying);
    QCOMPARE(f.drivers->last()->position(), 0);
    QCOMPARE(f.ui().NowPlayLabel->text(), QStringLiteral("Now Playing: "));
    QCOMPARE(f.ui().CurrentPosition->text(), QStringLiteral("Current Track is 1"));
}

void TstStatus::deviceTexts_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("trackLength");
    QTest::addColumn<QString>("state");

    // Times are whole seconds and two decimals, cut rather than rounded, with no zero before the
    // point: 456 ms gives .45, 45 ms gives .04 and 999 ms gives .99.
    QTest::newRow("stopped at 0") << qint64(61200) << qint64(0) << "stopped"
                                  << "Seconds: 61.20 "
                                  << "Seconds: .00 "
                                  << "Now Stopped: ";
    QTest::newRow("stopped at 456 ms") << qint64(61200) << qint64(456) << "stopped"
                                       << "Seconds: 61.20 "
                                       << "Seconds: .45 "
                                       << "Now Paused: ";
    QTest::newRow("45 ms") << qint64(61200) << qint64(45) << "stopped"
                           << "Seconds: 61.20 "
                           << "Seconds: .04 "
                           << "Now Paused: ";
    // The text reads .00, yet the state is paused: for a device the position in milliseconds
    // decides, not the text shown. Only position 0 counts as stopped.
    QTest::newRow("7 ms") << qint64(61200) << qint64(7) << "stopped"
                          << "Seconds: 61.20 "
                          << "Seconds: .00 "
                          << "Now Paused: ";
    QTest::newRow("1456 ms, playing") << qint64(61200) << qint64(1456) << "playing"
                                      << "Seconds: 61.20 "
                                      << "Seconds: 1.45 "
                                      << "Now Playing: ";
    // The position lies beyond the length here, and both are shown as they are, with no clamping
    // of one to the other.
    QTest::newRow("61200 ms, paused") << qint64(999) << qint64(61200) << "paused"
                                      << "Seconds: .99 "
                                      << "Seconds: 61.20 "
                                      << "Now Paused: ";
}

void TstStatus::deviceTexts() {
    QFETCH(qint64, length);
    QFETCH(qint64, position);
    QFETCH(QString, mode);
    QFETCH(QString, time);
    QFETCH(QString, trackLength);
    QFETCH(QString, state);

    FormFixture f;
    OpenMidi(f, length);
    FakeMciDriver* driver = f.drivers->last();
    if (mode != QLatin1String("stopped")) {
        f.player->Play();
        if (mode == QLatin1String("paused"))
            f.player->Pause();
    }
    // Set after Play and Pause, so that the row's exact position is what the tick reads, whatever
    // those commands did to it.
    driver->setPosition(position);
    // The display shows the player's reading, as after every command and tick.
    // Play was pressed: the tick shows the device.
    f.player->SetNotify(true);
    f->Timer1Timer();

    QCOMPARE(f.ui().Time->text(), time);
    // For a device the TrackLength label carries the position, while Time carries the length. The
    // label names fit only the disc display.
    QCOMPARE(f.ui().TrackLength->text(), trackLength);
    QCOMPARE(f.ui().NowPlayLabel->text(), state);
    QCOMPARE(f.ui().CurrentPosition->text(), QStringLiteral("Current Position in "));
    QCOMPARE(f.ui().TotalFrames->text(), QStringLiteral("File Length in "));
    QCOMPARE(f.ui().FilePlaying->text(), QStringLiteral("song.mid"));
}

void TstStatus::deviceNotPolledBeforePlay() {
    FormFixture f;
    OpenMidi(f, 61200);
    f.drivers->last()->setPosition(30000);
    f->Timer1Timer();
    // The device already stands at 30 seconds, but until Play is pressed a tick leaves the
    // position text at zero.
    QCOMPARE(f.ui().TrackLength->text(), QStringLiteral("Seconds: .00 "));
    f->PlayBtnClick();
    f->Timer1Timer();
    // The clock has not advanced since the play, so the text is the position set above. It also
    // shows that Play continues from there instead of going back to the start.
    QCOMPARE(f.ui().TrackLength->text(), QStringLiteral("Seconds: 30.00 "));
}

void TstStatus::deviceLoopAtTheEnd_data() {
    QTest::addColumn<bool>("loop");
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<bool>("restarted");
    QTest::newRow("loop, at the end") << true << qint64(0) << true;
    // The limit is inclusive: at 9900 of 10000 ms the tick restarts the device, at 9899 it does
    // not. The margin is as long as the 100 ms between polls.
    QTest::newRow("loop, 100 ms before the end") << true << qint64(100) << true;
    QTest::newRow("loop, 101 ms before the end") << true << qint64(101) << false;
    QTest::newRow("no loop, at the end") << false << qint64(0) << false;
}

void TstStatus::deviceLoopAtTheEnd() {
    QFETCH(bool, loop);
    QFETCH(qint64, remaining);
    QFETCH(bool, restarted);

    FormFixture f;
    OpenMidi(f, 10000);
    if (loop)
        f->LoopBtnClick();
    f->PlayBtnClick();
    // The first play after an open has no notice: only the tick restarts it.
    f.drivers->clock().advance(10000 - remaining);
    // Anything still waiting to be delivered is handled before the call list is cleared, so a
    // "play" found afterwards can come only from the tick.
    DeliverNotices();
    // Drops the "play" that the button itself caused; with it left in the list, the rows that
    // expect no restart would fail.
    f.drivers->last()->clearCalls();
    f->Timer1Timer();
    QCOMPARE(f.drivers->last()->calls().contains(QStringLiteral("play")), restarted);
    // The exact position is checked only for the rows that run to the end: a restart goes back to
    // 0, and without loop the device stays at 10000.
    if (remaining == 0)
        QCOMPARE(f.drivers->last()->position(), restarted ? 0 : 10000);
}

void TstStatus::movieTexts_data() {
    QTest::addColumn<bool>("frames");
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("positionText");
    QTest::addColumn<QString>("lengthText");
    QTest::addColumn<QString>("stateText");

    // Movie numbers are padded on the left to six characters. Seconds have two decimals and are
    // rounded, so 3.456 becomes 3.46, where the device display would cut it to 3.45.
    QTest::newRow("seconds, playing") << false << 3.456 << 125.0 << 2 << "in Seconds:   3.46"
                                      << "Seconds: 125.00"
                                      << "Now Playing: ";
    QTest::newRow("seconds, paused") << false << 0.0 << 7.0 << 1 << "in Seconds:   0.00"
                                     << "Seconds:   7.00"
                                     << "Now Paused: ";
    QTest::newRow("seconds, stopped") << false << 7.0 << 7.0 << 0 << "in Seconds:   7.00"
                                      << "Seconds:   7.00"
                                      << "Now Stopped: ";
    // States 0, 1 and 2 are stopped, paused and playing. Any other leaves NowPlayLabel alone,
    // which is why the test puts "before" in it ahead of the tick.
    QTest::newRow("other state keeps the text") << false << 1.0 << 7.0 << 3 << "in Seconds:   1.00"
                                                << "Seconds:   7.00"
                                                << "before";
    QTest::newRow("frames") << true << 1234.0 << 5000.0 << 2 << "in Frames:   1234"
                            << "Frames:   5000"
                            << "Now Playing: ";
    QTest::newRow("frames, whole") << true << 1234.4 << 123456.0 << 2 << "in Frames:   1234"
                                   << "Frames: 123456"
                                   << "Now Playing: ";
    // Text longer than twelve characters loses its end, digits included: 1e12 is written as 1 with
    // twelve zeros and two decimals, and keeps eleven of the zeros. 1e13 is cut to the same text.
    QTest::newRow("cut to twelve") << false << 1e12 << 1e13 << 2 << "in Seconds: 100000000000"
                                   << "Seconds: 100000000000"
                                   << "Now Playing: ";
}

void TstStatus::movieTexts() {
    QFETCH(bool, frames);
    QFETCH(double, position);
    QFETCH(double, duration);
    QFETCH(int, state);
    QFETCH(QString, positionText);
    QFETCH(QString, lengthText);
    QFETCH(QString, stateText);

    FormFixture f;
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    // The display counts in seconds after an open; this click switches it to frames.
    if (frames)
        f->FSBtnClick();
    f.movie->position = position;
    f.movie->duration = duration;
    f.movie->state = state;
    f.ui().NowPlayLabel->setText(QStringLiteral("before"));
    f->Timer1Timer();

    QCOMPARE(f.ui().CurrentPosition->text(), QStringLiteral("Current Position "));
    // As with a device, TrackLength shows the position and Time shows the duration.
    QCOMPARE(f.ui().TrackLength->text(), positionText);
    QCOMPARE(f.ui().Time->text(), lengthText);
    QCOMPARE(f.ui().NowPlayLabel->text(), stateText);
    // Set by the open, not by the display.
    QCOMPARE(f.ui().TotalFrames->text(), QStringLiteral("Length in "));
}

void TstStatus::movieLoopCount() {
    FormFixture f;
    OpenThroughDialog(f, QStringLiteral("tone.mp3"));
    f->Timer1Timer();
    QCOMPARE(f.movie->playCount, 1);
    f->LoopBtnClick();
    f->Timer1Timer();
    // A movie loops through its play count, 255 with loop on and 1 with it off, and it is the tick
    // that hands the count over. The total of three writes at the end matches the three ticks,
    // leaving none for the open or the clicks.
    QCOMPARE(f.movie->playCount, 255);
    f->LoopBtnClick();
    f->Timer1Timer();
    QCOMPARE(f.movie->playCount, 1);
    // Written on every display.
    QCOMPARE(f.movie->callCount(QStringLiteral("SetPlayCount")), 3);
}

void TstStatus::gaugePercent_data() {
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::addColumn<int>("gauge");
    // Halves go to the even neighbour: 12.5 gives 12, 37.5 gives 38, 62.5 gives 62 and 99.5 gives
    // 100. Ordinary rounding upwards would break the first and third rows.
    QTest::newRow("1/8") << 1.0 << 8.0 << 12;
    QTest::newRow("3/8") << 3.0 << 8.0 << 38;
    QTest::newRow("5/8") << 5.0 << 8.0 << 62;
    QTest::newRow("199/200") << 199.0 << 200.0 << 100;
    // Results are held within 0 to 100, so 112.5 percent shows as 100. A duration of zero shows 0
    // whatever the position.
    QTest::newRow("above 1") << 9.0 << 8.0 << 100;
    QTest::newRow("below 0") << -1.0 << 8.0 << 0;
    QTest::newRow("zero length") << 3.0 << 0.0 << 0;
    QTest::newRow("zero over zero") << 0.0 << 0.0 << 0;
}

void TstStatus::gaugePercent() {
    QFETCH(double, position);
    QFETCH(double, duration);
    QFETCH(int, gauge);

    FormFixture f;
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    // A value none of the rows expects, so that a row expecting 0 passes only if the tick really
    // writes the gauge.
    f.ui().PosGuage->SetProgress(50);
    f.movie->position = position;
    f.movie->duration = duration;
    f->Timer1Timer();
    QCOMPARE(f.ui().PosGuage->Progress(), gauge);
    // Ticking goes on.
    f.movie->position = duration / 2;
    f->Timer1Timer();
    QVERIFY(f.errors.isEmpty());
}

void TstStatus::failedTickShowsOneBoxAndTickingGoesOn() {
    FormFixture f;
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    f.movie->throwOnNext(QStringLiteral("CurrentState"), QStringLiteral("state unreadable"));
    f.movie->position = 5;
    // The form's own timer drives this test. QTRY_COMPARE_WITH_TIMEOUT keeps the event loop
    // turning, so further ticks can arrive after the one that fails and bring the text up to date.
    f.startTimer();
    QTRY_COMPARE_WITH_TIMEOUT(f.ui().TrackLength->text(), QStringLiteral("in Seconds:   5.00"),
                              EventWaitMs);
    QCOMPARE(f.errors, QStringList{QStringLiteral("state unreadable")});
}

void TstStatus::failedReopenEndsTheTick_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("tray closed again") << "tray";
    QTest::newRow("end of the last track, loop and shuffle") << "end";
    QTest::newRow("stopped on the last track, loop") << "stopped";
}

void TstStatus::failedReopenEndsTheTick() {
    QFETCH(QString, how);
    FormFixture f;
    OpenDisc(f, {10, 10});
    FakeMciDriver* disc = f.drivers->last();
    if (how == QLatin1String("tray")) {
        // The form must see the tray open in one tick before it is closed, since the reopening
        // comes from the change between two ticks.
        disc->setTrayOpen(true);
        f->Timer1Timer();
        disc->setTrayOpen(false);
    } else {
        f->LoopBtnClick();
        // The pick plays the last track.
        f->player().setShuffleSeed([] { return SeedPicking(2, 2); });
        if (how == QLatin1String("end"))
            f->ShuffleBtnClick();
        // Fetched again because the clicks above may have had the disc opened anew, and positions
        // must be set on the driver now in use.
        disc = f.drivers->last();
        // Second 15 of a disc with two 10-second tracks is the middle of track 2. The tick lets
        // the player learn that it is on the last track before the disc stops or reaches its end
        // at second 20.
        disc->setPosition(15 * 75);
        f->Timer1Timer();
        if (how == QLatin1String("stopped"))
            f.player->Stop();
        else
            disc->setPosition(20 * 75);
    }
    // The disc is gone when it is opened again.
    f.drivers->setScript(MciDriverFactory::CDAudio,
                         FakeMciDriver::Script::failing(QStringLiteral("no disc")));
    // The opens up to here succeeded; the failing script applies from now on, so it is the
    // reopening inside this tick that fails. The error is reported once and the program is asked
    // to end once.
    f->Timer1Timer();
    QCOMPARE(f.errors.size(), 1);
    QVERIFY(f.errors.first().startsWith(QStringLiteral("This file type, \ncaused an error")));
    QCOMPARE(f.terminations, 1);
    // The ticks until the program has ended touch nothing.
    f->Timer1Timer();
    QCOMPARE(f.errors.size(), 1);
}

// A tick reads the engines as one poll does, and its displays show what that
// reading found.
void TstStatus::oneReadingATick_data() {
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("shown"); // TrackLength's text after the tick
    QTest::newRow("movie") << "movie"
                           << "in Seconds:   1.00";
    QTest::newRow("midi") << "midi"
                          << "Seconds: 1.00 ";
    QTest::newRow("disc") << "disc"
                          << "Track Length is 6:22";
}

void TstStatus::oneReadingATick() {
    QFETCH(QString, media);
    QFETCH(QString, shown);
    FormFixture f;
    if (media == QLatin1String("movie"))
        OpenThroughDialog(f, QStringLiteral("clip.avi"));
    else if (media == QLatin1String("midi"))
        OpenMidi(f, 61200);
    else
        OpenDisc(f, TwelveTracks);
    // Play and one tick come before any counting, so that the two measurements compare ticks in
    // steady playing and not the first one after an open.
    f->PlayBtnClick();
    f->Timer1Timer();
    f.movie->advance(1);
    f.drivers->clock().advance(1000);
    const auto engineReads = [&] { return EngineReads(*f.movie, *f.drivers); };
    // Reads are counted across the movie and the disc or device drivers together, so a tick that
    // also asked the engine not in use would show up.
    int before = engineReads();
    f->player().poll();
    const int onePoll = engineReads() - before;
    // Without this, a counter that never moved would let the comparison below pass as 0 equal to
    // 0.
    QVERIFY(onePoll > 0);
    before = engineReads();
    f->Timer1Timer();
    // The tick may cost no more reads than a bare poll(). A display that asked the engine again
    // for a value would raise the count, and could show something other than what the poll found.
    QCOMPARE(engineReads() - before, onePoll);
    QCOMPARE(f.ui().TrackLength->text(), shown);
    QVERIFY(f.errors.isEmpty());
}

// The tests create a form with real widgets, which need the application object that QTEST_MAIN
// sets up; the variant without a GUI would not do.
QTEST_MAIN(TstStatus)
#include "tst_status.moc"
