// What the engine tests conclude from a recording of the sink: the tone's
// pitch, also when the recording has the gaps and glitches of a busy machine.
#include "support/SinkRecorder.h"

#include <QTest>
#include <cmath>
#include <cstring>

namespace {

// Silent stretches: start and length in seconds.
using Gaps = QVector<QPair<double, double>>;

// Stereo 16-bit frames at 44.1 kHz: `seconds` of a tone, with the stretches
// in `gaps` silent.
QByteArray tone(double hz, double seconds, const Gaps& gaps) {
    const int frames = int(seconds * 44100);
    QByteArray bytes(frames * 4, '\0');
    for (int i = 0; i < frames; ++i) {
        const double t = i / 44100.0;
        bool silent = false;
        for (const auto& gap : gaps)
            silent = silent || (t >= gap.first && t < gap.first + gap.second);
        const auto v = int16_t(silent ? 0 : std::lround(8000 * std::sin(2 * M_PI * hz * t)));
        std::memcpy(bytes.data() + 4 * i, &v, 2);
        std::memcpy(bytes.data() + 4 * i + 2, &v, 2);
    }
    return bytes;
}

} // namespace

class TestSinkRecorder : public QObject {
    Q_OBJECT
private slots:
    void pitchOfATone_data();
    void pitchOfATone();
};

void TestSinkRecorder::pitchOfATone_data() {
    QTest::addColumn<double>("hz");
    QTest::addColumn<Gaps>("gaps");
    QTest::newRow("440 Hz, whole") << 440.0 << Gaps{};
    QTest::newRow("660 Hz, whole") << 660.0 << Gaps{};
    // A tenth of the recording lost on the way, as under load.
    QTest::newRow("440 Hz, a gap") << 440.0 << Gaps{{0.5, 0.1}};
    QTest::newRow("440 Hz, many short gaps")
        << 440.0 << Gaps{{0.1, 0.013}, {0.3, 0.021}, {0.55, 0.007}, {0.8, 0.03}};
    QTest::newRow("660 Hz, a gap at the start") << 660.0 << Gaps{{0, 0.2}};
}

void TestSinkRecorder::pitchOfATone() {
    QFETCH(double, hz);
    QFETCH(Gaps, gaps);
    const double found = SinkRecorder::dominantFrequency(tone(hz, 1.0, gaps));
    QVERIFY2(std::abs(found - hz) < 5, qPrintable(QString::number(found)));
    QCOMPARE(SinkRecorder::dominantFrequency(QByteArray(44100 * 4, '\0')), 0.0);
}

QTEST_GUILESS_MAIN(TestSinkRecorder)
#include "tst_sinkrecorder.moc"
