// The simulated QT552V3: answers framed commands over a pseudo-terminal, registers itself in the device
// directory while plugged in, and injects the link faults tests need.
#pragma once

#include "bootloader.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct TSimNetwork {
    bool Connected = true;
    bool Dhcp = true;
    QByteArray Ip = "192.168.1.57";
    int Prefix = 24;
    QByteArray Gateway = "192.168.1.1";
};

// What the instrument reports. Texts are wire bytes (Windows-1252).
struct TSimState {
    QByteArray SerialNo = "552V3-0417";
    QByteArray Version = "3.1.14";
    int LanguageCount = 4;
    int OperatingState = 4; // measuring
    int AlarmCode = 0;
    qint64 RunningSeconds = 1234 * 3600 + 56 * 60 + 7; // at start; advances while Varying
    double BatteryVoltage = 3.95;
    int BatteryCode = 4;
    int BatteryPercent = 87;
    double BackupVoltage = 3.02;               // the clock's backup battery
    QByteArray BackupCheckDate = "14.03.2026"; // its last check, "dd.mm.yyyy"
    int ClimateMode = 0;                       // 0 temperature + humidity, 1 temperature only, 2 none
    double Temperature = 22.4;
    QByteArray TemperatureUnit = "\xB0"
                                 "C";
    double Humidity = 45.6;
    QByteArray HumidityUnit = "%";
    int PressureFlag = 1;
    double Pressure = 1013.2;
    TSimNetwork Network;
    int NegIons = 1850;
    int PosIons = 2100;
    int ErrorEntries = 40; // entries in the error memory at start
    // Measurement files at start and records in each, the header record included (datacommands.cpp).
    int DataFiles = 3;
    int DataRecords = 250;
    // Off: every reply is exactly the state above (running time frozen), for tests that compare texts.
    bool Varying = true;
};

// "Every Nth": events First, First + Every, First + 2 * Every, ... counted from when the switch was set.
// Every 0 switches the fault off; First 0 means Every.
struct TSimEvery {
    int Every = 0;
    int First = 0;
};

// Whether the count-th event (counted from 1) is one of rule's.
bool IsEveryEvent(const TSimEvery& rule, qint64 count);

struct TSimFaults {
    TSimEvery NoReply;     // counts accepted commands (good checksum, known command)
    TSimEvery BadChecksum; // counts replies
    TSimEvery DebugLine;   // counts replies; the line goes out before the reply
    TSimEvery Noise;       // counts replies; the bytes go out before the reply
    // Counts "GDR" replies with a record: the instrument's walk moves on, then the reply is damaged.
    TSimEvery DamagedRecord;
    QByteArray DebugText = "TIM;Batterie ok"; // sent as it stands, followed by CR LF
    QByteArray NoiseBytes = QByteArray("\x00\x11\x13\x1b", 4);
    int NoiseGapMs = 0; // silence after the noise, so a receiver can drop a printable fragment
    int ReplyDelayMs = 0;
    int BaudRate = 0;        // 0 unpaced; otherwise 10 bit times per byte, both directions
    double UnplugAfterS = 0; // 0: no unplug cycle
    double ReplugAfterS = 0; // 0: stays unplugged until Replug()
    bool UnplugRepeat = false;
    bool PortLocked = false; // the port exists but every open fails
};

struct TSimOptions {
    int Vid = 1155;
    int Pid = 41657;
    QString DeviceDir;      // empty: not registered anywhere
    QString DeviceFileName; // empty: "qt552sim-<serial>.device"
    QByteArray Product = "QT552V3 (simuliert)";
    quint32 Seed = 552;
    TSimState State;
    TSimFaults Faults;
    TSimBootFaults BootFaults;
    bool StartInBootloader = false; // plugs in as the bootloader, as after "SAR;"
    int BootSwitchMs = 300;         // from leaving USB to coming back as bootloader or instrument
};

// One received command: the command text as the program framed it (without the ";" and checksum that the
// framing adds), and its ";"-separated parts (Fields[0] is the three letters).
struct TSimRequest {
    QByteArray Command;
    QByteArrayList Fields;
};
// Reply text without checksum (a missing trailing ";" is added); nothing means the instrument stays silent.
using TSimHandler = std::function<std::optional<QByteArray>(const TSimRequest&)>;

class TQt552Simulator {
public:
    explicit TQt552Simulator(const TSimOptions& options = {});
    ~TQt552Simulator();
    TQt552Simulator(const TQt552Simulator&) = delete;
    TQt552Simulator& operator=(const TQt552Simulator&) = delete;

    // Plugs in (pty + device file) and starts the thread. Start and Stop belong to one controlling thread.
    bool Start();
    void Stop(); // unplugs: device file removed, pty closed
    QString ErrorText() const;

    // Handlers run on the simulator's thread; setting one while running is safe. An empty handler removes.
    void SetHandler(const QByteArray& letters, TSimHandler handler);
    bool HasHandler(const QByteArray& letters) const;

    // Instrument state, thread-safe.
    TSimState State() const;
    void ModifyState(const std::function<void(TSimState&)>& change);
    void SetOperatingState(int state);
    void SetAlarmCode(int code);
    void SetBatteryVoltage(double volts);
    void SetBatteryCode(int code);
    void SetBatteryPercent(int percent);
    void SetClimateMode(int mode);
    void SetPressureFlag(int flag);
    void SetNetwork(const TSimNetwork& network);
    void SetVersion(const QByteArray& version);
    void SetSerialNo(const QByteArray& serialNo); // rewrites the device file while plugged in
    void SetLanguageCount(int count);
    void SetIonValues(int negIons, int posIons);
    void SetVarying(bool varying);
    // Seconds since Start, for handlers whose values change with time.
    double Uptime() const;
    // From a handler: the reply it returns gets a wrong checksum, as if damaged on the line after the
    // instrument had acted on the command.
    void DamageNextReply();

