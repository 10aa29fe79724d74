// The sampled-sound players on libmpv (the movie control, and the device's
// generic driver) against a sound server of the test's own that goes away,
// comes back or hangs: sound comes back by itself at the next Play, and no
// command waits for a hung server.
#include "platform/Engines.h"
#include "platform/TActiveMovie.h"
#include "platform/TMediaPlayer.h"
#include "support/EngineLocale.h"
#include "support/MediaFactory.h"
#include "support/MovieTestKit.h"
#include "support/PulseServer.h"
#include "support/Waits.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int Wait = EventWaitMs;

// One of the two players, driven the same way.
struct Player {
    std::unique_ptr<MovieStage> stage;
    std::unique_ptr<TMediaPlayer> device;

    explicit Player(bool onDevice) {
        if (onDevice) {
            device = std::make_unique<TMediaPlayer>(CreateMciDriverFactory(CreateMpvLibrary()));
            device->SetDeviceType(dtAutoSelect);
        } else {
            stage = std::make_unique<MovieStage>();
        }
    }
    bool open(const QString& path) {
        if (stage)
            return openMedia(stage->movie, path);
        device->SetFileName(path);
        try {
            device->Open();
        } catch (const std::exception& error) {
            qWarning() << "the device did not open:" << error.what();
            return false;
        }
        return true;
    }
    void play() { stage ? stage->movie->Run() : device->Play(); }
    void pause() { stage ? stage->movie->Pause() : device->Pause(); }
    void stop() { stage ? stage->movie->Stop() : device->Stop(); }
    void seek(double seconds) {
        stage ? stage->movie->SetCurrentPosition(seconds)
              : device->SetPosition(qRound(seconds * 1000));
    }
    double position() const {
        return stage ? stage->movie->CurrentPosition() : device->Position() / 1000.0;
    }
};

// Records the private server's sink while the player plays `seconds` on:
// what was heard.
QByteArray heardWhilePlaying(PulseServer& server, Player& player, double seconds) {
    SinkRecorder recorder = server.recorder();
    if (!recorder.start() || !recorder.waitUntilRecording(Wait))
        return {};
    const double from = player.position();
    if (!QTest::qWaitFor([&] { return player.position() >= from + seconds; }, Wait))
        qWarning() << "the player did not move on from" << from;
    return recorder.stop();
}

bool isTheTone(const QByteArray& heard) {
    return SinkRecorder::rms(heard) > 500 &&
           std::abs(SinkRecorder::dominantFrequency(heard) - 440) < 20;
}

// Lets a hung server go on if the test is still waiting for a command after
// `ms`: a command that waits for the server then returns, and the test can
// tell.
class Watchdog {
public:
    Watchdog(qint64 pid, int ms)
        : m_thread([this, pid, ms] {
              std::unique_lock<std::mutex> hold(m_lock);
              if (!m_done.wait_for(hold, std::chrono::milliseconds(ms),
                                   [this] { return m_over; })) {
                  m_fired = true;
                  ::kill(pid_t(pid), SIGCONT);
              }
          }) {}
    ~Watchdog() { stand(); }
    // The test got through; true when it did so without the watchdog's help.
    bool stand() {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_over = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return !m_fired;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_over = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

} // namespace

class TestSoundServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void soundComesBack_data();
    void soundComesBack();
    void commandsReturnWhileServerHangs_data();
    void commandsReturnWhileServerHangs();

private:
    QTemporaryDir m_dir;
    QString m_tone;
};

void TestSoundServer::initTestCase() {
    if (!PulseServer::available())
        QSKIP("pulseaudio and pactl are needed (scripts/install-deps.sh test)");
    QVERIFY(m_dir.isValid());
    const MediaFactory::Made tone = MediaFactory::makeToneWav(m_dir.path(), "tone.wav", 30, 440);
    QVERIFY2(tone.ok(), qPrintable(tone.error));
    m_tone = tone.path;
}

