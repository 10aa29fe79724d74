// The player as a state machine over the fake engines, with no window: commands
// in, signals and engine calls out.
#include "core/Player.h"
#include "fakes/EngineReads.h"
#include "fakes/FakeMciDriver.h"
#include "fakes/FakeMovie.h"
#include "platform/VistrelError.h"
#include "support/Waits.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <random>

namespace {

// A movie control that knows its frame rate, as the real one does once a file
// with a picture is open.
class FramedMovie : public FakeMovie {
public:
    double FrameRate() const override { return 25; }
};

// The player between a fake movie control and an MCI device over fake drivers.
// What the engines did is read from the fakes' logs.
struct Bench {
    QTemporaryDir dir;
    FramedMovie movie;
    FakeMciDriverFactory* drivers = new FakeMciDriverFactory;
    TMediaPlayer device{std::unique_ptr<MciDriverFactory>(drivers)};
    Player player{movie, device};

    // A file that exists (the device opens only existing files).
    QString file(const QString& name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("fake media");
        return path;
    }
    // A file of the route's kind, opened as the Open command opens it.
    void openMovie(MediaRoute route) {
        player.open(file(route == mrWavAudio ? QStringLiteral("tone.wav")
                         : route == mrOther  ? QStringLiteral("clip.webm")
                                             : QStringLiteral("clip.avi")));
        movie.position = 4;
        movie.selectionStart = 0.5;
        movie.clearLog();
    }
    void openMidi(qint64 lengthMs = 60000) {
        drivers->setScript(MciDriverFactory::Sequencer, FakeMciDriver::Script::file(lengthMs));
        player.open(file(QStringLiteral("song.mid")));
        drivers->last()->clearCalls();
    }
    // The disc, chosen from the Media menu: it opens and plays at once; here
    // the device is then stopped at the disc's start, as if by itself.
    void openDisc(const QVector<int>& trackSeconds = {200, 185, 240}) {
        drivers->setScript(MciDriverFactory::CDAudio, FakeMciDriver::Script::cd(trackSeconds));
        player.choose(Player::Kind::CDAudio);
        device.Stop();
        device.SetPosition(1);
        player.poll();
        drivers->last()->clearCalls();
    }
    // The status tick; what its disc display showed.
    Player::DiscReading tick() { return player.tick().disc; }
    QStringList deviceCalls() const {
        return drivers->last() ? drivers->last()->calls() : QStringList();
    }
};

// The player's news, one line each in the order it came: "playback:Playing",
// "position:4000", "length:10000", "open:clip.avi/0", "rate:1.5".
class News {
public:
    explicit News(Player& player)
        : m_playback(&player, &Player::playbackChanged),
          m_position(&player, &Player::positionChanged), m_length(&player, &Player::lengthChanged),
          m_open(&player, &Player::openChanged), m_rate(&player, &Player::rateChanged) {
        const auto note = [this](const QString& line) { m_lines.append(line); };
        QObject::connect(&player, &Player::playbackChanged, [note](Player::Playback p) {
            note(QStringLiteral("playback:") +
                 QString::fromLatin1(QMetaEnum::fromType<Player::Playback>().valueToKey(int(p))));
        });
        QObject::connect(&player, &Player::positionChanged,
                         [note](qint64 ms) { note(QStringLiteral("position:%1").arg(ms)); });
        QObject::connect(&player, &Player::lengthChanged,
                         [note](qint64 ms) { note(QStringLiteral("length:%1").arg(ms)); });
        QObject::connect(&player, &Player::openChanged, [note](const QString& name, int track) {
            note(QStringLiteral("open:%1/%2").arg(QFileInfo(name).fileName()).arg(track));
        });
        QObject::connect(&player, &Player::rateChanged,
                         [note](double rate) { note(QStringLiteral("rate:%1").arg(rate)); });
    }
    // What came since the last call; the spies agree with the lines.
    QStringList take() {
        const int spied = m_playback.count() + m_position.count() + m_length.count() +
                          m_open.count() + m_rate.count();
        const QStringList lines = std::exchange(m_lines, {});
        if (spied != lines.size())
            return {QStringLiteral("spies saw %1 signals").arg(spied)};
        for (QSignalSpy* spy : {&m_playback, &m_position, &m_length, &m_open, &m_rate})
            spy->clear();
        return lines;
    }

private:
    QSignalSpy m_playback, m_position, m_length, m_open, m_rate;
    QStringList m_lines;
};

// A seed of the shuffle pick that draws `track` of `count`, as the player
// draws.
unsigned SeedPicking(int track, int count) {
    for (unsigned seed = 0;; ++seed) {
        std::mt19937 generator(seed);
        if (std::uniform_int_distribution<int>(0, count - 1)(generator) == track - 1)
            return seed;
    }
}

// Runs the transport command of this name.
void Run(Player& player, const QString& name) {
    using Command = void (Player::*)();
    static const QHash<QString, Command> commands{{"play", &Player::play},
                                                  {"pause", &Player::pause},
                                                  {"stop", &Player::stop},
                                                  {"forward", &Player::forward},
                                                  {"rewind", &Player::rewind}};
    (player.*commands.value(name))();
}

} // namespace

