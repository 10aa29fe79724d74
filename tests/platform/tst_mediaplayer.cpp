// The MCI device's semantics, on fake drivers with a manual clock.
#include "fakes/FakeMciDriver.h"
#include "platform/TMediaPlayer.h"
#include "platform/VistrelError.h"

#include "support/DeviceError.h"
#include "support/Waits.h"
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Exercises TMediaPlayer through a Device, which joins the player to a factory of fake drivers
// with scripted media and a clock moved by hand. A test opens a scripted disc or file, gives
// commands, advances the clock and compares mode, position, driver calls and notices. Reaching the
// end of the media happens inside the clock's advance, but notices are queued, so settle() must
// run before they are compared. Opens can also finish or fail later, at the test's word, to show
// what becomes of commands given meanwhile. Most behaviours with many cases are laid out as data
// tables.
Q_DECLARE_METATYPE(MciDriverFactory::Kind)
Q_DECLARE_METATYPE(TMPDeviceTypes)
Q_DECLARE_METATYPE(TMPNotifyValues)
using Command = std::function<void(TMediaPlayer&)>;
// Command is an alias, so this one declaration also serves the tables that spell out
// std::function<void(TMediaPlayer&)>.
Q_DECLARE_METATYPE(Command)

namespace {
// Packs a disc position with the track in the lowest byte, then minutes, seconds and frames:
// tmsf(3, 2, 5, 10) is 0x0A050203. A bare track number therefore equals the start of that track.
// The frames are widened first, which makes the whole result a qint64.
constexpr qint64 tmsf(int track, int minutes, int seconds, int frames = 0) {
    return track | minutes << 8 | seconds << 16 | qint64(frames) << 24;
}
// Packs a length without a track, minutes lowest: msf(4, 7) is 4 | 7 << 8, or 1796. The bytes sit
// one place lower than in tmsf(), so the two must not be mixed.
constexpr qint64 msf(int minutes, int seconds, int frames = 0) {
    return minutes | seconds << 8 | frames << 16;
}

// A device on fakes; records the NotifyValue of every notice as it arrives.
struct Device {
    // Owned by the player, which takes it in a unique_ptr on the next line; this plain pointer is
    // kept to reach the scripts, clock and drivers. It must stay declared before p, since members
    // are initialised in that order.
    FakeMciDriverFactory* f = new FakeMciDriverFactory;
    TMediaPlayer p{std::unique_ptr<MciDriverFactory>(f)};
    QList<TMPNotifyValues> notices;

    Device() {
        QObject::connect(&p, &TMediaPlayer::OnNotify, &p,
                         [this] { notices.append(p.NotifyValue()); });
    }
    // A disc of five tracks: 3:20, 3:05, 4:00, 1:30, 5:00.
    void openCd() {
        // The script has to be set before Open(), which makes the driver. Track lengths are in
        // seconds, so 200 is 3:20.
        f->setScript(MciDriverFactory::CDAudio,
                     FakeMciDriver::Script::cd({200, 185, 240, 90, 300}));
        p.SetDeviceType(dtCDAudio);
        p.Open();
    }
    // A media file of the given length, on the generic driver.
    void openFile(qint64 lengthMs, bool video = false, bool later = false) {
        // A script is built per call so that opensLater can be changed before the factory gets it.
        // With it set, Open() returns while the device is still opening, and the test ends the
        // opening with finishOpen() or failOpen().
        FakeMciDriver::Script script = FakeMciDriver::Script::file(lengthMs, video);
        script.opensLater = later;
        f->setScript(script);
        // Choosing the type outright keeps the file's content and extension from selecting another
        // driver.
        p.SetDeviceType(dtAVIVideo);
        // The test program itself serves as the file: Open() refuses a name that does not exist,
        // while the length and video come from the script.
        p.SetFileName(QStringLiteral(VISTREL_BIN_DIR) + QStringLiteral("/tst_mediaplayer"));
        p.Open();
    }
    // A media file on a driver that tells only later what it holds; the
    // device is still opening it.
    void openFileLater(qint64 lengthMs) { openFile(lengthMs, false, true); }
    // Lets queued notices arrive.
    void settle() { QCoreApplication::processEvents(); }
};

using Values = QList<TMPNotifyValues>;
} // namespace

// Holds no fields: each test builds its own Device, so clock, notices and drivers never carry over
// from one test or row to the next.
class TestMediaPlayer : public QObject {
    Q_OBJECT
private slots:
    void nextAndPrevious_data();
    void nextAndPrevious();
    void packedValues();
    void millisecondsOnACd();
    void noticeForTheCommandAfterNotify_data();
    void noticeForTheCommandAfterNotify();
    void noticeIsBackToTheDefaultAfterOneCommand();
    void notifyFalseSilencesPlay();
    void playNoticeSupersededAbortedOrFailed();
    void noticesArriveFromTheEventLoop();
    void autoRewind();
    void pauseToggles();
    void refusedResumeRaisesNothing();
    void seekLeavesTheDeviceStopped();
    void stepAndBackMoveVideoByFrames();
    void modeFollowsTheDrive();
    void operationsOnAClosedDevice_data();
    void operationsOnAClosedDevice();
    void openSetsFormatAndFrames();
    void openClosesTheOpenDeviceFirst();
    void failedOpenLeavesTheDeviceClosed_data();
    void failedOpenLeavesTheDeviceClosed();
    void commandsWaitForAnOpenUnderWay_data();
    void commandsWaitForAnOpenUnderWay();
    void openThatFailsLater();
    void closedOrOpenedAgainWhileOpening();
    void automaticSelection_data();
    void automaticSelection();
    void specialFilesAreRefusedUnopened_data();
    void specialFilesAreRefusedUnopened();
};

// ---------------------------------------------------------------------------
// Track steps

