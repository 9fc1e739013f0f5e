/*
 * Simulates the instrument on a pseudo-terminal served by one worker thread. Start opens the pty
 * through Plug, arms the unplug timer and starts Run, which polls the master and a wake pipe,
 * assembles lines, checks their checksum and hands them to handlers chosen by command letters.
 * Replies get a checksum and are written paced at the configured baud rate; per-event counters
 * decide which replies are dropped or damaged, or preceded by a debug line or noise. Other threads
 * change state under FLock and pass anything touching descriptors to the worker through a task
 * queue and the wake pipe. Plugging writes a device file and unplugging removes it; a mode switch
 * replugs the port as the bootloader, whose bytes go to TSimBootloader.
 */
#include "qt552simulator.h"

#include "framing.h"
#include "simcommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

// A line without end longer than this is garbage; the instrument's buffer would overflow the same way.
constexpr qsizetype MaxInputLine = 1024;
// Tests read the log; a long benchmark run must not grow it without bound.
constexpr qsizetype MaxLoggedLines = 10000;

// A deadline already past clamps to zero, so ppoll returns at once.
timespec ToTimespec(std::chrono::nanoseconds ns) {
    if (ns.count() < 0)
        ns = std::chrono::nanoseconds(0);
    return {static_cast<time_t>(ns.count() / 1000000000), static_cast<long>(ns.count() % 1000000000)};
}

// Serial numbers come from the command line; only harmless characters reach a file name or a file line.
QByteArray FileNamePart(const QByteArray& text) {
    QByteArray out;
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_')
            out.append(c);
    return out;
}

// Control characters become spaces, so a value cannot add lines to the key=value file.
QByteArray SingleLine(const QByteArray& text) {
    QByteArray out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    return out;
}

// Zero-padded to five digits, e.g. 412 gives 00412; larger sums keep all their digits.
QByteArray ChecksumDigits(int sum) {
    return QByteArray::number(sum).rightJustified(5, '0');
}

} // namespace

// Counts start at 1: with Every 3 and First 0 events 3, 6, 9 hit; with Every 3 and First 2 events
// 2, 5, 8 hit. Every <= 0 turns the rule off.
bool IsEveryEvent(const TSimEvery& rule, qint64 count) {
    if (rule.Every <= 0)
        return false;
    const int first = rule.First > 0 ? rule.First : rule.Every;
    return count >= first && (count - first) % rule.Every == 0;
}

// The count advances only while the rule is active, so a disabled rule never accumulates events.
bool TQt552Simulator::TCounter::Hit() {
    return Rule.Every > 0 && IsEveryEvent(Rule, ++Count);
}

// FStarted is set here so Uptime works before Start, which resets it.
TQt552Simulator::TQt552Simulator(const TSimOptions& options)
    : FOptions(options), FState(options.State),
      FBootloader(std::make_unique<TSimBootloader>(options.BootFaults)), FBootMode(options.StartInBootloader),
      FStarted(TClock::now()) {
    SetFaults(options.Faults);
    RegisterBuiltinCommands(*this, options.Seed);
}

TQt552Simulator::~TQt552Simulator() {
    Stop();
}

