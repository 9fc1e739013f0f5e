#include "devicecommthread.h"

#include "framing.h"

#include <QMetaObject>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>
#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace {
QByteArray ClassName(const std::exception& e) {
    const char* name = typeid(e).name();
#if defined(__GNUG__)
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                     std::free);
    if (status == 0 && demangled)
        return QByteArray(demangled.get());
#endif
    return QByteArray(name);
}
} // namespace

void TAutoResetEvent::Set() {
    {
        std::lock_guard lock(FMutex);
        FSignalled = true;
    }
    FCond.notify_one();
}

void TAutoResetEvent::Reset() {
    std::lock_guard lock(FMutex);
    FSignalled = false;
}

bool TAutoResetEvent::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(FMutex);
    if (!FCond.wait_for(lock, timeout, [this] { return FSignalled; }))
        return false;
    FSignalled = false;
    return true;
}

void TAutoResetEvent::Wait() {
    std::unique_lock lock(FMutex);
    FCond.wait(lock, [this] { return FSignalled; });
    FSignalled = false;
}

TDeviceCommThread::TDeviceCommThread(TDeviceCommFinishedOrderCallback finishedOrderCB,
                                     TDeviceCommDebugMsgCallback debugMsgCB, QObject* parent)
    : QThread(parent), FFinishedOrderCB(std::move(finishedOrderCB)), FDebugMsgCB(std::move(debugMsgCB)) {}

TDeviceCommThread::~TDeviceCommThread() { Stop(); }

void TDeviceCommThread::SetPort(std::function<bool()> isConnected, std::function<bool(const QByteArray&)> send) {
    FIsConnected = std::move(isConnected);
    FSend = std::move(send);
}

void TDeviceCommThread::SetLogger(std::function<void(const QString&, const QByteArray&)> logger) {
    FLogger = std::move(logger);
}

void TDeviceCommThread::AddOrder(const TOrder& order) {
    {
        QMutexLocker lock(&FOrderQueueLock);
        FOrderQueue.push_back(order);
    }
    FOrderEvent.Set();
}

void TDeviceCommThread::ClearOrders() {
    {
        QMutexLocker lock(&FOrderQueueLock);
        FOrderQueue.clear();
    }
    {
        QMutexLocker lock(&FRXDataLock);
        FRXData.clear();
    }
    FDataEvent.Set();
}

void TDeviceCommThread::HandleRXData(const QByteArray& line) {
    {
        QMutexLocker lock(&FRXDataLock);
        if (FRXData.size() >= kMaxPendingLines)
            FRXData.pop_front();
        FRXData.push_back(line);
    }
    FDataEvent.Set();
}

int TDeviceCommThread::OrderCount() const {
    QMutexLocker lock(&FOrderQueueLock);
    return static_cast<int>(FOrderQueue.size());
}

void TDeviceCommThread::Stop() {
    if (!isRunning() && !FTerminated)
        return;
    FTerminated = true;
    {
        std::lock_guard lock(FCallMutex);
    }
    FCallCond.notify_all();
    FOrderEvent.Set();
    FDataEvent.Set();
    wait();
}

bool TDeviceCommThread::TakeReceivedLine(QByteArray& line) {
    bool drained = false;
    {
        QMutexLocker lock(&FRXDataLock);
        if (FRXData.empty())
            return false;
        line = FRXData.front();
        FRXData.pop_front();
        drained = FRXData.empty();
    }
    // The queue is always looked at before waiting, so forgetting a wake-up here loses no line; it only
    // spares a wake-up for lines already taken.
    if (drained)
        FDataEvent.Reset();
    return true;
}