void TestMediaPlayer::nextAndPrevious_data() {
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<qint64>("from");
    // Whether Play() is called before the commands; the mode must be the same after them.
    QTest::addColumn<bool>("playing");
    QTest::addColumn<int>("track");

    const QStringList prev{"Previous"}, next{"Next"}, prev2{"Previous", "Previous"};
    QTest::newRow("previous inside a track") << prev << tmsf(3, 1, 10) << false << 3;
    // 40 frames at 75 a second is about half a second, still inside the first second, so Previous
    // goes to track 2.
    QTest::newRow("previous in a track's first second") << prev << tmsf(3, 0, 0, 40) << false << 2;
    // The limit itself: at exactly one second Previous returns to the start of the same track.
    QTest::newRow("previous one second into a track") << prev << tmsf(3, 0, 1) << false << 3;
    // There is no track before the first, so the step is held at track 1.
    QTest::newRow("previous in track 1's first second") << prev << tmsf(1, 0, 0, 10) << false << 1;
    QTest::newRow("previous inside track 1") << prev << tmsf(1, 2, 0) << false << 1;
    QTest::newRow("previous inside a track, playing") << prev << tmsf(5, 2, 0) << true << 5;
    QTest::newRow("previous in the first second, playing") << prev << tmsf(5, 0, 0, 5) << true << 4;
    // The first Previous goes to the start of track 5, which lies in its first second, so the
    // second one goes on to track 4.
    QTest::newRow("two previous inside track 5") << prev2 << tmsf(5, 2, 0) << false << 4;
    // Already at the start, each Previous moves a whole track: 5, 4, 3.
    QTest::newRow("two previous in track 5's first second") << prev2 << tmsf(5, 0, 0) << false << 3;
    // From 2 to 1, and the second step stays at 1.
    QTest::newRow("two previous in track 2") << prev2 << tmsf(2, 0, 0) << false << 1;
    QTest::newRow("next inside a track") << next << tmsf(2, 1, 0) << false << 3;
    QTest::newRow("next in a track's first second") << next << tmsf(2, 0, 0, 3) << false << 3;
    // Next on the last track goes back to that track's start, not to the end of the disc.
    QTest::newRow("next on the last track") << next << tmsf(5, 3, 0) << false << 5;
    QTest::newRow("next, playing") << next << tmsf(1, 0, 30) << true << 2;
    QTest::newRow("next on the last track, playing") << next << tmsf(5, 4, 59) << true << 5;
}

void TestMediaPlayer::nextAndPrevious() {
    QFETCH(QStringList, commands);
    QFETCH(qint64, from);
    QFETCH(bool, playing);
    QFETCH(int, track);
    Device dev;
    dev.openCd();
    // The seek comes before Play(), because a seek leaves the device stopped.
    dev.p.SetPosition(from);
    QCOMPARE(dev.p.Position(), from);
    if (playing)
        dev.p.Play();
    for (const QString& command : commands)
        command == QLatin1String("Next") ? dev.p.Next() : dev.p.Previous();
    QCOMPARE(dev.p.Position(), tmsf(track, 0, 0));
    // Ties the hand-packed value to the player's own: the start of a track must read the same
    // through Position() and TrackPosition().
    QCOMPARE(dev.p.Position(), dev.p.TrackPosition(track));
    QCOMPARE(dev.p.Mode(), playing ? mpPlaying : mpStopped);
    // Playing on means playing from the new track's start.
    if (playing) {
        // Checking the mode alone would not show that time runs; two seconds on the clock must
        // appear as two seconds in the new track.
        dev.f->clock().advance(2000);
        QCOMPARE(dev.p.Position(), tmsf(track, 0, 2));
    }
}

// ---------------------------------------------------------------------------
// Packed values

void TestMediaPlayer::packedValues() {
    Device dev;
    // The third length is what remains of 74:05 after the first two: 4445 - 247 - 185 = 4013
    // seconds. The total is thus known exactly for the Length() check.
    dev.f->setScript(MciDriverFactory::CDAudio,
                     FakeMciDriver::Script::cd({247, 3 * 60 + 5, 74 * 60 + 5 - 247 - 185}));
    dev.p.SetDeviceType(dtCDAudio);
    dev.p.Open();
    QCOMPARE(dev.p.TimeFormat(), tfTMSF);
    QCOMPARE(dev.p.Tracks(), 3);
    // Lengths carry no track, so they are packed with msf() even though the time format is tfTMSF.
    QCOMPARE(dev.p.TrackLength(1), msf(4, 7));
    QCOMPARE(dev.p.TrackLength(2), msf(3, 5));
    QCOMPARE(dev.p.Length(), msf(74, 5));
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(dev.p.TrackPosition(i), qint64(i));
    // Out of range tracks read as 0 rather than failing.
    QCOMPARE(dev.p.TrackLength(0), 0);
    QCOMPARE(dev.p.TrackLength(4), 0);

    // 2:05 and 10 frames into track 3, written and read back.
    dev.p.SetPosition(tmsf(3, 2, 5, 10));
    QCOMPARE(dev.p.Position(), tmsf(3, 2, 5, 10));
    // The driver counts CD frames from the start of the disc, 75 to a second. Tracks 1 and 2 plus
    // 2:05 make 557 seconds, so 557 * 75 + 10 = 41785.
    QCOMPARE(dev.f->last()->position(), (247 + 185 + 125) * 75 + 10);
    // Playing on moves the time within the track, not the track byte.
    dev.p.Play();
    dev.f->clock().advance(3000);
    QCOMPARE(dev.p.Position(), tmsf(3, 2, 8, 10));
    // A track number alone is the start of that track.
    dev.p.SetPosition(2);
    QCOMPARE(dev.p.Position(), tmsf(2, 0, 0));
    // Track 2 starts where track 1 ends, 247 seconds in: 18525 frames.
    QCOMPARE(dev.f->last()->position(), 247 * 75);
}

