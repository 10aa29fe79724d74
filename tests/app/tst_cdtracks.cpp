// CD track stepping, the Loop and Shuffle toggles and the checks that restart
// or re-pick the disc.
#include "support/PlaybackSetup.h"
#include "ui_main_form.h"

#include <QtTest>

namespace {

// Five tracks; each length names its track (1:00 is track 1, 1:04 track 5).
const QVector<int> Tracks = {60, 61, 62, 63, 64};

qint64 TrackStart(int track) {
    qint64 seconds = 0;
    for (int i = 0; i < track - 1; ++i)
        seconds += Tracks[i];
    return seconds * 75;
}

// The track whose start the device stands on, or 0.
int TrackAtStart(FormFixture& f) {
    for (int track = 1; track <= Tracks.size(); ++track)
        if (f.drivers->last()->position() == TrackStart(track))
            return track;
    return 0;
}

// Plays the disc from `track`, `frames` CD frames into it, and lets the
// display catch up.
void PlayFrom(FormFixture& f, int track, int frames) {
    f.drivers->last()->setPosition(TrackStart(track) + frames);
    f->Timer1Timer();
    f->Timer1Timer();
}

} // namespace

class TstCDTracks : public QObject {
    Q_OBJECT
private slots:
    void trackStepping_data();
    void trackStepping();
    void loopToggle();
    void shuffleOnPicksAndOffPlaysOn();
    void shuffleCheckPicksWhenTheDiscMovesOn();
    void loopCheckRestartsTheDisc_data();
    void loopCheckRestartsTheDisc();
    void endOfLastTrack_data();
    void endOfLastTrack();
};

void TstCDTracks::trackStepping_data() {
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("track");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("expected");

    QTest::newRow("forward inside track 2") << true << 2 << 30 * 75 << 3;
    QTest::newRow("forward in the first second of track 2") << true << 2 << 40 << 3;
    QTest::newRow("forward on track 1") << true << 1 << 10 * 75 << 2;
    QTest::newRow("forward on the last track") << true << 5 << 30 * 75 << 5;
    QTest::newRow("rewind inside track 5") << false << 5 << 30 * 75 << 4;
    QTest::newRow("rewind in the first second of track 5") << false << 5 << 40 << 3;
    QTest::newRow("rewind inside track 1") << false << 1 << 30 * 75 << 1;
    QTest::newRow("rewind in the first second of track 1") << false << 1 << 40 << 1;
    QTest::newRow("rewind in the first second of track 2") << false << 2 << 40 << 1;
    QTest::newRow("rewind inside track 2") << false << 2 << 30 * 75 << 1;
}

void TstCDTracks::trackStepping() {
    QFETCH(bool, forward);
    QFETCH(int, track);
    QFETCH(int, frames);
    QFETCH(int, expected);

    FormFixture f;
    OpenDisc(f, Tracks);
    PlayFrom(f, track, frames);
    f.ui().FilePlaying->setText(QStringLiteral("label"));
    if (forward)
        f->ForwardBtnClick();
    else
        f->RewindBtnClick();

    QCOMPARE(TrackAtStart(f), expected);
    QCOMPARE(f->player().currentTrack(), expected);
    QCOMPARE(f.player->Mode(), mpPlaying);
    // The display already shows the new track.
    QCOMPARE(f.ui().CurrentPosition->text(), QStringLiteral("Current Track is %1").arg(expected));
    QCOMPARE(f.ui().TrackLength->text(), QStringLiteral("Track Length is 1:0%1").arg(expected - 1));
    // Play straight on the device: not the Play command.
    QCOMPARE(f.ui().FilePlaying->text(), QStringLiteral("CD Audio File"));
}

void TstCDTracks::loopToggle() {
    FormFixture f;
    OpenDisc(f, Tracks);
    QCOMPARE(f.ui().LoopBtn->text(), QStringLiteral("Loop"));
    f.ui().Loop1->trigger();
    QVERIFY(f->player().loopOn());
    QVERIFY(f.ui().Loop1->isChecked());
    QCOMPARE(f.ui().LoopBtn->text(), QStringLiteral("No Loop"));
    f->LoopBtnClick();
    QVERIFY(!f->player().loopOn());
    QVERIFY(!f.ui().Loop1->isChecked());
    QCOMPARE(f.ui().LoopBtn->text(), QStringLiteral("Loop"));
}