// Starting while running does nothing and reports success.
bool TQt552Simulator::Start() {
    if (FRunning)
        return true;
    int wake[2];
    // Non-blocking, so Wake never blocks on a full pipe and DrainWake stops once it is empty.
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        SetError(QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    FWakeRead = wake[0];
    FWakeWrite = wake[1];
    FStop = false;
    {
        std::lock_guard lock(FLock);
        FStarted = TClock::now();
    }
    // On a failed plug the pipe is closed again and FRunning stays false, so Start can be called
    // again.
    if (!Plug()) {
        ::close(FWakeRead);
        ::close(FWakeWrite);
        FWakeRead = FWakeWrite = -1;
        return false;
    }
    // Timers are armed before the thread starts, so its first pass sees them.
    ArmCycle(false);
    FRunning = true;
    FThread = std::thread([this] { Run(); });
    // Lets RunOnWorker and RequestMode recognise calls made on the worker itself, which must not
    // wait on their own queue.
    FWorkerId = FThread.get_id();
    return true;
}

void TQt552Simulator::Stop() {
    if (!FRunning)
        return;
    // The worker leaves its loop, runs queued tasks and unplugs; the pipe is closed only after
    // join, so the worker never polls a closed descriptor.
    FStop = true;
    Wake();
    FThread.join();
    FRunning = false;
    FWorkerId = std::thread::id();
    ::close(FWakeRead);
    ::close(FWakeWrite);
    FWakeRead = FWakeWrite = -1;
}

QString TQt552Simulator::ErrorText() const {
    std::lock_guard lock(FLock);
    return FError;
}

void TQt552Simulator::SetError(const QString& text) {
    std::lock_guard lock(FLock);
    FError = text;
}

void TQt552Simulator::SetHandler(const QByteArray& letters, TSimHandler handler) {
    std::lock_guard lock(FLock);
    if (handler)
        FHandlers[letters] = std::move(handler);
    else
        FHandlers.erase(letters);
}

bool TQt552Simulator::HasHandler(const QByteArray& letters) const {
    std::lock_guard lock(FLock);
    return FHandlers.count(letters) > 0;
}

TSimState TQt552Simulator::State() const {
    std::lock_guard lock(FLock);
    return FState;
}

// The change runs while FLock is held, so it must not call members that lock it.
void TQt552Simulator::ModifyState(const std::function<void(TSimState&)>& change) {
    std::lock_guard lock(FLock);
    change(FState);
}

void TQt552Simulator::SetOperatingState(int state) {
    ModifyState([=](TSimState& s) { s.OperatingState = state; });
}
void TQt552Simulator::SetAlarmCode(int code) {
    ModifyState([=](TSimState& s) { s.AlarmCode = code; });
}
void TQt552Simulator::SetBatteryVoltage(double volts) {
    ModifyState([=](TSimState& s) { s.BatteryVoltage = volts; });
}
void TQt552Simulator::SetBatteryCode(int code) {
    ModifyState([=](TSimState& s) { s.BatteryCode = code; });
}
void TQt552Simulator::SetBatteryPercent(int percent) {
    ModifyState([=](TSimState& s) { s.BatteryPercent = percent; });
}
void TQt552Simulator::SetClimateMode(int mode) {
    ModifyState([=](TSimState& s) { s.ClimateMode = mode; });
}
void TQt552Simulator::SetPressureFlag(int flag) {
    ModifyState([=](TSimState& s) { s.PressureFlag = flag; });
}
void TQt552Simulator::SetNetwork(const TSimNetwork& network) {
    ModifyState([&](TSimState& s) { s.Network = network; });
}
void TQt552Simulator::SetVersion(const QByteArray& version) {
    ModifyState([&](TSimState& s) { s.Version = version; });
}
void TQt552Simulator::SetLanguageCount(int count) {
    ModifyState([=](TSimState& s) { s.LanguageCount = count; });
}
void TQt552Simulator::SetIonValues(int negIons, int posIons) {
    ModifyState([=](TSimState& s) {
        s.NegIons = negIons;
        s.PosIons = posIons;
    });
}
void TQt552Simulator::SetVarying(bool varying) {
    ModifyState([=](TSimState& s) { s.Varying = varying; });
}

// A plugged port has its device file rewritten on the worker; the file keeps the name chosen at
// plug time and only its serial line changes.
void TQt552Simulator::SetSerialNo(const QByteArray& serialNo) {
    ModifyState([&](TSimState& s) { s.SerialNo = serialNo; });
    RunOnWorker([this] {
        if (FMaster >= 0)
            WriteDeviceFile();
    });
}

double TQt552Simulator::Uptime() const {
    std::lock_guard lock(FLock);
    return std::chrono::duration<double>(TClock::now() - FStarted).count();
}

void TQt552Simulator::DamageNextReply() {
    std::lock_guard lock(FLock);
    FDamageNext = true;
}

TSimFaults TQt552Simulator::Faults() const {
    std::lock_guard lock(FLock);
    return FFaults;
}

// Replacing the faults also restarts every counter, so First counts from the next event. The lock
// is released before SetPortLocked, which takes it again, and the ioctl runs only when the locked
// flag changed.
void TQt552Simulator::SetFaults(const TSimFaults& faults) {
    const bool lockChanged = [&] {
        std::lock_guard lock(FLock);
        const bool changed = FFaults.PortLocked != faults.PortLocked;
        FFaults = faults;
        FNoReply = {faults.NoReply};
        FBadChecksum = {faults.BadChecksum};
        FDebugLine = {faults.DebugLine};
        FNoise = {faults.Noise};
        return changed;
    }();
    if (lockChanged)
        SetPortLocked(faults.PortLocked);
    // Rearms the timer that belongs to the current plug state.
    if (FRunning)
        RunOnWorker([this] { ArmCycle(FMaster < 0); });
}

// Resets the counter too, so with first 2 the second reply from now on is dropped.
void TQt552Simulator::SetNoReplyEvery(int every, int first) {
    std::lock_guard lock(FLock);
    FFaults.NoReply = {every, first};
    FNoReply = {FFaults.NoReply};
}

void TQt552Simulator::SetBadChecksumEvery(int every, int first) {
    std::lock_guard lock(FLock);
    FFaults.BadChecksum = {every, first};
    FBadChecksum = {FFaults.BadChecksum};
}

void TQt552Simulator::SetDebugLineEvery(int every, int first, const QByteArray& text) {
    std::lock_guard lock(FLock);
    FFaults.DebugLine = {every, first};
    FFaults.DebugText = text;
    FDebugLine = {FFaults.DebugLine};
}

void TQt552Simulator::SetNoiseEvery(int every, int first, const QByteArray& bytes, int gapMs) {
    std::lock_guard lock(FLock);
    FFaults.Noise = {every, first};
    FFaults.NoiseBytes = bytes;
    FFaults.NoiseGapMs = gapMs;
    FNoise = {FFaults.Noise};
}

void TQt552Simulator::SetReplyDelayMs(int ms) {
    std::lock_guard lock(FLock);
    FFaults.ReplyDelayMs = ms;
}

void TQt552Simulator::SetBaudRate(int baud) {
    std::lock_guard lock(FLock);
    FFaults.BaudRate = baud;
}

// Rearms at once, so a pending unplug or replug timer is replaced by one counted from now.
void TQt552Simulator::SetUnplugCycle(double unplugAfterS, double replugAfterS, bool repeat) {
    {
        std::lock_guard lock(FLock);
        FFaults.UnplugAfterS = unplugAfterS;
        FFaults.ReplugAfterS = replugAfterS;
        FFaults.UnplugRepeat = repeat;
    }
    RunOnWorker([this] { ArmCycle(FMaster < 0); });
}

// TIOCSPTLCK on the master locks the slave side, so new opens of the port fail while descriptors
// already open, the keeper among them, stay usable.
void TQt552Simulator::SetPortLocked(bool locked) {
    {
        std::lock_guard lock(FLock);
        FFaults.PortLocked = locked;
    }
    RunOnWorker([this, locked] {
        int value = locked ? 1 : 0;
        if (FMaster >= 0)
            ::ioctl(FMaster, TIOCSPTLCK, &value);
    });
}

// Unplugs on the worker and arms the replug timer; a port that is already unplugged is left alone.
void TQt552Simulator::Unplug() {
    RunOnWorker([this] {
        if (FMaster < 0)
            return;
        UnplugNow();
        ArmCycle(true);
    });
}

// Only sets the deadline and wakes the worker, which sees it on its next pass; it applies only
// while plugged, and the next ArmCycle clears it.
void TQt552Simulator::UnplugAfter(double seconds) {
    {
        std::lock_guard lock(FLock);
        FUnplugAt = TClock::now() +
                    std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(seconds));
    }
    Wake();
}

