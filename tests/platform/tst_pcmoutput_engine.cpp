// The PCM output on the test sound server and with no server at all.
#include "platform/audio/PcmOutput.h"
#include "support/HoldsFor.h"
#include "support/LogCapture.h"
#include "support/PulseServer.h"
#include "support/ScopedEnv.h"
#include "support/SinkRecorder.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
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

// Starts `recorder` and waits until it records.
bool record(SinkRecorder& recorder) {
    return recorder.start() && recorder.waitUntilRecording();
}

// True when the last thing heard in `samples` (its last quarter second of
// sound) is the tone at `frequency`, loud. Silence and earlier sounds before
// it would skew the measure.
bool holdsTone(const QByteArray& samples, double frequency) {
    constexpr qsizetype FrameBytes = 4;
    qsizetype end = samples.size() / FrameBytes;
    const auto left = [&](qsizetype frame) {
        int16_t v;
        std::memcpy(&v, samples.constData() + frame * FrameBytes, 2);
        return v;
    };
    while (end > 0 && std::abs(left(end - 1)) < 1000)
        --end;
    const qsizetype begin = std::max<qsizetype>(0, end - PcmOutput::SampleRate / 4);
    const QByteArray last = samples.mid(begin * FrameBytes, (end - begin) * FrameBytes);
    const double rms = SinkRecorder::rms(last);
    const double heard = SinkRecorder::dominantFrequency(last);
    if (rms > 1000 && std::abs(heard - frequency) < 20)
        return true;
    qWarning("heard %.0f Hz at a level of %.0f", heard, rms);
    return false;
}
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
    void hungServerHoldsNoCall_data();
    void hungServerHoldsNoCall();
    void pauseWhileWaitingForTheServerHolds();
    void destroyedWhileTheServerHangs_data();
    void destroyedWhileTheServerHangs();
    void hungServerAnsweringLateIsHeard();
    void serverKilledAndStartedAgainIsHeard_data();
    void serverKilledAndStartedAgainIsHeard();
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

// A server that takes the connection and never answers: the output gives up
// on it in bounded time and plays into the null output; the next start of an
// output sharing what the first learned does not ask it again.
void TestPcmOutput::stalledServerFallsBackInTime() {
    StalledServer server;
    QVERIFY2(server.listening(), "cannot listen on a local socket");

    const auto retry = std::make_shared<SoundServerRetry>();
    Tone tone{440, PcmOutput::SampleRate * 10};
    PcmOutput out(retry);
    out.start(tone.render());
    QTRY_VERIFY_WITH_TIMEOUT(out.usingNullOutput(), EventWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > 0, EventWaitMs);
    out.stop();
    QVERIFY(server.takeConnections() > 0);

    PcmOutput again(retry);
    again.start(tone.render());
    QVERIFY(again.usingNullOutput());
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
    QTRY_VERIFY_WITH_TIMEOUT(first.usingNullOutput(), EventWaitMs);
    first.stop();
    QVERIFY(server.takeConnections() > 0);
    // The same output leaves the server alone for a while...
    first.start(tone.render());
    first.stop();
    QCOMPARE(server.takeConnections(), 0);

    // ...while another one tries it.
    PcmOutput other;
    other.start(tone.render());
    QTRY_VERIFY_WITH_TIMEOUT(other.usingNullOutput(), EventWaitMs);
    other.stop();
    QVERIFY(server.takeConnections() > 0);
}

// The server hangs (stopped, its socket still there): no call of the output
// waits for it. Had a call waited, it could only have returned once the output
// had given up on the server, and the stream would be in the null output; it
// is on the server as soon as the server goes on.
void TestPcmOutput::hungServerHoldsNoCall_data() {
    QTest::addColumn<bool>("connectedBefore");
    QTest::newRow("server hung before the first stream") << false;
    QTest::newRow("server hung after a stream played") << true;
}

