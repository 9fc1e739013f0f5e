/*
 * Runs the instrument session shared by every front end. The constructor wires the settings, the
 * comm log, the link's logger and transmit indicator, and two timers. Timer1 polls status and
 * ticks the open clients, choosing its next interval each time; the single-shot Timer2 runs the
 * connection supervisor after whatever delay the supervisor's Tick returns. Finished orders come
 * back through ProcessFinishedOrder, which decodes status replies and routes the other replies to
 * clients by sender id. Online changes pass through SetOnOffline, which informs the view, the
 * decoder and each open client.
 */
#include "session.h"

#include "codepage.h"
#include "commlog.h"
#include "settingscatalogue.h"
#include "settingsmanager.h"
#include "startup.h"
#include "textformat.h"
#include "translate.h"

#include <algorithm>

namespace {
// Online, GIB, GIE and GIO are asked every kSlowPoll and GIS and GID every kFastPoll; offline,
// only a single GID probe is sent at the fast rhythm.
constexpr auto kSlowPoll = std::chrono::seconds(6);
constexpr auto kFastPoll = std::chrono::seconds(1);
// A lost port and a failed order wake the supervisor at once; the presence re-check of a connected
// instrument needs no 5 ms rhythm on top of that.
constexpr int kWatchMs = 250;
} // namespace

TSession::TSession(TSessionView& view, bool serviceMode, TDeviceDiscovery& discovery)
    : FView(view), FSettings(std::make_unique<TSettingsManager>()), FSupervisor(*this, FLink, discovery),
      FDecoder(serviceMode), FServiceMode(serviceMode) {
    // The settings catalogue is built before the comm log is constructed from those settings.
    BuildSettingsCatalogue(*FSettings);
    FCommLog = std::make_unique<TCommLog>(*FSettings);
    FVersionText = ProgramVersionText();
    FCommLog->SetVersionText(FVersionText);
    FCommLog->SetStatusReceiver([this](const QString& text) { FView.ShowLogStatus(text); });
    FLink.SetLogger(
        [this](const QString& sender, const QByteArray& data) { FCommLog->LogLine(sender, FromAnsi(data)); });
    FLink.Port().SetTransmitIndicator([this] {
        FView.TransmitActivity();
        WakePolling();
    });
    // A lost port asks for a supervisor run at once instead of waiting for its scheduled one.
    connect(&FLink.Port(), &TfRS232::portLost, this, [this] { ScheduleSupervisor(0); });
    FSupervisor.SetWatchInterval(kWatchMs);

    // Timer1 is only configured here; it first starts in ApplyConnectionSettings and is restarted
    // at the end of each of its own ticks.
    Timer1.setInterval(kTickMs);
    Timer2.setSingleShot(true);
    Timer2.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &TSession::Timer1Timer);
    connect(&Timer2, &QTimer::timeout, this, &TSession::Timer2Timer);
}

TSession::~TSession() {
    // FStopped makes Stop run once, so after an explicit Stop this call does nothing.
    Stop();
}

void TSession::Start() {
    FStopped = false;
    FLink.Start([this](const TOrder& order) { ProcessFinishedOrder(order); },
                [this](const QString& msg) { ShowDeviceDebugMsg(msg); });
}

void TSession::Stop() {
    if (FStopped)
        return;
    FStopped = true;
    Timer1.stop();
    Timer2.stop();
    FLink.Stop();
    FCommLog->LogClose();
    FLink.Port().PortOpen(QString());
}

void TSession::PauseTimers() {
    Timer1.stop();
    Timer2.stop();
}

void TSession::ApplyConnectionSettings(bool first) {
    // Both timers are held while logging and USB ids change; Timer1 restarts at the end unless the
    // session is stopped, and Timer2 is rescheduled by ResumeConnection.
    PauseTimers();
    FLink.SetLogging(FSettings->GetBool(QStringLiteral("General/Logging")));
    FSupervisor.SetIds(FSettings->GetInt(QStringLiteral("Connection/Main/USB_VID")),
                       FSettings->GetInt(QStringLiteral("Connection/Main/USB_PID")));
    if (first)
        FSupervisor.ResetDevice();
    SetOnOffline(false);
    ResumeConnection();
    if (!FStopped)
        Timer1.start(kTickMs);
}

