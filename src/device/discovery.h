// Finding attached instruments by their USB ids and listing the machine's serial ports, read from sysfs
// and from the device directory through which simulated instruments are plugged in.
#pragma once

#include <QList>
#include <QMutex>
#include <QString>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

// One attached instrument. serialNo is the USB serial number, or for a device without one an instance name
// made from its USB path that contains "&".
struct TUSBDev {
    int vid = 0;
    int pid = 0;
    QString serialNo;
    QString comPort;
};
using TUSBDevArray = QList<TUSBDev>;

// One serial port of the machine: the trailing number of its name, the port path and a friendly name.
struct TComPortList {
    int PNr = 0;
    QString Port;
    QString PBeschr;
};

// "VID_0483&PID_A2B9": at least four upper-case hexadecimal digits each.
QString UsbIdText(int vid, int pid);

// Environment variable naming the device directory: every *.device file in it is one more attached device.
inline constexpr const char* DeviceDirVariable = "VENTROLAB_DEVICE_DIR";

class TDeviceDiscovery {
public:
    explicit TDeviceDiscovery(const QString& sysfsRoot = QStringLiteral("/sys"));

    // Without a value the folder named by VENTROLAB_DEVICE_DIR is used, read at each call.
    void SetDeviceDir(const std::optional<QString>& dir);
    QString DeviceDir() const;

    // USB devices in port-number order, then device-directory devices in file-name order.
    TUSBDevArray FindUsbSerialDevices(int vid, int pid);
    // Called every few milliseconds while connected: answered from a cache that is re-verified with a stat
    // and a re-read of the small serial file; a full scan only when that check fails.
    bool IsUsbSerialDevicePresent(int vid, int pid, const QString& serialNo);
    QString GetUsbSerialPortName(int vid, int pid, const QString& serialNo);
    // Ports backed by a real device (no empty 8250 placeholders, no virtual consoles) and device-directory
    // ports, by number and then by name.
    QList<TComPortList> ListComPorts();

private:
    struct TPort {
        QString Port;     // "/dev/ttyACM0" or the path named in a device file
        QString TtyName;  // sysfs ports only
        bool Usb = false; // has USB ids (always for device files)
        int Vid = 0;
        int Pid = 0;
        QString Instance;  // serial number or "&" instance name
        QString Friendly;  // product, manufacturer or a fallback
        QString UsbFolder; // sysfs ports: the USB device folder
        bool HasSerialFile = false;
        QString DeviceFile; // device-directory devices only
    };
    // What a presence check re-verifies without a scan.
    struct TCacheEntry {
        int Vid = 0;
        int Pid = 0;
        QString Instance;
        QString Port;
        bool FromFile = false;
        std::string TtyPath;    // <root>/class/tty/<name>: gone when the device is
        std::string SerialPath; // re-read and compared; empty when the device has no serial file
        QByteArray Serial;
        std::string CheckPath; // without a serial file: the USB folder's idVendor
        std::string FilePath;  // device file
        std::string PortPath;
        std::string Dir; // the device directory the file was found in
        ino_t Inode = 0;
        timespec MTime{};
        off_t Size = 0;
        // A device file replaced or edited shows a new inode, time or size.
        void SetFileState(const struct stat& st);
        bool SameFileState(const struct stat& st) const;
    };

    QString CurrentDeviceDir() const;
    QList<TPort> ScanSysfs() const;
    QList<TPort> ScanDeviceDir(const QString& dir) const;
    static std::optional<TPort> ReadDeviceFile(const QString& dir, const QString& path);
    QList<TPort> ScanAll() const;
    bool Verify(TCacheEntry& entry) const;
    void Remember(const TPort& port);
    std::optional<QString> Lookup(int vid, int pid, const QString& serialNo);

    QString FRoot;
    std::optional<QString> FDeviceDir;
    mutable QMutex FLock; // guards FCache and FDeviceDir
    QList<TCacheEntry> FCache;
};

// The instance behind the free functions; tests point it at a fake tree. nullptr restores the built-in one.
TDeviceDiscovery& DefaultDeviceDiscovery();
void SetDefaultDeviceDiscovery(TDeviceDiscovery* discovery);

TUSBDevArray FindUsbSerialDevices(int vid, int pid);
bool IsUsbSerialDevicePresent(int vid, int pid, const QString& serialNo);
QString GetUsbSerialPortName(int vid, int pid, const QString& serialNo);
// Rebuilds the program-wide port list (main thread) and returns its number of entries.
int ListComPorts();
const QList<TComPortList>& ComPortList();
