/*
 * Drives the connection to the instrument as a state machine stepped by Tick, whose result says
 * when to step again. Searching asks the discovery for USB serial devices with the configured ids
 * and picks one by FDeviceIndex, unless Choose has already set a port. Opening waits kOpenDelayMs
 * and then opens the port. Waiting gives the port kOpenWaitMs to connect and, on timeout, moves on
 * to the next device. Connected re-checks the port and the device's presence every FWatchMs, and
 * the host hears of each change.
 */
#include "connectionsupervisor.h"

#include "devicelink.h"
#include "textformat.h"
#include "translate.h"

#include <QFile>
#include <QSerialPort>

#include <grp.h>
#include <sys/stat.h>

TConnectionSupervisor::TConnectionSupervisor(TSupervisorHost& host, TDeviceLink& link,
                                             TDeviceDiscovery& discovery)
    : FHost(host), FLink(link), FDiscovery(discovery) {}

// Clearing the port makes the next search step run discovery again, beginning with the first
// device found.
void TConnectionSupervisor::ResetDevice() {
    FCurrent.comPort.clear();
    FDeviceIndex = 0;
}

void TConnectionSupervisor::Suspend() {
    FState = ssIdle;
    ResetDevice();
    FLink.Port().PortOpen(QString());
}

void TConnectionSupervisor::Resume() {
    FState = ssSearching;
}

// Only the device is replaced: the searching state runs discovery only while comPort is empty, so
// a chosen device is opened at the next search step.
void TConnectionSupervisor::Choose(const TUSBDev& device) {
    FCurrent = device;
}

// Never negative: a passed deadline gives 0, an immediate step, never a value that could read as
// the -1 of Tick.
int TConnectionSupervisor::MsUntil(TClock::time_point t) const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - TClock::now()).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

// Names the group owning the port's device node, read with stat and getgrgid; if either fails, the
// advice names "dialout".
QString TConnectionSupervisor::PermissionAdvice(const QString& port) {
    QString groupName;
    struct stat st {};
    if (::stat(QFile::encodeName(port).constData(), &st) == 0) {
        if (const struct group* g = ::getgrgid(st.st_gid))
            groupName = QString::fromLocal8Bit(g->gr_name);
    }
    if (groupName.isEmpty())
        groupName = QStringLiteral("dialout");
    return FormatText(
        _("Keine Berechtigung für den Anschluss %s. Bitte den Benutzer in die Gruppe \"%s\" "
          "aufnehmen (danach neu anmelden) oder die mitgelieferte udev-Regel 60-ventrolab.rules "
          "nach /etc/udev/rules.d kopieren und das Gerät neu anstecken."),
        {port, groupName});
}

int TConnectionSupervisor::Tick() {
    // Checked in every state, idle included, before that state's own step.
    if (FHost.Online() && FLink.ComError())
        FHost.GoOffline();
    const auto now = TClock::now();
    switch (FState) {
    case ssIdle:
        return -1;
    case ssSearching: {
        if (now < FDeadline)
            return MsUntil(FDeadline);
        if (FCurrent.comPort.isEmpty()) {
            const TUSBDevArray devices = FDiscovery.FindUsbSerialDevices(FVid, FPid);
            if (!devices.isEmpty()) {
                // Wraps around: with two devices found and FDeviceIndex at 2 after both timed out,
                // device 0 is tried again.
                if (FDeviceIndex >= devices.size())
                    FDeviceIndex = 0;
                FCurrent = devices.at(FDeviceIndex);
            }
        }
        if (!FCurrent.comPort.isEmpty()) {
            FDeadline = now + std::chrono::milliseconds(kOpenDelayMs);
            FState = ssOpening;
            return kOpenDelayMs;
        }
        FDeadline = now + std::chrono::milliseconds(kSearchMs);
        return kSearchMs;
    }
    case ssOpening: {
        if (now < FDeadline)
            return MsUntil(FDeadline);
        FHost.ShowPort(FCurrent.comPort);
        TfRS232& port = FLink.Port();
        // Only a refusal for lack of permission is reported, and only once per port; other open
        // errors simply run into the wait timeout.
        if (!port.PortOpen(FCurrent.comPort) && port.LastOpenError() == QSerialPort::PermissionError &&
            !FPermissionReported.contains(FCurrent.comPort)) {
            FPermissionReported.insert(FCurrent.comPort);
            FHost.PermissionProblem(FCurrent.comPort, PermissionAdvice(FCurrent.comPort));
        }
        // Measured after the open call, so the time the call took is not taken from the wait; the
        // next step comes in 5 ms to look for the connection.
        FDeadline = TClock::now() + std::chrono::milliseconds(kOpenWaitMs);
        FState = ssWaiting;
        return 5;
    }
    case ssWaiting:
        // Checked before the deadline, so a connection counts as soon as it exists; forgetting the
        // port's report lets a later refusal on it be reported again.
        if (FLink.Port().PortIsConnected()) {
            FPermissionReported.remove(FCurrent.comPort);
            FHost.Info(FormatText(_("Verbunden mit QT552V3 an %s"), {FCurrent.comPort}));
            FState = ssConnected;
            return FWatchMs;
        }
        if (now < FDeadline)
            return MsUntil(FDeadline);
        // Timed out: the next step searches at once and takes the next device in the list.
        FCurrent.comPort.clear();
        ++FDeviceIndex;
        FState = ssSearching;
        return 0;
    case ssConnected:
        if (FLink.Port().PortIsConnected() &&
            FDiscovery.IsUsbSerialDevicePresent(FCurrent.vid, FCurrent.pid, FCurrent.serialNo))
            return FWatchMs;
        // Lost: forget the device, clear the port display, close the port and search again at
        // once.
        ResetDevice();
        FHost.ShowPort(QString());
        FLink.Port().PortOpen(QString());
        FHost.Info(_("Geräte-Verbindung unterbrochen. Versuche erneut zu verbinden..."));
        FHost.GoOffline();
        FState = ssSearching;
        return 0;
    }
    return -1;
}
