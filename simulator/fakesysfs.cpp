/*
 * Builds a directory tree under a root that copies the sysfs layout. Each tty gets a folder under
 * devices holding a dev file, an optional relative device symlink, and a link from class/tty back
 * to that folder. The public Add methods first create their device-specific part: USB id and name
 * files, a platform type file, or nothing for a virtual tty. They then call AddTty for the shared
 * part. Each records in FOwned the folder that RemoveTty deletes, so RemoveTty clears only what an
 * Add call registered.
 */
#include "fakesysfs.h"

#include <QDir>
#include <QFile>

namespace {

// Succeeds only if the whole text plus its trailing newline was written; a short write counts as
// failure.
bool WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text + '\n') == text.size() + 1;
}

// Lowercase hexadecimal padded to four digits, e.g. 0x403 becomes "0403"; larger values keep all
// their digits.
QByteArray Hex4(int v) {
    return QByteArray::number(v, 16).rightJustified(4, '0');
}

} // namespace

TFakeSysfs::TFakeSysfs(const QString& root) : FRoot(root) {
    QDir().mkpath(FRoot + QStringLiteral("/class/tty"));
    QDir().mkpath(FRoot + QStringLiteral("/devices"));
}

// ttyFolder is relative to <root>/devices; deviceLink relative to the tty folder, empty for none.
bool TFakeSysfs::AddTty(const QString& tty, const QString& ttyFolder, const QString& deviceLink) {
    // ttyFolder may hold several levels; mkpath creates all of them.
    const QString folder = FRoot + QStringLiteral("/devices/") + ttyFolder;
    if (!QDir().mkpath(folder) || !WriteText(folder + QStringLiteral("/dev"), "188:0"))
        return false;
    // QFile::link stores the target text as given, so the relative deviceLink resolves from the
    // tty folder itself.
    if (!deviceLink.isEmpty() && !QFile::link(deviceLink, folder + QStringLiteral("/device")))
        return false;
    // The class link climbs the two levels of class/tty to reach devices, so it resolves to the
    // tty folder.
    return QFile::link(QStringLiteral("../../devices/") + ttyFolder,
                       FRoot + QStringLiteral("/class/tty/") + tty);
}

bool TFakeSysfs::AddUsbTty(const QString& tty, int vid, int pid, const QString& serial,
                           const QString& busPath, TUsbKind kind, const QString& product,
                           const QString& manufacturer) {
    // Every USB device hangs below the same controller path, so busPath alone tells devices apart.
    const QString device = QStringLiteral("pci0000:00/0000:00:14.0/usb1/") + busPath;
    const QString folder = FRoot + QStringLiteral("/devices/") + device;
    // Interface folder named after the bus position, e.g. 1-2:1.0.
    const QString iface = busPath + QStringLiteral(":1.0");
    if (!QDir().mkpath(folder + QLatin1Char('/') + iface) || !WriteText(folder + "/idVendor", Hex4(vid)) ||
        !WriteText(folder + "/idProduct", Hex4(pid)))
        return false;
    // Empty optional attributes are skipped rather than written as empty files.
    const auto optional = [&](const char* name, const QString& text) {
        return text.isEmpty() || WriteText(folder + QLatin1Char('/') + QLatin1String(name), text.toUtf8());
    };
    if (!optional("serial", serial) || !optional("product", product) ||
        !optional("manufacturer", manufacturer))
        return false;
    // Registered before the links are made, so RemoveTty clears the device folder even when a
    // later step fails.
    FOwned.insert(tty, folder);
    // For Acm the tty folder is <iface>/tty/<tty>, and three levels up plus the interface name
    // reaches the interface folder.
    if (kind == Acm)
        return AddTty(tty, device + '/' + iface + "/tty/" + tty, "../../../" + iface);
    // For UsbSerial a port folder named after the tty sits below the interface; the device link
    // climbs three levels from <iface>/<tty>/tty/<tty> back to that port folder.
    if (!QDir().mkpath(folder + '/' + iface + '/' + tty))
        return false;
    return AddTty(tty, device + '/' + iface + '/' + tty + "/tty/" + tty, "../../../" + tty);
}

bool TFakeSysfs::AddPlatformTty(const QString& tty, int uartType) {
    const QString platform = FRoot + QStringLiteral("/devices/platform/serial8250");
    if (!QDir().mkpath(platform) || !AddTty(tty, "platform/serial8250/tty/" + tty, "../../../serial8250"))
        return false;
    // The owned folder is the tty's own, so removing one port leaves serial8250 and its other
    // ports in place.
    FOwned.insert(tty, platform + "/tty/" + tty);
    return WriteText(platform + "/tty/" + tty + "/type", QByteArray::number(uartType));
}

bool TFakeSysfs::AddVirtualTty(const QString& tty) {
    // Inserted before AddTty so a partly built folder is still removed.
    FOwned.insert(tty, FRoot + "/devices/virtual/tty/" + tty);
    return AddTty(tty, "virtual/tty/" + tty, {});
}

// The class link goes first; for a tty never added take() yields an empty string and no folder is
// removed.
void TFakeSysfs::RemoveTty(const QString& tty) {
    QFile::remove(FRoot + QStringLiteral("/class/tty/") + tty);
    const QString folder = FOwned.take(tty);
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}