void TestSoundServer::soundComesBack_data() {
    QTest::addColumn<bool>("onDevice");
    QTest::addColumn<bool>("absentAtStart");
    QTest::newRow("movie control, server killed while playing") << false << false;
    QTest::newRow("movie control, server started after the player") << false << true;
    QTest::newRow("device, server killed while playing") << true << false;
    QTest::newRow("device, server started after the player") << true << true;
}

void TestSoundServer::soundComesBack() {
    QFETCH(bool, onDevice);
    QFETCH(bool, absentAtStart);
    PulseServer server;
    const ScopedEnv env = server.use();
    if (!absentAtStart)
        QVERIFY2(server.start(), qPrintable(server.error()));
    Player player(onDevice);
    QVERIFY(player.open(m_tone));
    player.play();
    if (!absentAtStart) {
        QVERIFY(isTheTone(heardWhilePlaying(server, player, 0.5)));
        server.kill();
    }
    // No server: the sound plays nowhere, at the clock's pace.
    const double before = player.position();
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > before + 0.5, Wait);

    QVERIFY2(server.start(), qPrintable(server.error()));
    // The next Play is heard, without opening the file again.
    player.stop();
    player.play();
    const QByteArray heard = heardWhilePlaying(server, player, 1.0);
    QVERIFY2(isTheTone(heard), qPrintable(QStringLiteral("rms %1, %2 Hz")
                                              .arg(SinkRecorder::rms(heard))
                                              .arg(SinkRecorder::dominantFrequency(heard))));
}

void TestSoundServer::commandsReturnWhileServerHangs_data() {
    QTest::addColumn<bool>("onDevice");
    QTest::newRow("movie control") << false;
    QTest::newRow("device") << true;
}

void TestSoundServer::commandsReturnWhileServerHangs() {
    QFETCH(bool, onDevice);
    PulseServer server;
    const ScopedEnv env = server.use();
    QVERIFY2(server.start(), qPrintable(server.error()));
    Player player(onDevice);
    QVERIFY(player.open(m_tone));
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 0.3, Wait);

    QVERIFY(server.hang());
    {
        // Every command returns while the server does not answer: a
        // command that waited for it would only return once the watchdog
        // let the server go on.
        Watchdog watchdog(server.processId(), Wait);
        player.pause();
        player.play();
        player.seek(2.0);
        player.stop();
        player.play();
        player.stop();
        // The window's event loop runs on meanwhile.
        bool ticked = false;
        QTimer::singleShot(0, [&] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, Wait);
        QVERIFY2(watchdog.stand(), "a command waited for the hung sound server");
    }
    {
        // An open asked for meanwhile ends, opened or failed, while the
        // server still does not answer.
        Watchdog watchdog(server.processId(), 3 * Wait);
        if (onDevice) {
            // The device's open returns at once, and ends from the event loop.
            QSignalSpy opened(player.device.get(), &TMediaPlayer::OnOpenComplete);
            QSignalSpy failed(player.device.get(), &TMediaPlayer::OnOpenError);
            QVERIFY(player.open(m_tone));
            QTRY_VERIFY_WITH_TIMEOUT(opened.count() + failed.count() > 0, 2 * Wait);
            qInfo() << "open while the server hangs:" << (opened.count() ? "opened" : "failed");
        } else {
            QSignalSpy opened(player.stage->movie, &TActiveMovie::OnOpenComplete);
            QSignalSpy failed(player.stage->movie, &TActiveMovie::OnError);
            player.stage->movie->SetFileName(m_tone);
            QTRY_VERIFY_WITH_TIMEOUT(opened.count() + failed.count() > 0, 2 * Wait);
            qInfo() << "open while the server hangs:" << (opened.count() ? "opened" : "failed");
        }
        QVERIFY2(watchdog.stand(), "an open waited for the hung sound server");
    }

    // Back: the file opens and plays, and is heard.
    QVERIFY(server.resume());
    QVERIFY(player.open(m_tone));
    player.play();
    QVERIFY(isTheTone(heardWhilePlaying(server, player, 1.0)));
}

int main(int argc, char** argv) {
    ShareContextsLikeTheProgram();
    QApplication app(argc, argv);
    UseEngineLocale();
    TestSoundServer test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_soundserver_engine.moc"
