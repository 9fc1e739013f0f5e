// qt552sim: runs the simulated QT552V3 on a pseudo-terminal until interrupted; prints the port path.
#include "framing.h"
#include "qt552simulator.h"
#include "simcommandline.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

void PrintLine(FILE* stream, const QString& line) {
    static std::mutex lock;
    std::lock_guard guard(lock);
    std::fputs(qPrintable(line + QLatin1Char('\n')), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char* argv[]) {
    // Blocked before any thread starts, so only the wait below takes them and the device file is removed.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigaddset(&stopSignals, SIGUSR1); // the parent-death signal, below
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A parent that went away closed our standard output: a plug message must not end us before the cleanup.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    TSimCommandLine commandLine;
    QString text;
    switch (ParseSimCommandLine(QCoreApplication::arguments(), commandLine, text)) {
    case TSimParse::Help:
        PrintLine(stdout, text);
        return 0;
    case TSimParse::Error:
        PrintLine(stderr, QStringLiteral("qt552sim: ") + text);
        return 2;
    case TSimParse::Run:
        break;
    }

    // Tied to the program that started it, also when that program is killed: the kernel sends SIGUSR1 (taken
    // by the wait below) when the parent ends. A parent that ended before this line is seen by its new pid;
    // where no parent-death signal exists, the wait looks at the parent twice a second.
    const auto parentGone = [&] {
        return commandLine.ParentPid > 0 && getppid() != pid_t(commandLine.ParentPid);
    };
#ifdef __linux__
    if (commandLine.ParentPid > 0)
        prctl(PR_SET_PDEATHSIG, SIGUSR1);
#endif
    if (parentGone())
        return 0;

    TQt552Simulator sim(commandLine.Options);
    sim.SetPlugCallback([](bool plugged, const QString& port) {
        PrintLine(stdout, plugged ? port : QStringLiteral("unplugged"));
    });
    if (commandLine.Verbose)
        sim.SetTrafficCallback([](const QByteArray& bytes) { PrintLine(stderr, EscapeControlChars(bytes)); });
    if (!sim.Start()) {
        PrintLine(stderr, QStringLiteral("qt552sim: cannot start: ") + sim.ErrorText());
        return 1;
    }
    if (!sim.DeviceFilePath().isEmpty())
        PrintLine(stderr, QStringLiteral("qt552sim: registered as ") + sim.DeviceFilePath());

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        commandLine.ExitAfterS > 0 ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(commandLine.ExitAfterS))
                                   : Clock::time_point::max();
    bool parentDying = false;
    while (!parentGone()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            break;
        const auto slice = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(500)));
        const timespec timeout{time_t(slice.count() / 1000000000), long(slice.count() % 1000000000)};
        const int signal = sigtimedwait(&stopSignals, nullptr, &timeout);
        if (signal >= 0) {
            parentDying = signal == SIGUSR1;
            break;
        }
    }
    sim.Stop();
    // The signal comes when the thread that started us ends; the rest of a killed program may still be on its
    // way out, and until then it is our parent.
    for (int i = 0; parentDying && !parentGone() && i < 200; ++i)
        usleep(10000);
    // The device folder of a program that is gone has nobody left to remove it; only an empty one goes.
    if (parentGone() && !commandLine.Options.DeviceDir.isEmpty())
        QDir().rmdir(commandLine.Options.DeviceDir);
    return 0;
}