void TSession::SendCommand(int sender, const QString& command, int tag) {
    FLink.SendCommand(sender, command, tag);
}

// Going online forgets the serial number, queues GIN and zeroes FNextSlow, so the next Timer1 tick
// sends the slow requests at once, and WakePolling brings that tick within kTickMs. Going offline
// shows the decoder's reset panel instead.
void TSession::SetOnOffline(bool online) {
    FOnline = online;
    FView.OnlineChanged(online);
    if (online) {
        FDecoder.ForgetSerialNumber();
        SendCommand(0, QStringLiteral("GIN"), 0);
        FNextSlow = TClock::time_point{};
        WakePolling();
        TStatusView view;
        view.DevStatusShown = true;
        ApplyStatusView(view);
    } else {
        ApplyStatusView(FDecoder.ResetStatusPanel());
    }
    ForEachOpenClient([online](TSessionClient& c) { c.SetOnOffLine(online); });
}

// Stops traffic, clears the queued orders and holds the supervisor; only the view is told it is
// offline, while FOnline is left to SetOnOffline.
void TSession::SuspendConnection() {
    FLink.SetTrafficSuspended(true);
    FLink.ClearOrders();
    FSupervisor.Suspend();
    FView.OnlineChanged(false);
}

// The reverse order of SuspendConnection: the supervisor resumes first, then traffic, and then a
// supervisor run is scheduled at once.
void TSession::ResumeConnection() {
    FSupervisor.Resume();
    FLink.SetTrafficSuspended(false);
    ScheduleSupervisor(0);
}

void TSession::ShowDeviceState(int state) {
    ApplyStatusView(FDecoder.ShowDeviceState(state));
}

void TSession::ChooseDevice(const TUSBDev& device) {
    SuspendConnection();
    // Going offline between suspend and resume tells the clients and the decoder before the new
    // instrument is chosen.
    SetOnOffline(false);
    ShowInfo(FormatText(_("Verbinde zu %s ..."), {device.comPort}));
    FSupervisor.Choose(device);
    ResumeConnection();
}

void TSession::SetClient(int clientID, TSessionClient* client) {
    // Ids outside 0 to ClientCount-1 are ignored; registering a client wakes polling, so its
    // TimerEvent ticks start within kTickMs.
    if (clientID < 0 || clientID >= ClientCount)
        return;
    FClientObjects[clientID] = client;
    if (client)
        WakePolling();
}

TSessionClient* TSession::Client(int clientID) const {
    if (clientID < 0 || clientID >= ClientCount)
        return nullptr;
    return FClientObjects[clientID];
}

template <typename F> void TSession::ForEachOpenClient(F f) {
    // A client may close itself or others from inside a notification: look each one up afresh.
    for (int id = 0; id < ClientCount; ++id)
        if (TSessionClient* c = FClientObjects[id]; c && FClients[id].isOpen)
            f(*c);
}

void TSession::ApplyStatusView(const TStatusView& view) {
    FView.StatusViewChanged(view);
    if (!view.AlarmMessage.isEmpty())
        ShowAlarmMessage(view.AlarmMessage, true);
    if (!view.InfoMessage.isEmpty())
        ShowInfo(view.InfoMessage);
    if (view.GoOnline)
        SetOnOffline(true);
}

void TSession::Retranslate() {
    FView.StatusViewChanged(FDecoder.Retranslated());
}