// In milliseconds, positions count from the start of the disc and carry no track number, so track
// 2 begins at 200000.
void TestMediaPlayer::millisecondsOnACd() {
    Device dev;
    dev.openCd();
    dev.p.SetTimeFormat(tfMilliseconds);
    QCOMPARE(dev.p.Length(), (200 + 185 + 240 + 90 + 300) * 1000);
    QCOMPARE(dev.p.TrackPosition(2), 200 * 1000);
    QCOMPARE(dev.p.TrackLength(3), 240 * 1000);
    dev.p.SetPosition(201500);
    // The disc can stand only on whole frames: 201500 ms is 15112.5 frames, held at 15112, which
    // reads back as 201493 ms.
    QCOMPARE(dev.p.Position(), 201493); // a CD frame is 13.3 ms
    dev.p.SetTimeFormat(tfTMSF);
    // Changing the format does not move the disc. Frame 15112 less the 15000 of track 1 leaves
    // 112, which is 1 second and 37 frames into track 2.
    QCOMPARE(dev.p.Position(), tmsf(2, 0, 1, 37));
}

// ---------------------------------------------------------------------------
// Notices

void TestMediaPlayer::noticeForTheCommandAfterNotify_data() {
    // A command that cuts the play short yields two notices in a fixed order: first nvAborted for
    // the play, then nvSuccessful for the command itself.
    QTest::addColumn<std::function<void(TMediaPlayer&)>>("command");
    QTest::addColumn<bool>("video");
    QTest::addColumn<Values>("expected");
    using C = std::function<void(TMediaPlayer&)>;
    // Each runs while a play that asked for a notice is under way.
    QTest::newRow("Stop") << C([](TMediaPlayer& p) { p.Stop(); }) << false
                          << Values{nvAborted, nvSuccessful};
    QTest::newRow("Pause") << C([](TMediaPlayer& p) { p.Pause(); }) << false
                           << Values{nvAborted, nvSuccessful};
    QTest::newRow("seek") << C([](TMediaPlayer& p) { p.SetPosition(100); }) << false
                          << Values{nvAborted, nvSuccessful};
    // The file has a single track, yet Next still counts as a completed command and interrupts the
    // play.
    QTest::newRow("Next") << C([](TMediaPlayer& p) { p.Next(); }) << false
                          << Values{nvAborted, nvSuccessful};
    QTest::newRow("Previous") << C([](TMediaPlayer& p) { p.Previous(); }) << false
                              << Values{nvAborted, nvSuccessful};
    QTest::newRow("Step") << C([](TMediaPlayer& p) { p.Step(); }) << true
                          << Values{nvAborted, nvSuccessful};
    QTest::newRow("Back") << C([](TMediaPlayer& p) { p.Back(); }) << true
                          << Values{nvAborted, nvSuccessful};
    // A device without video refuses to step; the play goes on.
    QTest::newRow("Step without video")
        << C([](TMediaPlayer& p) { p.Step(); }) << false << Values{nvFailure};
    // The new Play takes over the pending notice, which ends as nvSuperseded. Its own notice is
    // not expected, since the clock is not moved again and the play never ends.
    QTest::newRow("Play") << C([](TMediaPlayer& p) { p.Play(); }) << false << Values{nvSuperseded};
}

void TestMediaPlayer::noticeForTheCommandAfterNotify() {
    QFETCH(std::function<void(TMediaPlayer&)>, command);
    QFETCH(bool, video);
    QFETCH(Values, expected);
    Device dev;
    dev.openFile(10000, video);
    // Play() asks for a notice without being told to, so one is pending when the command under
    // test arrives.
    dev.p.Play();
    dev.f->clock().advance(2000);
    // Must come after Play(): the setting applies to the next command, and given earlier it would
    // be spent on the play.
    dev.p.SetNotify(true);
    command(dev.p);
    dev.settle();
    QCOMPARE(dev.notices, expected);
    // Using up the request does not reset the property, which still reads true.
    QVERIFY(dev.p.Notify());
}

void TestMediaPlayer::noticeIsBackToTheDefaultAfterOneCommand() {
    Device dev;
    dev.openFile(5000);
    dev.p.SetNotify(true);
    dev.p.Stop(); // stopped already: the notice still comes
    dev.settle();
    QCOMPARE(dev.notices, Values{nvSuccessful});
    // Without a new SetNotify(), Stop, a seek and Next ask for no notice, so the list must not
    // grow.
    dev.p.Stop();
    dev.p.SetPosition(1000);
    dev.p.Next();
    dev.settle();
    QCOMPARE(dev.notices, Values{nvSuccessful});
    QVERIFY(dev.p.Notify()); // the property keeps its value
    // Play asks for its notice by default; it comes at the end.
    dev.p.SetPosition(0);
    dev.p.Play();
    dev.settle();
    // Still only the notice from the first Stop: the play has started but not ended.
    QCOMPARE(dev.notices.size(), 1);
    dev.f->clock().advance(5000);
    dev.settle();
    QCOMPARE(dev.notices, (Values{nvSuccessful, nvSuccessful}));
}

void TestMediaPlayer::notifyFalseSilencesPlay() {
    Device dev;
    dev.openFile(3000);
    // Overrides Play's default of asking for a notice, for the next command only.
    dev.p.SetNotify(false);
    dev.p.Play();
    dev.f->clock().advance(3000);
    dev.settle();
    QVERIFY(dev.notices.isEmpty());
    QCOMPARE(dev.p.Mode(), mpStopped);
    // Only that one Play was silent.
    dev.p.Play();
    // The first play left the device at the end, so this one rewinds and needs the full 3000 ms
    // again.
    dev.f->clock().advance(3000);
    dev.settle();
    QCOMPARE(dev.notices, Values{nvSuccessful});
    // A silent Play over a pending one leaves the pending notice to complete.
    dev.p.Play();
    // One second into the play, a silent Play goes on from there, so 2000 ms more reach the end.
    // The pending notice then completes as nvSuccessful; a Play that asked for a notice would have
    // turned it into nvSuperseded.
    dev.f->clock().advance(1000);
    dev.p.SetNotify(false);
    dev.p.Play();
    dev.f->clock().advance(2000);
    dev.settle();
    QCOMPARE(dev.notices, (Values{nvSuccessful, nvSuccessful}));
}

