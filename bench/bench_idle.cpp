// The whole program's CPU share over a period while connected to an idle simulated instrument (normal status
// polling) or while searching with no instrument attached; also the time from start to the main window shown
// and the resident memory at the end. Usage: bench_idle [seconds=60] [connected|searching]
#include "benchutil.h"
#include "language.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = args.size() > 1 ? args.at(1).toInt() : 60;
    const bool connected = args.size() <= 2 || args.at(2) != QLatin1String("searching");
    TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());

    QTemporaryDir dir;
    const QString devices = UsePrivateDeviceDir(dir);
    QProcess sim;
    if (connected) {
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("qt552sim")),
                  {QStringLiteral("--device-dir"), devices});
        sim.waitForStarted(5000);
    }
    QFile ini(dir.filePath(QStringLiteral("bench.ini")));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[settings/General]\r\nConfirmExit=0\r\n");
    ini.close();

    TForm1 window({QStringLiteral("-C"), ini.fileName()});
    window.show();
    QCoreApplication::processEvents();
    const double startupMs = sinceStart.nsecsElapsed() / 1e6;

    if (connected) {
        if (!RunUntil([&] { return window.IsOnline(); }, 10000)) {
            std::fprintf(stderr, "did not go online\n");
            return 1;
        }
        Run(7000); // past the first slow poll
    } else {
        Run(1000);
    }
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    Run(seconds * 1000);
    const double cpu = CpuSeconds() - cpu0;
    const double secs = wall.nsecsElapsed() / 1e9;
    std::printf("mode: %s, online: %s\n",
                connected ? "connected (idle instrument, status polling)" : "searching",
                window.IsOnline() ? "yes" : "no");
    std::printf("start to main window shown: %.0f ms\n", startupMs);
    std::printf("CPU over %.1f s: %.3f s = %.3f%% of one core\n", secs, cpu, 100.0 * cpu / secs);
    std::printf("resident memory: %ld KiB\n", RssKiB());
    window.CloseWithoutConfirmation();
    if (connected) {
        sim.terminate();
        sim.waitForFinished(3000);
    }
    return 0;
}