// ok is written by the worker before RunOnWorker returns; a port that is already plugged counts as
// success.
bool TQt552Simulator::Replug() {
    // Without the thread nobody would serve the new pty or ever remove its file.
    if (!FRunning)
        return false;
    bool ok = true;
    RunOnWorker([this, &ok] {
        if (FMaster >= 0)
            return;
        ok = Plug();
        if (ok)
            ArmCycle(false);
    });
    return ok;
}

// The port name is cleared on unplug, so its presence is the plug state.
bool TQt552Simulator::IsPlugged() const {
    std::lock_guard lock(FLock);
    return !FPortName.isEmpty();
}

QString TQt552Simulator::PortName() const {
    std::lock_guard lock(FLock);
    return FPortName;
}

QString TQt552Simulator::DeviceFilePath() const {
    std::lock_guard lock(FLock);
    return FDeviceFile;
}

void TQt552Simulator::SetPlugCallback(std::function<void(bool, const QString&)> callback) {
    std::lock_guard lock(FLock);
    FPlugCallback = std::move(callback);
}

void TQt552Simulator::AddCommandObserver(std::function<void(const TSimRequest&)> observer) {
    std::lock_guard lock(FLock);
    FObservers.push_back(std::move(observer));
}

void TQt552Simulator::SetTrafficCallback(std::function<void(const QByteArray&)> callback) {
    std::lock_guard lock(FLock);
    FTrafficCallback = std::move(callback);
}