void TestMediaPlayer::playNoticeSupersededAbortedOrFailed() {
    Device dev;
    dev.openFile(10000);
    dev.p.Play();
    dev.p.Stop(); // no notice of its own, but it cuts the play short
    dev.settle();
    QCOMPARE(dev.notices, Values{nvAborted});
    dev.p.Play();
    // An error reported by the driver in mid-play ends it as nvFailure and leaves the device
    // stopped but still open.
    dev.f->last()->fail(QStringLiteral("the sound card went away"));
    dev.settle();
    QCOMPARE(dev.notices, (Values{nvAborted, nvFailure}));
    QCOMPARE(dev.p.Mode(), mpStopped);
    dev.p.Play();
    // Closing aborts a pending play, and its notice still arrives although the device is closed by
    // then.
    dev.p.Close();
    dev.settle();
    QCOMPARE(dev.notices, (Values{nvAborted, nvFailure, nvAborted}));
}

void TestMediaPlayer::noticesArriveFromTheEventLoop() {
    Device dev;
    dev.openFile(1000);
    QSignalSpy spy(&dev.p, &TMediaPlayer::OnNotify);
    dev.p.SetNotify(true);
    dev.p.Stop();
    QCOMPARE(spy.count(), 0); // not inside the call
    QVERIFY(spy.wait(EventWaitMs));
    dev.p.Play();
    dev.f->clock().advance(1000); // the end is reached inside advance()
    // The one signal counted is the Stop's; the play's notice is queued and comes with the wait
    // below.
    QCOMPARE(spy.count(), 1);
    QVERIFY(spy.wait(EventWaitMs));
    QCOMPARE(dev.p.NotifyValue(), nvSuccessful);
}

// ---------------------------------------------------------------------------
// Transport

void TestMediaPlayer::autoRewind() {
    Device dev;
    dev.openFile(5000);
    QVERIFY(dev.p.AutoRewind());
    dev.p.Play();
    // One second more than the media holds: the position must stop at 5000 and not run past it.
    dev.f->clock().advance(6000);
    QCOMPARE(dev.p.Position(), 5000);
    QCOMPARE(dev.p.Mode(), mpStopped);
    dev.p.Play(); // standing at the end: from the start
    QCOMPARE(dev.p.Mode(), mpPlaying);
    QCOMPARE(dev.p.Position(), 0);
    dev.p.Stop();
    // Moved to the end by a seek, as Forward on a MIDI file does.
    dev.p.SetPosition(dev.p.Length());
    dev.p.Play();
    QCOMPARE(dev.p.Position(), 0);
    QCOMPARE(dev.p.Mode(), mpPlaying);
    dev.p.Stop();
    // Lets the notices of the plays above arrive before the list is cleared; otherwise they would
    // turn up in the later comparison.
    dev.settle();
    dev.notices.clear();

    dev.p.SetAutoRewind(false);
    dev.p.SetPosition(5000);
    dev.p.Play(); // nothing left to play: it ends at once
    QCOMPARE(dev.p.Position(), 5000);
    QCOMPARE(dev.p.Mode(), mpStopped);
    // The play that ended at once still reports its end, and does so through the event loop like
    // the others.
    dev.settle();
    QCOMPARE(dev.notices, Values{nvSuccessful});
    // Not at the end, Play goes on from the position either way.
    dev.p.SetAutoRewind(true);
    dev.p.SetPosition(2500);
    dev.p.Play();
    QCOMPARE(dev.p.Position(), 2500);
}

void TestMediaPlayer::pauseToggles() {
    Device dev;
    dev.openFile(10000);
    dev.p.Pause(); // stopped: nothing happens
    QCOMPARE(dev.p.Mode(), mpStopped);
    // The driver was never asked to pause: only the call from the open is on its list.
    QCOMPARE(dev.f->last()->calls(), QStringList{"open:" + dev.p.FileName()});
    dev.p.Play();
    dev.f->clock().advance(1000);
    // Pausing aborts the play's notice at once, rather than keeping it for the resumed play; it is
    // the nvAborted compared below.
    dev.p.Pause();
    QCOMPARE(dev.p.Mode(), mpPaused);
    dev.f->clock().advance(1000);
    // The clock moved on but the paused position did not.
    QCOMPARE(dev.p.Position(), 1000);
    dev.p.Pause();
    QCOMPARE(dev.p.Mode(), mpPlaying);
    dev.f->clock().advance(500);
    QCOMPARE(dev.p.Position(), 1500);
    // The resume asked for a notice of its own, as Play does.
    dev.f->clock().advance(9000);
    // The position stood at 1500, so 9000 ms more pass the end at 10000 and complete the notice of
    // the resume.
    dev.settle();
    QCOMPARE(dev.notices, (Values{nvAborted, nvSuccessful}));
    // Stop ends a pause.
    dev.p.Play();
    dev.p.Pause();
    dev.p.Stop();
    QCOMPARE(dev.p.Mode(), mpStopped);
}

// A resume reaches the driver as a play. When it is refused, Pause() falls back on an ordinary
// Play, which is refused too. No exception leaves the call; the failure shows as a notice and the
// stopped mode.
void TestMediaPlayer::refusedResumeRaisesNothing() {
    Device dev;
    dev.openFile(10000);
    dev.p.Play();
    dev.f->clock().advance(1000);
    dev.p.Pause();
    // Drops the calls made so far, so that the list holds just the two attempts to play.
    dev.f->last()->clearCalls();
    dev.f->last()->setRefusePlay(true);
    dev.p.Pause();
    // Resume was refused, Play was tried, and a failed command raises nothing.
    QCOMPARE(dev.f->last()->calls(), (QStringList{"play", "play"}));
    QCOMPARE(dev.p.Mode(), mpStopped);
    dev.settle();
    // nvAborted comes from the first Pause, nvFailure from the resume that could not start.
    QCOMPARE(dev.notices, (Values{nvAborted, nvFailure}));
}

