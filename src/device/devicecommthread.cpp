#include "devicecommthread.h"

#include "framing.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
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

// "class: message" of the exception being handled, for the "ERROR" log line.
QByteArray CurrentExceptionText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return ClassName(e) + ": " + e.what();
    } catch (...) {
        return "unknown exception: no message";
    }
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

TDeviceCommThread::~TDeviceCommThread() {
    Stop();
}

void TDeviceCommThread::SetPort(std::function<bool()> isConnected,
                                std::function<bool(const QByteArray&)> send) {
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
    // Only the worker can tell a reply from a stale one, but a debug line needs no order: handing it on here
    // keeps every one, in order, also those that arrive while idle or right behind a reply.
    if (line.size() >= 5 && !IsReplyLine(line)) {
        DeliverDebugLine(line);
        return;
    }
    {
        QMutexLocker lock(&FRXDataLock);
        if (FRXData.size() >= kMaxPendingLines)
            FRXData.pop_front();
        FRXData.push_back(line);
    }
    FDataEvent.Set();
}

void TDeviceCommThread::DeliverDebugLine(const QByteArray& line) {
    if (!FDebugMsgCB || Terminated())
        return;
    try {
        FDebugMsgCB(EscapeControlChars(line));
    } catch (...) {
        const QByteArray error = CurrentExceptionText();
        if (FLogging && FLogger) {
            try {
                FLogger(QStringLiteral("ERROR"), error);
            } catch (...) {
            }
        }
    }
}

bool TDeviceCommThread::IsQueued(int sender, const QByteArray& frame) const {
    QMutexLocker lock(&FOrderQueueLock);
    return std::any_of(FOrderQueue.begin(), FOrderQueue.end(),
                       [&](const TOrder& o) { return o.Sender == sender && o.TXData == frame; });
}

bool TDeviceCommThread::Idle() const {
    QMutexLocker lock(&FOrderQueueLock);
    return FOrderQueue.empty() && !FWorking;
}

int TDeviceCommThread::OrderCount() const {
    QMutexLocker lock(&FOrderQueueLock);
    return static_cast<int>(FOrderQueue.size());
}

void TDeviceCommThread::Stop() {
    if (!isRunning() && !Terminated())
        return;
    FTerminated->store(true);
    std::shared_ptr<TMainCall> call;
    {
        std::lock_guard lock(FCallMutex);
        call = FCurrentCall;
    }
    if (call) {
        std::lock_guard lock(call->Mutex);
        call->Cond.notify_all();
    }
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

int TDeviceCommThread::RunOnMain(std::function<int()> fn) {
    if (Terminated())
        return -1;
    auto call = std::make_shared<TMainCall>();
    call->Fn = std::move(fn);
    {
        std::lock_guard lock(FCallMutex);
        FCurrentCall = call;
    }
    // The application object outlives this one, so the posted call is neither dropped nor left touching a
    // freed receiver when the link is stopped and freed while the call sits in a modal question's event loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [call, terminated = FTerminated] {
            int result = -1;
            QByteArray error;
            if (!terminated->load()) {
                try {
                    result = call->Fn();
                } catch (...) {
                    error = CurrentExceptionText();
                }
            }
            {
                std::lock_guard lock(call->Mutex);
                call->Result = result;
                call->Error = error;
                call->Done = true;
            }
            call->Cond.notify_all();
        },
        Qt::QueuedConnection);
    int result = -1;
    QByteArray error;
    {
        std::unique_lock lock(call->Mutex);
        call->Cond.wait(lock, [&] { return call->Done || Terminated(); });
        if (call->Done) {
            result = call->Result;
            error = call->Error;
        }
    }
    {
        std::lock_guard lock(FCallMutex);
        FCurrentCall.reset();
    }
    if (!error.isEmpty())
        Log(QStringLiteral("ERROR"), error);
    return Terminated() ? -1 : result;
}

TDeviceCommThread::TSendResult TDeviceCommThread::SendIfConnected(const QByteArray& frame) {
    // The open check, the log line and the write run in one visit to the main thread: the same steps in the
    // same order, with one thread switch instead of three per attempt.
    const bool logging = FLogging && FLogger;
    const int result =
        RunOnMain([isConnected = FIsConnected, send = FSend, logger = FLogger, logging, frame] {
            if (!isConnected || !isConnected())
                return int(NotConnected);
            if (logging)
                logger(QStringLiteral("PC"), frame);
            return int(send && send(frame) ? Sent : SendFailed);
        });
    return result < 0 ? NotConnected : TSendResult(result);
}

void TDeviceCommThread::Log(const QString& sender, const QByteArray& text) {
    if (!FLogging || !FLogger)
        return;
    // A logger that throws is not logged again: that would only throw once more.
    RunOnMain([logger = FLogger, sender, text] {
        try {
            logger(sender, text);
        } catch (...) {
        }
        return 0;
    });
}

void TDeviceCommThread::run() {
    while (!Terminated()) {
        TOrder order;
        {
            QMutexLocker lock(&FOrderQueueLock);
            if (!FOrderQueue.empty()) {
                order = FOrderQueue.front();
                FOrderQueue.pop_front();
                FWorking = true;
            } else {
                lock.unlock();
                FOrderEvent.Wait();
                continue;
            }
        }
        try {
            ProcessOrder(order);
        } catch (...) {
            Log(QStringLiteral("ERROR"), CurrentExceptionText());
        }
        QMutexLocker lock(&FOrderQueueLock);
        FWorking = false;
    }
}

void TDeviceCommThread::ProcessOrder(TOrder& order) {
    using Clock = std::chrono::steady_clock;
    FComError = false;
    for (int attempt = kAttempts; attempt > 0 && !Terminated(); --attempt) {
        // A reply that came in after its order had given up must not answer this one (debug lines are not
        // held here, so none is lost).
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
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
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
            // Debug lines never get here (HandleRXData hands them on), and never count as a reply.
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
        RunOnMain([callback = FFinishedOrderCB, order] {
            callback(order);
            return 0;
        });
}
