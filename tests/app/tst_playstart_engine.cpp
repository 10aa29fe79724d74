// Play right after an open, on the real engines, in the program's window as a
// user meets it: the position moves on from the first ticks after Play and
// never runs backwards. A movie and a WAV play on the movie control (each of
// its views), a MIDI song on the device.
// Needs a display and a sound server (scripts/services.sh).
#include "support/MidiWriter.h"
#include "support/MovieTestKit.h"
#include "support/RealProgram.h"
#include "ui_main_form.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

constexpr int Wait = 10000; // ms: the longest wait for an engine's answer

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
};

void TstPlayStart::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(m_clips.isValid());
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
    p.open(path);
    if (!onDevice)
        QTRY_VERIFY_WITH_TIMEOUT(p->player().movieOpen(), Wait);
    QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join(QLatin1Char('\n'))));
    const std::function<double()> position =
        onDevice ? std::function<double()>([&] { return p.device()->Position() / 1000.0; })
                 : std::function<double()>([&] { return p.movie()->CurrentPosition(); });
    const double start = position();

    p->PlayBtnClick();
    QElapsedTimer clock;
    clock.start();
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
        Wait));
    QVERIFY2(fellFrom < 0,
             qPrintable(
                 QStringLiteral("the position went back from %1 to %2").arg(fellFrom).arg(fellTo)));
    // 0.1 s played within 0.3 s of Play: it started at once.
    QVERIFY2(movedAfter <= 300,
             qPrintable(QStringLiteral("0.1 s played only %1 ms after Play").arg(movedAfter)));
    QVERIFY(p.errors.isEmpty());
}

int main(int argc, char** argv) {
    return runOnEachView<TstPlayStart>(argc, argv);
}
#include "tst_playstart_engine.moc"