class TstPlayer : public QObject {
    Q_OBJECT
private slots:
    void startsWithNothingOpen();
    void loadedFollowsTheOpen_data();
    void loadedFollowsTheOpen();
    void movieCommands_data();
    void movieCommands();
    void midiCommands_data();
    void midiCommands();
    void chosenKindDecidesTheEngine();
    void discReadingConvertsToMilliseconds_data();
    void discReadingConvertsToMilliseconds();
    void firstDiscReadingStoppedLooksPaused();
    void stopOnTheDisc_data();
    void stopOnTheDisc();
    void trackSteps();
    void shufflePick_data();
    void shufflePick();
    void discRules_data();
    void discRules();
    void replayAfterNotice_data();
    void replayAfterNotice();
    void noEndWhileTheDeviceOpens();
    void cueInterval_data();
    void cueInterval();
    void midiCue_data();
    void midiCue();
    void progressReadsTimeWithoutSwitchingUnits_data();
    void progressReadsTimeWithoutSwitchingUnits();
    void seekToMovesInTime();
    void endingAfterFailedOpen_data();
    void endingAfterFailedOpen();
    void newsOfWhatChanged_data();
    void newsOfWhatChanged();
    void newsOfTheRate();
    void commandsReachableAfterEachStep_data();
    void commandsReachableAfterEachStep();
    void reportAfterPoll_data();
    void reportAfterPoll();
    void readingTheReportCallsNoEngine_data();
    void readingTheReportCallsNoEngine();
    void pollReadsNoTrackTable();
};

void TstPlayer::startsWithNothingOpen() {
    Bench b;
    QCOMPARE(b.player.route(), mrNone);
    QCOMPARE(b.player.loaded(), Player::Loaded::MovieControl);
    QVERIFY(!b.device.Enabled());
    QVERIFY(!b.player.movieOpen() && !b.player.onDevice());
    QCOMPARE(b.player.cueInterval(), 1.0);
    QVERIFY(!b.player.loopOn() && !b.player.shuffleOn() && !b.player.ending());
    // Nothing open: every command leaves the device alone.
    b.player.play();
    b.player.stop();
    QCOMPARE(b.drivers->created(), 0);
}

void TstPlayer::loadedFollowsTheOpen_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<Player::Loaded>>("changes");
    QTest::addColumn<bool>("movieOn");
    QTest::addColumn<bool>("deviceOn");
    using L = Player::Loaded;
    QTest::newRow("movie, open at once")
        << "movie nested" << QList<L>{L::Nothing, L::MovieControl, L::Movie} << true << false;
    QTest::newRow("movie, open later")
        << "movie manual" << QList<L>{L::Nothing, L::MovieControl} << true << false;
    QTest::newRow("movie, open later, completed")
        << "movie completed" << QList<L>{L::Nothing, L::MovieControl, L::Movie} << true << false;
    QTest::newRow("device") << "midi" << QList<L>{L::Nothing, L::Device} << false << true;
    QTest::newRow("device closed")
        << "midi closed" << QList<L>{L::Nothing, L::Device, L::Nothing} << false << false;
    // The device takes the file while the control reports its error, and once
    // more when the name has been given.
    QTest::newRow("other, the control fails at once")
        << "other fails" << QList<L>{L::Nothing, L::MovieControl, L::Device} << false << true;
}

void TstPlayer::loadedFollowsTheOpen() {
    QFETCH(QString, how);
    QFETCH(QList<Player::Loaded>, changes);
    QFETCH(bool, movieOn);
    QFETCH(bool, deviceOn);
    Bench b;
    QSignalSpy spy(&b.player, &Player::loadedChanged);
    b.movie.openTiming = how == QLatin1String("movie nested") ? FakeMovie::Timing::Nested
                                                              : FakeMovie::Timing::Manual;
    if (how.startsWith(QLatin1String("movie"))) {
        b.player.open(b.file(QStringLiteral("clip.avi")));
        if (how == QLatin1String("movie completed"))
            QVERIFY(b.movie.finishOpen());
    } else if (how.startsWith(QLatin1String("midi"))) {
        b.openMidi();
        if (how == QLatin1String("midi closed"))
            b.player.closeForOpen();
    } else {
        // The control's error comes while the name is given: the device takes
        // the file.
        b.movie.openTiming = FakeMovie::Timing::Nested;
        b.movie.openFails = true;
        b.player.open(b.file(QStringLiteral("clip.xyz")));
    }
    QList<Player::Loaded> seen;
    for (const QList<QVariant>& change : spy)
        seen << change.at(0).value<Player::Loaded>();
    QCOMPARE(seen, changes);
    QCOMPARE(b.movie.Enabled(), movieOn);
    QCOMPARE(b.device.Enabled(), deviceOn);
}

void TstPlayer::movieCommands_data() {
    QTest::addColumn<MediaRoute>("route");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("calls");
    const QList<std::pair<const char*, MediaRoute>> routes{
        {"video", mrMovie}, {"wave", mrWavAudio}, {"other", mrOther}};
    for (const auto& [name, route] : routes) {
        QTest::addRow("%s play", name) << route << "play" << QStringList{"Run"};
        QTest::addRow("%s pause", name) << route << "pause" << QStringList{"Pause"};
        QTest::addRow("%s stop", name) << route << "stop" << QStringList{"Stop"};
        QTest::addRow("%s forward", name)
            << route << "forward" << QStringList{"SetCurrentPosition:10"};
        QTest::addRow("%s rewind", name)
            << route << "rewind" << QStringList{"SetCurrentPosition:0.5"};
    }
}

void TstPlayer::movieCommands() {
    QFETCH(MediaRoute, route);
    QFETCH(QString, command);
    QFETCH(QStringList, calls);
    Bench b;
    b.openMovie(route);
    QVERIFY(b.player.movieOpen());
    Run(b.player, command);
    QCOMPARE(b.movie.calls, calls);
    QCOMPARE(b.drivers->created(), 0);
}

void TstPlayer::midiCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("playingFirst");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("mode");
    QTest::newRow("play") << "play" << false << QStringList{"play"} << int(mpPlaying);
    QTest::newRow("pause") << "pause" << true << QStringList{"pause"} << int(mpPaused);
    QTest::newRow("stop") << "stop" << true << QStringList{"pause", "seek:0"} << int(mpStopped);
    QTest::newRow("forward") << "forward" << true << QStringList{"pause", "seek:60000"}
                             << int(mpStopped);
    QTest::newRow("rewind") << "rewind" << true << QStringList{"pause", "seek:0"} << int(mpStopped);
}

