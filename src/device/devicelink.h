// The one way to the instrument: the serial link plus the communication thread, and SendCommand.
// The main window owns one; headless front ends and benchmarks use it the same way.
#pragma once

#include "devicecommthread.h"
#include "rs232.h"

#include <memory>

class TDeviceLink : public QObject {
    Q_OBJECT
public:
    explicit TDeviceLink(QObject* parent = nullptr);
    ~TDeviceLink() override;

    // Creates and starts the communication thread and installs its line receiver on the serial link.
    void Start(TDeviceCommFinishedOrderCallback finishedOrderCB, TDeviceCommDebugMsgCallback debugMsgCB);
    // Stops the thread in order; no callback runs afterwards.
    void Stop();

    // Frames command and queues it; does nothing while traffic is suspended or before Start.
    void SendCommand(int sender, const QString& command, int tag);
    void SetTrafficSuspended(bool suspended) { FTrafficSuspended = suspended; }
    bool TrafficSuspended() const { return FTrafficSuspended; }

    void SetLogger(std::function<void(const QString& sender, const QByteArray& data)> logger);
    void SetLogging(bool on);

    TfRS232& Port() { return FPort; }
    TDeviceCommThread* CommThread() const { return FThread.get(); }
    bool ComError() const { return FThread && FThread->ComError(); }
    int OrderCount() const { return FThread ? FThread->OrderCount() : 0; }
    // Every queued order finished and delivered.
    bool Idle() const { return !FThread || FThread->Idle(); }
    // Whether this command from this sender still waits in the queue.
    bool IsQueued(int sender, const QString& command) const;
    void ClearOrders();

private:
    TfRS232 FPort;
    std::unique_ptr<TDeviceCommThread> FThread;
    std::function<void(const QString&, const QByteArray&)> FLogger;
    bool FLogging = false;
    bool FTrafficSuspended = false;
};
