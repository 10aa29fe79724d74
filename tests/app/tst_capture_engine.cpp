// Frame capture and speed on the real movie control (libmpv), with each of
// its views: the snapshot holds the video's own pixels, another program reads
// it from the clipboard, and the speed reaches the player with the pitch kept.
#include "app/TMainForm.h"
#include "app/TOpenDialog.h"
#include "platform/Engines.h"
#include "support/DesktopReaders.h"
#include "support/MediaFactory.h"
#include "support/MovieTestKit.h"
#include "support/RealProgram.h"
#include "support/ScopedEnv.h"
#include "support/SinkRecorder.h"
#include "support/Waits.h"
#include "ui_main_form.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {} // namespace

class TstCaptureEngine : public QObject {
    Q_OBJECT
public:
    static void initMain() { ShareContextsLikeTheProgram(); }

private slots:
    void initTestCase();
    void snapshotHoldsTheVideo_data();
    void snapshotHoldsTheVideo();
    void speedReachesThePlayerAndKeepsPitch_data();
    void speedReachesThePlayerAndKeepsPitch();

private:
    MovieClips m_clips;
};

void TstCaptureEngine::initTestCase() {
    QVERIFY2(MediaFactory::ffmpegAvailable(), "ffmpeg is needed to make the test media");
    QVERIFY(m_clips.isValid());
}

void TstCaptureEngine::snapshotHoldsTheVideo_data() {
    addViewRows();
}

void TstCaptureEngine::snapshotHoldsTheVideo() {
    QFETCH(QByteArray, view);
    ScopedEnv render("VISTREL_MOVIE_RENDER", view);
    Program p;
    QVERIFY(p.form);
    QVERIFY(p.exposed);
    const QString clip = m_clips.path(QStringLiteral("frames.avi"));
    QVERIFY(!clip.isEmpty());

    p->OpenNamedFile(clip);
    QTRY_VERIFY_WITH_TIMEOUT(p->player().movieOpen(), EventWaitMs);
    QVERIFY(p.ui().Snapshot1->isEnabled());
    // Frame 40, in seconds at 25 frames a second, shown paused.
    p.movie()->SetCurrentPosition(1.6);
    const QImage expected = MediaFactory::decodeFrame(clip, 40);
    QVERIFY(!expected.isNull());
    const QRect movie = p.movie()->geometry();
    QTRY_VERIFY_WITH_TIMEOUT(
        MediaFactory::meanDifference(p.silverPanelPicture().copy(movie), expected) < 10,
        EventWaitMs);

    p.ui().SnapBtn->click();
    const QImage shot = p.frameBitmap();
    QCOMPARE(shot.size(), p.ui().SilverPanel->size());
    const double difference = MediaFactory::meanDifference(shot.copy(movie), expected);
    QVERIFY2(difference < 10, qPrintable(QString::number(difference)));

    const QImage pasted = QImage::fromData(ReadClipboard(QStringLiteral("image/png")));
    QCOMPARE(pasted.convertToFormat(QImage::Format_RGB32), shot);
    QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
}

void TstCaptureEngine::speedReachesThePlayerAndKeepsPitch_data() {
    QTest::addColumn<double>("rate");
    QTest::newRow("half speed, from the menu") << 0.5;
    QTest::newRow("twice the speed, by the radio button") << 2.0;
}

void TstCaptureEngine::speedReachesThePlayerAndKeepsPitch() {
    QFETCH(double, rate);
    if (!SinkRecorder::available())
        QSKIP("needs the test sound server (scripts/services.sh)");
    Program p;
    QVERIFY(p.form);
    // Five seconds of a test picture with a 440 Hz tone.
    const QString clip = m_clips.path(QStringLiteral("clip.avi"));
    QVERIFY(!clip.isEmpty());
    p->OpenNamedFile(clip);
    QTRY_VERIFY_WITH_TIMEOUT(p->player().movieOpen(), EventWaitMs);

    if (rate == 2.0)
        p.ui().msTwiceBtn->click();
    else
        p.ui().MS05X->trigger();
    QCOMPARE(p.ui().MS20X->isChecked(), rate == 2.0);
    QCOMPARE(p.ui().msHalfBtn->isChecked(), rate == 0.5);

    SinkRecorder recorder;
    QVERIFY2(recorder.start(), qPrintable(recorder.error()));
    QVERIFY(recorder.waitUntilRecording());
    p->PlayBtnClick();
    // Past the start of the sound, the position against the clock.
    QTRY_VERIFY_WITH_TIMEOUT(p.movie()->CurrentPosition() >= 0.5, EventWaitMs);
    QElapsedTimer clock;
    clock.start();
    const double from = p.movie()->CurrentPosition();
    QTRY_VERIFY_WITH_TIMEOUT(p.movie()->CurrentPosition() >= from + 1.0, EventWaitMs);
    const double ratio = (p.movie()->CurrentPosition() - from) / (clock.elapsed() / 1000.0);
    const QByteArray heard = recorder.stop();
    // Clearly off normal speed, on the rate's side: 0.6 to 1.4 times the rate
    // (a busy machine with the sanitizers on measured 1.35 at rate 2, over
    // this half second).
    QVERIFY2(ratio > 0.6 * rate && ratio < 1.4 * rate, qPrintable(QString::number(ratio)));
    // The same note at every speed.
    const double frequency = SinkRecorder::dominantFrequency(heard);
    QVERIFY2(std::abs(frequency - 440) < 22, qPrintable(QString::number(frequency)));
    QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
}

QTEST_MAIN(TstCaptureEngine)
#include "tst_capture_engine.moc"
