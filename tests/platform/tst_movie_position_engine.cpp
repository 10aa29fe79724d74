// The movie control on the real libmpv: positions in seconds and frames,
// exact seeks, transport, rate and play count.
#include "platform/TActiveMovie.h"
#include "support/HoldsFor.h"
#include "support/MediaFactory.h"
#include "support/MovieTestKit.h"
#include "support/Waits.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

class TestMoviePosition : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void seekLandsOnTheTarget_data();
    void seekLandsOnTheTarget();
    void framesModeCountsFrames();
    void cueStepsAddUp();
    void runningPositionMovesOnAndNeverBack();
    void transportStates();
    void stopRewindsToSelectionStart();
    void rateTwoPlaysTwiceAsFast();
    void playCountTwoPlaysTwiceThenStops();

private:
    MovieClips m_clips;
};

void TestMoviePosition::initTestCase() {
    QVERIFY2(MediaFactory::ffmpegAvailable(), "ffmpeg is needed to make the test media");
    QVERIFY(m_clips.isValid());
}

void TestMoviePosition::seekLandsOnTheTarget_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("AVI") << "frames.avi";
    QTest::newRow("MPEG-1 program stream") << "frames-mpeg1.mpg";
    QTest::newRow("MPEG-2 program stream") << "frames-mpeg2.mpg";
}

void TestMoviePosition::seekLandsOnTheTarget() {
    QFETCH(QString, name);
    const QString path = m_clips.path(name);
    QVERIFY(!path.isEmpty());
    const QImage expected = MediaFactory::decodeFrame(path, 50);
    const QImage late = MediaFactory::decodeFrame(path, 51);
    QVERIFY(!expected.isNull() && !late.isNull());
    MovieStage stage;
    QVERIFY(openMedia(stage.movie, path));
    stage.movie->SetCurrentPosition(2.0);
    QCOMPARE(stage.movie->CurrentPosition(), 2.0);
    // The picture shows frame 50 (2.0 s at 25 frames a second), not one near it.
    auto differenceTo = [&](const QImage& frame) {
        return MediaFactory::meanDifference(stage.movie->CurrentFrame(), frame);
    };
    QTRY_VERIFY_WITH_TIMEOUT(differenceTo(expected) < 8, EventWaitMs);
    QVERIFY(differenceTo(expected) < differenceTo(late));
    QVERIFY(qAbs(stage.movie->CurrentPosition() - 2.0) < 0.001);
}

void TestMoviePosition::framesModeCountsFrames() {
    const QString path = m_clips.path("frames.avi");
    const QImage frame77 = MediaFactory::decodeFrame(path, 77);
    const QImage frame78 = MediaFactory::decodeFrame(path, 78);
    const QImage frame76 = MediaFactory::decodeFrame(path, 76);
    MovieStage stage;
    QVERIFY(openMedia(stage.movie, path));
    stage.movie->SetCurrentPosition(2.0);
    stage.movie->SetDisplayMode(1);
    QCOMPARE(stage.movie->CurrentPosition(), 50.0);
    QCOMPARE(stage.movie->Duration(), 125.0);

    stage.movie->SetCurrentPosition(77);
    QCOMPARE(stage.movie->CurrentPosition(), 77.0);
    auto differenceTo = [&](const QImage& frame) {
        return MediaFactory::meanDifference(stage.movie->CurrentFrame(), frame);
    };
    QTRY_VERIFY_WITH_TIMEOUT(differenceTo(frame77) < 8, EventWaitMs);
    QVERIFY(differenceTo(frame77) < differenceTo(frame76));
    QVERIFY(differenceTo(frame77) < differenceTo(frame78));
    QCOMPARE(stage.movie->CurrentPosition(), 77.0);
    stage.movie->SetDisplayMode(0);
    QVERIFY(qAbs(stage.movie->CurrentPosition() - 3.08) < 0.001);
    QCOMPARE(stage.movie->Duration(), 5.0);
}