void TstPlayer::midiCommands() {
    QFETCH(QString, command);
    QFETCH(bool, playingFirst);
    QFETCH(QStringList, calls);
    QFETCH(int, mode);
    Bench b;
    b.openMidi();
    if (playingFirst) {
        b.player.play();
        b.drivers->clock().advance(5000);
        b.drivers->last()->clearCalls();
    }
    Run(b.player, command);
    QCOMPARE(b.deviceCalls(), calls);
    QCOMPARE(int(b.device.Mode()), mode);
    // Play asks the device for its notices: the status tick follows it from then on.
    QCOMPARE(b.player.playPressed(), true);
    QVERIFY(b.movie.calls.isEmpty());
}

void TstPlayer::chosenKindDecidesTheEngine() {
    // A movie is open; choosing MIDI from the menu leaves nothing to play.
    Bench b;
    b.openMovie(mrMovie);
    b.player.choose(Player::Kind::MIDI);
    b.player.play();
    QVERIFY(b.movie.calls.isEmpty());
    // Back on a kind the movie control serves, it plays.
    b.player.choose(Player::Kind::WAV);
    b.player.play();
    QCOMPARE(b.movie.calls, QStringList{QStringLiteral("Run")});
}

void TstPlayer::discReadingConvertsToMilliseconds_data() {
    QTest::addColumn<qint64>("playedMs");
    QTest::addColumn<int>("track");
    QTest::addColumn<qint64>("trackTimeMs");
    QTest::addColumn<qint64>("lengthOfShownTrackMs");
    QTest::newRow("start") << qint64(0) << 1 << qint64(0) << qint64(200000);
    QTest::newRow("into track 1") << qint64(125600) << 1 << qint64(125000) << qint64(200000);
    // The length shown is that of the track current before the reading.
    QTest::newRow("into track 2") << qint64(205000) << 2 << qint64(5000) << qint64(200000);
    QTest::newRow("track 3") << qint64(390000) << 3 << qint64(5000) << qint64(200000);
}

void TstPlayer::discReadingConvertsToMilliseconds() {
    QFETCH(qint64, playedMs);
    QFETCH(int, track);
    QFETCH(qint64, trackTimeMs);
    QFETCH(qint64, lengthOfShownTrackMs);
    Bench b;
    b.openDisc();
    b.player.play();
    b.drivers->clock().advance(playedMs);
    const Player::DiscReading r = b.tick();
    QCOMPARE(r.mode, mpPlaying);
    QCOMPARE(r.trackCount, 3);
    QCOMPARE(r.discLengthMs, qint64(625000));
    QCOMPARE(r.lengthTrack, 1);
    QCOMPARE(r.trackLengthMs, lengthOfShownTrackMs);
    QCOMPARE(r.currentTrack, track);
    QCOMPARE(r.trackTimeMs, trackTimeMs);
    QCOMPARE(b.player.currentTrack(), track);
    QCOMPARE(b.player.shownTrackTimeMs(), std::optional<qint64>(trackTimeMs));
    // Reading leaves the disc's own time format alone.
    QCOMPARE(b.device.TimeFormat(), tfTMSF);
    QVERIFY(b.deviceCalls().isEmpty() || b.deviceCalls() == QStringList{QStringLiteral("play")});
}

void TstPlayer::firstDiscReadingStoppedLooksPaused() {
    // No time has been shown yet: the disc's display as it opens (stopped,
    // before play starts) reads as paused. Once 0:00 has been shown, a
    // stopped disc reads as stopped.
    Bench b;
    b.drivers->setScript(MciDriverFactory::CDAudio, FakeMciDriver::Script::cd({100, 100}));
    QCOMPARE(b.player.shownTrackTimeMs(), std::nullopt);
    QSignalSpy shown(&b.player, &Player::displayed);
    b.player.choose(Player::Kind::CDAudio);
    QCOMPARE(shown.count(), 1);
    const auto first = shown.first().at(0).value<Player::Display>();
    QCOMPARE(first.of, Player::Display::Of::Disc);
    QCOMPARE(first.disc.mode, mpStopped);
    QVERIFY(first.disc.pausedLook);
    QCOMPARE(b.device.Mode(), mpPlaying);
    b.device.Stop();
    const Player::DiscReading next = b.tick();
    QCOMPARE(next.mode, mpStopped);
    QVERIFY(!next.pausedLook);
}

void TstPlayer::stopOnTheDisc_data() {
    QTest::addColumn<qint64>("playedMs");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QStringList>("calls");
    // Playing, twice back: to this track's start, then further while it plays.
    QTest::newRow("playing mid-track 2")
        << qint64(230000) << true
        << QStringList{"pause", "seek:15000", "play", "pause", "seek:0", "play", "pause"};
    QTest::newRow("stopped mid-track 2") << qint64(230000) << false << QStringList{"seek:15000"};
    QTest::newRow("stopped at track 1's start") << qint64(0) << false << QStringList();
}

void TstPlayer::stopOnTheDisc() {
    QFETCH(qint64, playedMs);
    QFETCH(bool, playing);
    QFETCH(QStringList, calls);
    Bench b;
    b.openDisc();
    b.player.play();
    b.drivers->clock().advance(playedMs);
    if (!playing)
        b.device.Stop();
    b.tick();
    b.drivers->last()->clearCalls();
    b.player.stop();
    QCOMPARE(b.deviceCalls(), calls);
    QCOMPARE(b.device.Mode(), mpStopped);
}

