/*
 * Runs parec as a child process and measures the loudness and pitch of what it captured. From
 * start() on, the samples pile up in the QProcess's output buffer; stop() ends the process and
 * hands back the whole buffer. The two measuring functions are static and work on those bytes
 * alone.
 */
#include "support/SinkRecorder.h"
#include "support/Waits.h"

#include <QProcessEnvironment>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

bool SinkRecorder::available() {
    return !qEnvironmentVariableIsEmpty("VISTREL_TEST_SINK");
}

SinkRecorder::SinkRecorder() : m_sink(qEnvironmentVariable("VISTREL_TEST_SINK")) {}

SinkRecorder::SinkRecorder(const QByteArray& server, const QString& sink)
    : m_server(server), m_sink(sink) {}

SinkRecorder::~SinkRecorder() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(EventWaitMs);
    }
}

bool SinkRecorder::start() {
    // With an empty server, parec simply inherits this process's environment.
    if (!m_server.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(m_server));
        m_process.setProcessEnvironment(env);
    }
    m_process.setProgram(QStringLiteral("parec"));
    m_process.setArguments({QStringLiteral("-d"), m_sink + QStringLiteral(".monitor"),
                            QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                            QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
                            QStringLiteral("--latency-msec=20")});
    m_process.start();
    if (!m_process.waitForStarted(EventWaitMs)) {
        m_error = m_process.errorString();
        return false;
    }
    return true;
}

bool SinkRecorder::waitUntilRecording(int timeoutMs) {
    // Samples already buffered must count first, since waitForReadyRead() waits for new data.
    // Nothing is read here, so stop() still returns these samples.
    return m_process.bytesAvailable() > 0 || m_process.waitForReadyRead(timeoutMs);
}

QByteArray SinkRecorder::stop() {
    m_process.terminate();
    // The wait also collects the output parec writes before it exits; kill() is for a parec that
    // ignores the request.
    if (!m_process.waitForFinished(EventWaitMs)) {
        m_process.kill();
        m_process.waitForFinished(EventWaitMs);
    }
    return m_process.readAllStandardOutput();
}

double SinkRecorder::rms(const QByteArray& samples) {
    // Counts both channels together; an odd last byte is dropped.
    const qsizetype count = samples.size() / 2;
    if (count == 0)
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        int16_t v;
        std::memcpy(&v, samples.constData() + 2 * i, 2);
        sum += double(v) * v;
    }
    return std::sqrt(sum / double(count));
}

double SinkRecorder::dominantFrequency(const QByteArray& samples) {
    // The pitch from the lengths of the waves (upward zero crossings of the
    // left channel). A gap or a glitch in what was heard, which a busy
    // machine makes now and then, gives a few waves of odd lengths: only the
    // waves near the median length count, so the pitch is the tone's.
    const qsizetype frames = samples.size() / 4;
    std::vector<qsizetype> waves;
    // Starting at 0 keeps the first sample from counting as a crossing.
    int16_t previous = 0;
    qsizetype last = -1;
    for (qsizetype i = 0; i < frames; ++i) {
        int16_t v;
        std::memcpy(&v, samples.constData() + 4 * i, 2);
        if (previous < 0 && v >= 0) {
            // The first crossing only opens a wave, so fewer than two crossings give a result of
            // 0.
            if (last >= 0)
                waves.push_back(i - last);
            last = i;
        }
        previous = v;
    }
    if (waves.empty())
        return 0;
    std::vector<qsizetype> sorted = waves;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = double(sorted[sorted.size() / 2]);
    double sum = 0;
    qsizetype count = 0;
    for (qsizetype wave : waves) {
        // With waves of 100, 100, 150 and 100 frames the median is 100, so 150 is off by more than
        // 25 and is left out: 3 * 44100 / 300 = 441 Hz.
        if (std::abs(double(wave) - median) <= 0.25 * median) {
            sum += double(wave);
            ++count;
        }
    }
    return count == 0 ? 0 : count * 44100.0 / sum;
}
