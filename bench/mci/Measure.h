#pragma once

// Measuring helpers shared by the MCI device's benchmarks.

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <sys/resource.h>
#include <vector>

// CPU seconds (user and system) used so far by this process (RUSAGE_SELF) or
// by its children that have ended (RUSAGE_CHILDREN).
inline double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs a program to its end (killing it after timeoutMs): its wall time in ms
// and the CPU seconds it used. Returns its exit code, or -1 when it did not
// start or did not end in time.
inline int runMeasured(const QString& program, const QStringList& args, double* wallMs, double* cpu,
                       int timeoutMs = 120000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    *wallMs = double(clock.nsecsElapsed()) / 1e6;
    *cpu = cpuSeconds(RUSAGE_CHILDREN) - before;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