void TestMoviePosition::cueStepsAddUp() {
    MovieStage stage;
    const QString path = m_clips.path("frames.avi");
    const QImage landed = MediaFactory::decodeFrame(path, 50);
    QVERIFY(!landed.isNull());
    QVERIFY(openMedia(stage.movie, path));
    stage.movie->Pause();
    // Two cue steps in a row, as fast as the keys can come: the second starts
    // where the first went, not where the player was.
    stage.movie->SetCurrentPosition(stage.movie->CurrentPosition() + 1);
    stage.movie->SetCurrentPosition(stage.movie->CurrentPosition() + 1);
    QCOMPARE(stage.movie->CurrentPosition(), 2.0);
    // Read over and over while the player's answers to both seeks come in,
    // until it shows frame 50 (2 s): never anywhere else.
    double farthest = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            farthest = std::max(farthest, qAbs(stage.movie->CurrentPosition() - 2.0));
            return MediaFactory::meanDifference(stage.movie->CurrentFrame(), landed) < 8;
        },
        5000));
    QVERIFY2(farthest < 0.001, qPrintable(QString::number(farthest)));
    stage.movie->SetCurrentPosition(stage.movie->CurrentPosition() - 1);
    QCOMPARE(stage.movie->CurrentPosition(), 1.0);
    // Steps beyond either end stop at the end.
    stage.movie->SetCurrentPosition(-3);
    QCOMPARE(stage.movie->CurrentPosition(), 0.0);
    stage.movie->SetCurrentPosition(99);
    QCOMPARE(stage.movie->CurrentPosition(), stage.movie->Duration());
    // From the end the movie can be moved back and played on.
    stage.movie->SetCurrentPosition(1.0);
    stage.movie->Run();
    QTRY_VERIFY_WITH_TIMEOUT(stage.movie->CurrentPosition() > 1.3, EventWaitMs);
}

void TestMoviePosition::runningPositionMovesOnAndNeverBack() {
    MovieStage stage;
    TActiveMovie* movie = stage.movie;
    QVERIFY(openMedia(movie, m_clips.path("clip.avi")));
    movie->Run();
    QTRY_VERIFY_WITH_TIMEOUT(movie->CurrentPosition() > 0.3, EventWaitMs);
    // A seek while the movie runs: what the player still reports of where the
    // movie was, before it lands, must not undo it.
    const double before = movie->CurrentPosition();
    QVERIFY(before < 2.0);
    movie->SetCurrentPosition(3.0);
    QCOMPARE(movie->CurrentPosition(), 3.0);
    // Read over and over until the player has landed and moved on: from the
    // target on, never back where the movie was.
    double lowest = 99;
    double last = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            last = movie->CurrentPosition();
            lowest = std::min(lowest, last);
            return last > 3.3;
        },
        5000));
    QVERIFY2(lowest >= 3.0, qPrintable(QString::number(lowest)));
    QCOMPARE(movie->CurrentState(), int(TActiveMovie::Running));
}

void TestMoviePosition::transportStates() {
    MovieStage stage;
    QVERIFY(openMedia(stage.movie, m_clips.path("clip.avi")));
    TActiveMovie* movie = stage.movie;
    QCOMPARE(movie->CurrentState(), int(TActiveMovie::Stopped));
    movie->Pause();
    QCOMPARE(movie->CurrentState(), int(TActiveMovie::Paused));
    movie->Run();
    QCOMPARE(movie->CurrentState(), int(TActiveMovie::Running));
    QTRY_VERIFY_WITH_TIMEOUT(movie->CurrentPosition() > 0.3, EventWaitMs);
    QCOMPARE(movie->CurrentState(), int(TActiveMovie::Running));
    movie->Pause();
    QCOMPARE(movie->CurrentState(), int(TActiveMovie::Paused));
    const double pausedAt = movie->CurrentPosition();
    // A paused movie must not move: a running one would go several frames.
    // The pause reaches the player a moment later, on a busy machine some
    // frames later, and the position may move on by those; from then on it
    // holds.
    double held = pausedAt;
    QVERIFY(QTest::qWaitFor(
        [&] {
            QTest::qWait(0);
            held = movie->CurrentPosition();
            return HoldsFor(300, [&] {
                return movie->CurrentPosition() == held &&
                       movie->CurrentState() == int(TActiveMovie::Paused);
            });
        },
        EventWaitMs));
    QVERIFY2(held - pausedAt < 1, qPrintable(QStringLiteral("%1 -> %2").arg(pausedAt).arg(held)));
    movie->Stop();
    QCOMPARE(movie->CurrentState(), int(TActiveMovie::Stopped));
    QCOMPARE(movie->CurrentPosition(), 0.0);
}

