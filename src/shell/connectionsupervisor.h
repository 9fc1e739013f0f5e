// Finds the instrument by its USB ids, opens its port, and notices when it goes away.
#pragma once

#include "discovery.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <functional>

class TDeviceLink;

// What the supervisor reports to the window that shows the connection.
class TSupervisorHost {
public:
    virtual ~TSupervisorHost() = default;
    virtual bool Online() const = 0;
    virtual void GoOffline() = 0;
    virtual void ShowPort(const QString& port) = 0;
    virtual void Info(const QString& text) = 0;
    // The port exists but this user may not open it: said once per port, with what to do.
    virtual void PermissionProblem(const QString& port, const QString& advice) = 0;
};

class TConnectionSupervisor {
public:
    using TClock = std::chrono::steady_clock;
    enum TState { ssIdle = 0, ssSearching = 1, ssOpening = 2, ssWaiting = 3, ssConnected = 4 };
    static constexpr int kSearchMs = 500;
    static constexpr int kOpenDelayMs = 200;
    static constexpr int kOpenWaitMs = 1000;

    TConnectionSupervisor(TSupervisorHost& host, TDeviceLink& link, TDeviceDiscovery& discovery);

    void SetIds(int vid, int pid) {
        FVid = vid;
        FPid = pid;
    }
    // How often a connected port is re-checked for presence; port loss and failed orders also call Tick at
    // once.
    void SetWatchInterval(int ms) { FWatchMs = ms; }

    // One supervisor step. Returns the milliseconds until it wants the next one, or -1 when only an event
    // (resume, port loss, failed order) can give it something to do.
    int Tick();

    // Idle until Resume: forgets the instrument and closes the port.
    void Suspend();
    void Resume();
    // The instrument to connect to next (device selection).
    void Choose(const TUSBDev& device);

    TState State() const { return FState; }
    const TUSBDev& Current() const { return FCurrent; }
    int DeviceIndex() const { return FDeviceIndex; }
    void ResetDevice();

    // The advice given when the port may not be opened; shared with the program's messages.
    static QString PermissionAdvice(const QString& port);

private:
    int MsUntil(TClock::time_point t) const;

    TSupervisorHost& FHost;
    TDeviceLink& FLink;
    TDeviceDiscovery& FDiscovery;
    int FVid = 1155;
    int FPid = 41657;
    int FWatchMs = 5;
    TState FState = ssIdle;
    TClock::time_point FDeadline{};
    int FDeviceIndex = 0;
    TUSBDev FCurrent;
    QSet<QString> FPermissionReported;
};
