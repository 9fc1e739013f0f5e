// A firmware update from the running program (main window and update window, offscreen) against qt552sim in
// its own process: the raw byte phase's time against the line time of the bytes it exchanged, the whole
// update until the program is online again, and the program's CPU time meanwhile. Usage: bench_firmware
// [baud=115200] [image bytes=2097152]   (baud 0 = unpaced; prints figures, asserts nothing)
#include "benchutil.h"
#include "bootloader.h"
#include "language.h"
#include "mainwindow.h"
#include "registermodules.h"
#include "updatewindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Positional arguments; a non-numeric baud turns into 0 through toInt, which means unpaced.
    const int baud = args.size() > 1 ? args.at(1).toInt() : 115200;
    const int size = args.size() > 2 ? args.at(2).toInt() : 0x200000;
    TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
    RegisterModuleWindows();

    QTemporaryDir dir;
    const QString devices = UsePrivateDeviceDir(dir);
    // Random content, so the image cannot be packed by anything along the line.
    QByteArray image(size, '\0');
    for (char& c : image)
        c = char(QRandomGenerator::global()->bounded(256));
    const QString hexPath = dir.filePath(QStringLiteral("bench.hex"));
    QFile hex(hexPath);
    if (!hex.open(QIODevice::WriteOnly) || hex.write(SimHexFile(image)) < 0)
        return 1;
    hex.close();
    QFile ini(dir.filePath(QStringLiteral("bench.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    // ConfirmExit=0 lets the closing at the end run without a question, and Firmware points the
    // update window at the hex file written above.
    ini.write("[settings/General]\r\nConfirmExit=0\r\nServiceModules=1\r\n[settings/Paths]\r\nFirmware=" +
              hexPath.toUtf8() + "\r\n");
    ini.close();

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("qt552sim")),
              {QStringLiteral("--device-dir"), devices, QStringLiteral("--fixed"), QStringLiteral("--baud"),
               QString::number(baud)});
    if (!sim.waitForStarted(5000)) {
        std::fprintf(stderr, "qt552sim did not start\n");
        return 1;
    }

    TForm1 window({QStringLiteral("-C"), ini.fileName()});
    window.show();
    // Everything that follows needs a connected instrument; without one within 10 s the benchmark
    // gives up.
    if (!RunUntil([&] { return window.IsOnline(); }, 10000)) {
        std::fprintf(stderr, "did not go online\n");
        return 1;
    }
    // Client window 4 is the update window; qobject_cast gives null when it is not a TfUpdate.
    window.OpenWindow(4);
    auto* update = qobject_cast<TfUpdate*>(window.ClientWindow(4));
    if (!update)
        return 1;
    TFirmwareUpdate& core = update->Update();
    QElapsedTimer whole;
    whole.start();
    // cpu0 is taken at Start and cpu1 once the transfer runs, so cpu1 - cpu0 is the work before
    // the byte phase; the result of waiting for Transferring is not checked, so cpu1 is taken
    // after 30 s even if the transfer never started.
    const double cpu0 = CpuSeconds();
    double cpuTransfer = 0;
    update->btnStartClick();
    RunUntil([&] { return core.Transferring(); }, 30000, 5);
    const double cpu1 = CpuSeconds();
    // Up to an hour, looking every 5 ms, so the end of the transfer is seen within a few
    // milliseconds.
    if (!RunUntil([&] { return core.Idle(); }, 3600 * 1000, 5)) {
        std::fprintf(stderr, "the update did not end\n");
        return 1;
    }
    cpuTransfer = CpuSeconds() - cpu1;
    const double updateS = whole.nsecsElapsed() / 1e9;
    // The wait for the program to be online again is only reported, not treated as a failure.
    const bool online = RunUntil([&] { return window.IsOnline(); }, 15000, 5);
    const double backOnlineS = whole.nsecsElapsed() / 1e9;

    const qint64 exchanged = core.BytesSent() + core.BytesReceived();
    std::printf("image: %d bytes, %d blocks; raw phase: %lld bytes sent, %lld received\n", size,
                core.Image().LastBlock() + 1, static_cast<long long>(core.BytesSent()),
                static_cast<long long>(core.BytesReceived()));
    std::printf("transfer (step 55 to the end): %.3f s", core.Seconds());
    if (baud > 0) {
        // Ten bits per byte on the line (start, 8 data, stop); for example, 2,200,000 bytes at
        // 115200 Bd take 22,000,000 / 115200 ≈ 191 s.
        const double lineS = double(exchanged) * 10.0 / baud;
        std::printf(", line time at %d Bd: %.3f s, ratio %.4f", baud, lineS, core.Seconds() / lineS);
    }
    // std::max keeps the division defined when the transfer reports 0 s.
    std::printf("\nprogram CPU during the transfer: %.3f s (%.1f %%)\n", cpuTransfer,
                100.0 * cpuTransfer / std::max(core.Seconds(), 1e-9));
    std::printf(
        "whole update from Start: %.3f s (file check and switch %.3f s CPU); online again after %.3f s%s\n",
        updateS, cpu1 - cpu0, backOnlineS, online ? "" : " (NOT online)");
    // The window is closed before the simulator is stopped.
    window.CloseWithoutConfirmation();
    sim.terminate();
    sim.waitForFinished(5000);
    return 0;
}