void TstPlayer::trackSteps() {
    // Forward and Rewind step the disc's tracks; the display shows the new
    // track before play goes on.
    Bench b;
    b.openDisc();
    b.player.play();
    b.drivers->clock().advance(10000);
    QSignalSpy shown(&b.player, &Player::displayed);
    b.player.forward();
    QCOMPARE(b.player.currentTrack(), 2);
    QCOMPARE(b.device.Mode(), mpPlaying);
    QCOMPARE(b.device.PositionMs(), b.device.TrackPositionMs(2));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(0).value<Player::Display>().disc.mode, mpStopped);
    b.player.forward();
    QCOMPARE(b.player.currentTrack(), 3);
    // On the last track it stays there.
    b.player.forward();
    QCOMPARE(b.player.currentTrack(), 3);
    b.drivers->clock().advance(500);
    // Within the first second: two steps back land two tracks back.
    b.player.rewind();
    QCOMPARE(b.player.currentTrack(), 1);
    QCOMPARE(b.device.Mode(), mpPlaying);
    QCOMPARE(b.deviceCalls().count(QStringLiteral("play")) >= 4, true);
}

void TstPlayer::shufflePick_data() {
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed : {1u, 3u, 7u, 42u})
        QTest::addRow("seed %u", seed) << seed;
}

void TstPlayer::shufflePick() {
    QFETCH(unsigned, seed);
    Bench b;
    b.openDisc({60, 60, 60, 60, 60});
    int picks = 0;
    b.player.setShuffleSeed([seed, &picks] {
        ++picks;
        return seed;
    });
    // Switching shuffle on opens the disc again and plays a picked track.
    const int opened = b.drivers->created();
    b.player.toggleShuffle();
    QVERIFY(b.player.shuffleOn());
    QCOMPARE(b.drivers->created(), opened + 1);
    QCOMPARE(picks, 1);
    const int picked = b.player.playTrack();
    QVERIFY(picked >= 1 && picked <= 5);
    // The device starts at the start of the picked track.
    QCOMPARE(b.device.PositionMs(), b.device.TrackPositionMs(picked));
    QCOMPARE(b.device.Mode(), mpPlaying);
    // The same seed picks the same track again.
    b.device.Stop();
    b.player.play();
    QCOMPARE(b.player.playTrack(), picked);
    QCOMPARE(picks, 2);
    // A tick on the picked track picks nothing.
    b.tick();
    QCOMPARE(picks, 2);
    // Played on into another track: the tick picks again.
    b.drivers->last()->setPosition(b.device.TrackPositionMs(picked % 5 + 1) * 75 / 1000);
    b.tick();
    QCOMPARE(picks, 3);
    QCOMPARE(b.device.PositionMs(), b.device.TrackPositionMs(picked));
    QCOMPARE(b.device.Mode(), mpPlaying);
}

// The disc plays again from its first track: at the end of its last track with
// loop or shuffle on, or found stopped on its last track with loop on.
void TstPlayer::discRules_data() {
    QTest::addColumn<bool>("loop");
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<int>("atSecond"); // of the disc
    QTest::addColumn<bool>("stopAfter");
    QTest::addColumn<bool>("playsAgain");
    QTest::newRow("last track's end, loop") << true << false << 120 << false << true;
    QTest::newRow("last track's end, shuffle") << false << true << 120 << false << true;
    QTest::newRow("last track's end, neither") << false << false << 120 << false << false;
    QTest::newRow("stopped on the last track, loop") << true << false << 90 << true << true;
    QTest::newRow("stopped on the last track, no loop") << false << false << 90 << true << false;
    QTest::newRow("stopped on the first track, loop") << true << false << 30 << true << false;
}

void TstPlayer::discRules() {
    QFETCH(bool, loop);
    QFETCH(bool, shuffle);
    QFETCH(int, atSecond);
    QFETCH(bool, stopAfter);
    QFETCH(bool, playsAgain);
    Bench b;
    b.openDisc({60, 60});
    // Picks play the last track, so that the disc gets to its end.
    b.player.setShuffleSeed([] { return SeedPicking(2, 2); });
    if (loop)
        b.player.toggleLoop();
    if (shuffle)
        b.player.toggleShuffle(); // opens the disc again
    b.player.play();
    b.tick();
    // Still playing when the time shown reaches the end of the last track.
    b.drivers->last()->setPosition((atSecond - 1) * 75);
    b.tick(); // the length shown is the current track's now
    b.drivers->last()->setPosition(atSecond * 75);
    if (stopAfter)
        b.device.Stop();
    const int opened = b.drivers->created();
    b.tick();
    QCOMPARE(b.drivers->created() > opened, playsAgain);
    if (playsAgain) {
        QCOMPARE(b.device.Mode(), mpPlaying);
        QCOMPARE(b.player.playTrack(), shuffle ? 2 : 1);
    }
}

// The song starts over with loop on: when the device's notice says its play
// ran to the end, and at the tick within its last 100 ms.
void TstPlayer::replayAfterNotice_data() {
    QTest::addColumn<bool>("loop");
    QTest::addColumn<qint64>("playedMs");
    QTest::addColumn<bool>("byTick");
    QTest::addColumn<bool>("replays");
    QTest::newRow("ran to the end, loop") << true << qint64(20000) << false << true;
    QTest::newRow("ran to the end, no loop") << false << qint64(20000) << false << false;
    QTest::newRow("stopped mid-way, loop") << true << qint64(5000) << false << false;
    QTest::newRow("tick in the last 100 ms, loop") << true << qint64(9950) << true << true;
    QTest::newRow("tick in the last 100 ms, no loop") << false << qint64(9950) << true << false;
    QTest::newRow("tick mid-way, loop") << true << qint64(5000) << true << false;
}

