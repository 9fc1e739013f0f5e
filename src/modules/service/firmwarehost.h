// What the firmware update needs of the program around it: the link and supervisor to stop and restart, the
// serial port it owns during the raw byte phase, the discovery of the bootloader's port, and a clock.
#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QString>

#include <chrono>
#include <functional>

class TDeviceDiscovery;
class TSession;
class TfRS232;

class TFirmwareHost {
public:
    using TClock = std::chrono::steady_clock;
    static constexpr int kUpdateState = 256; // the device-state display's firmware-update state
    virtual ~TFirmwareHost() = default;

    // The main window's disconnect: order queue cleared, supervisor and status polling stopped, port closed.
    virtual void Disconnect() = 0;
    // Hands the link back: the supervisor searches for the instrument again.
    virtual void RestartSupervisor() = 0;
    // The main window's SetOnOffline.
    virtual void SetOnOffline(bool online) = 0;
    // The device-state display shows the firmware update; the port name and the online indicator in the
    // status display.
    virtual void ShowUpdateState() = 0;
    virtual void ShowPort(const QString& port) = 0;
    virtual void ShowOnlineIndicator() = 0;

    // The serial port. Between the disconnect and the supervisor's restart nothing else writes to it.
    virtual void ClosePort() = 0;
    virtual bool OpenPort(const QString& name) = 0;
    virtual bool WriteBytes(const QByteArray& bytes) = 0;
    virtual void PurgeInput() = 0;
    // Raw mode: the next count bytes make one reception, taken with TakeBytes once complete.
    virtual void ExpectBytes(int count) = 0;
    virtual bool TakeBytes(QByteArray& bytes) = 0;
    // Back to line mode with an empty receive buffer.
    virtual void LineMode() = 0;
    // notify runs whenever bytes came in, so a step waiting for them need not wait for its timer; an empty
    // function removes it.
    virtual void SetReceiveNotifier(std::function<void()> notify) = 0;

    virtual bool IsUsbDevicePresent(int vid, int pid, const QString& serialNo) = 0;
    virtual QString UsbPortName(int vid, int pid, const QString& serialNo) = 0;

    virtual TClock::time_point Now() const { return TClock::now(); }
};

// The port and discovery half over the program's serial link; front ends add the link and supervisor half.
class TLinkFirmwareHost : public TFirmwareHost {
public:
    TLinkFirmwareHost(TfRS232& port, TDeviceDiscovery& discovery);
    ~TLinkFirmwareHost() override;

    void ClosePort() override;
    bool OpenPort(const QString& name) override;
    bool WriteBytes(const QByteArray& bytes) override;
    void PurgeInput() override;
    void ExpectBytes(int count) override;
    bool TakeBytes(QByteArray& bytes) override;
    void LineMode() override;
    void SetReceiveNotifier(std::function<void()> notify) override;
    bool IsUsbDevicePresent(int vid, int pid, const QString& serialNo) override;
    QString UsbPortName(int vid, int pid, const QString& serialNo) override;

protected:
    TfRS232& FPort;
    TDeviceDiscovery& FDiscovery;

private:
    QMetaObject::Connection FNotifier;
};

// The whole host over the session every front end has: its link, supervisor, device-state display and view.
class TSessionFirmwareHost : public TLinkFirmwareHost {
public:
    // Discovery: the one the session's supervisor uses.
    TSessionFirmwareHost(TSession& session, TDeviceDiscovery& discovery);

    void Disconnect() override;
    void RestartSupervisor() override;
    void SetOnOffline(bool online) override;
    void ShowUpdateState() override;
    void ShowPort(const QString& port) override;
    void ShowOnlineIndicator() override;

protected:
    TSession& FSession;
};