QByteArrayList TQt552Simulator::ReceivedLines() const {
    std::lock_guard lock(FLock);
    return FReceived;
}

int TQt552Simulator::CommandCount() const {
    std::lock_guard lock(FLock);
    return FCommands;
}

int TQt552Simulator::ReplyCount() const {
    std::lock_guard lock(FLock);
    return FReplies;
}

// Resets FLinesHandled too, so WaitForLines counts from this call.
void TQt552Simulator::ClearReceived() {
    std::lock_guard lock(FLock);
    FReceived.clear();
    FCommands = FReplies = FLinesHandled = 0;
}

// Each handled line counts, whether or not it produced a reply; false means the timeout passed
// first.
bool TQt552Simulator::WaitForLines(int n, int timeoutMs) const {
    std::unique_lock lock(FLock);
    return FLinesChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return FLinesHandled >= n; });
}

// Runs on the simulator's thread and waits for it, so only that thread ever touches the descriptors.
void TQt552Simulator::RunOnWorker(const std::function<void()>& task) {
    // Without a thread, or on the worker itself, the task runs inline; queueing it there would
    // wait on a queue only this thread drains.
    if (!FRunning || std::this_thread::get_id() == FWorkerId.load()) {
        task();
        return;
    }
    std::packaged_task<void()> packaged(task);
    std::future<void> done = packaged.get_future();
    {
        std::lock_guard lock(FLock);
        FTasks.push_back(std::move(packaged));
    }
    Wake();
    // Blocks until the worker's RunTasks has executed the task.
    done.wait();
}

void TQt552Simulator::Wake() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(FWakeWrite, &byte, 1); // a full pipe already wakes
}

// With unplugged true the replug timer is armed, otherwise the unplug timer.
void TQt552Simulator::ArmCycle(bool unplugged) {
    // Both timers are cleared first, so only the one for the current state can fire, and a delay
    // of zero or less leaves it unarmed. Example: ReplugAfterS 2.5 while unplugged sets the replug
    // time 2.5 s from now.
    std::lock_guard lock(FLock);
    const auto after = [](double s) {
        return TClock::now() + std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(s));
    };
    FUnplugAt.reset();
    FReplugAt.reset();
    if (unplugged && FFaults.ReplugAfterS > 0)
        FReplugAt = after(FFaults.ReplugAfterS);
    if (!unplugged && FFaults.UnplugAfterS > 0)
        FUnplugAt = after(FFaults.UnplugAfterS);
}