void TstCDTracks::shuffleOnPicksAndOffPlaysOn() {
    FormFixture f;
    OpenDisc(f, Tracks);
    f->StopBtnClick();
    f->player().setShuffleSeed([] { return 3u; });
    const int opened = f.drivers->created();

    // On: the disc opens afresh and plays at once from a picked track.
    f.ui().Shuffle1->trigger();
    QVERIFY(f->player().shuffleOn());
    QVERIFY(f.ui().Shuffle1->isChecked());
    QCOMPARE(f.ui().ShuffleBtn->text(), QStringLiteral("No Shuffle"));
    QCOMPARE(f.drivers->created(), opened + 1);
    QCOMPARE(f.player->Mode(), mpPlaying);
    const int picked = f->player().playTrack();
    QCOMPARE(TrackAtStart(f), picked);

    // Off: nothing else happens; the disc plays on.
    f.drivers->clock().advance(2000);
    f->ShuffleBtnClick();
    QVERIFY(!f->player().shuffleOn());
    QVERIFY(!f.ui().Shuffle1->isChecked());
    QCOMPARE(f.ui().ShuffleBtn->text(), QStringLiteral("Shuffle"));
    QCOMPARE(f.drivers->created(), opened + 1);
    QCOMPARE(f.drivers->last()->position(), TrackStart(picked) + 2 * 75);
    QCOMPARE(f.player->Mode(), mpPlaying);
}

void TstCDTracks::shuffleCheckPicksWhenTheDiscMovesOn() {
    FormFixture f;
    OpenDisc(f, Tracks);
    unsigned seed = 0;
    f->player().setShuffleSeed([&seed] { return seed; });
    f->ShuffleBtnClick();
    const int first = f->player().playTrack();
    f->Timer1Timer();
    QCOMPARE(f->player().currentTrack(), first);

    // Still on the picked track: no new pick.
    f.drivers->clock().advance(5000);
    f->Timer1Timer();
    QCOMPARE(f->player().playTrack(), first);
    QCOMPARE(f.drivers->last()->position(), TrackStart(first) + 5 * 75);

    // Forward moves into another track: the next tick picks again.
    seed = 1;
    f->ForwardBtnClick();
    QCOMPARE(f->player().currentTrack(), first + 1);
    f->Timer1Timer();
    const int second = f->player().playTrack();
    QCOMPARE(TrackAtStart(f), second);
    QCOMPARE(f.player->Mode(), mpPlaying);
    // Every pick is a fresh draw from the seed: seed 1 always gives `second`.
    f->PlayBtnClick();
    QCOMPARE(f->player().playTrack(), second);
}

void TstCDTracks::loopCheckRestartsTheDisc_data() {
    QTest::addColumn<bool>("loop");
    QTest::addColumn<int>("track");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("loop, stopped on the last track") << true << 5 << true;
    QTest::newRow("loop, stopped on another track") << true << 4 << false;
    QTest::newRow("no loop, stopped on the last track") << false << 5 << false;
}

void TstCDTracks::loopCheckRestartsTheDisc() {
    QFETCH(bool, loop);
    QFETCH(int, track);
    QFETCH(bool, reopened);

    FormFixture f;
    OpenDisc(f, Tracks);
    if (loop)
        f->LoopBtnClick();
    PlayFrom(f, track, 10 * 75);
    f.player->Stop();
    const int opened = f.drivers->created();
    f->Timer1Timer();
    QCOMPARE(f.drivers->created(), opened + (reopened ? 1 : 0));
    if (reopened) {
        QCOMPARE(TrackAtStart(f), 1);
        QCOMPARE(f.player->Mode(), mpPlaying);
    }
}

void TstCDTracks::endOfLastTrack_data() {
    QTest::addColumn<bool>("loop");
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<int>("reopens");
    QTest::newRow("loop") << true << false << 1;
    QTest::newRow("shuffle") << false << true << 1;
    QTest::newRow("loop and shuffle") << true << true << 1;
    QTest::newRow("neither") << false << false << 0;
}

void TstCDTracks::endOfLastTrack() {
    QFETCH(bool, loop);
    QFETCH(bool, shuffle);
    QFETCH(int, reopens);

    FormFixture f;
    OpenDisc(f, Tracks);
    // The first pick plays the last track, the ones after it track 3.
    f->player().setShuffleSeed(
        [picks = 0]() mutable { return SeedPicking(picks++ == 0 ? 5 : 3, 5); });
    if (loop)
        f->LoopBtnClick();
    if (shuffle)
        f->ShuffleBtnClick();
    PlayFrom(f, 5, 30 * 75);
    QCOMPARE(f->player().currentTrack(), 5);

    // The time within the last track reaches its length while the device
    // still reports playing (the check of a stopped device does not apply).
    const int opened = f.drivers->created();
    f.drivers->last()->setPosition(TrackStart(5) + 64 * 75);
    f->Timer1Timer();
    QCOMPARE(f.drivers->created(), opened + reopens);
    if (reopens) {
        QCOMPARE(f.player->Mode(), mpPlaying);
        QCOMPARE(TrackAtStart(f), shuffle ? 3 : 1);
    }
}

QTEST_MAIN(TstCDTracks)
#include "tst_cdtracks.moc"