void TestMediaPlayer::seekLeavesTheDeviceStopped() {
    Device dev;
    dev.openFile(10000);
    dev.p.Play();
    dev.f->clock().advance(1000);
    dev.p.SetPosition(4000);
    QCOMPARE(dev.p.Mode(), mpStopped);
    QCOMPARE(dev.p.Position(), 4000);
    // Proves that the seek really ended the play: with time passing, the position stays at 4000.
    dev.f->clock().advance(1000);
    QCOMPARE(dev.p.Position(), 4000);
    dev.p.Play();
    dev.p.Pause();
    dev.p.SetPosition(1000);
    QCOMPARE(dev.p.Mode(), mpStopped); // no longer paused
    // Beyond the ends is held at the ends.
    dev.p.SetPosition(99999);
    QCOMPARE(dev.p.Position(), 10000);
    dev.p.SetPosition(-5);
    QCOMPARE(dev.p.Position(), 0);
}

void TestMediaPlayer::stepAndBackMoveVideoByFrames() {
    Device dev;
    dev.openFile(12340, true);
    // Frames, the distance of one step, defaults to a tenth of the length: 12340 ms gives 1234, so
    // two steps reach 2468.
    QCOMPARE(dev.p.Frames(), 1234);
    dev.p.Step();
    dev.p.Step();
    QCOMPARE(dev.p.Position(), 2468);
    dev.p.Back();
    QCOMPARE(dev.p.Position(), 1234);
    dev.p.Back();
    // The first of these two Backs reaches 0 and the second is held there rather than going below
    // the start.
    dev.p.Back();
    QCOMPARE(dev.p.Position(), 0);
    dev.p.Play();
    // Stepping during a play stops it, and since the clock has not moved, the step counts from 0.
    dev.p.Step();
    QCOMPARE(dev.p.Mode(), mpStopped);
    QCOMPARE(dev.p.Position(), 1234);

    // Without video, on a sound file or a disc, stepping leaves the position alone and raises no
    // error.
    Device audio;
    audio.openFile(12340, false);
    audio.p.SetPosition(5000);
    audio.p.Step();
    audio.p.Back();
    QCOMPARE(audio.p.Position(), 5000);
    Device cd;
    cd.openCd();
    cd.p.Step();
    QCOMPARE(cd.p.Position(), tmsf(1, 0, 0));
}

void TestMediaPlayer::modeFollowsTheDrive() {
    Device dev;
    dev.openCd();
    QCOMPARE(dev.p.Mode(), mpStopped);
    dev.p.Play();
    // An open tray or a drive that is not ready outranks the play under way: Mode() asks the drive
    // rather than repeating the last command.
    dev.f->last()->setTrayOpen(true);
    QCOMPARE(dev.p.Mode(), mpOpen);
    dev.f->last()->setTrayOpen(false);
    dev.f->last()->setReady(false);
    QCOMPARE(dev.p.Mode(), mpNotReady);
}

// ---------------------------------------------------------------------------
// Open and close

void TestMediaPlayer::operationsOnAClosedDevice_data() {
    // Queries are listed beside commands, because reading a value from a closed device must raise
    // the same error as giving it an order.
    QTest::addColumn<std::function<void(TMediaPlayer&)>>("operation");
    using C = std::function<void(TMediaPlayer&)>;
    QTest::newRow("Play") << C([](TMediaPlayer& p) { p.Play(); });
    QTest::newRow("Pause") << C([](TMediaPlayer& p) { p.Pause(); });
    QTest::newRow("Stop") << C([](TMediaPlayer& p) { p.Stop(); });
    QTest::newRow("Next") << C([](TMediaPlayer& p) { p.Next(); });
    QTest::newRow("Previous") << C([](TMediaPlayer& p) { p.Previous(); });
    QTest::newRow("Step") << C([](TMediaPlayer& p) { p.Step(); });
    QTest::newRow("Back") << C([](TMediaPlayer& p) { p.Back(); });
    QTest::newRow("Position") << C([](TMediaPlayer& p) { p.Position(); });
    QTest::newRow("SetPosition") << C([](TMediaPlayer& p) { p.SetPosition(0); });
    QTest::newRow("Length") << C([](TMediaPlayer& p) { p.Length(); });
    QTest::newRow("Tracks") << C([](TMediaPlayer& p) { p.Tracks(); });
    QTest::newRow("TrackLength") << C([](TMediaPlayer& p) { p.TrackLength(1); });
    QTest::newRow("TrackPosition") << C([](TMediaPlayer& p) { p.TrackPosition(1); });
    QTest::newRow("Mode") << C([](TMediaPlayer& p) { p.Mode(); });
    QTest::newRow("TimeFormat") << C([](TMediaPlayer& p) { p.TimeFormat(); });
    QTest::newRow("SetTimeFormat") << C([](TMediaPlayer& p) { p.SetTimeFormat(tfTMSF); });
}

void TestMediaPlayer::operationsOnAClosedDevice() {
    QFETCH(std::function<void(TMediaPlayer&)>, operation);
    // The check macros return from this lambda only, so a failure in one case is recorded and the
    // remaining cases still run.
    auto expectNotOpen = [&](TMediaPlayer& p) {
        try {
            operation(p);
            QFAIL("no error raised");
        } catch (const EMCIDeviceError& e) {
            QCOMPARE(e.message(), QStringLiteral("No MCI device open"));
        }
    };
    // The three ways of being closed are tried in turn: never opened, opened and closed, and an
    // open that failed.
    Device never;
    expectNotOpen(never.p);
    Device closed;
    closed.openFile(1000);
    closed.p.Close();
    expectNotOpen(closed.p);
    Device failed;
    failed.f->setScript(MciDriverFactory::CDAudio,
                        FakeMciDriver::Script::failing(QStringLiteral("No disc")));
    failed.p.SetDeviceType(dtCDAudio);
    QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, failed.p.Open());
    expectNotOpen(failed.p);
}

void TestMediaPlayer::openSetsFormatAndFrames() {
    Device dev;
    dev.openCd();
    // The time format follows the kind of device opened: tfTMSF for a disc, tfMilliseconds for a
    // file.
    QCOMPARE(dev.p.TimeFormat(), tfTMSF);
    // A tenth of the length again: 1015 seconds are 1015000 ms, so a step is 101500.
    QCOMPARE(dev.p.Frames(), (200 + 185 + 240 + 90 + 300) * 100);
    QCOMPARE(dev.p.Position(), tmsf(1, 0, 0));
    // Opened over the disc without closing it, so format, step and track count must all be
    // replaced, not kept from the disc.
    dev.openFile(61200);
    QCOMPARE(dev.p.TimeFormat(), tfMilliseconds);
    QCOMPARE(dev.p.Frames(), 6120);
    // A file reads as a single track as long as the file itself.
    QCOMPARE(dev.p.Tracks(), 1);
    QCOMPARE(dev.p.TrackLength(1), 61200);
}

