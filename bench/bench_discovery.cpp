// Cost of the discovery calls: the presence check the connection supervisor makes every 5 ms, and the scans.
#include "discovery.h"
#include "fakesysfs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// Runs the call `calls` times, counts the true results and prints the average time per call, from
// the total elapsed nanoseconds divided by the call count; for example, 200000 calls in 0.4 s give
// 0.4e9 / 1000 / 200000 = 2.00 us/call.
void Measure(const char* what, int calls, const std::function<bool()>& call) {
    int hits = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        hits += call() ? 1 : 0;
    const double us = double(timer.nsecsElapsed()) / 1000.0 / calls;
    std::printf("%-48s %10.2f us/call  (%d of %d found)\n", what, us, hits, calls);
}

} // namespace

int main() {
    QTemporaryDir temp;
    if (!temp.isValid())
        return 1;
    // The fake tree is built below the temporary directory, and the discovery object reads it
    // later through sys.Root().
    TFakeSysfs sys(temp.filePath("sys"));
    // A machine with a few ports besides the instrument, as the scans meet them.
    for (int i = 0; i < 32; ++i)
        sys.AddPlatformTty(QStringLiteral("ttyS%1").arg(i), i < 2 ? 4 : 0);
    for (int i = 1; i < 64; ++i)
        sys.AddVirtualTty(QStringLiteral("tty%1").arg(i));
    // Three USB instances with the same vid/pid pair as the queries below; ttyACM1 is given no
    // serial, so the query for it names the instance by another string.
    sys.AddUsbTty("ttyUSB0", 0x0403, 0x6001, "FT1", "1-1", TFakeSysfs::UsbSerial, "FT232R");
    sys.AddUsbTty("ttyACM0", 1155, 41657, "SN-1", "1-2", TFakeSysfs::Acm, "QT552V3");
    sys.AddUsbTty("ttyACM1", 1155, 41657, {}, "1-3", TFakeSysfs::Acm);

    const QString dir = temp.filePath("devices");
    QDir().mkpath(dir);
    QFile port(dir + "/pts0");
    QFile device(dir + "/sim.device");
    if (!port.open(QIODevice::WriteOnly) || !device.open(QIODevice::WriteOnly))
        return 1;
    // The device file is key=value lines whose port entry is the path of the empty pts0 file
    // created above.
    device.write("vid=1155\npid=41657\nserial=SIM-1\nport=" + QFile::encodeName(port.fileName()) + "\n");
    device.close();

    // Only this object sees the fake tree; `real` further down is built without a root.
    TDeviceDiscovery discovery(sys.Root());
    discovery.SetDeviceDir(dir);
    const int calls = 200000;
    Measure("presence, USB instance with serial", calls,
            [&] { return discovery.IsUsbSerialDevicePresent(1155, 41657, "SN-1"); });
    Measure("presence, USB instance without serial", calls,
            [&] { return discovery.IsUsbSerialDevicePresent(1155, 41657, "6&1-3"); });
    Measure("presence, device-directory instance", calls,
            [&] { return discovery.IsUsbSerialDevicePresent(1155, 41657, "SIM-1"); });
    // Clearing the directory given directly and setting the environment variable times the same
    // query when the directory comes from the environment.
    discovery.SetDeviceDir(std::nullopt);
    qputenv(DeviceDirVariable, QFile::encodeName(dir));
    Measure("presence, device directory from the environment", calls,
            [&] { return discovery.IsUsbSerialDevicePresent(1155, 41657, "SIM-1"); });
    // An instance that is not there cannot stop at a match, so every candidate is looked at; hence
    // 2000 calls instead of 200000.
    Measure("presence, absent instance (full scan)", 2000,
            [&] { return discovery.IsUsbSerialDevicePresent(1155, 41657, "GONE"); });
    Measure("FindUsbSerialDevices (100 ttys + 1 file)", 2000,
            [&] { return !discovery.FindUsbSerialDevices(1155, 41657).isEmpty(); });
    Measure("ListComPorts (100 ttys + 1 file)", 2000, [&] { return !discovery.ListComPorts().isEmpty(); });

    TDeviceDiscovery real;
    // The device directory is given as an empty string rather than left unset, so only the
    // machine's own ports are scanned.
    real.SetDeviceDir(QString());
    Measure("FindUsbSerialDevices, this machine's /sys", 2000,
            [&] { return !real.FindUsbSerialDevices(1155, 41657).isEmpty(); });
    Measure("ListComPorts, this machine's /sys", 2000, [&] { return !real.ListComPorts().isEmpty(); });
    return 0;
}