void TestPcmOutput::hungServerHoldsNoCall() {
    QFETCH(bool, connectedBefore);
    if (!PulseServer::available())
        QSKIP("pulseaudio is not installed");
    PulseServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const ScopedEnv useServer = server.use();
    SinkRecorder recorder = server.recorder();
    QVERIFY2(record(recorder), qPrintable(recorder.error()));

    Tone tone{660, PcmOutput::SampleRate * 30};
    PcmOutput out;
    if (connectedBefore) {
        out.start(tone.render());
        QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > 0, EventWaitMs);
        QVERIFY(!out.usingNullOutput());
        out.stop();
    }
    QVERIFY(server.hang());
    out.start(tone.render());
    out.pause(true);
    out.pause(false);
    QCOMPARE(out.playedFrames(), qint64(0));
    out.stop();
    out.start(tone.render());
    QVERIFY(server.resume());

    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > PcmOutput::SampleRate / 2, EventWaitMs);
    QVERIFY(!out.usingNullOutput());
    out.stop();
    QVERIFY(holdsTone(recorder.stop(), 660));
}

// A pause that comes while the stream waits for the server holds once the
// server has made the stream: the stream goes on only after the pause ends.
void TestPcmOutput::pauseWhileWaitingForTheServerHolds() {
    if (!PulseServer::available())
        QSKIP("pulseaudio is not installed");
    PulseServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const ScopedEnv useServer = server.use();

    Tone tone{660, PcmOutput::SampleRate * 30};
    PcmOutput out;
    // Connected, so the next stream is asked for at its start.
    out.start(tone.render());
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > 0, EventWaitMs);
    out.stop();
    QVERIFY(server.hang());
    out.start(tone.render());
    out.pause(true);
    QVERIFY(server.resume());
    const auto corked = [&] {
        QProcess pactl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(server.serverAddress()));
        pactl.setProcessEnvironment(env);
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("list"), QStringLiteral("sink-inputs")});
        if (!pactl.waitForFinished(5000)) {
            pactl.kill();
            pactl.waitForFinished(2000);
        }
        return pactl.readAllStandardOutput().contains("Corked: yes");
    };
    // The server's stream is corked, and the position does not run on: the
    // server's clock may count a little of what was queued before the cork
    // arrived, never more than its buffer (120 ms); a playing stream passes
    // that at once.
    QTRY_VERIFY_WITH_TIMEOUT(corked(), EventWaitMs);
    QVERIFY2(HoldsFor(500, [&] { return out.playedFrames() < PcmOutput::SampleRate / 5; }),
             qPrintable(QString::number(out.playedFrames())));
    out.pause(false);
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > PcmOutput::SampleRate / 10, EventWaitMs);
    QVERIFY(!out.usingNullOutput());
    out.stop();
}

// An output goes away while the server hangs: it neither waits for the
// server nor leaves anything behind that runs later (the sanitizer build
// sees a late call into a freed output).
void TestPcmOutput::destroyedWhileTheServerHangs_data() {
    QTest::addColumn<bool>("connectedBefore");
    QTest::addColumn<bool>("givenUp");
    QTest::newRow("while connecting") << false << false;
    QTest::newRow("while its stream is being made") << true << false;
    QTest::newRow("after giving up on the connection") << false << true;
    QTest::newRow("after giving up on the stream") << true << true;
}

void TestPcmOutput::destroyedWhileTheServerHangs() {
    QFETCH(bool, connectedBefore);
    QFETCH(bool, givenUp);
    if (!PulseServer::available())
        QSKIP("pulseaudio is not installed");
    PulseServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const ScopedEnv useServer = server.use();

    Tone tone{440, PcmOutput::SampleRate * 30};
    auto out = std::make_unique<PcmOutput>();
    if (connectedBefore) {
        out->start(tone.render());
        QTRY_VERIFY_WITH_TIMEOUT(out->playedFrames() > 0, EventWaitMs);
        out->stop();
    }
    QVERIFY(server.hang());
    out->start(tone.render());
    if (givenUp)
        QTRY_VERIFY_WITH_TIMEOUT(out->usingNullOutput(), EventWaitMs);
    out.reset();
    QVERIFY(server.isRunning());
    QVERIFY(server.resume());
    // What the server now answers finds no output; the event loop runs it.
    QVERIFY(server.pactl({QStringLiteral("info")}));
    QCoreApplication::processEvents();
    // Nothing was rendered for a server that never made the stream.
    if (!connectedBefore && !givenUp)
        QCOMPARE(*tone.written, qint64(0));
}

