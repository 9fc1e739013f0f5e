// The worker that runs the order queue: writes each frame, waits for and verifies its reply, retries once.
#pragma once

#include "order.h"

#include <QMutex>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

using TDeviceCommFinishedOrderCallback = std::function<void(const TOrder& order)>;
using TDeviceCommDebugMsgCallback = std::function<void(const QString& message)>;

// Set wakes exactly one wait; an unconsumed Set is remembered until the next wait.
class TAutoResetEvent {
public:
    void Set();
    void Reset();
    // False when the time ran out without the event.
    bool WaitFor(std::chrono::milliseconds timeout);
    void Wait();

private:
    std::mutex FMutex;
    std::condition_variable FCond;
    bool FSignalled = false;
};

class TDeviceCommThread : public QThread {
    Q_OBJECT
public:
    static constexpr int kReplyTimeoutMs = 3000;
    static constexpr int kAttempts = 2;
    static constexpr std::size_t kMaxPendingLines = 64;

    // Created in the main thread: every callback and port access runs there, while the worker waits.
    TDeviceCommThread(TDeviceCommFinishedOrderCallback finishedOrderCB,
                      TDeviceCommDebugMsgCallback debugMsgCB, QObject* parent = nullptr);
    ~TDeviceCommThread() override;

    void SetPort(std::function<bool()> isConnected, std::function<bool(const QByteArray&)> send);
    void SetLogger(std::function<void(const QString& sender, const QByteArray& text)> logger);
    void SetLogging(bool on) { FLogging = on; }
    void SetReplyTimeout(int ms) { FReplyTimeoutMs = ms; }

    void AddOrder(const TOrder& order);
    void ClearOrders();
    // A reply line (or a fragment too short to judge) goes to the worker; a device debug line goes to the
    // debug callback at once, so none is lost while no order waits or behind a reply.
    void HandleRXData(const QByteArray& line);
    // Whether an order with this frame from this sender is waiting in the queue (not yet taken).
    bool IsQueued(int sender, const QByteArray& frame) const;

    bool ComError() const { return FComError; }
    int OrderCount() const;
    // No order queued and none being worked on (a finished order's callback has returned).
    bool Idle() const;

    // Orderly end: no callback starts after this returns; one that is running (say, in a modal question's
    // event loop) finishes on data of its own. Must be called from the thread that created the object.
    void Stop();

protected:
    void run() override;

private:
    void ProcessOrder(TOrder& order);
    enum TSendResult { NotConnected, Sent, SendFailed };
    // Asks whether the port is open and, when it is, logs and writes the frame.
    TSendResult SendIfConnected(const QByteArray& frame);
    void Log(const QString& sender, const QByteArray& text);
    bool Terminated() const { return FTerminated->load(); }
    // The oldest line not yet taken; false when there is none.
    bool TakeReceivedLine(QByteArray& line);
    // One synchronous visit to the main thread. The call owns everything it touches, so it stays valid when
    // the worker gives up waiting (Stop) while the main thread is still inside it.
    struct TMainCall {
        std::function<int()> Fn;
        std::mutex Mutex;
        std::condition_variable Cond;
        bool Done = false;
        int Result = 0;
        QByteArray Error; // "class: message" of an exception thrown by Fn
    };
    // Runs fn on the main thread and waits for it. Returns fn's result, or -1 once the thread is stopped.
    // An exception fn throws is caught there and logged as "ERROR" "class: message".
    int RunOnMain(std::function<int()> fn);
    void DeliverDebugLine(const QByteArray& line);

    std::deque<TOrder> FOrderQueue;
    bool FWorking = false; // under FOrderQueueLock
    mutable QMutex FOrderQueueLock;
    TAutoResetEvent FOrderEvent;
    TAutoResetEvent FDataEvent;
    std::atomic<bool> FComError{false};
    // Lines from the serial link not yet taken, oldest first: a debug line the instrument sends right after
    // its reply must not push the reply out before the worker has taken it.
    std::deque<QByteArray> FRXData;
    QMutex FRXDataLock;
    TDeviceCommFinishedOrderCallback FFinishedOrderCB;
    TDeviceCommDebugMsgCallback FDebugMsgCB;

    std::function<bool()> FIsConnected;
    std::function<bool(const QByteArray&)> FSend;
    std::function<void(const QString&, const QByteArray&)> FLogger;
    std::atomic<bool> FLogging{false};
    std::atomic<int> FReplyTimeoutMs{kReplyTimeoutMs};
    // Shared with calls posted to the main thread, which may run after this object is gone.
    std::shared_ptr<std::atomic<bool>> FTerminated = std::make_shared<std::atomic<bool>>(false);

    // The main-thread call in flight, for Stop to wake its waiter; its own lock, never held with another.
    std::mutex FCallMutex;
    std::shared_ptr<TMainCall> FCurrentCall;
};
