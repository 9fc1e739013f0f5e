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
    TDeviceCommThread(TDeviceCommFinishedOrderCallback finishedOrderCB, TDeviceCommDebugMsgCallback debugMsgCB,
                      QObject* parent = nullptr);
    ~TDeviceCommThread() override;

    void SetPort(std::function<bool()> isConnected, std::function<bool(const QByteArray&)> send);
    void SetLogger(std::function<void(const QString& sender, const QByteArray& text)> logger);
    void SetLogging(bool on) { FLogging = on; }
    void SetReplyTimeout(int ms) { FReplyTimeoutMs = ms; }

    void AddOrder(const TOrder& order);
    void ClearOrders();
    void HandleRXData(const QByteArray& line);

    bool ComError() const { return FComError; }
    int OrderCount() const;

    // Orderly end: no callback runs after this returns. Must be called from the thread that created the object.
    void Stop();

protected:
    void run() override;

private:
    void ProcessOrder(TOrder& order);
    enum TSendResult { NotConnected, Sent, SendFailed };
    // Asks whether the port is open and, when it is, logs and writes the frame.
    TSendResult SendIfConnected(const QByteArray& frame);
    void Log(const QString& sender, const QByteArray& text);
    bool Terminated() const { return FTerminated.load(); }
    // The oldest line not yet taken; false when there is none.
    bool TakeReceivedLine(QByteArray& line);
    // Runs fn on the main thread and waits for it; gives up (false) once the thread is stopped.
    bool RunOnMain(const std::function<void()>& fn);

    std::deque<TOrder> FOrderQueue;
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
    std::atomic<bool> FTerminated{false};

    // The one main-thread call in flight; its own lock, never held together with the two above.
    std::mutex FCallMutex;
    std::condition_variable FCallCond;
    bool FCallDone = false;
};