// A server that does not answer in time is left to the null output, where
// the position moves, with the reason in the log; once it answers, the rest
// of the stream is heard on it.
void TestPcmOutput::hungServerAnsweringLateIsHeard() {
    if (!PulseServer::available())
        QSKIP("pulseaudio is not installed");
    PulseServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const ScopedEnv useServer = server.use();
    SinkRecorder recorder = server.recorder();
    QVERIFY2(record(recorder), qPrintable(recorder.error()));
    LogCapture log;

    Tone tone{660, PcmOutput::SampleRate * 60};
    PcmOutput out;
    QSignalSpy drained(&out, &PcmOutput::drained);
    QVERIFY(server.hang());
    out.start(tone.render());
    QTRY_VERIFY_WITH_TIMEOUT(out.usingNullOutput(), EventWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > PcmOutput::SampleRate / 10, EventWaitMs);
    QVERIFY2(log.lines.join(QLatin1Char('\n')).contains(QLatin1String("did not answer")),
             qPrintable(log.lines.join(QLatin1Char('\n'))));

    QVERIFY(server.resume());
    QTRY_VERIFY_WITH_TIMEOUT(!out.usingNullOutput(), EventWaitMs);
    const qint64 atServer = out.playedFrames();
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > atServer + PcmOutput::SampleRate / 2,
                             EventWaitMs);
    // The position went on from where the null output left it.
    QVERIFY(atServer > PcmOutput::SampleRate / 10);
    QVERIFY(out.playedFrames() <= *tone.written);
    out.stop();
    QVERIFY(holdsTone(recorder.stop(), 660));
    QCOMPARE(drained.count(), 0);
}

// The server is killed and started again at the same address: the stream
// then playing goes on in the null output, and the next one is heard.
void TestPcmOutput::serverKilledAndStartedAgainIsHeard_data() {
    QTest::addColumn<bool>("hungFirst");
    QTest::newRow("killed while playing") << false;
    QTest::newRow("killed while a stream waits for it") << true;
}

void TestPcmOutput::serverKilledAndStartedAgainIsHeard() {
    QFETCH(bool, hungFirst);
    if (!PulseServer::available())
        QSKIP("pulseaudio is not installed");
    PulseServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const ScopedEnv useServer = server.use();

    Tone first{440, PcmOutput::SampleRate * 30};
    PcmOutput out;
    out.start(first.render());
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > 0, EventWaitMs);
    QVERIFY(!out.usingNullOutput());
    if (hungFirst) {
        out.stop();
        QVERIFY(server.hang());
        out.start(first.render());
    }
    server.kill();
    QTRY_VERIFY_WITH_TIMEOUT(out.usingNullOutput(), EventWaitMs);
    const qint64 atKill = out.playedFrames();
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > atKill + PcmOutput::SampleRate / 10, EventWaitMs);
    out.stop();

    QVERIFY2(server.restart(), qPrintable(server.error()));
    SinkRecorder recorder = server.recorder();
    QVERIFY2(record(recorder), qPrintable(recorder.error()));
    Tone second{660, PcmOutput::SampleRate * 30};
    out.start(second.render());
    QTRY_VERIFY_WITH_TIMEOUT(out.playedFrames() > PcmOutput::SampleRate / 2, EventWaitMs);
    QVERIFY(!out.usingNullOutput());
    out.stop();
    QVERIFY(holdsTone(recorder.stop(), 660));
}

QTEST_GUILESS_MAIN(TestPcmOutput)
#include "tst_pcmoutput_engine.moc"
