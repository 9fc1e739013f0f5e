// qt552sim: runs the simulated QT552V3 on a pseudo-terminal until interrupted; prints the port path.
#include "framing.h"
#include "qt552simulator.h"
#include "simcommandline.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>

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
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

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

    if (commandLine.ExitAfterS > 0) {
        const double s = commandLine.ExitAfterS;
        const timespec timeout{time_t(s), long((s - double(time_t(s))) * 1e9)};
        while (sigtimedwait(&stopSignals, nullptr, &timeout) < 0 && errno == EINTR) {
        }
    } else {
        int signal = 0;
        sigwait(&stopSignals, &signal);
    }
    sim.Stop();
    return 0;
}
