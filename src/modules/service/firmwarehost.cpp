// The firmware update's port and discovery operations over the serial link and the discovery layer.
#include "firmwarehost.h"

#include "discovery.h"
#include "rs232.h"
#include "session.h"

TLinkFirmwareHost::TLinkFirmwareHost(TfRS232& port, TDeviceDiscovery& discovery)
    : FPort(port), FDiscovery(discovery) {}

TLinkFirmwareHost::~TLinkFirmwareHost() {
    // Without this the notifier, connected on the port, could still run after the host is gone;
    // disconnecting an unset connection does nothing.
    QObject::disconnect(FNotifier);
}

void TLinkFirmwareHost::ClosePort() {
    FPort.PortOpen(QString());
}

bool TLinkFirmwareHost::OpenPort(const QString& name) {
    return FPort.PortOpen(name);
}

bool TLinkFirmwareHost::WriteBytes(const QByteArray& bytes) {
    return FPort.PortSend(bytes);
}

void TLinkFirmwareHost::PurgeInput() {
    FPort.PortPurge();
}

void TLinkFirmwareHost::ExpectBytes(int count) {
    FPort.ExpectBytes(count);
}

bool TLinkFirmwareHost::TakeBytes(QByteArray& bytes) {
    return FPort.TakeLine(bytes);
}

void TLinkFirmwareHost::LineMode() {
    FPort.ResetReceive();
}

void TLinkFirmwareHost::SetReceiveNotifier(std::function<void()> notify) {
    // The old connection goes first, so at most one notifier is connected at a time.
    QObject::disconnect(FNotifier);
    if (notify)
        FNotifier = QObject::connect(&FPort, &TfRS232::bytesReceived, &FPort, std::move(notify));
}

bool TLinkFirmwareHost::IsUsbDevicePresent(int vid, int pid, const QString& serialNo) {
    // Both USB queries pass vid, pid and serial number unchanged to the discovery the constructor
    // was given.
    return FDiscovery.IsUsbSerialDevicePresent(vid, pid, serialNo);
}

QString TLinkFirmwareHost::UsbPortName(int vid, int pid, const QString& serialNo) {
    return FDiscovery.GetUsbSerialPortName(vid, pid, serialNo);
}

TSessionFirmwareHost::TSessionFirmwareHost(TSession& session, TDeviceDiscovery& discovery)
    : TLinkFirmwareHost(session.Link().Port(), discovery), FSession(session) {}

void TSessionFirmwareHost::Disconnect() {
    FSession.SuspendConnection();
}

void TSessionFirmwareHost::RestartSupervisor() {
    FSession.ResumeConnection();
}

void TSessionFirmwareHost::SetOnOffline(bool online) {
    FSession.SetOnOffline(online);
}

void TSessionFirmwareHost::ShowUpdateState() {
    FSession.ShowDeviceState(kUpdateState);
}

void TSessionFirmwareHost::ShowPort(const QString& port) {
    // Only the session's view is told; no port is opened here.
    FSession.View().ShowPort(port);
}

// The status display's indicator only: the program itself stays offline while the bootloader answers.
void TSessionFirmwareHost::ShowOnlineIndicator() {
    FSession.View().OnlineChanged(true);
}