bool TQt552Simulator::Plug() {
    // The message is built before close, so errno still belongs to the failed call.
    const auto fail = [this](const char* what, int master) {
        SetError(QString::fromLocal8Bit(what) + QStringLiteral(": ") +
                 QString::fromLocal8Bit(std::strerror(errno)));
        if (master >= 0)
            ::close(master);
        return false;
    };
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return fail("posix_openpt", -1);
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0)
        return fail("pseudo-terminal", master);
    // The simulator holds the slave open itself, so the master does not report a hangup each time
    // the last client closes the port.
    const int keeper = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keeper < 0)
        return fail(name, master);
    termios tio;
    // Raw mode at 115200 baud; a failed tcgetattr leaves the defaults.
    if (::tcgetattr(keeper, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B115200);
        ::tcsetattr(keeper, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    bool locked;
    {
        std::lock_guard lock(FLock);
        locked = FFaults.PortLocked;
        FPortName = QString::fromLocal8Bit(name);
    }
    // Locked before the device file is written and the callback runs, so no client can open a port
    // meant to be locked.
    if (locked) {
        int value = 1;
        ::ioctl(master, TIOCSPTLCK, &value);
    }
    FMaster = master;
    FKeeper = keeper;
    FInput.clear();
    // Pacing restarts from now, so the backlog of a previous connection is not carried over.
    FInputFreeAt = FOutputFreeAt = TClock::now();
    // Without a device file the plug is undone completely, leaving the simulator unplugged with
    // the error set.
    if (!WriteDeviceFile()) {
        ::close(FKeeper);
        ::close(FMaster);
        FKeeper = FMaster = -1;
        std::lock_guard lock(FLock);
        FPortName.clear();
        return false;
    }
    // Copied under the lock and called outside it, so the callback may itself call locking
    // members.
    std::function<void(bool, const QString&)> callback;
    {
        std::lock_guard lock(FLock);
        callback = FPlugCallback;
    }
    if (callback)
        callback(true, QString::fromLocal8Bit(name));
    return true;
}

// Device file removed before the port goes, so a presence check never sees a file naming a dead port.
void TQt552Simulator::UnplugNow() {
    QString port;
    QString file;
    std::function<void(bool, const QString&)> callback;
    {
        std::lock_guard lock(FLock);
        port = FPortName;
        file = FDeviceFile;
        callback = FPlugCallback;
        FPortName.clear();
        FDeviceFile.clear();
    }
    // The file is removed while the descriptors are still open, which gives the order the comment
    // above promises.
    if (!file.isEmpty())
        QFile::remove(file);
    if (FKeeper >= 0)
        ::close(FKeeper);
    if (FMaster >= 0)
        ::close(FMaster);
    // Set to -1 so Run and WriteOut treat the port as gone.
    FKeeper = FMaster = -1;
    FInput.clear();
    if (callback && !port.isEmpty())
        callback(false, port);
}

// Written to a temporary file and renamed, so a reader never sees half a file.
bool TQt552Simulator::WriteDeviceFile() {
    // No device directory configured means no file, and that counts as success.
    if (FOptions.DeviceDir.isEmpty())
        return true;
    QByteArray serial;
    QString port;
    QString path;
    bool boot;
    {
        std::lock_guard lock(FLock);
        serial = FState.SerialNo;
        port = FPortName;
        path = FDeviceFile;
        boot = FBootMode;
    }
    // The name is chosen once per plug and later rewrites reuse FDeviceFile. Example: serial "A1
    // b" with no configured name gives qt552sim-A1b.device, or boot-qt552sim-A1b.device in
    // bootloader mode.
    if (path.isEmpty()) {
        QString name = FOptions.DeviceFileName;
        if (name.isEmpty()) {
            const QByteArray part = FileNamePart(serial);
            name = QStringLiteral("qt552sim") +
                   (part.isEmpty() ? QString() : QLatin1Char('-') + QString::fromLatin1(part)) +
                   QStringLiteral(".device");
        }
        // The bootloader is another USB device with a file of its own.
        if (boot)
            name = QStringLiteral("boot-") + QFileInfo(name).fileName();
        // fileName() drops any directory part, so the file always lands directly in DeviceDir.
        path = FOptions.DeviceDir + QLatin1Char('/') + QFileInfo(name).fileName();
    }
    QDir().mkpath(FOptions.DeviceDir);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        SetError(file.errorString());
        return false;
    }
    QByteArray text;
    // In bootloader mode the file describes the bootloader's USB identity instead of the
    // configured one.
    text += "vid=" + QByteArray::number(boot ? TSimBootloader::kVid : FOptions.Vid) + '\n';
    text += "pid=" + QByteArray::number(boot ? TSimBootloader::kPid : FOptions.Pid) + '\n';
    text += "serial=" + (boot ? QByteArray(TSimBootloader::kSerial) : SingleLine(serial)) + '\n';
    text += "port=" + QFile::encodeName(port) + '\n';
    text +=
        "product=" + (boot ? QByteArray("QT552V3 Bootloader (simuliert)") : SingleLine(FOptions.Product)) +
        '\n';
    file.write(text);
    // commit renames the temporary file into place; on failure an existing file stays and
    // FDeviceFile keeps its old value.
    if (!file.commit()) {
        SetError(file.errorString());
        return false;
    }
    std::lock_guard lock(FLock);
    FDeviceFile = path;
    return true;
}