void TstPlayer::replayAfterNotice() {
    QFETCH(bool, loop);
    QFETCH(qint64, playedMs);
    QFETCH(bool, byTick);
    QFETCH(bool, replays);
    Bench b;
    b.openMidi(10000);
    if (loop)
        b.player.toggleLoop();
    // The first Play after an open asks for no notice; the next one does.
    b.player.play();
    b.player.play();
    b.drivers->last()->clearCalls();
    QSignalSpy notices(&b.device, &TMediaPlayer::OnNotify);
    b.drivers->clock().advance(playedMs);
    if (byTick) {
        b.player.tick();
    } else {
        if (playedMs < 10000)
            b.device.Stop();
        // The device finds its end when it is read; its notice comes queued.
        b.player.poll();
        QTRY_VERIFY_WITH_TIMEOUT(notices.count() > 0, EventWaitMs);
    }
    QCOMPARE(b.deviceCalls().contains(QStringLiteral("play")), replays);
    if (replays)
        QCOMPARE(b.device.Mode(), mpPlaying);
    QCOMPARE(b.device.TimeFormat(), tfMilliseconds);
}

// The device tells what the media holds only after its open returned: until
// then it has no end for the loop rule to replay at.
void TstPlayer::noEndWhileTheDeviceOpens() {
    Bench b;
    FakeMciDriver::Script script = FakeMciDriver::Script::file(10000);
    script.opensLater = true;
    b.drivers->setScript(MciDriverFactory::Sequencer, script);
    b.player.open(b.file(QStringLiteral("song.mid")));
    b.player.toggleLoop();
    b.player.play();
    // Ticks while the device opens: nothing is at its end yet.
    b.player.tick();
    b.player.tick();
    QCOMPARE(b.device.Mode(), mpNotReady);
    b.drivers->last()->finishOpen();
    // Only the Play pressed was kept for the open's end.
    QCOMPARE(b.deviceCalls().count(QStringLiteral("play")), 1);
    // Within its last 100 ms the song starts over.
    b.drivers->last()->clearCalls();
    b.drivers->clock().advance(9950);
    b.player.tick();
    QCOMPARE(b.deviceCalls().count(QStringLiteral("play")), 1);
}

void TstPlayer::cueInterval_data() {
    QTest::addColumn<MediaRoute>("route");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<double>("interval");
    QTest::newRow("video, 2.5") << mrMovie << "2.5" << false << 2.5;
    QTest::newRow("wave, leading number") << mrWavAudio << " 3x" << false << 3.0;
    QTest::newRow("video, zero") << mrMovie << "0" << true << 1.0;
    QTest::newRow("video, longer than the media") << mrMovie << "11" << true << 1.0;
    QTest::newRow("video, negative") << mrMovie << "-2" << false << -2.0;
    QTest::newRow("other on the movie control") << mrOther << "4" << false << 4.0;
    QTest::newRow("MIDI: not taken") << mrAudio << "5" << false << 7.0;
    QTest::newRow("disc: not taken") << mrCD << "0" << false << 7.0;
}

void TstPlayer::cueInterval() {
    QFETCH(MediaRoute, route);
    QFETCH(QString, text);
    QFETCH(bool, reset);
    QFETCH(double, interval);
    Bench b;
    b.openMovie(route == mrCD || route == mrAudio ? mrMovie : route);
    if (route == mrAudio)
        b.player.choose(Player::Kind::MIDI);
    if (route == mrCD)
        b.player.choose(Player::Kind::CDAudio);
    b.player.setCueInterval(7);
    QCOMPARE(b.player.takeCueInterval(text), reset);
    QCOMPARE(b.player.cueInterval(), interval);
    if (route == mrMovie) {
        b.player.setCueInterval(1.5);
        b.player.cueForward(QStringLiteral("not read"));
        b.player.cueBack(QString());
        QCOMPARE(b.movie.calls, (QStringList{"SetCurrentPosition:5.5", "SetCurrentPosition:4"}));
    }
}

void TstPlayer::midiCue_data() {
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("positionMs");
    QTest::newRow("forward 10") << true << "10" << qint64(15000);
    QTest::newRow("forward past the end: stays") << true << "55" << qint64(5000);
    QTest::newRow("back 3") << false << "3" << qint64(2000);
    QTest::newRow("back past the start: stays") << false << "5" << qint64(5000);
}

void TstPlayer::midiCue() {
    QFETCH(bool, forward);
    QFETCH(QString, text);
    QFETCH(qint64, positionMs);
    Bench b;
    b.openMidi();
    b.player.play();
    b.drivers->clock().advance(5000);
    if (forward)
        b.player.cueForward(text);
    else
        b.player.cueBack(text);
    // Back also steps the device (one tenth of the length) first, from where
    // it stands; only then is the whole-second cue taken.
    if (forward)
        QCOMPARE(b.device.PositionMs(), positionMs);
    QCOMPARE(b.device.Mode(), mpPlaying);

    // A text that is no whole number stops the cue before the device moves.
    b.drivers->last()->clearCalls();
    QVERIFY_THROWS_EXCEPTION(EConvertError, b.player.cueForward(QStringLiteral("1.5")));
    QVERIFY(b.deviceCalls().isEmpty());
}

void TstPlayer::progressReadsTimeWithoutSwitchingUnits_data() {
    QTest::addColumn<int>("displayMode");
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::newRow("seconds") << 0 << 4.0 << 10.0;
    QTest::newRow("frames") << 1 << 100.0 << 250.0;
}

