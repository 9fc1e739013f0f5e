/*
 * Finds serial ports by walking sysfs tty entries up to their USB device folders and by parsing
 * key=value device files in an optional device directory, then matches them by vendor id, product
 * id and instance name. Lookups by instance go through a small cache that remembers where each
 * port was found and how to recheck it cheaply; only a failed recheck costs a full scan. The
 * public methods take FLock, and the private helpers that touch the cache expect it held. Free
 * functions forward to a replaceable default instance and keep a program-wide port list.
 */
#include "discovery.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Larger files are not device descriptions; reading them would only cost time.
constexpr qint64 MaxDeviceFileSize = 64 * 1024;
// Remember drops the oldest entry once this many are cached.
constexpr int MaxCacheEntries = 64;
// ttyACM: the tty's device is the USB interface; ttyUSB: a child of it; the ids sit one level above that.
constexpr int MaxLevelsUp = 3;

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Small sysfs attribute or device file; nothing when it cannot be read.
std::optional<QByteArray> ReadSmallFile(const std::string& path, qint64 limit = 4096) {
    // Reads in 512-byte chunks until end of file. A file that grows past limit is rejected whole
    // rather than truncated, and O_CLOEXEC keeps the descriptor out of executed child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray data;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buffer, n);
        if (data.size() > limit) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return data;
}