void TQt552Simulator::Run() {
    // Paced output sleeps a byte time (87 us at 115200 baud); the default 50 us timer slack would distort it.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    while (!FStop) {
        // Queued tasks run first in each pass, so changes they make to timers or plug state are
        // seen below.
        RunTasks();
        std::optional<TClock::time_point> unplugAt;
        std::optional<TClock::time_point> replugAt;
        {
            std::lock_guard lock(FLock);
            unplugAt = FUnplugAt;
            replugAt = FReplugAt;
        }
        auto now = TClock::now();
        // Each timer fires only in the state it belongs to; each branch restarts the loop so the
        // new state's timer is read afresh.
        if (unplugAt && now >= *unplugAt && FMaster >= 0) {
            UnplugNow();
            ArmCycle(true);
            continue;
        }
        if (replugAt && now >= *replugAt && FMaster < 0) {
            // A failed replug is retried after ReplugAfterS; with ReplugAfterS at zero it is not
            // retried.
            if (Plug())
                ArmCycle(false);
            else
                ArmCycle(true); // try again after the same pause
            continue;
        }
        // Only the timer for the current state bounds the wait; without one, ppoll blocks until
        // input or a wake.
        std::optional<TClock::time_point> next;
        if (unplugAt && FMaster >= 0)
            next = unplugAt;
        if (replugAt && FMaster < 0)
            next = replugAt;
        // The second entry is ignored while unplugged, because nfds is then 1.
        pollfd fds[2] = {{FWakeRead, POLLIN, 0}, {FMaster, POLLIN, 0}};
        timespec timeout{};
        if (next)
            timeout = ToTimespec(*next - now);
        const int nfds = FMaster >= 0 ? 2 : 1;
        // EINTR just restarts the loop; any other ppoll error ends the worker, which then unplugs.
        if (::ppoll(fds, nfds, next ? &timeout : nullptr, nullptr) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            DrainWake();
        if (nfds < 2)
            continue;
        if (fds[1].revents & POLLIN) {
            char buffer[4096];
            // The master is non-blocking, so reads repeat until it would block; they stop early
            // once a line unplugged the port or stop was requested.
            for (;;) {
                const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                HandleInput(buffer, n, TClock::now());
                if (FMaster < 0 || FStop)
                    break;
            }
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
            // Cannot happen while the keeper holds the slave open; never spin if it does.
            SleepUntil(TClock::now() + std::chrono::milliseconds(10));
        }
    }
    RunTasks(); // a caller may be waiting for one
    // Unplugging last removes the device file and closes the pty as the worker ends.
    UnplugNow();
}

void TQt552Simulator::RunTasks() {
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::lock_guard lock(FLock);
            if (FTasks.empty())
                return;
            task = std::move(FTasks.front());
            FTasks.pop_front();
        }
        task();
    }
}

// Example: 115200 baud gives 10e9 / 115200 = 86805 ns per byte; a rate of zero or less turns
// pacing off.
std::chrono::nanoseconds TQt552Simulator::ByteTime() const {
    int baud;
    {
        std::lock_guard lock(FLock);
        baud = FFaults.BaudRate;
    }
    // Start bit, eight data bits, stop bit.
    return baud > 0 ? std::chrono::nanoseconds(10'000'000'000LL / baud) : std::chrono::nanoseconds(0);
}

void TQt552Simulator::HandleInput(const char* data, qsizetype size, TClock::time_point now) {
    if (FBootMode) {
        HandleBootInput(data, size, now);
        return;
    }
    // FInputFreeAt tracks when the latest byte would have finished arriving on a real line, so a
    // burst written at once is treated as spread out.
    const auto byteTime = ByteTime();
    for (qsizetype i = 0; i < size; ++i) {
        // On a real line each byte arrives one byte time after the previous one.
        if (byteTime.count() > 0)
            FInputFreeAt = std::max(FInputFreeAt, now) + byteTime;
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            // CR LF pairs and empty lines never produce an empty command.
            if (FInput.isEmpty())
                continue;
            const QByteArray line = FInput;
            FInput.clear();
            // The line is handled at the time its last byte would have arrived.
            HandleLine(line, byteTime.count() > 0 ? FInputFreeAt : now);
            if (FMaster < 0 || FStop)
                return;
            continue;
        }
        FInput.append(c);
        // An overlong line is discarded and collection restarts, so its tail becomes the start of
        // the next line.
        if (FInput.size() > MaxInputLine)
            FInput.clear();
    }
}

