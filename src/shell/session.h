// The session with the instrument that every front end shares: settings, link, connection supervisor,
// status polling and decoding, online state, and the routing of replies to clients by id. No widgets.
#pragma once

#include "clienttable.h"
#include "connectionsupervisor.h"
#include "devicelink.h"
#include "modulehost.h"
#include "statusdecoder.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <chrono>
#include <memory>

class TCommLog;
class TSettingsManager;

// A device window, or a module core driven by a headless front end.
class TSessionClient {
public:
    virtual ~TSessionClient() = default;
    virtual void SetOnOffLine(bool online) = 0;
    virtual void TimerEvent(int interval) = 0;
    virtual void RXData(int status, int tag, const QString& data) = 0;
};

// What the session reports to the front end that shows it. Every call runs on the main thread.
class TSessionView {
public:
    virtual ~TSessionView() = default;
    // The status panel changed; the session has already acted on the view's events (online, messages).
    virtual void StatusViewChanged(const TStatusView& view) { (void)view; }
    virtual void OnlineChanged(bool online) { (void)online; }
    virtual void ShowPort(const QString& port) { (void)port; }
    virtual void PermissionProblem(const QString& port, const QString& advice) { (void)port, (void)advice; }
    virtual void ShowMessageLine(const QString& text, const QColor& colour) = 0;
    virtual void ShowInfo(const QString& text) = 0;
    virtual void ShowAlarmMessage(const QString& text, bool alarm) = 0;
    virtual int Ask(const TQuestion& question) = 0;
    // Every poll tick (50 ms while busy) and every write attempt on an open port.
    virtual void Tick() {}
    virtual void TransmitActivity() {}
    // Whether the view needs the 50 ms tick now (say, a lit transmit indicator).
    virtual bool NeedsTicks() const { return false; }
    // The log file was opened: "Protokolldatei ... geöffnet".
    virtual void ShowLogStatus(const QString& text) { (void)text; }
};

class TSession : public QObject, public TModuleHost, private TSupervisorHost {
    Q_OBJECT
public:
    static constexpr int kTickMs = 50;

    TSession(TSessionView& view, bool serviceMode, TDeviceDiscovery& discovery = DefaultDeviceDiscovery());
    ~TSession() override;

    // TModuleHost
    void SendCommand(int sender, const QString& command, int tag) override;
    bool IsOnline() const override { return FOnline; }
    bool ServiceMode() const override { return FServiceMode; }
    bool TrafficSuspended() const override { return FLink.TrafficSuspended(); }
    const TStatusDecoder& Status() const override { return FDecoder; }
    TSettingsManager& Settings() override { return *FSettings; }
    QString VersionText() const override { return FVersionText; }
    void ShowMessageLine(const QString& text, const QColor& colour) override {
        FView.ShowMessageLine(text, colour);
    }
    void ShowInfo(const QString& text) override { FView.ShowInfo(text); }
    void ShowAlarmMessage(const QString& text, bool alarm) override { FView.ShowAlarmMessage(text, alarm); }
    int Ask(const TQuestion& question) override { return FView.Ask(question); }

    // Starts the communication thread; the timers run from the first ApplyConnectionSettings.
    void Start();
    // Stops the timers, the thread, the log and the port; nothing is called back afterwards.
    void Stop();

    // Both timers off, as while settings are applied.
    void PauseTimers();
    // Applies the connection settings (logging, USB ids; first: forget the instrument), goes offline, resumes
    // the connection and starts the timers.
    void ApplyConnectionSettings(bool first);

    void SetOnOffline(bool online);
    void SuspendConnection();
    void ResumeConnection();
    // The device-state display shows state (the firmware update shows its own while it runs).
    void ShowDeviceState(int state);
    // The front end's display (a module that owns the port for a while shows the port and link state there).
    TSessionView& View() { return FView; }
    // Connects to this instrument next (device selection): suspend, offline, choose, resume.
    void ChooseDevice(const TUSBDev& device);

    // Replies of sender id go to client while the client table marks it open (a minimised window is open).
    void SetClient(int clientID, TSessionClient* client);
    TSessionClient* Client(int clientID) const;
    TClientTable& Clients() { return FClients; }
    // The 50 ms rhythm at once, for a client that has just started to need ticks.
    void WakePolling();

    void ProcessFinishedOrder(const TOrder& order);
    void ShowDeviceDebugMsg(const QString& msg);

    TDeviceLink& Link() { return FLink; }
    TConnectionSupervisor& Supervisor() { return FSupervisor; }
    TStatusDecoder& Decoder() { return FDecoder; }
    TCommLog& CommLog() { return *FCommLog; }
    // Redraws the decoder's language-dependent texts (after a language switch).
    void Retranslate();

private:
    // TSupervisorHost
    bool Online() const override { return FOnline; }
    void GoOffline() override { SetOnOffline(false); }
    void ShowPort(const QString& port) override { FView.ShowPort(port); }
    void Info(const QString& text) override { ShowInfo(text); }
    void PermissionProblem(const QString& port, const QString& advice) override {
        FView.PermissionProblem(port, advice);
    }

    void ApplyStatusView(const TStatusView& view);
    template <typename F> void ForEachOpenClient(F f);
    // Queues a status request unless the same one still waits in the queue (a slow instrument must not
    // pile them up in front of the windows' commands).
    void SendStatusRequest(const char* command);

    void Timer1Timer();
    void Timer2Timer();
    int NextTimer1Interval();
    void ScheduleSupervisor(int ms);

    TSessionView& FView;
    std::unique_ptr<TSettingsManager> FSettings;
    std::unique_ptr<TCommLog> FCommLog;
    TDeviceLink FLink;
    TConnectionSupervisor FSupervisor;
    TStatusDecoder FDecoder;
    TClientTable FClients{};
    std::array<TSessionClient*, ClientCount> FClientObjects{};

    QTimer Timer1;
    QTimer Timer2;
    bool FOnline = false;
    bool FServiceMode = false;
    bool FStopped = false;
    QString FVersionText;
    using TClock = std::chrono::steady_clock;
    TClock::time_point FNextSlow{};
    TClock::time_point FNextFast{};
};