void TstPlayer::progressReadsTimeWithoutSwitchingUnits() {
    QFETCH(int, displayMode);
    QFETCH(double, position);
    QFETCH(double, duration);
    Bench b;
    b.openMovie(mrMovie);
    b.movie.displayMode = displayMode;
    b.movie.position = position;
    b.movie.duration = duration;
    b.player.poll();
    const Player::Progress p = b.player.report();
    QVERIFY(p.hasMedia);
    QCOMPARE(p.positionMs, 4000.0);
    QCOMPARE(p.lengthMs, 10000.0);
    QCOMPARE(p.status, Player::Progress::Status::Paused);
    QCOMPARE(b.movie.callCount(QStringLiteral("SetDisplayMode")), 0);

    // The device: the disc's track in milliseconds, its time format kept.
    Bench d;
    d.openDisc();
    d.player.play();
    d.drivers->clock().advance(203000);
    d.player.poll();
    const Player::Progress disc = d.player.report();
    QCOMPARE(disc.discTrack, 2);
    QCOMPARE(disc.lengthMs, 185000.0);
    QCOMPARE(disc.positionMs, 3000.0);
    QCOMPARE(disc.status, Player::Progress::Status::Playing);
    QCOMPARE(d.device.TimeFormat(), tfTMSF);
}

void TstPlayer::seekToMovesInTime() {
    Bench b;
    b.openMovie(mrMovie);
    b.movie.displayMode = 1;
    b.player.seekTo(2000);
    QCOMPARE(b.movie.calls, QStringList{QStringLiteral("SetCurrentPosition:50")});

    Bench m;
    m.openMidi();
    m.player.play();
    m.player.seekTo(30000);
    QCOMPARE(m.device.PositionMs(), qint64(30000));
    QCOMPARE(m.device.Mode(), mpPlaying);
}

// The program ends after a failed open: the failure is told once, with the
// file's extension (and the movie control's account), and from then on the
// engines are left alone. The Other kind falls back to the device instead.
void TstPlayer::endingAfterFailedOpen_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<Player::OpenFailure>("failure");
    QTest::addColumn<QString>("description");
    QTest::newRow("the device fails") << "song.mid" << true << Player::OpenFailure::Device << "";
    QTest::newRow("the movie control fails")
        << "clip.avi" << true << Player::OpenFailure::Movie << "unrecognized file format";
    QTest::newRow("other falls back to the device")
        << "clip.xyz" << false << Player::OpenFailure::Device << "";
}

void TstPlayer::endingAfterFailedOpen() {
    QFETCH(QString, file);
    QFETCH(bool, ends);
    QFETCH(Player::OpenFailure, failure);
    QFETCH(QString, description);
    Bench b;
    b.drivers->setScript(MciDriverFactory::Sequencer,
                         FakeMciDriver::Script::failing(QStringLiteral("no synth")));
    b.movie.openFails = true;
    b.movie.errorDescription = description;
    QSignalSpy ended(&b.player, &Player::ended);
    QSignalSpy failed(&b.player, &Player::openFailed);
    b.player.open(b.file(file));
    QCOMPARE(b.player.ending(), ends);
    QCOMPARE(ended.count(), int(ends));
    QCOMPARE(failed.count(), int(ends));
    if (!ends) {
        QVERIFY(b.player.onDevice());
        QVERIFY(b.device.IsOpen());
        return;
    }
    QCOMPARE(failed.first().at(0).value<Player::OpenFailure>(), failure);
    QCOMPARE(failed.first().at(1).toString(), Player::ExtensionOf(file));
    QCOMPARE(failed.first().at(2).toString(), description);
    QVERIFY(!b.player.report().hasMedia);
    // Nothing is opened or read any more.
    const int created = b.drivers->created();
    const int reads = EngineReads(b.movie, *b.drivers);
    b.movie.openFails = false;
    b.player.open(b.file(QStringLiteral("again.avi")));
    b.player.choose(Player::Kind::CDAudio);
    QCOMPARE(b.player.tick().of, Player::Display::Of::Nothing);
    QCOMPARE(b.drivers->created(), created);
    QCOMPARE(EngineReads(b.movie, *b.drivers), reads);
    QCOMPARE(ended.count(), 1);
}

// Commands in, the news of what they changed out; a command or a poll that
// changes nothing says nothing.
void TstPlayer::newsOfWhatChanged_data() {
    QTest::addColumn<QString>("media");  // movie, midi or disc, opened and heard of
    QTest::addColumn<QString>("before"); // a transport command first, or empty
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("news");
    QTest::newRow("movie play") << "movie"
                                << ""
                                << "play" << QStringList{"playback:Playing"};
    QTest::newRow("movie play again") << "movie"
                                      << "play"
                                      << "play" << QStringList{};
    QTest::newRow("movie pause") << "movie"
                                 << "play"
                                 << "pause" << QStringList{"playback:Paused"};
    QTest::newRow("movie stop") << "movie"
                                << "play"
                                << "stop" << QStringList{"position:500", "playback:Stopped"};
    QTest::newRow("movie forward") << "movie"
                                   << ""
                                   << "forward" << QStringList{"position:10000"};
    QTest::newRow("movie plays on") << "movie"
                                    << "play"
                                    << "advance" << QStringList{"position:6000"};
    QTest::newRow("movie ends") << "movie"
                                << "play"
                                << "end" << QStringList{"position:10000", "playback:Stopped"};
    QTest::newRow("movie poll, nothing moved") << "movie"
                                               << "pause"
                                               << "poll" << QStringList{};
    QTest::newRow("movie closed") << "movie"
                                  << ""
                                  << "close"
                                  << QStringList{"open:/0", "length:0", "position:0",
                                                 "playback:Stopped"};
    QTest::newRow("midi play") << "midi"
                               << ""
                               << "play" << QStringList{"playback:Playing"};
    QTest::newRow("midi pause") << "midi"
                                << "play"
                                << "pause" << QStringList{"playback:Paused"};
    QTest::newRow("midi plays on") << "midi"
                                   << "play"
                                   << "advance" << QStringList{"position:2000"};
    QTest::newRow("midi stop") << "midi"
                               << "play"
                               << "stop" << QStringList{"playback:Stopped"};
    QTest::newRow("midi ends") << "midi"
                               << "play"
                               << "end" << QStringList{"position:60000", "playback:Paused"};
    QTest::newRow("midi poll, nothing moved") << "midi"
                                              << ""
                                              << "poll" << QStringList{};
    QTest::newRow("midi closed") << "midi"
                                 << ""
                                 << "close" << QStringList{"open:/0", "length:0"};
    QTest::newRow("disc play") << "disc"
                               << ""
                               << "play" << QStringList{"playback:Playing"};
    QTest::newRow("disc next track")
        << "disc"
        << ""
        << "next" << QStringList{"open:/2", "length:185000", "playback:Playing"};
    QTest::newRow("disc plays into track 2")
        << "disc"
        << "play"
        << "into track 2" << QStringList{"open:/2", "length:185000", "position:3000"};
    QTest::newRow("disc ending") << "disc"
                                 << ""
                                 << "ending" << QStringList{"open:/0", "length:0"};
}

