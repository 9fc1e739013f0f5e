// What every benchmark program measures with: the process's CPU time and a pause that keeps the event loop
// (and so the program under test) running.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <sys/resource.h>

// User and system time of the whole process so far, in seconds.
inline double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The resident memory of a process (this one when pid is 0) in KiB; -1 when it cannot be read.
inline long RssKiB(qint64 pid = 0) {
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Lets the program run for ms.
inline void Run(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets the program run until done holds, at most ms, looking every step ms; whether it came to hold.
inline bool RunUntil(const std::function<bool()>& done, int ms, int step = 20) {
    QElapsedTimer wait;
    wait.start();
    while (!done() && wait.elapsed() < ms)
        Run(step);
    return done();
}

// A device directory of the benchmark's own below dir, where the program looks for the instruments qt552sim
// plugs in; its path.
inline QString UsePrivateDeviceDir(const QTemporaryDir& dir) {
    const QString devices = dir.filePath(QStringLiteral("devices"));
    QDir().mkpath(devices);
    qputenv("VENTROLAB_DEVICE_DIR", QFile::encodeName(devices));
    return devices;
}