// A line is answered only if it ends in ';' and 1 to 9 digits equal to ComputeChecksum of
// everything up to and including that ';'. Example: for GSQ;3; followed by matching digits,
// Command is GSQ;3, Fields are GSQ and 3, and the handler is looked up by GSQ.
std::optional<QByteArray> TQt552Simulator::Answer(const QByteArray& line) {
    const qsizetype semicolon = line.lastIndexOf(';');
    if (semicolon < 0)
        return std::nullopt;
    const QByteArray digits = line.mid(semicolon + 1);
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    const QByteArray text = line.left(semicolon + 1);
    if (ComputeChecksum(text) != digits.toInt())
        return std::nullopt;
    TSimRequest request;
    request.Command = text.chopped(1);
    request.Fields = request.Command.split(';');
    TSimHandler handler;
    std::vector<std::function<void(const TSimRequest&)>> observers;
    {
        std::lock_guard lock(FLock);
        // Cleared before the handler runs, so only a DamageNextReply made while this command is
        // handled marks its reply.
        FDamageNext = false;
        ++FCommands;
        observers = FObservers;
        const auto found = FHandlers.find(request.Command.left(3));
        if (found != FHandlers.end())
            handler = found->second;
    }
    // Observers see every command with a valid checksum, even one with no handler.
    for (const auto& observer : observers)
        observer(request);
    if (!handler)
        return std::nullopt;
    std::optional<QByteArray> reply = handler(request);
    if (!reply)
        return std::nullopt;
    std::lock_guard lock(FLock);
    // The no-reply counter counts only commands whose handler produced a reply.
    if (FNoReply.Hit())
        return std::nullopt;
    return reply;
}

void TQt552Simulator::HandleLine(const QByteArray& line, TClock::time_point lineEnd) {
    {
        std::lock_guard lock(FLock);
        // At the cap the oldest line is dropped first.
        if (FReceived.size() >= MaxLoggedLines)
            FReceived.removeFirst();
        FReceived.append(line);
    }
    Traffic("<- " + line);
    // Waits until the line has fully arrived; a stop during the wait skips the answer, but the
    // line still counts as handled.
    if (SleepUntil(lineEnd)) {
        if (const std::optional<QByteArray> reply = Answer(line)) {
            TSimFaults faults;
            bool debug, noise, bad;
            {
                std::lock_guard lock(FLock);
                faults = FFaults;
                // These counters advance only for replies about to be sent, so their rules count
                // answered commands.
                debug = FDebugLine.Hit();
                noise = FNoise.Hit();
                const bool damaged = std::exchange(FDamageNext, false);
                bad = FBadChecksum.Hit() || damaged;
                ++FReplies;
            }
            QByteArray frame = *reply;
            if (!frame.endsWith(';'))
                frame.append(';');
            // A damaged frame carries the correct sum plus one, e.g. 00412 becomes 00413.
            frame += ChecksumDigits(ComputeChecksum(frame) + (bad ? 1 : 0)) + "\r\n";
            // Order on the wire: reply delay, optional debug line, optional noise and its gap,
            // then the frame; a failed write or a stop skips the rest.
            bool ok = SleepUntil(TClock::now() + std::chrono::milliseconds(faults.ReplyDelayMs));
            if (ok && debug)
                ok = WriteOut(faults.DebugText + "\r\n");
            if (ok && noise) {
                ok = WriteOut(faults.NoiseBytes) &&
                     SleepUntil(TClock::now() + std::chrono::milliseconds(faults.NoiseGapMs));
            }
            if (ok)
                WriteOut(frame);
        }
    }
    {
        std::lock_guard lock(FLock);
        ++FLinesHandled;
    }
    FLinesChanged.notify_all();
    // A mode switch requested from a handler takes effect only here, after the reply was written
    // and the line counted, so the reply still leaves on the old port.
    if (FPendingMode) {
        const bool boot = *FPendingMode;
        FPendingMode.reset();
        SwitchMode(boot);
    }
}

void TQt552Simulator::HandleBootInput(const char* data, qsizetype size, TClock::time_point now) {
    const auto byteTime = ByteTime();
    for (qsizetype i = 0; i < size; ++i) {
        if (byteTime.count() > 0)
            FInputFreeAt = std::max(FInputFreeAt, now) + byteTime;
        bool run = false;
        // Bytes go to the bootloader one at a time and any answer is written at once; run reports
        // a request to start the application.
        const QByteArray answer = FBootloader->Byte(data[i], run);
        // The answer leaves once the byte before it has fully arrived; WriteOut's own pacing does the waiting,
        // so a reply costs one wake-up, not two.
        if (!answer.isEmpty()) {
            if (byteTime.count() > 0)
                FOutputFreeAt = std::max(FOutputFreeAt, FInputFreeAt);
            if (!WriteOut(answer))
                return;
        }
        // Switching back unplugs the port, so the rest of this input is dropped.
        if (run && FBootloader->Startable()) {
            SwitchMode(false);
            return;
        }
    }
}

void TQt552Simulator::EnterBootloader() {
    RequestMode(true);
}