bool TDeviceCommThread::RunOnMain(const std::function<void()>& fn) {
    if (Terminated())
        return false;
    {
        std::lock_guard lock(FCallMutex);
        FCallDone = false;
    }
    // The object lives in the main thread, so the call is queued there. Stop() also runs there, so once it
    // has set the flag no queued call can still touch the worker's stack.
    QMetaObject::invokeMethod(
        this,
        [this, &fn] {
            if (Terminated())
                return;
            fn();
            {
                std::lock_guard lock(FCallMutex);
                FCallDone = true;
            }
            FCallCond.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(FCallMutex);
    FCallCond.wait(lock, [this] { return FCallDone || Terminated(); });
    return FCallDone;
}

TDeviceCommThread::TSendResult TDeviceCommThread::SendIfConnected(const QByteArray& frame) {
    // The open check, the log line and the write run in one visit to the main thread: the same steps in the
    // same order, with one thread switch instead of three per attempt.
    TSendResult result = NotConnected;
    const bool logging = FLogging && FLogger;
    RunOnMain([&] {
        if (!FIsConnected || !FIsConnected())
            return;
        if (logging)
            FLogger(QStringLiteral("PC"), frame);
        result = FSend && FSend(frame) ? Sent : SendFailed;
    });
    return result;
}

void TDeviceCommThread::Log(const QString& sender, const QByteArray& text) {
    if (FLogging && FLogger)
        RunOnMain([&] { FLogger(sender, text); });
}

void TDeviceCommThread::run() {
    while (!Terminated()) {
        TOrder order;
        {
            QMutexLocker lock(&FOrderQueueLock);
            if (!FOrderQueue.empty()) {
                order = FOrderQueue.front();
                FOrderQueue.pop_front();
            } else {
                lock.unlock();
                FOrderEvent.Wait();
                continue;
            }
        }
        try {
            ProcessOrder(order);
        } catch (const std::exception& e) {
            Log(QStringLiteral("ERROR"), ClassName(e) + ": " + e.what());
        } catch (...) {
            Log(QStringLiteral("ERROR"), "unknown exception: in the order loop");
        }
    }
}

void TDeviceCommThread::ProcessOrder(TOrder& order) {
    using Clock = std::chrono::steady_clock;
    FComError = false;
    for (int attempt = kAttempts; attempt > 0 && !Terminated(); --attempt) {
        // A reply that came in after its order had given up must not answer this one.
        {
            QMutexLocker lock(&FRXDataLock);
            FRXData.clear();
        }
        FDataEvent.Reset();
        const TSendResult sent = SendIfConnected(order.TXData);
        if (sent == NotConnected)
            break;
        if (sent == Sent) {
            order.Status = TOrder::stSent;
            ++order.TXCount;
        } else {
            FComError = true;
            order.Status = TOrder::stFailed;
            ClearOrders();
        }
        const auto deadline = Clock::now() + std::chrono::milliseconds(FReplyTimeoutMs.load());
        QByteArray line;
        while (Clock::now() < deadline && !Terminated()) {
            line.clear();
            if (!TakeReceivedLine(line)) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (!FDataEvent.WaitFor(left + std::chrono::milliseconds(1))) {
                    Log(QStringLiteral("DEBUG"), "Timeout");
                    continue;
                }
                TakeReceivedLine(line); // nothing there when ClearOrders woke us
            }
            if (line.size() < 5) {
                Log(QStringLiteral("DEBUG"), "Not enough data received");
                continue;
            }
            if (IsReplyLine(line))
                break;
            if (FDebugMsgCB) {
                const QString message = EscapeControlChars(line);
                RunOnMain([&] { FDebugMsgCB(message); });
            }
            // A debug line is never a reply, even when the deadline passes right after it.
            line.clear();
        }
        if (line.size() > 4) {
            const TReplyCheck check = VerifyReply(line);
            if (check.Result == TReplyCheck::Good) {
                order.RXData = check.Text;
                order.Status = TOrder::stAnswered;
                break;
            }
            Log(QStringLiteral("ERROR"), check.ErrorText().toLatin1());
            order.Status = TOrder::stQueued;
        }
    }
    if (Terminated())
        return;
    if (order.Status != TOrder::stAnswered) {
        FComError = true;
        ClearOrders();
        order.Status = TOrder::stFailed;
    }
    if (FFinishedOrderCB)
        RunOnMain([&] { FFinishedOrderCB(order); });
}
