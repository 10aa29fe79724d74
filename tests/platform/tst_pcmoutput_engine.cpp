// The PCM output on the test sound server and with no server at all.
#include "platform/audio/PcmOutput.h"
#include "support/ScopedEnv.h"
#include "support/SinkRecorder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// A sine of the given frequency and length; counts the frames it handed out.
struct Tone {
    double frequency = 440;
    qint64 total = 0;
    std::shared_ptr<std::atomic<qint64>> written = std::make_shared<std::atomic<qint64>>(0);

    PcmOutput::Render render() const {
        return [f = frequency, total = total, written = written](int16_t* out, size_t frames) {
            const qint64 at = *written;
            const size_t n = size_t(std::min<qint64>(qint64(frames), total - at));
            for (size_t i = 0; i < n; ++i) {
                const auto v = int16_t(12000 * std::sin(2 * M_PI * f * double(at + qint64(i)) /
                                                        PcmOutput::SampleRate));
                out[2 * i] = out[2 * i + 1] = v;
            }
            *written += qint64(n);
            return n;
        };
    }
};

// Points libpulse at a socket nobody listens on, for the life of the object.
struct NoServer : ScopedEnv {
    NoServer() : ScopedEnv("PULSE_SERVER", "unix:/nonexistent/vistrel-no-server") {}
};
} // namespace

class TestPcmOutput : public QObject {
    Q_OBJECT
private slots:
    void playsThroughTheServer();
    void nullOutputWithoutServer();
    void pauseHoldsThePlayedCount();
    void stopDropsTheDrainedSignal();
    void stalledServerFallsBackInTime();
};

void TestPcmOutput::playsThroughTheServer() {
    if (!SinkRecorder::available())
        QSKIP("no test sound server (VISTREL_TEST_SINK is not set)");
    SinkRecorder recorder;
    QVERIFY2(recorder.start(), qPrintable(recorder.error()));
    Tone tone{660, PcmOutput::SampleRate}; // one second
    PcmOutput out;
    QSignalSpy drained(&out, &PcmOutput::drained);
    out.start(tone.render());
    QVERIFY(!out.usingNullOutput());
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > 0, 5000);
    QVERIFY(drained.wait(10000));
    const QByteArray heard = recorder.stop();
    QCOMPARE(*tone.written, tone.total);
    // Everything written has been heard once the stream drained.
    QVERIFY2(out.playedFrames() >= tone.total * 95 / 100,
             qPrintable(QString::number(out.playedFrames())));
    QVERIFY2(SinkRecorder::rms(heard) > 1000,
             qPrintable(QString::number(SinkRecorder::rms(heard))));
    QVERIFY(std::abs(SinkRecorder::dominantFrequency(heard) - 660) < 20);
    QCOMPARE(drained.count(), 1);
}

void TestPcmOutput::nullOutputWithoutServer() {
    NoServer noServer;
    Tone tone{440, PcmOutput::SampleRate / 2}; // half a second
    PcmOutput out;
    QSignalSpy drained(&out, &PcmOutput::drained);
    QElapsedTimer clock;
    clock.start();
    out.start(tone.render());
    QVERIFY(out.usingNullOutput());
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > 0, 2000);
    // Heard frames never run ahead of what was rendered.
    QVERIFY(out.playedFrames() <= *tone.written);
    QVERIFY(drained.wait(5000));
    // Paced by a clock, not consumed at once.
    QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(out.playedFrames(), tone.total);
    QCOMPARE(drained.count(), 1);
}

void TestPcmOutput::pauseHoldsThePlayedCount() {
    NoServer noServer; // the null output is exact about what it played
    Tone tone{440, PcmOutput::SampleRate * 10};
    PcmOutput out;
    out.start(tone.render());
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > PcmOutput::SampleRate / 20, 2000);
    out.pause(true);
    const qint64 held = out.playedFrames();
    QTest::qWait(150);
    QCOMPARE(out.playedFrames(), held);
    out.pause(false);
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > held, 2000);
    out.stop();
}

void TestPcmOutput::stopDropsTheDrainedSignal() {
    for (const bool server : {true, false}) {
        if (server && !SinkRecorder::available())
            continue;
        std::unique_ptr<NoServer> noServer(server ? nullptr : new NoServer);
        Tone tone{440, PcmOutput::SampleRate / 10};
        PcmOutput out;
        QSignalSpy drained(&out, &PcmOutput::drained);
        out.start(tone.render());
        QCOMPARE(out.usingNullOutput(), !server);
        out.stop();
        const qint64 atStop = *tone.written;
        // Long enough for the whole tone to have drained had it been left.
        QVERIFY(!drained.wait(500));
        QCOMPARE(*tone.written, atStop); // render() is not called after stop()
        QVERIFY(!out.isActive());
    }
}

// A server that takes the connection and never answers: the start gives up
// on it in bounded time and plays into the null output; the next start does
// not wait for it again.
void TestPcmOutput::stalledServerFallsBackInTime() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("stalled")));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(listening >= 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    QVERIFY(size_t(path.size()) < sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    QCOMPARE(::bind(listening, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    QCOMPARE(::listen(listening, 8), 0); // connections wait in the queue, unanswered
    ScopedEnv server("PULSE_SERVER", "unix:" + path);

    Tone tone{440, PcmOutput::SampleRate * 10};
    PcmOutput out;
    QElapsedTimer clock;
    clock.start();
    out.start(tone.render());
    const qint64 firstStart = clock.elapsed();
    QVERIFY(out.usingNullOutput());
    QVERIFY2(firstStart < 4000, qPrintable(QString::number(firstStart)));
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > 0, 2000);
    out.stop();

    PcmOutput again;
    clock.restart();
    again.start(tone.render());
    const qint64 secondStart = clock.elapsed();
    QVERIFY(again.usingNullOutput());
    QVERIFY2(secondStart < 500, qPrintable(QString::number(secondStart)));
    again.stop();
    ::close(listening);
}

QTEST_GUILESS_MAIN(TestPcmOutput)
#include "tst_pcmoutput_engine.moc"