void TQt552Simulator::LeaveBootloader() {
    RequestMode(false);
}

bool TQt552Simulator::InBootloader() const {
    std::lock_guard lock(FLock);
    return FBootMode;
}

// On the worker the switch waits for the end of the current line; before Start only the flag
// changes, so Plug comes up in that mode; otherwise the worker switches while the caller waits.
void TQt552Simulator::RequestMode(bool bootloader) {
    if (FRunning && std::this_thread::get_id() == FWorkerId.load()) {
        FPendingMode = bootloader;
        return;
    }
    if (!FRunning) {
        std::lock_guard lock(FLock);
        FBootMode = bootloader;
        return;
    }
    RunOnWorker([this, bootloader] { SwitchMode(bootloader); });
}

// Leaves USB and comes back as the other device after the time a real one takes to enumerate.
void TQt552Simulator::SwitchMode(bool bootloader) {
    // Asking for the current mode does nothing. The port comes back after BootSwitchMs through the
    // replug timer, and the unplug timer is cleared so it cannot fire on the new device.
    if (InBootloader() == bootloader)
        return;
    UnplugNow();
    FBootloader->Reset();
    std::lock_guard lock(FLock);
    FBootMode = bootloader;
    FUnplugAt.reset();
    FReplugAt = TClock::now() + std::chrono::milliseconds(FOptions.BootSwitchMs);
}

// False when the simulator is stopping. A wake-up for a task is drained here: the main loop looks at the
// task queue before it polls again.
bool TQt552Simulator::SleepUntil(TClock::time_point until) {
    for (;;) {
        if (FStop)
            return false;
        const auto now = TClock::now();
        if (now >= until)
            return true;
        pollfd fd{FWakeRead, POLLIN, 0};
        const timespec timeout = ToTimespec(until - now);
        // A wake byte only interrupts the sleep and is drained; the loop then checks FStop and the
        // time again.
        if (::ppoll(&fd, 1, &timeout, nullptr) > 0)
            DrainWake();
    }
}

// Empties the pipe fully, so one wake-up covers any number of Wake calls.
void TQt552Simulator::DrainWake() {
    char drain[64];
    while (::read(FWakeRead, drain, sizeof drain) > 0) {
    }
}

// Paced: byte i of a write leaves at start + (i + 1) byte times, as from a UART.
bool TQt552Simulator::WriteOut(const QByteArray& bytes) {
    // An empty write succeeds while plugged; any write fails once unplugged.
    if (FMaster < 0 || bytes.isEmpty())
        return FMaster >= 0;
    Traffic("-> " + bytes);
    const auto byteTime = ByteTime();
    // Starts no earlier than the moment the previous write's last byte would have left, so
    // back-to-back writes never overlap on the simulated line.
    const auto start = std::max(TClock::now(), FOutputFreeAt);
    qsizetype written = 0;
    while (written < bytes.size()) {
        if (FStop)
            return false;
        qsizetype due = bytes.size();
        if (byteTime.count() > 0) {
            // Example at 86805 ns per byte: 200 us after start two bytes are due; when nothing new
            // is due, the thread sleeps until the next byte's time.
            due = std::min<qsizetype>(bytes.size(), (TClock::now() - start) / byteTime);
            if (due <= written) {
                if (!SleepUntil(start + byteTime * (written + 1)))
                    return false;
                continue;
            }
        }
        // Without pacing, everything left is written at once.
        const ssize_t n = ::write(FMaster, bytes.constData() + written, due - written);
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The reader is behind and the pty buffer is full.
        pollfd fds[2] = {{FMaster, POLLOUT, 0}, {FWakeRead, POLLIN, 0}};
        // Waits up to 50 ms for room, also waking for tasks so the stop flag is checked again.
        const timespec slice = ToTimespec(std::chrono::milliseconds(50));
        if (::ppoll(fds, 2, &slice, nullptr) > 0 && (fds[1].revents & POLLIN))
            DrainWake();
    }
    // Records when the last byte finished, as the start point for the next write.
    if (byteTime.count() > 0)
        FOutputFreeAt = start + byteTime * bytes.size();
    return true;
}

// The callback is copied under the lock and called outside it, so it may call locking members.
void TQt552Simulator::Traffic(const QByteArray& text) {
    std::function<void(const QByteArray&)> callback;
    {
        std::lock_guard lock(FLock);
        callback = FTrafficCallback;
    }
    if (callback)
        callback(text);
}
