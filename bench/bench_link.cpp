// Orders per second through the whole device link: SendCommand -> serial link -> pty -> qt552sim (a separate
// process, so its work is not counted) -> reply -> finished-order callback on the main thread.
// Usage: bench_link [orders] [baud]   (baud 0 = unpaced; prints figures, asserts nothing)
#include "benchutil.h"
#include "devicelink.h"
#include "discovery.h"
#include "framing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Defaults are 20000 orders and baud 0, meaning unpaced.
    const int orders = args.size() > 1 ? args.at(1).toInt() : 20000;
    const int baud = args.size() > 2 ? args.at(2).toInt() : 0;

    QTemporaryDir dir;
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The simulator places its instrument in the temporary directory, which the discovery below is
    // pointed at.
    sim.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("qt552sim")),
              {QStringLiteral("--device-dir"), dir.path(), QStringLiteral("--fixed"),
               QStringLiteral("--baud"), QString::number(baud)});
    if (!sim.waitForStarted(5000)) {
        std::fprintf(stderr, "qt552sim did not start\n");
        return 1;
    }
    TDeviceDiscovery discovery;
    discovery.SetDeviceDir(dir.path());
    TUSBDevArray devices;
    // Up to 500 looks 10 ms apart, about 5 s, for the simulated instrument to appear after the
    // process started.
    for (int i = 0; i < 500 && devices.isEmpty(); ++i) {
        devices = discovery.FindUsbSerialDevices(1155, 41657);
        if (devices.isEmpty())
            QThread::msleep(10);
    }
    if (devices.isEmpty()) {
        std::fprintf(stderr, "no simulated instrument appeared\n");
        return 1;
    }

    TDeviceLink link;
    int done = 0, failed = 0;
    QByteArray reply;
    // Every finished order counts toward `orders`, and any status other than stAnswered also
    // counts as failed; the last reply is kept to size the exchange, and the loop ends with the
    // last order.
    link.Start(
        [&](const TOrder& o) {
            ++done;
            if (o.Status != TOrder::stAnswered)
                ++failed;
            reply = o.RXData;
            if (done == orders)
                app.quit();
        },
        {});
    // The first instance found is used.
    if (!link.Port().PortOpen(devices.first().comPort)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(devices.first().comPort));
        return 1;
    }
    const QString command = QStringLiteral("GIS");
    QElapsedTimer wall;
    double cpu0 = 0;
    // Queued until app.exec() runs, so the CPU baseline, the clock start and the sending of every
    // order all happen inside the event loop.
    QTimer::singleShot(0, [&] {
        cpu0 = CpuSeconds();
        wall.start();
        for (int i = 0; i < orders; ++i)
            link.SendCommand(1, command, i);
    });
    app.exec();
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = CpuSeconds() - cpu0;
    link.Stop();
    sim.terminate();
    sim.waitForFinished(3000);

    // One exchange moves the request frame and the reply frame (with checksum and CR LF) over the line.
    const int bytes = int(FrameCommand(command).size() + reply.size() + 5 + 2);
    std::printf("orders: %d (failed %d), baud: %d\n", done, failed, baud);
    std::printf("wall: %.3f s, %.0f orders/s, %.1f us/order\n", seconds, done / seconds,
                1e6 * seconds / done);
    std::printf("program CPU: %.3f s, %.1f us/order (main + communication thread)\n", cpu, 1e6 * cpu / done);
    if (baud > 0) {
        // Orders per second the line allows, at ten bits per byte; for example, 115200 Bd with 20
        // bytes per exchange gives 115200 / 10 / 20 = 576 orders/s.
        const double bound = baud / 10.0 / bytes;
        std::printf("line-rate bound: %.1f orders/s (%d bytes/exchange); achieved %.1f%%\n", bound, bytes,
                    100.0 * (done / seconds) / bound);
    }
    // Exit status 2 tells apart a run in which any order was not answered.
    return failed ? 2 : 0;
}
