// Play right after an open, on the real engines, in the program's window as a
// user meets it: the position moves on at once after Play and never runs
// backwards. A movie and a WAV play on the movie control (each of its views),
// a MIDI song on the device.
// Needs a display, a sound server with a null sink and its paplay
// (scripts/services.sh).
#include "support/MediaFactory.h"
#include "support/MidiWriter.h"
#include "support/MovieTestKit.h"
#include "support/RealProgram.h"
#include "support/Waits.h"
#include "ui_main_form.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// 16 quarter notes at 120 beats a minute: 8 s.
QString WriteSong(const QString& path) {
    MidiWriter w(0, 96);
    const int t = w.addTrack();
    w.tempo(t, 0, 500000);
    w.program(t, 0, 0, 0);
    for (int i = 0; i < 16; ++i)
        w.note(t, i * 96, 0, 60 + (i % 12), 100, 90);
    return w.save(path) ? path : QString();
}

// The sound server's null sink, with nothing to play, sleeps in blocks of
// this length; a stream that starts meanwhile is not served before the block
// is over unless the sink is woken.
constexpr qint64 SinkBlockMs = 2000;

// Plays `wav` to its end as another program on the sound server, with a short
// latency; the sink, left with nothing to play, then starts a new block.
QString PlayElsewhere(const QString& wav) {
    QProcess paplay;
    paplay.start(QStringLiteral("paplay"), {QStringLiteral("--latency-msec=10"), wav});
    if (!paplay.waitForFinished(EventWaitMs)) {
        paplay.kill();
        paplay.waitForFinished(EventWaitMs);
        return QStringLiteral("paplay did not run: ") + paplay.errorString();
    }
    if (paplay.exitStatus() != QProcess::NormalExit || paplay.exitCode() != 0)
        return QStringLiteral("paplay failed: ") + QString::fromLocal8Bit(paplay.readAll());
    return QString();
}

} // namespace

class TstPlayStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void playRightAfterOpenMovesAtOnce_data();
    void playRightAfterOpenMovesAtOnce();

private:
    MovieClips m_clips;
    QTemporaryDir m_dir;
    QString m_blip;
};

void TstPlayStart::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(m_clips.isValid());
    const MediaFactory::Made blip =
        MediaFactory::makeToneWav(m_dir.path(), QStringLiteral("blip.wav"), 0.05);
    QVERIFY2(blip.ok(), qPrintable(blip.error));
    m_blip = blip.path;
}

void TstPlayStart::playRightAfterOpenMovesAtOnce_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("onDevice");
    QTest::newRow("movie") << "clip.avi" << false;
    QTest::newRow("WAV") << "tone.wav" << false;
    QTest::newRow("MIDI song") << "song.mid" << true;
}

void TstPlayStart::playRightAfterOpenMovesAtOnce() {
    QFETCH(QString, name);
    QFETCH(bool, onDevice);
    const QString path = onDevice ? WriteSong(m_dir.filePath(name)) : m_clips.path(name);
    QVERIFY2(!path.isEmpty(), qPrintable(name));
    // A program just started: its players are made by this open.
    Program p;
    QVERIFY(p.exposed);
    // Another program's short sound just before the open: the sink then
    // sleeps for a whole block, and a player that waits for it stands still
    // until the block is over. Timed from the end of that sound.
    QString elsewhere = PlayElsewhere(m_blip);
    QVERIFY2(elsewhere.isEmpty(), qPrintable(elsewhere));
    QElapsedTimer clock;
    clock.start();
    p.open(path);
    if (!onDevice)
        QTRY_VERIFY_WITH_TIMEOUT(p->player().movieOpen(), EventWaitMs);
    QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join(QLatin1Char('\n'))));
    if (clock.elapsed() > SinkBlockMs / 2) {
        // A machine this slow to open leaves too little of the block to
        // tell: a new one, just before Play. (The device's stream starts
        // with Play and still waits for that block; the movie's, made by
        // the open, waits only for the block it was made in.)
        elsewhere = PlayElsewhere(m_blip);
        QVERIFY2(elsewhere.isEmpty(), qPrintable(elsewhere));
        clock.restart();
    }
    const std::function<double()> position =
        onDevice ? std::function<double()>([&] { return p.device()->Position() / 1000.0; })
                 : std::function<double()>([&] { return p.movie()->CurrentPosition(); });
    const double start = position();

    p->PlayBtnClick();
    // Read at every turn of the event loop, as the status display may: the
    // first time it has moved on by a tenth of a second, and any reading
    // below the one before.
    double last = start;
    double fellFrom = -1;
    double fellTo = -1;
    qint64 movedAfter = -1;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const double now = position();
            if (now < last && fellFrom < 0) {
                fellFrom = last;
                fellTo = now;
            }
            last = now;
            if (movedAfter < 0 && now >= start + 0.1)
                movedAfter = clock.elapsed();
            return now >= start + 1.0;
        },
        EventWaitMs));
    QVERIFY2(fellFrom < 0,
             qPrintable(
                 QStringLiteral("the position went back from %1 to %2").arg(fellFrom).arg(fellTo)));
    // It started at once: 0.1 s played before the sink's block was over,
    // which a player waiting for the sink cannot do, however fast the
    // machine. (How soon it moves on after Play is measured by
    // bench/movie/program.sh, "play after open".)
    qInfo("0.1 s played %lld ms after the other sound ended", movedAfter);
    QVERIFY2(movedAfter < SinkBlockMs - 200,
             qPrintable(QStringLiteral("0.1 s played only %1 ms after the other sound ended, "
                                       "when the sink's block of %2 ms was over")
                            .arg(movedAfter)
                            .arg(SinkBlockMs)));
    QVERIFY(p.errors.isEmpty());
}

int main(int argc, char** argv) {
    return runOnEachView<TstPlayStart>(argc, argv);
}
#include "tst_playstart_engine.moc"