    // Fault switches, thread-safe; setting one restarts its count.
    TSimFaults Faults() const;
    void SetFaults(const TSimFaults& faults);
    void SetNoReplyEvery(int every, int first = 0);
    void SetBadChecksumEvery(int every, int first = 0);
    void SetDebugLineEvery(int every, int first = 0, const QByteArray& text = "TIM;Batterie ok");
    void SetNoiseEvery(int every, int first = 0, const QByteArray& bytes = QByteArray("\x00\x11\x13\x1b", 4),
                       int gapMs = 0);
    void SetReplyDelayMs(int ms);
    void SetBaudRate(int baud);
    void SetUnplugCycle(double unplugAfterS, double replugAfterS, bool repeat = false);
    void SetPortLocked(bool locked);

    // Plugging, synchronous: when they return the file and the port are gone or there. Replug needs a
    // started simulator.
    void Unplug();
    // Unplugs once, seconds from now, as an instrument that switches itself off; a handler may call it, so
    // its reply still goes out.
    void UnplugAfter(double seconds);
    bool Replug();
    bool IsPlugged() const;
    QString PortName() const;       // the pty slave while plugged in, else empty
    QString DeviceFilePath() const; // while plugged in and registered, else empty

    // The bootloader (firmware update). Enter is called by the "SAR;" handler: once its reply is out, the
    // instrument leaves USB and comes back as the bootloader; the bootloader's run sequence brings the
    // instrument back the same way. From another thread they act at once, before Start they set how it
    // starts.
    TSimBootloader& Bootloader() { return *FBootloader; }
    void EnterBootloader();
    void LeaveBootloader();
    bool InBootloader() const;

    // Called on the simulator's thread at every plug (true, port) and unplug (false, old port).
    void SetPlugCallback(std::function<void(bool plugged, const QString& port)> callback);
    // Called on the simulator's thread before the handler of every command with a good checksum, so state
    // that changes with time (a running sequence) is brought up to date before any reply is made.
    void AddCommandObserver(std::function<void(const TSimRequest& request)> observer);
    // Called on the simulator's thread with "<- line" for every received line and "-> bytes" for output.
    void SetTrafficCallback(std::function<void(const QByteArray& text)> callback);

    // What arrived, for tests: every line (without line end), and how many had a good checksum.
    QByteArrayList ReceivedLines() const;
    int CommandCount() const;
    int ReplyCount() const;
    void ClearReceived();
    // Waits until at least n lines have been handled (answered or dropped); false on timeout.
    bool WaitForLines(int n, int timeoutMs) const;

private:
    using TClock = std::chrono::steady_clock;
    struct TCounter {
        TSimEvery Rule;
        qint64 Count = 0;
        bool Hit();
    };

    void Run();
    void RunTasks();
    void SetError(const QString& text);
    bool Plug();
    void UnplugNow();
    bool WriteDeviceFile();
    void RunOnWorker(const std::function<void()>& task);
    void Wake();
    void DrainWake();
    void HandleInput(const char* data, qsizetype size, TClock::time_point now);
    void HandleLine(const QByteArray& line, TClock::time_point lineEnd);
    std::optional<QByteArray> Answer(const QByteArray& line);
    bool SleepUntil(TClock::time_point until);
    bool WriteOut(const QByteArray& bytes);
    std::chrono::nanoseconds ByteTime() const;
    void ArmCycle(bool unplugged);
    void Traffic(const QByteArray& text);
    void RequestMode(bool bootloader);
    void SwitchMode(bool bootloader);
    void HandleBootInput(const char* data, qsizetype size, TClock::time_point now);

    const TSimOptions FOptions;

    mutable std::mutex FLock; // everything below up to FTasks; never held across I/O or a handler call
    mutable std::condition_variable FLinesChanged;
    TSimState FState;
    TSimFaults FFaults;
    TCounter FNoReply, FBadChecksum, FDebugLine, FNoise;
    bool FDamageNext = false;
    std::map<QByteArray, TSimHandler> FHandlers;
    QByteArrayList FReceived;
    int FCommands = 0;
    int FReplies = 0;
    int FLinesHandled = 0;
    QString FPortName;
    QString FDeviceFile;
    QString FError;
    std::function<void(bool, const QString&)> FPlugCallback;
    std::function<void(const QByteArray&)> FTrafficCallback;
    std::vector<std::function<void(const TSimRequest&)>> FObservers;
    std::deque<std::packaged_task<void()>> FTasks;
    std::unique_ptr<TSimBootloader> FBootloader;
    bool FBootMode = false;
    std::optional<TClock::time_point> FUnplugAt;
    std::optional<TClock::time_point> FReplugAt;
    TClock::time_point FStarted;

    // Simulator thread only (or the controlling thread while it is not running).
    std::thread FThread;
    std::atomic<std::thread::id> FWorkerId;
    std::atomic<bool> FRunning = false;
    std::atomic<bool> FStop = false;
    int FMaster = -1;
    int FKeeper = -1; // our own slave descriptor: the master never sees a hang-up between client opens
    int FWakeRead = -1;
    int FWakeWrite = -1;
    QByteArray FInput;
    std::optional<bool> FPendingMode; // switched to once the reply being sent is out
    std::optional<TClock::time_point> FLineStart;
    TClock::time_point FInputFreeAt;
    TClock::time_point FOutputFreeAt;
};