void TstPlayer::newsOfWhatChanged() {
    QFETCH(QString, media);
    QFETCH(QString, before);
    QFETCH(QString, step);
    QFETCH(QStringList, news);
    Bench b;
    News heard(b.player);
    if (media == QLatin1String("movie")) {
        b.openMovie(mrMovie);
        // What opening told: the file, its length, and where it stands.
        QCOMPARE(heard.take(), (QStringList{"open:clip.avi/0", "length:10000", "playback:Paused"}));
        b.player.poll();
        QCOMPARE(heard.take(), QStringList{"position:4000"});
    } else if (media == QLatin1String("midi")) {
        b.openMidi();
        QCOMPARE(heard.take(), (QStringList{"open:song.mid/0", "length:60000"}));
    } else {
        b.openDisc();
        // The disc plays as it opens; the bench stops it at its start.
        QCOMPARE(heard.take(),
                 (QStringList{"open:/1", "length:200000", "playback:Playing", "playback:Stopped"}));
    }
    if (!before.isEmpty()) {
        Run(b.player, before);
        heard.take();
    }
    if (step == QLatin1String("advance") || step == QLatin1String("end")) {
        const double seconds = step == QLatin1String("end") ? 100 : 2;
        b.movie.advance(seconds);
        b.drivers->clock().advance(qint64(seconds * 1000));
        b.player.poll();
    } else if (step == QLatin1String("poll")) {
        b.player.poll();
    } else if (step == QLatin1String("close")) {
        // The device closes for another open; no kind is chosen yet.
        b.player.closeForOpen();
        b.player.chooseNothing();
    } else if (step == QLatin1String("next")) {
        b.player.forward();
    } else if (step == QLatin1String("into track 2")) {
        b.drivers->clock().advance(203000);
        b.player.poll();
    } else if (step == QLatin1String("ending")) {
        // The Open command closes the device, and the next open fails.
        b.player.closeForOpen();
        b.drivers->setScript(FakeMciDriver::Script::failing(QStringLiteral("no synth")));
        b.player.open(b.file(QStringLiteral("next.mid")));
    } else {
        Run(b.player, step);
    }
    QCOMPARE(heard.take(), news);
    // Asked again at once, nothing has changed.
    b.player.poll();
    QCOMPARE(heard.take(), QStringList{});
}

void TstPlayer::newsOfTheRate() {
    Bench b;
    b.openMovie(mrMovie);
    News heard(b.player);
    b.player.setRate(1.5);
    b.player.setRate(1.5);
    b.player.setRate(1.0);
    QCOMPARE(heard.take(), (QStringList{"rate:1.5", "rate:1"}));
    QCOMPARE(b.player.rate(), 1.0);
    QCOMPARE(b.movie.rate, 1.0);
}

// What the player offers after each step of the window's open routines: the
// commands switched together, the cue commands and the speeds. Open and Exit
// are always offered.
void TstPlayer::commandsReachableAfterEachStep_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("cue");
    QTest::addColumn<bool>("speeds");
    QTest::addColumn<int>("changes"); // how often reachableChanged came
    // An open offers every command first (the window's buttons follow at
    // once), then takes off what the media cannot serve; the video kinds offer
    // the cue box as they are chosen.
    QTest::newRow("nothing opened") << QStringList{} << false << false << false << 0;
    QTest::newRow("movie") << QStringList{"movie"} << true << true << true << 3;
    QTest::newRow("midi") << QStringList{"midi"} << true << true << false << 2;
    QTest::newRow("disc") << QStringList{"disc"} << true << false << false << 2;
    QTest::newRow("other on the movie control")
        << QStringList{"other"} << true << true << true << 2;
    // The control fails while the name is given: the device takes the file
    // inside, the control's switches follow, and the device takes it again.
    QTest::newRow("other falls back to the device")
        << QStringList{"other fails"} << true << true << false << 6;
    QTest::newRow("withdrawn before the device closes")
        << QStringList{"midi", "withdraw"} << false << false << false << 3;
    QTest::newRow("withdrawn, then a movie")
        << QStringList{"midi", "withdraw", "movie"} << true << true << true << 6;
    QTest::newRow("a movie, then a disc")
        << QStringList{"movie", "disc"} << true << false << false << 5;
    QTest::newRow("a failed device open changes nothing")
        << QStringList{"movie", "failing midi"} << true << true << true << 3;
}