void TSession::ProcessFinishedOrder(const TOrder& order) {
    // Only answered or failed orders are handled; orders in any other state are dropped here.
    if (order.Status != TOrder::stAnswered && order.Status != TOrder::stFailed)
        return;
    const QString text = FromAnsi(order.RXData);
    // Sender 0 is the session's own status polling; its replies go only to the decoder.
    if (order.Sender == 0) {
        ApplyStatusView(FDecoder.DecodeStatusReply(order.Status, order.TXTag, text, FOnline));
    } else {
        if (TSessionClient* client = Client(order.Sender); client && FClients[order.Sender].isOpen)
            client->RXData(order.Status, order.TXTag, text);
        // A window's own answered reply that contains TIS, TAS or TAH also goes to the decoder, so
        // a status seen through a window's command updates the panel as well.
        if (order.Status == TOrder::stAnswered &&
            (text.contains(QLatin1String("TIS")) || text.contains(QLatin1String("TAS")) ||
             text.contains(QLatin1String("TAH"))))
            ApplyStatusView(FDecoder.DecodeStatusReply(order.Status, order.TXTag, text, FOnline));
    }
    // The worker resets its error flag with the next order, which a window may have queued just now: decide
    // while the failed order is still the last one.
    if (order.Status == TOrder::stFailed && FOnline && FLink.ComError())
        SetOnOffline(false);
}

void TSession::ShowDeviceDebugMsg(const QString& msg) {
    // A "TIM" prefix is dropped together with the one character after it: "TIM hello" shows as
    // "hello".
    const QString text = msg.startsWith(QLatin1String("TIM")) ? msg.mid(4) : msg;
    ShowMessageLine(_("Gerät") + QStringLiteral(": ") + text, Qt::blue);
}

void TSession::SendStatusRequest(const char* command) {
    const QString text = QLatin1String(command);
    if (FLink.IsQueued(0, text))
        return;
    SendCommand(0, text, 0);
}

void TSession::Timer1Timer() {
    // The timer is stopped on entry and started again at the end with a freshly computed interval,
    // so the interval can change on every tick.
    Timer1.stop();
    FView.Tick();
    const auto now = TClock::now();
    if (FOnline && now >= FNextSlow) {
        for (const char* cmd : {"GIB", "GIE", "GIO"})
            SendStatusRequest(cmd);
        FNextSlow = now + kSlowPoll;
    }
    if (now >= FNextFast) {
        if (FOnline) {
            SendStatusRequest("GIS");
            SendStatusRequest("GID");
        } else if (FLink.OrderCount() == 0 && !FLink.TrafficSuspended()) {
            SendCommand(0, QStringLiteral("GID"), 0);
        }
        FNextFast = now + kFastPoll;
    }
    ForEachOpenClient([](TSessionClient& c) { c.TimerEvent(kTickMs); });
    if (!FStopped)
        Timer1.start(NextTimer1Interval());
}

// The 50 ms rhythm is needed only while a client takes ticks or the view wants them; otherwise the next poll
// deadline is the next thing to do, and an idle program stays asleep until then.
int TSession::NextTimer1Interval() {
    bool busy = FView.NeedsTicks();
    // Any open client makes the session busy, whatever that client does with its ticks.
    ForEachOpenClient([&busy](TSessionClient&) { busy = true; });
    if (busy)
        return kTickMs;
    auto next = FNextFast;
    if (FOnline)
        next = std::min(next, FNextSlow);
    // The +1 lands just past the deadline: with FNextFast 400 ms ahead this gives 401; a deadline
    // already passed gives a negative value, which the clamp raises to kTickMs.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - TClock::now()).count() + 1;
    return static_cast<int>(std::clamp<qint64>(ms, kTickMs, 1000));
}

void TSession::WakePolling() {
    // Only shortens a pending wait: with 700 ms left the timer restarts at 50 ms. A stopped or
    // paused timer stays off.
    if (!FStopped && Timer1.isActive() && Timer1.remainingTime() > kTickMs)
        Timer1.start(kTickMs);
}

void TSession::ScheduleSupervisor(int ms) {
    if (FStopped)
        return;
    // A negative delay stops the supervisor. Otherwise an earlier pending run wins: with 100 ms
    // pending, a request for 500 ms is ignored, while a request for 0 ms restarts the timer at
    // once.
    if (ms < 0) {
        Timer2.stop();
        return;
    }
    if (Timer2.isActive() && Timer2.remainingTime() <= ms)
        return;
    Timer2.start(ms);
}

void TSession::Timer2Timer() {
    // The supervisor's Tick returns the delay to its own next run, which is fed straight back into
    // the scheduler.
    ScheduleSupervisor(FSupervisor.Tick());
}
