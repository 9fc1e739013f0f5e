// The whole program's CPU share with the live display open and polling "GMV" at 0.1 s against the simulated
// instrument (a separate process, so its work is not counted), in graph view or number view; the replies per
// second that arrived; and the main thread's cost of one reply (parse, labels, full graph redraw).
// Usage: bench_live [seconds=30] [graph|numbers]   (prints figures, asserts nothing)
#include "anzeigewindow.h"
#include "benchutil.h"
#include "language.h"
#include "mainwindow.h"
#include "registermodules.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = args.size() > 1 ? args.at(1).toInt() : 30;
    const bool graph = args.size() <= 2 || args.at(2) != QLatin1String("numbers");
    TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
    RegisterModuleWindows();

    QTemporaryDir dir;
    const QString devices = UsePrivateDeviceDir(dir);
    // The simulator logs its traffic; counting its "GMV" lines gives the poll rate without touching the link.
    QProcess sim;
    int polls = 0;
    QByteArray pending;
    QObject::connect(&sim, &QProcess::readyReadStandardError, [&] {
        pending += sim.readAllStandardError();
        const qsizetype end = pending.lastIndexOf('\n');
        if (end < 0)
            return;
        polls += int(pending.left(end).count("<- GMV;"));
        pending.remove(0, end + 1);
    });
    sim.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("qt552sim")),
              {QStringLiteral("--device-dir"), devices, QStringLiteral("--verbose")});
    sim.waitForStarted(5000);
    QFile ini(dir.filePath(QStringLiteral("bench.ini")));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[settings/General]\r\nConfirmExit=0\r\n"
                  "[settings/MeasurementDisplay]\r\nEnabled=1\r\nUpdateInterval=0.1\r\n");
    ini.close();

    TForm1 window({QStringLiteral("-C"), ini.fileName()});
    window.resize(1024, 768);
    window.show();
    if (!RunUntil([&] { return window.IsOnline(); }, 10000)) {
        std::fprintf(stderr, "did not go online\n");
        return 1;
    }
    window.OpenWindow(TLiveDisplay::ClientID);
    auto* display = static_cast<TfAnzeige*>(window.ClientWindow(TLiveDisplay::ClientID));
    display->parentWidget()->resize(700, 520);
    if (graph)
        display->actGraph->trigger();
    Run(12000); // a full history, past the first slow status poll

    const double cpu0 = CpuSeconds();
    const int polls0 = polls;
    QElapsedTimer wall;
    wall.start();
    Run(seconds * 1000);
    const double cpu = CpuSeconds() - cpu0;
    const double secs = wall.nsecsElapsed() / 1e9;
    const int replies = polls - polls0;

    // One reply handled on the main thread, the history full: what each poll costs besides the link.
    const int rounds = 2000;
    const double each0 = CpuSeconds();
    QElapsedTimer each;
    each.start();
    for (int i = 0; i < rounds; ++i)
        display->RXData(10, 0, QStringLiteral("TMV;0;%1;6;0;%2;6;").arg(1800 + i % 97).arg(2100 + i % 89));
    const double perReplyUs = each.nsecsElapsed() / 1e3 / rounds;
    const double perReplyCpuUs = (CpuSeconds() - each0) * 1e6 / rounds;

    std::printf("view: %s, image %dx%d, online: %s\n", graph ? "graph" : "numbers",
                display->GraphImage().width(), display->GraphImage().height(),
                window.IsOnline() ? "yes" : "no");
    std::printf("CPU over %.1f s: %.3f s = %.2f%% of one core\n", secs, cpu, 100.0 * cpu / secs);
    std::printf("GMV polls answered: %d = %.2f per second (interval 0.1 s)\n", replies, replies / secs);
    std::printf("one reply handled (parse, labels, redraw): %.0f us wall, %.0f us CPU\n", perReplyUs,
                perReplyCpuUs);
    window.CloseWithoutConfirmation();
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
