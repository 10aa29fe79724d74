// The PCM output on the test sound server and with no server at all.
#include "platform/audio/PcmOutput.h"
#include "support/HoldsFor.h"
#include "support/ScopedEnv.h"
#include "support/SinkRecorder.h"
#include "support/Waits.h"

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

// A local socket that takes connections into its queue and never answers
// them, named in PULSE_SERVER for the life of the object.
class StalledServer {
public:
    StalledServer() {
        const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("stalled")));
        m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (!m_dir.isValid() || m_socket < 0 || size_t(path.size()) >= sizeof(addr.sun_path))
            return;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
            ::listen(m_socket, 8) == 0)
            m_env = std::make_unique<ScopedEnv>("PULSE_SERVER", "unix:" + path);
    }
    ~StalledServer() {
        m_env.reset();
        if (m_socket >= 0)
            ::close(m_socket);
    }
    StalledServer(const StalledServer&) = delete;
    StalledServer& operator=(const StalledServer&) = delete;

    bool listening() const { return bool(m_env); }
    // The connections made since the last call (a connection waits in the
    // queue from the moment the client's connect() returns).
    int takeConnections() {
        int taken = 0;
        for (int fd; (fd = ::accept(m_socket, nullptr, nullptr)) >= 0; ++taken)
            ::close(fd);
        return taken;
    }

private:
    QTemporaryDir m_dir;
    int m_socket = -1;
    std::unique_ptr<ScopedEnv> m_env;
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
    void failureStaysWithItsOutputs();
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
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > 0, EventWaitMs);
    QVERIFY(drained.wait(EventWaitMs));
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
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > 0, EventWaitMs);
    // Heard frames never run ahead of what was rendered.
    QVERIFY(out.playedFrames() <= *tone.written);
    QVERIFY(drained.wait(EventWaitMs));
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
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > PcmOutput::SampleRate / 20, EventWaitMs);
    out.pause(true);
    const qint64 held = out.playedFrames();
    // Long enough for a running output to play thousands of frames.
    QVERIFY(HoldsFor(150, [&] { return out.playedFrames() == held; }));
    out.pause(false);
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > held, EventWaitMs);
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
// on it in bounded time and plays into the null output; the next start of an
// output sharing what the first learned does not wait for it again.
void TestPcmOutput::stalledServerFallsBackInTime() {
    StalledServer server;
    QVERIFY2(server.listening(), "cannot listen on a local socket");

    const auto retry = std::make_shared<SoundServerRetry>();
    Tone tone{440, PcmOutput::SampleRate * 10};
    PcmOutput out(retry);
    QElapsedTimer clock;
    clock.start();
    out.start(tone.render());
    const qint64 firstStart = clock.elapsed();
    QVERIFY(out.usingNullOutput());
    // The output gives the server 1.5 s to connect and 1.5 s to ready the
    // stream; an output that waited for the server's answer would wait as
    // long as the server stalls. Bounded well above those deadlines, for a
    // slow, busy machine.
    QVERIFY2(firstStart < 15000, qPrintable(QString::number(firstStart)));
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > 0, EventWaitMs);
    out.stop();
    QVERIFY(server.takeConnections() > 0);

    PcmOutput again(retry);
    clock.restart();
    again.start(tone.render());
    const qint64 secondStart = clock.elapsed();
    QVERIFY(again.usingNullOutput());
    // Not waited for again: the start took less than the least time the
    // output ever gives a server, and the server had no connection.
    QVERIFY2(secondStart < 1400, qPrintable(QString::number(secondStart)));
    again.stop();
    QCOMPARE(server.takeConnections(), 0);
}

// What an output learns of a failed server stays with it and with the outputs
// it is shared with: an output of its own asks the server again.
void TestPcmOutput::failureStaysWithItsOutputs() {
    StalledServer server;
    QVERIFY2(server.listening(), "cannot listen on a local socket");

    Tone tone{440, PcmOutput::SampleRate * 10};
    PcmOutput first;
    first.start(tone.render());
    QVERIFY(first.usingNullOutput());
    first.stop();
    QVERIFY(server.takeConnections() > 0);
    // The same output leaves the server alone for a while...
    first.start(tone.render());
    first.stop();
    QCOMPARE(server.takeConnections(), 0);

    // ...while another one tries it.
    PcmOutput other;
    other.start(tone.render());
    QVERIFY(other.usingNullOutput());
    other.stop();
    QVERIFY(server.takeConnections() > 0);
}

QTEST_GUILESS_MAIN(TestPcmOutput)
#include "tst_pcmoutput_engine.moc"