void TestMediaPlayer::openClosesTheOpenDeviceFirst() {
    Device dev;
    dev.openFile(5000);
    // A QPointer turns null when its object is deleted, so it shows that the old driver was
    // destroyed and not merely closed.
    QPointer<FakeMciDriver> first = dev.f->last();
    dev.p.Play();
    dev.openCd();
    QVERIFY(!first); // closed and gone
    QCOMPARE(dev.f->created(), 2);
    QVERIFY(dev.f->last()->isOpen());
    // The play of the earlier device does not carry over to the new one.
    QCOMPARE(dev.p.Mode(), mpStopped);
    // A failing open closes the one before it too.
    dev.f->setScript(MciDriverFactory::CDAudio,
                     FakeMciDriver::Script::failing(QStringLiteral("No disc")));
    QPointer<FakeMciDriver> second = dev.f->last();
    // The device type is still dtCDAudio, so this open meets the failing script. The working
    // driver is given up even though nothing replaces it.
    QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, dev.p.Open());
    QVERIFY(!second);
    QVERIFY(!dev.p.IsOpen());
}

void TestMediaPlayer::failedOpenLeavesTheDeviceClosed_data() {
    QTest::addColumn<TMPDeviceTypes>("type");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("unavailable");
    QTest::addColumn<QString>("error");
    // An existing file is needed so that the open gets past the file checks and reaches the driver
    // that fails.
    const QString self = QStringLiteral(VISTREL_BIN_DIR "/tst_mediaplayer");
    QTest::newRow("driver error") << dtSequencer << self << false << "Bad MIDI file";
    QTest::newRow("missing file") << dtSequencer << "/nonexistent/song.mid" << false
                                  << "The file \"song.mid\" does not exist.";
    // Automatic selection has no device to fall back on without a name, whereas the CD row below
    // is opened with none.
    QTest::newRow("empty name") << dtAutoSelect << "" << false << "No file name was given to open.";
    QTest::newRow("no such device")
        << dtCDAudio << "" << true << "No CD audio device is available on this system.";
}

void TestMediaPlayer::failedOpenLeavesTheDeviceClosed() {
    QFETCH(TMPDeviceTypes, type);
    QFETCH(QString, fileName);
    QFETCH(bool, unavailable);
    QFETCH(QString, error);
    Device dev;
    // Set for each row, but it matters only when a sequencer driver is really made; the missing
    // file is refused with its own message instead.
    dev.f->setScript(MciDriverFactory::Sequencer,
                     FakeMciDriver::Script::failing(QStringLiteral("Bad MIDI file")));
    dev.f->setUnavailable(MciDriverFactory::CDAudio, unavailable);
    dev.p.SetDeviceType(type);
    dev.p.SetFileName(fileName);
    try {
        dev.p.Open();
        QFAIL("the open succeeded");
    } catch (const EMCIDeviceError& e) {
        QCOMPARE(e.message(), error);
    }
    QVERIFY(!dev.p.IsOpen());
    // Being closed also means holding no driver: a half-opened one must not stay behind.
    QVERIFY(!dev.p.driver());
}

void TestMediaPlayer::commandsWaitForAnOpenUnderWay_data() {
    QTest::addColumn<Command>("commands");  // given while the device opens
    // Calls that the driver gets as soon as the open ends. A list that stays empty means that
    // nothing reached it.
    QTest::addColumn<QStringList>("calls"); // the driver's, once the media is known
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<Values>("notices"); // after the clock ran 1 s on
    const auto none = [](TMediaPlayer&) {};
    QTest::newRow("nothing") << Command(none) << QStringList{} << int(mpStopped) << qint64(0)
                             << Values{};
    QTest::newRow("play") << Command([](TMediaPlayer& p) { p.Play(); }) << QStringList{"play"}
                          << int(mpPlaying) << qint64(1000) << Values{};
    // The seek applies first, so after one second the position is 2000 + 1000 = 3000.
    QTest::newRow("seek, then play") << Command([](TMediaPlayer& p) {
        p.SetPosition(2000);
        p.Play();
    }) << QStringList{"seek:2000", "play"}
                                     << int(mpPlaying) << qint64(3000) << Values{};
    // Both commands reach the driver, where a stop shows as "pause". They run with no time between
    // them, so the position stays at 0 and the play's notice is aborted.
    QTest::newRow("play, then stop") << Command([](TMediaPlayer& p) {
        p.Play();
        p.Stop();
    }) << QStringList{"play", "pause"}
                                     << int(mpStopped) << qint64(0) << Values{nvAborted};
    QTest::newRow("play, then pause") << Command([](TMediaPlayer& p) {
        p.Play();
        p.Pause();
    }) << QStringList{"play", "pause"} << int(mpPaused)
                                      << qint64(0) << Values{nvAborted};
    // Each command keeps the notice asked for it when it was given.
    QTest::newRow("silent play, then a stop with a notice") << Command([](TMediaPlayer& p) {
        p.SetNotify(false);
        p.Play();
        p.SetNotify(true);
        p.Stop();
    }) << QStringList{"play", "pause"} << int(mpStopped) << qint64(0)
                                                            << Values{nvSuccessful};
    // Play from the last half second: the play runs to the end.
    QTest::newRow("seek near the end, then play") << Command([](TMediaPlayer& p) {
        p.SetPosition(4500);
        p.Play();
    }) << QStringList{"seek:4500", "play"} << int(mpStopped)
                                                  << qint64(5000) << Values{nvSuccessful};
    // The file has no video, so the step has no effect once the media is known.
    QTest::newRow("step") << Command([](TMediaPlayer& p) { p.Step(); }) << QStringList{}
                          << int(mpStopped) << qint64(0) << Values{};
}

