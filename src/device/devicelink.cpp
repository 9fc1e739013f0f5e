/*
 * Ties the serial port to one communication thread: Start builds the thread, gives it closures
 * over the port and routes every received line into it. Stop removes that route before the thread
 * is stopped and destroyed. SendCommand, IsQueued and ClearOrders forward to the thread and do
 * nothing before Start.
 */
#include "devicelink.h"

#include "framing.h"

TDeviceLink::TDeviceLink(QObject* parent) : QObject(parent) {}

TDeviceLink::~TDeviceLink() {
    Stop();
}

void TDeviceLink::Start(TDeviceCommFinishedOrderCallback finishedOrderCB,
                        TDeviceCommDebugMsgCallback debugMsgCB) {
    // Stopping first lets Start be called again: the old thread is stopped and destroyed before
    // its replacement is made.
    Stop();
    FThread = std::make_unique<TDeviceCommThread>(std::move(finishedOrderCB), std::move(debugMsgCB));
    // An order under way when traffic was suspended must not be written (on its retry) into whatever port
    // is opened meanwhile, such as the bootloader's during a firmware update.
    FThread->SetPort([this] { return !FTrafficSuspended && FPort.PortIsConnected(); },
                     [this](const QByteArray& frame) { return FPort.PortSend(frame); });
    FThread->SetLogger(FLogger);
    FThread->SetLogging(FLogging);
    TDeviceCommThread* thread = FThread.get();
    // The receiver holds a raw pointer to the thread; Stop clears the receiver before the thread
    // is destroyed.
    FPort.SetLineReceiver([thread](const QByteArray& line) { thread->HandleRXData(line); });
    FThread->start();
}

void TDeviceLink::Stop() {
    if (!FThread)
        return;
    // The receiver goes first, so no further line is handed to the thread while it stops.
    FPort.SetLineReceiver({});
    FThread->Stop();
    FThread.reset();
}

void TDeviceLink::SendCommand(int sender, const QString& command, int tag) {
    if (FTrafficSuspended || !FThread)
        return;
    TOrder order;
    order.TXData = FrameCommand(command);
    order.Sender = sender;
    order.TXTag = tag;
    FThread->AddOrder(order);
}

void TDeviceLink::SetLogger(std::function<void(const QString&, const QByteArray&)> logger) {
    // Kept, so that a thread made by a later Start gets the same logger.
    FLogger = std::move(logger);
    FPort.SetLogger(FLogger);
    if (FThread)
        FThread->SetLogger(FLogger);
}

void TDeviceLink::SetLogging(bool on) {
    FLogging = on;
    FPort.SetLogging(on);
    if (FThread)
        FThread->SetLogging(on);
}

bool TDeviceLink::IsQueued(int sender, const QString& command) const {
    // The command is framed as SendCommand frames it, so it matches the queued order's frame byte
    // for byte.
    return FThread && FThread->IsQueued(sender, FrameCommand(command));
}

void TDeviceLink::ClearOrders() {
    if (FThread)
        FThread->ClearOrders();
}