void TstPlayer::commandsReachableAfterEachStep() {
    QFETCH(QStringList, steps);
    QFETCH(bool, on);
    QFETCH(bool, cue);
    QFETCH(bool, speeds);
    QFETCH(int, changes);
    Bench b;
    QSignalSpy changed(&b.player, &Player::reachableChanged);
    for (const QString& step : steps) {
        if (step == QLatin1String("movie")) {
            b.openMovie(mrMovie);
        } else if (step == QLatin1String("midi")) {
            b.openMidi();
        } else if (step == QLatin1String("disc")) {
            b.openDisc();
        } else if (step == QLatin1String("withdraw")) {
            b.player.closeForOpen();
        } else if (step == QLatin1String("failing midi")) {
            b.drivers->setScript(MciDriverFactory::Sequencer,
                                 FakeMciDriver::Script::failing(QStringLiteral("no synth")));
            b.player.open(b.file(QStringLiteral("song.mid")));
            QVERIFY(b.player.ending());
        } else {
            b.movie.openFails = step == QLatin1String("other fails");
            b.player.open(b.file(QStringLiteral("clip.xyz")));
        }
    }
    using C = Player::Command;
    QVERIFY(b.player.reachable(C::Open) && b.player.reachable(C::Exit));
    for (C command : {C::Play, C::Pause, C::Stop, C::Forward, C::Rewind, C::Loop})
        QCOMPARE(b.player.reachable(command), on);
    QCOMPARE(b.player.reachable(C::CueForward), cue);
    QCOMPARE(b.player.reachable(C::CueReview), cue);
    QCOMPARE(b.player.speedsReachable(), speeds);
    QCOMPARE(changed.count(), changes);
}

// The report follows the engines only at a poll (or a command); in between it
// says what the last one found.
void TstPlayer::reportAfterPoll_data() {
    QTest::addColumn<QString>("media");
    QTest::addColumn<int>("discTrack");
    QTest::addColumn<double>("positionMs");
    QTest::addColumn<double>("lengthMs");
    QTest::addColumn<Player::Playback>("status");
    QTest::newRow("movie plays on")
        << "movie" << 0 << 6000.0 << 10000.0 << Player::Playback::Playing;
    QTest::newRow("midi plays on") << "midi" << 0 << 2000.0 << 60000.0 << Player::Playback::Playing;
    QTest::newRow("disc plays into track 2")
        << "disc" << 2 << 3000.0 << 185000.0 << Player::Playback::Playing;
}

void TstPlayer::reportAfterPoll() {
    QFETCH(QString, media);
    QFETCH(int, discTrack);
    QFETCH(double, positionMs);
    QFETCH(double, lengthMs);
    QFETCH(Player::Playback, status);
    Bench b;
    qint64 played = 2000;
    if (media == QLatin1String("movie")) {
        b.openMovie(mrMovie);
    } else if (media == QLatin1String("midi")) {
        b.openMidi();
    } else {
        b.openDisc();
        played = 203000;
    }
    b.player.play();
    const Player::Progress before = b.player.report();
    QCOMPARE(before.status, status);
    b.movie.advance(double(played) / 1000);
    b.drivers->clock().advance(played);
    QCOMPARE(b.player.report().positionMs, before.positionMs);

    b.player.poll();
    const Player::Progress& p = b.player.report();
    QVERIFY(p.hasMedia);
    QCOMPARE(p.discTrack, discTrack);
    QCOMPARE(p.positionMs, positionMs);
    QCOMPARE(p.lengthMs, lengthMs);
    QCOMPARE(p.status, status);
    // The reading it came from is the one the window shows.
    const Player::Reading& r = b.player.reading();
    if (media == QLatin1String("movie")) {
        QVERIFY(r.movie && !r.device);
        QCOMPARE(r.moviePosition, 6.0);
        QCOMPARE(r.movieState, int(TActiveMovie::Running));
    } else {
        QVERIFY(r.device && !r.movie);
        QCOMPARE(r.devicePositionMs, b.device.PositionMs());
        QCOMPARE(r.deviceMode, mpPlaying);
        QCOMPARE(r.tracks.size(), media == QLatin1String("disc") ? 3 : 0);
    }
}

// What the desktop asks of the player, and what the displays show, reads no
// engine: only a poll or a command does.
void TstPlayer::readingTheReportCallsNoEngine_data() {
    QTest::addColumn<QString>("media");
    QTest::newRow("movie") << "movie";
    QTest::newRow("midi") << "midi";
    QTest::newRow("disc") << "disc";
}

void TstPlayer::readingTheReportCallsNoEngine() {
    QFETCH(QString, media);
    Bench b;
    if (media == QLatin1String("movie"))
        b.openMovie(mrMovie);
    else if (media == QLatin1String("midi"))
        b.openMidi();
    else
        b.openDisc();
    b.player.play();
    b.movie.advance(1);
    b.drivers->clock().advance(1000);
    const auto engineReads = [&] { return EngineReads(b.movie, *b.drivers); };
    const int before = engineReads();
    const Player::Progress report = b.player.report();
    const Player::Reading reading = b.player.reading();
    using C = Player::Command;
    for (C command : {C::Open, C::Exit, C::Play, C::Pause, C::Stop, C::Forward, C::Rewind,
                      C::CueForward, C::CueReview})
        b.player.reachable(command);
    b.player.speedsReachable();
    b.player.rate();
    b.player.currentTrack();
    b.player.shownTrackTimeMs();
    QCOMPARE(engineReads(), before);
    QVERIFY(report.hasMedia);
    // A poll reads them; the engines have moved on since the last report.
    b.player.poll();
    QVERIFY(engineReads() > before);
    QVERIFY(b.player.report().positionMs > report.positionMs);
}

// The disc's table of contents is read when the disc opens, not on every
// tick: a poll reads a disc as much as it reads a song.
void TstPlayer::pollReadsNoTrackTable() {
    const auto readsOfOnePoll = [](bool disc) {
        Bench b;
        if (disc)
            b.openDisc();
        else
            b.openMidi();
        b.player.play();
        const int before = b.drivers->last()->reads();
        b.player.poll();
        return b.drivers->last()->reads() - before;
    };
    QCOMPARE(readsOfOnePoll(true), readsOfOnePoll(false));
}

QTEST_MAIN(TstPlayer)
#include "tst_player.moc"