// An open that ends after Open returned: until then the device reads as not
// ready and empty; the commands given meanwhile run once the media is known,
// in order, as if given then.
void TestMediaPlayer::commandsWaitForAnOpenUnderWay() {
    QFETCH(Command, commands);
    QFETCH(QStringList, calls);
    QFETCH(int, mode);
    QFETCH(qint64, position);
    QFETCH(Values, notices);
    Device dev;
    QSignalSpy complete(&dev.p, &TMediaPlayer::OnOpenComplete);
    dev.openFileLater(5000);
    FakeMciDriver* driver = dev.f->last();
    // A device still opening counts as open, so commands are accepted and kept instead of raising
    // the error of a closed device.
    QVERIFY(dev.p.IsOpen());
    QCOMPARE(dev.p.Mode(), mpNotReady);
    QCOMPARE(dev.p.Length(), 0);
    QCOMPARE(dev.p.Frames(), 0);
    // Removes the call of the open itself, leaving only what the waiting commands cause.
    driver->clearCalls();
    commands(dev.p);
    QCOMPARE(dev.p.Mode(), mpNotReady);
    // The commands have been given, but the driver must hear nothing until it knows its media.
    QCOMPARE(driver->calls(), QStringList{});
    dev.settle();
    QCOMPARE(dev.notices, Values{});
    QCOMPARE(complete.count(), 0);

    // Ends the open from inside the call: the signal and the waiting commands are done when it
    // returns, with no turn of the event loop needed.
    driver->finishOpen();
    QCOMPARE(complete.count(), 1);
    QCOMPARE(driver->calls(), calls);
    QCOMPARE(dev.p.Length(), 5000);
    // The default step is worked out only now, as a tenth of the length that has just become
    // known.
    QCOMPARE(dev.p.Frames(), 500);
    dev.f->clock().advance(1000);
    dev.settle();
    QCOMPARE(int(dev.p.Mode()), mode);
    QCOMPARE(dev.p.Position(), position);
    QCOMPARE(dev.notices, notices);
}

// An open that fails after Open returned leaves the device closed, as an Open
// that throws does, and drops what was asked of it meanwhile.
void TestMediaPlayer::openThatFailsLater() {
    Device dev;
    QSignalSpy complete(&dev.p, &TMediaPlayer::OnOpenComplete);
    QSignalSpy failed(&dev.p, &TMediaPlayer::OnOpenError);
    dev.openFileLater(5000);
    // Guarded, because the player deletes this driver in the course of the test.
    QPointer<FakeMciDriver> driver = dev.f->last();
    driver->clearCalls();
    dev.p.Play();
    dev.p.SetPosition(1000);
    // Open() has already returned and can no longer throw, so the reason travels with OnOpenError
    // instead.
    driver->failOpen(QStringLiteral("not media"));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("not media"));
    QCOMPARE(complete.count(), 0);
    QVERIFY(!dev.p.IsOpen());
    QVERIFY(!dev.p.driver());
    // The driver outlives failOpen(), so its calls can still be read: it was closed once, and the
    // waiting play and seek never reached it.
    QCOMPARE(driver->calls(), QStringList{QStringLiteral("close")});
    QCOMPARE(deviceErrorOf([&] { dev.p.Play(); }), QStringLiteral("No MCI device open"));
    // The driver goes once the event loop is back.
    QTRY_VERIFY_WITH_TIMEOUT(!driver, EventWaitMs);
    dev.settle();
    // The Play that was dropped gives no notice, not even nvAborted, as it never started.
    QCOMPARE(dev.notices, Values{});
    // The device opens again as if nothing had happened.
    dev.openFile(3000);
    QCOMPARE(dev.p.Mode(), mpStopped);
    QCOMPARE(dev.p.Length(), 3000);
}

// Closing the device, or opening it again, ends an open under way quietly and
// forgets what was asked of it.
void TestMediaPlayer::closedOrOpenedAgainWhileOpening() {
    Device dev;
    QSignalSpy complete(&dev.p, &TMediaPlayer::OnOpenComplete);
    QSignalSpy failed(&dev.p, &TMediaPlayer::OnOpenError);
    dev.openFileLater(5000);
    QPointer<FakeMciDriver> first = dev.f->last();
    dev.p.Play();
    dev.p.Close();
    // Close() deletes the driver at once, unlike an open that fails by itself, where the driver
    // stays until the event loop runs.
    QVERIFY(!first);
    QVERIFY(!dev.p.IsOpen());

    dev.openFileLater(5000);
    QPointer<FakeMciDriver> second = dev.f->last();
    dev.p.Play();
    // Opens again over an open still under way, with another length so that the final check can
    // tell the two apart.
    dev.openFileLater(4000);
    QVERIFY(!second);
    FakeMciDriver* third = dev.f->last();
    third->clearCalls();
    third->finishOpen();
    // Only the third open finished; the two given up before it count neither as complete nor,
    // further down, as failed.
    QCOMPARE(complete.count(), 1);
    // The Play given to the second device must not be passed on to the third.
    QCOMPARE(third->calls(), QStringList{});
    QCOMPARE(dev.p.Mode(), mpStopped);
    QCOMPARE(dev.p.Length(), 4000);
    dev.settle();
    QCOMPARE(failed.count(), 0);
    QCOMPARE(dev.notices, Values{});
}

