// A fake sysfs tree with the kernel's layout of USB serial adapters, on-board UARTs and virtual consoles,
// so the discovery layer can be tested and measured without hardware.
#pragma once

#include <QHash>
#include <QString>

class TFakeSysfs {
public:
    // Builds <root>/class/tty and <root>/devices; root must exist.
    explicit TFakeSysfs(const QString& root);
    QString Root() const { return FRoot; }

    enum TUsbKind {
        Acm,       // ttyACM: the tty's device is the USB interface
        UsbSerial, // ttyUSB: the tty's device is a usb-serial port below the interface
    };
    // A USB device at bus position busPath ("1-2", "3-1.4") with one serial interface. An empty serial
    // number leaves out the serial file, as for devices that have none.
    bool AddUsbTty(const QString& tty, int vid, int pid, const QString& serial, const QString& busPath,
                   TUsbKind kind = Acm, const QString& product = {}, const QString& manufacturer = {});
    // An 8250 port; UART type 0 is the placeholder the driver registers for absent hardware.
    bool AddPlatformTty(const QString& tty, int uartType);
    // A virtual console: no device link.
    bool AddVirtualTty(const QString& tty);
    // Unplugs: the class link and the device's folder disappear.
    void RemoveTty(const QString& tty);

private:
    bool AddTty(const QString& tty, const QString& ttyFolder, const QString& deviceLink);
    QString FRoot;
    QHash<QString, QString> FOwned; // tty -> folder removed with it
};