QString ReadText(const QString& path) {
    const auto data = ReadSmallFile(Native(path));
    // Trimming removes the trailing newline of sysfs attributes; an unreadable file gives an empty
    // string.
    return data ? QString::fromUtf8(data->trimmed()) : QString();
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

QString Canonical(const QString& path) {
    // With a null buffer realpath allocates the result, which must be released with free; an
    // unresolvable link gives an empty string.
    char* resolved = ::realpath(Native(path).c_str(), nullptr);
    if (!resolved)
        return {};
    const QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

QString Parent(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path whose only slash is its first character, such as "/sys", gives an empty string, which
    // ends the upward walk in ScanSysfs; "/a/b" gives "/a".
    return slash > 0 ? path.left(slash) : QString();
}

// Port names are numbered at their end (ttyACM10 -> 10); none gives 0.
int TrailingNumber(const QString& name) {
    qsizetype start = name.size();
    // At most nine digits are taken, so the value fits an int: "ttyACM10" stops at index 6 and
    // gives 10, and "ttyS" gives 0.
    while (start > 0 && name.at(start - 1).isDigit() && name.size() - start < 9)
        --start;
    return start < name.size() ? name.mid(start).toInt() : 0;
}

bool PortLess(const QString& a, const QString& b) {
    const int na = TrailingNumber(a);
    const int nb = TrailingNumber(b);
    // Numbers first, then names: ttyS2 sorts before ttyACM10 because 2 < 10, and ttyACM1 before
    // ttyUSB1 by name.
    return na != nb ? na < nb : a < b;
}

QStringList DirectoryEntries(const QString& dir) {
    QStringList names;
    DIR* d = ::opendir(Native(dir).c_str());
    if (!d)
        return names;
    // readdir returns entries in no set order, so callers sort the result.
    while (const dirent* e = ::readdir(d)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    ::closedir(d);
    return names;
}

} // namespace

QString UsbIdText(int vid, int pid) {
    const auto hex = [](int v) {
        // The cast keeps the digits unsigned. vid 1 gives "0001", and a longer value is not cut,
        // since rightJustified only pads.
        return QString::number(static_cast<uint>(v), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    };
    return QStringLiteral("VID_") + hex(vid) + QStringLiteral("&PID_") + hex(pid);
}

namespace {
QString FriendlyName(const QString& product, const QString& manufacturer, int vid, int pid) {
    // Product first, then manufacturer, then the id text: with neither name, vid 1 and pid 2 give
    // "VID_0001&PID_0002".
    return !product.isEmpty() ? product : !manufacturer.isEmpty() ? manufacturer : UsbIdText(vid, pid);
}
} // namespace

TDeviceDiscovery::TDeviceDiscovery(const QString& sysfsRoot) : FRoot(sysfsRoot) {}

void TDeviceDiscovery::TCacheEntry::SetFileState(const struct stat& st) {
    Inode = st.st_ino;
    MTime = st.st_mtim;
    Size = st.st_size;
}

bool TDeviceDiscovery::TCacheEntry::SameFileState(const struct stat& st) const {
    // Nanoseconds are compared too, so two edits within one second are told apart wherever the
    // filesystem records them.
    return st.st_ino == Inode && st.st_mtim.tv_sec == MTime.tv_sec && st.st_mtim.tv_nsec == MTime.tv_nsec &&
           st.st_size == Size;
}

void TDeviceDiscovery::SetDeviceDir(const std::optional<QString>& dir) {
    QMutexLocker lock(&FLock);
    FDeviceDir = dir;
}

QString TDeviceDiscovery::DeviceDir() const {
    QMutexLocker lock(&FLock);
    return CurrentDeviceDir();
}

QString TDeviceDiscovery::CurrentDeviceDir() const {
    if (FDeviceDir)
        return *FDeviceDir;
    // The environment is read on every call, so a changed variable takes effect at the next scan.
    const char* env = std::getenv(DeviceDirVariable);
    return env ? QFile::decodeName(env) : QString();
}

QList<TDeviceDiscovery::TPort> TDeviceDiscovery::ScanSysfs() const {
    const QString classDir = FRoot + QStringLiteral("/class/tty");
    QStringList names = DirectoryEntries(classDir);
    // Sorted by trailing number, so FindUsbSerialDevices keeps the lowest-numbered port of a
    // device with several.
    std::sort(names.begin(), names.end(), PortLess);
    QList<TPort> ports;
    for (const QString& name : names) {
        const QString ttyPath = classDir + QLatin1Char('/') + name;
        // Virtual consoles, ptmx and the like have no device behind them; lstat is far cheaper than realpath.
        const QString deviceLink = ttyPath + QStringLiteral("/device");
        struct stat st;
        if (::lstat(Native(deviceLink).c_str(), &st) != 0)
            continue;
        // The device link resolved to its real sysfs path, whose parent folders lead to the USB
        // device folder.
        const QString device = Canonical(deviceLink);
        if (device.isEmpty())
            continue;
        // The 8250 driver registers placeholder ports of unknown UART type (0) for absent hardware.
        const auto type = ReadSmallFile(Native(ttyPath + QStringLiteral("/type")));
        if (type && type->trimmed() == "0")
            continue;
        TPort port;
        port.Port = QStringLiteral("/dev/") + name;
        port.TtyName = name;
        port.Friendly = name;
        QString folder = device;
        // Walks up at most four folders (levels 0 to 3) and stops at the first where both ids
        // parse as hex. A port without ids keeps Usb false and its tty name as its friendly name.
        for (int level = 0; level <= MaxLevelsUp && !folder.isEmpty(); ++level, folder = Parent(folder)) {
            bool vidOk = false;
            bool pidOk = false;
            const int vid = ReadText(folder + QStringLiteral("/idVendor")).toInt(&vidOk, 16);
            const int pid = ReadText(folder + QStringLiteral("/idProduct")).toInt(&pidOk, 16);
            if (!vidOk || !pidOk)
                continue;
            port.Usb = true;
            port.Vid = vid;
            port.Pid = pid;
            port.UsbFolder = folder;
            const QString serial = ReadText(folder + QStringLiteral("/serial"));
            // An empty serial file counts as none.
            port.HasSerialFile = !serial.isEmpty();
            // Windows names a device without serial number after its place on the bus, with an "&" in it.
            port.Instance =
                port.HasSerialFile ? serial : QStringLiteral("6&") + folder.mid(folder.lastIndexOf('/') + 1);
            const QString product = ReadText(folder + QStringLiteral("/product"));
            const QString manufacturer = ReadText(folder + QStringLiteral("/manufacturer"));
            port.Friendly = FriendlyName(product, manufacturer, vid, pid);
            break;
        }
        // Non-USB ports are appended too: ListComPorts shows them, while the USB lookups skip
        // them.
        ports.append(port);
    }
    return ports;
}

std::optional<TDeviceDiscovery::TPort> TDeviceDiscovery::ReadDeviceFile(const QString& dir,
                                                                        const QString& path) {
    const auto data = ReadSmallFile(Native(path), MaxDeviceFileSize);
    if (!data)
        return std::nullopt;
    TPort port;
    port.Usb = true;
    port.DeviceFile = path;
    bool vidOk = false;
    bool pidOk = false;
    QString product;
    QString manufacturer;
    // Lines are trimmed. Blank lines, lines starting with "#" and lines without "=" are skipped,
    // and a later key overrides an earlier one.
    for (const QByteArray& raw : data->split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype eq = line.indexOf('=');
        if (line.isEmpty() || line.startsWith('#') || eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1).trimmed());
        // Ids are decimal here, unlike the hex sysfs attributes: "vid=1234" gives 1234.
        if (key == "vid")
            port.Vid = value.toInt(&vidOk, 10);
        else if (key == "pid")
            port.Pid = value.toInt(&pidOk, 10);
        else if (key == "serial")
            port.Instance = value;
        else if (key == "port")
            port.Port = value;
        else if (key == "product")
            product = value;
        else if (key == "manufacturer")
            manufacturer = value;
    }
    // Both ids and a port are required; a file missing any of them is no device.
    if (!vidOk || !pidOk || port.Port.isEmpty())
        return std::nullopt;
    if (!port.Port.startsWith(QLatin1Char('/')))
        port.Port = dir + QLatin1Char('/') + port.Port;
    // The file name without ".device": "/tmp/dev/sim1.device" gives "sim1", and the instance
    // "6&sim1" when no serial key is given.
    const QString base = path.mid(path.lastIndexOf('/') + 1).chopped(int(sizeof(".device")) - 1);
    if (port.Instance.isEmpty())
        port.Instance = QStringLiteral("6&") + base;
    port.Friendly = FriendlyName(product, manufacturer, port.Vid, port.Pid);
    return port;
}

QList<TDeviceDiscovery::TPort> TDeviceDiscovery::ScanDeviceDir(const QString& dir) const {
    QList<TPort> ports;
    if (dir.isEmpty())
        return ports;
    QStringList names = DirectoryEntries(dir);
    std::sort(names.begin(), names.end());
    for (const QString& name : std::as_const(names)) {
        // A file named only ".device" has no base name and is skipped.
        if (!name.endsWith(QLatin1String(".device")) || name.size() <= 7)
            continue;
        const QString path = dir + QLatin1Char('/') + name;
        struct stat st;
        // stat follows links, so a link to a regular file counts; directories and device nodes are
        // skipped.
        if (::stat(Native(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const auto port = ReadDeviceFile(dir, path);
        // A device file whose port does not exist is left out, so the device appears only once its
        // port exists.
        if (port && Exists(Native(port->Port)))
            ports.append(*port);
    }
    return ports;
}

QList<TDeviceDiscovery::TPort> TDeviceDiscovery::ScanAll() const {
    // Sysfs ports come first, so on an instance clash FindUsbSerialDevices and Lookup take the
    // sysfs port.
    QList<TPort> ports = ScanSysfs();
    ports.append(ScanDeviceDir(CurrentDeviceDir()));
    return ports;
}

bool TDeviceDiscovery::Verify(TCacheEntry& entry) const {
    // For a sysfs entry the tty entry must still exist. Then the serial file must read back the
    // remembered serial, or, for a device without a serial file, the USB folder's idVendor must
    // still exist.
    if (!entry.FromFile) {
        if (!Exists(entry.TtyPath))
            return false;
        if (entry.SerialPath.empty())
            return Exists(entry.CheckPath);
        const auto serial = ReadSmallFile(entry.SerialPath);
        return serial && serial->trimmed() == entry.Serial;
    }
    // A device-file entry stays valid only while the same device directory is configured.
    if (Native(CurrentDeviceDir()) != entry.Dir)
        return false;
    struct stat st;
    if (::stat(entry.FilePath.c_str(), &st) != 0)
        return false;
    // A changed file is parsed again. The ids and instance must be unchanged, but a new port path
    // is accepted and stored, which is why entry is not const.
    if (!entry.SameFileState(st)) {
        const QString dir = QFile::decodeName(entry.Dir.c_str());
        const auto port = ReadDeviceFile(dir, QFile::decodeName(entry.FilePath.c_str()));
        if (!port || port->Vid != entry.Vid || port->Pid != entry.Pid || port->Instance != entry.Instance)
            return false;
        entry.Port = port->Port;
        entry.PortPath = Native(port->Port);
        entry.SetFileState(st);
    }
    // Each device-file check ends on the port's existence.
    return Exists(entry.PortPath);
}

void TDeviceDiscovery::Remember(const TPort& port) {
    TCacheEntry entry;
    entry.Vid = port.Vid;
    entry.Pid = port.Pid;
    entry.Instance = port.Instance;
    entry.Port = port.Port;
    entry.PortPath = Native(port.Port);
    entry.FromFile = !port.DeviceFile.isEmpty();
    if (entry.FromFile) {
        struct stat st;
        entry.FilePath = Native(port.DeviceFile);
        // A device file that cannot be stat'ed is not cached, so the next lookup scans.
        if (::stat(entry.FilePath.c_str(), &st) != 0)
            return;
        entry.Dir = Native(Parent(port.DeviceFile));
        entry.SetFileState(st);
    } else {
        entry.TtyPath = Native(FRoot + QStringLiteral("/class/tty/") + port.TtyName);
        if (port.HasSerialFile) {
            entry.SerialPath = Native(port.UsbFolder + QStringLiteral("/serial"));
            entry.Serial = port.Instance.toUtf8();
        } else {
            entry.CheckPath = Native(port.UsbFolder + QStringLiteral("/idVendor"));
        }
    }
    // At most one entry per vid, pid and instance. The old entry is dropped before the size check,
    // so remembering a known device again never evicts another.
    FCache.removeIf([&](const TCacheEntry& e) {
        return e.Vid == entry.Vid && e.Pid == entry.Pid && e.Instance == entry.Instance;
    });
    // Entries are appended, so index 0 is the one remembered longest ago.
    if (FCache.size() >= MaxCacheEntries)
        FCache.removeFirst();
    FCache.append(std::move(entry));
}

std::optional<QString> TDeviceDiscovery::Lookup(int vid, int pid, const QString& serialNo) {
    // Only the first matching entry is checked, as Remember keeps one per key; a failed check
    // drops it and falls through to a full scan.
    for (qsizetype i = 0; i < FCache.size(); ++i) {
        TCacheEntry& entry = FCache[i];
        if (entry.Vid != vid || entry.Pid != pid || entry.Instance != serialNo)
            continue;
        if (Verify(entry))
            return entry.Port;
        FCache.removeAt(i);
        break;
    }
    // A hit from the scan is remembered, so the next call for this device is answered from the
    // cache.
    for (const TPort& port : ScanAll()) {
        if (port.Usb && port.Vid == vid && port.Pid == pid && port.Instance == serialNo) {
            Remember(port);
            return port.Port;
        }
    }
    return std::nullopt;
}

TUSBDevArray TDeviceDiscovery::FindUsbSerialDevices(int vid, int pid) {
    QMutexLocker lock(&FLock);
    TUSBDevArray devices;
    for (const TPort& port : ScanAll()) {
        if (!port.Usb || port.Vid != vid || port.Pid != pid)
            continue;
        // A device with several serial interfaces is one instance, reached through its first port.
        const bool known = std::any_of(devices.cbegin(), devices.cend(),
                                       [&](const TUSBDev& d) { return d.serialNo == port.Instance; });
        if (known)
            continue;
        devices.append({vid, pid, port.Instance, port.Port});
        Remember(port);
    }
    return devices;
}

bool TDeviceDiscovery::IsUsbSerialDevicePresent(int vid, int pid, const QString& serialNo) {
    QMutexLocker lock(&FLock);
    return Lookup(vid, pid, serialNo).has_value();
}

QString TDeviceDiscovery::GetUsbSerialPortName(int vid, int pid, const QString& serialNo) {
    QMutexLocker lock(&FLock);
    return Lookup(vid, pid, serialNo).value_or(QString());
}

QList<TComPortList> TDeviceDiscovery::ListComPorts() {
    QList<TPort> ports;
    {
        QMutexLocker lock(&FLock);
        // Only the scan needs the lock; building and sorting the list works on the local copy.
        ports = ScanAll();
    }
    QList<TComPortList> list;
    // PNr is the port path's trailing number, for example 0 for "/dev/ttyACM0".
    for (const TPort& port : std::as_const(ports))
        list.append({TrailingNumber(port.Port), port.Port, port.Friendly});
    // Stable, so ports with equal number and name keep their scan order.
    std::stable_sort(list.begin(), list.end(),
                     [](const TComPortList& a, const TComPortList& b) { return PortLess(a.Port, b.Port); });
    return list;
}

namespace {
TDeviceDiscovery* CurrentDiscovery = nullptr;
QList<TComPortList> ProgramComPorts;
} // namespace

TDeviceDiscovery& DefaultDeviceDiscovery() {
    // Built on first use with the default sysfs root. A discovery set through
    // SetDefaultDeviceDiscovery is not owned here and must outlive its use.
    static TDeviceDiscovery builtIn;
    return CurrentDiscovery ? *CurrentDiscovery : builtIn;
}

void SetDefaultDeviceDiscovery(TDeviceDiscovery* discovery) {
    CurrentDiscovery = discovery;
}

TUSBDevArray FindUsbSerialDevices(int vid, int pid) {
    return DefaultDeviceDiscovery().FindUsbSerialDevices(vid, pid);
}

bool IsUsbSerialDevicePresent(int vid, int pid, const QString& serialNo) {
    return DefaultDeviceDiscovery().IsUsbSerialDevicePresent(vid, pid, serialNo);
}

QString GetUsbSerialPortName(int vid, int pid, const QString& serialNo) {
    return DefaultDeviceDiscovery().GetUsbSerialPortName(vid, pid, serialNo);
}

int ListComPorts() {
    // Replaces the stored list in place, so a reference from ComPortList sees the new contents.
    ProgramComPorts = DefaultDeviceDiscovery().ListComPorts();
    return int(ProgramComPorts.size());
}

const QList<TComPortList>& ComPortList() {
    return ProgramComPorts;
}