void TestMediaPlayer::automaticSelection_data() {
    QTest::addColumn<TMPDeviceTypes>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<MciDriverFactory::Kind>("kind");
    // The length is given because the bytes contain zeros; without it the array would end after
    // "MThd".
    const QByteArray midi("MThd\0\0\0\6\0\0\0\1\0\x60", 14);
    const QByteArray rmid("RIFF\x20\0\0\0RMIDdata", 16);
    const QByteArray cue("REM a disc\r\nFILE \"my disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n"
                         "    INDEX 01 00:00:00\r\n");
    // Matches no known content, so the rows that use it are decided by the file's extension or by
    // the chosen type.
    const QByteArray noise("\x13\x37\0\xff random bytes", 17);
    using K = MciDriverFactory;
    QTest::newRow("MIDI content, odd name") << dtAutoSelect << "song.dat" << midi << K::Sequencer;
    QTest::newRow("RIFF MIDI content") << dtAutoSelect << "song.wav" << rmid << K::Sequencer;
    QTest::newRow("CUE sheet content") << dtAutoSelect << "sheet.txt" << cue << K::CDAudio;
    // Content outranks the name: MIDI data under a video extension still goes to the sequencer.
    QTest::newRow("content before extension") << dtAutoSelect << "x.avi" << midi << K::Sequencer;
    QTest::newRow(".mid") << dtAutoSelect << "a.mid" << noise << K::Sequencer;
    // Extensions are compared without regard to case.
    QTest::newRow(".RMI") << dtAutoSelect << "A.RMI" << noise << K::Sequencer;
    QTest::newRow(".kar, spaces, accents")
        << dtAutoSelect << "ça va 'x'.kar" << noise << K::Sequencer;
    QTest::newRow(".cda") << dtAutoSelect << "Track01.cda" << noise << K::CDAudio;
    QTest::newRow(".avi") << dtAutoSelect << "clip.avi" << noise << K::Generic;
    QTest::newRow("other") << dtAutoSelect << "tune.mp3" << noise << K::Generic;
    // With no content to go by and an extension tied to no special device, the generic driver is
    // used.
    QTest::newRow("empty file") << dtAutoSelect << "empty.wav" << QByteArray() << K::Generic;
    // From here on the type is chosen by the caller, and neither content nor extension may
    // overrule it.
    QTest::newRow("sequencer chosen") << dtSequencer << "clip.avi" << noise << K::Sequencer;
    QTest::newRow("video chosen") << dtAVIVideo << "a.mid" << midi << K::Generic;
    QTest::newRow("CD chosen") << dtCDAudio << "a.mid" << midi << K::CDAudio;
}

void TestMediaPlayer::automaticSelection() {
    QFETCH(TMPDeviceTypes, type);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(MciDriverFactory::Kind, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing writes out the buffered bytes; the player reads the file by its name and could
    // otherwise find it empty.
    file.close();
    Device dev;
    dev.p.SetDeviceType(type);
    dev.p.SetFileName(file.fileName());
    dev.p.Open();
    // Comparing the whole list also shows that exactly one driver was made, with no other kind
    // tried first.
    QCOMPARE(dev.f->kinds(), QVector<MciDriverFactory::Kind>{kind});
    QCOMPARE(dev.f->last()->fileName(), file.fileName());
}

void TestMediaPlayer::specialFilesAreRefusedUnopened_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<TMPDeviceTypes>("type");
    QTest::addColumn<QString>("error");
    // Each of the three types meets the same six kinds of file, 18 rows in all, so that choosing a
    // type outright does not get round the check.
    const QList<std::pair<const char*, TMPDeviceTypes>> types = {
        {"automatic", dtAutoSelect}, {"sequencer", dtSequencer}, {"video", dtAVIVideo}};
    for (const auto& [typeName, type] : types) {
        QTest::addRow("%s: named pipe", typeName)
            << "fifo" << type << "\"media\" is a named pipe, not a media file.";
        QTest::addRow("%s: socket", typeName)
            << "socket" << type << "\"media\" is a socket, not a media file.";
        QTest::addRow("%s: folder", typeName)
            << "folder" << type << "\"media\" is a folder, not a media file.";
        QTest::addRow("%s: looping links", typeName)
            << "loop" << type
            << "The file \"media\" cannot be opened: its symbolic links form a loop.";
        QTest::addRow("%s: dangling link", typeName)
            << "dangling" << type << "The file \"media\" is a link to a file that does not exist.";
        QTest::addRow("%s: missing", typeName)
            << "missing" << type << "The file \"media\" does not exist.";
    }
    // The message names the last part of the path, here "null", since this row uses a node that
    // exists already.
    QTest::newRow("device node") << "device" << dtAutoSelect
                                 << "\"null\" is a device, not a media file.";
}

// A named pipe would block whoever opens it until a writer comes: the device
// must refuse it, and the others, without opening anything or making a driver.
void TestMediaPlayer::specialFilesAreRefusedUnopened() {
    QFETCH(QString, kind);
    QFETCH(TMPDeviceTypes, type);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("media"));
    const QByteArray raw = QFile::encodeName(path);
    // Stays -1 for the other kinds, so the cleanup knows whether there is a socket to close.
    int listening = -1;
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(raw.constData(), 0600), 0);
    } else if (kind == QLatin1String("socket")) {
        listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // Strictly less, to leave room for the closing zero, which the zeroed addr already holds.
        QVERIFY(size_t(raw.size()) < sizeof(addr.sun_path));
        std::memcpy(addr.sun_path, raw.constData(), size_t(raw.size()));
        // Binding is what creates the socket's entry in the folder; nothing needs to listen on it.
        QCOMPARE(::bind(listening, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("media")));
    } else if (kind == QLatin1String("loop")) {
        // Two links that point at each other, so following either of them never arrives at a file.
        // "missing" matches no branch and creates nothing.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("other")), path));
        QVERIFY(QFile::link(path, dir.filePath(QStringLiteral("other"))));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/null");
    }
    Device dev;
    dev.p.SetDeviceType(type);
    dev.p.SetFileName(path);
    // Stays empty if Open() does not throw, and the comparison with the expected error then fails.
    QString message;
    try {
        dev.p.Open();
    } catch (const EMCIDeviceError& e) {
        message = e.message();
    }
    // Closed before the comparisons, because a failing one leaves the function and would leave the
    // descriptor open.
    if (listening >= 0)
        ::close(listening);
    QCOMPARE(message, error);
    // No driver of any kind was asked for, so the refusal came from the player's own look at the
    // path.
    QVERIFY(dev.f->kinds().isEmpty());
    QVERIFY(!dev.p.IsOpen());
}

// Supplies an application object without a display, which is enough for the event loop that the
// queued notices need.
QTEST_GUILESS_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