void TestMoviePosition::stopRewindsToSelectionStart() {
    MovieStage stage;
    TActiveMovie* movie = stage.movie;
    QVERIFY(openMedia(movie, m_clips.path("clip.avi")));
    QCOMPARE(movie->SelectionStart(), 0.0);
    movie->SetSelectionStart(1.0);
    movie->SetCurrentPosition(1.5);
    movie->Run();
    QTRY_VERIFY_WITH_TIMEOUT(movie->CurrentPosition() > 1.8, EventWaitMs);
    movie->Stop();
    QCOMPARE(movie->CurrentState(), int(TActiveMovie::Stopped));
    QCOMPARE(movie->CurrentPosition(), 1.0);
    // Stopped means it stays there: a running movie would go several frames.
    QVERIFY(HoldsFor(300, [&] {
        return qAbs(movie->CurrentPosition() - 1.0) < 0.001 &&
               movie->CurrentState() == int(TActiveMovie::Stopped);
    }));
    // In frames the selection start reads in frames too.
    movie->SetDisplayMode(1);
    QCOMPARE(movie->SelectionStart(), 25.0);
}

void TestMoviePosition::rateTwoPlaysTwiceAsFast() {
    MovieStage stage;
    TActiveMovie* movie = stage.movie;
    QVERIFY(openMedia(movie, m_clips.path("clip.avi")));
    movie->SetRate(2.0);
    QCOMPARE(movie->Rate(), 2.0);
    movie->Run();
    QTRY_VERIFY_WITH_TIMEOUT(movie->CurrentPosition() > 0.2, EventWaitMs);
    const double start = movie->CurrentPosition();
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(movie->CurrentPosition() >= start + 2.4, EventWaitMs);
    const double speed = (movie->CurrentPosition() - start) / (double(clock.elapsed()) / 1000);
    // Clearly faster than once and slower than four times as fast: the
    // movie's clock is the sound's, which a busy machine moves little, but
    // it does move it.
    QVERIFY2(speed > 1.2 && speed < 2.8, qPrintable(QString::number(speed)));
}

void TestMoviePosition::playCountTwoPlaysTwiceThenStops() {
    MovieStage stage;
    TActiveMovie* movie = stage.movie;
    QVERIFY(openMedia(movie, m_clips.path("short.avi"))); // 2 s
    movie->SetRate(2.0);
    movie->SetPlayCount(2);
    // The status display writes the count every 100 ms; that must not make
    // the plays start over. It also watches the position going back.
    int restarts = 0;
    double last = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
        movie->SetPlayCount(2);
        if (movie->CurrentPosition() < last - 0.5)
            ++restarts;
        last = movie->CurrentPosition();
    });
    tick.start(100);
    movie->Run();
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(movie->CurrentState(), int(TActiveMovie::Stopped), EventWaitMs);
    const qint64 took = clock.elapsed();
    QCOMPARE(restarts, 1);
    // Two plays of 1 s each: not one. How much longer a busy machine makes
    // them is its own affair; that the rate holds is rateTwoPlaysTwiceAsFast's.
    QVERIFY2(took > 1500, qPrintable(QString::number(took)));
    // At the end of the last play it stands stopped at the end, through the
    // count written by three more ticks.
    QVERIFY(HoldsFor(
        300, [&] { return movie->CurrentState() == int(TActiveMovie::Stopped) && restarts == 1; }));
    QVERIFY(movie->CurrentPosition() > 1.5);
    // Run again starts a new count from the start.
    movie->Run();
    QTRY_VERIFY_WITH_TIMEOUT(movie->CurrentPosition() < 1.0, EventWaitMs);
    QCOMPARE(movie->CurrentState(), int(TActiveMovie::Running));
}

int main(int argc, char** argv) {
    return runOnEachView<TestMoviePosition>(argc, argv);
}
#include "tst_movie_position_engine.moc"
