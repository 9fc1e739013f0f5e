// TRemoteControl, the core of the remote control: the instrument's ten presets for the selection list and
// their summary, starting and stopping a measuring sequence, the operating mode, switching the instrument off
// and the once-a-second sequence state.
#pragma once

#include "moduleclock.h"
#include "preset.h"
#include "session.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TModuleHost;

// What the core reports to its window (or another front end).
class TRemoteControlView {
public:
    virtual ~TRemoteControlView() = default;
    // A message for the window's status line, red when alarm.
    virtual void ShowStatus(const QString& text, bool alarm) = 0;
    // The selection list, the selected entry or the summary changed.
    virtual void PresetsChanged() = 0;
    // The sequence state or the mode actions' availability changed.
    virtual void SequenceChanged() = 0;
};

// The seven summary texts of the selected preset, "---" each when nothing is selected.
struct TPresetSummaryTexts {
    QString Cycles;
    QString MeasuringDur;
    QString PauseDur;
    QString AutoOff;
    QString LogInterval;
    QString LogPauses;
    QString AutoZeroAdjust;
};

// A client of the session: the window forwards its notifications, a headless front end registers it directly.
class TRemoteControl : public TSessionClient {
public:
    static constexpr int ClientID = 2;
    // Operating modes, the tags of the three mode actions.
    enum TMode { ModeStandby = 2, ModeMeasuring = 4, ModeZeroAdjust = 8 };
    using TClock = TModuleClock; // milliseconds; steady when none is given

    TRemoteControl(TModuleHost& host, TRemoteControlView& view, TClock clock = {});

    // The window is shown: presets are reloaded and the sequence state is asked for at the next tick.
    void Show();
    // Asks for the ten presets again; the selected one (or the one last started) is selected again once
    // the tenth has arrived.
    void ReloadPresets();
    // Once a second while the window is visible: "GMP" when online.
    void TimerEvent(int tickMs) override;
    // Reloads the presets when the link comes up after being down.
    void SetOnOffLine(bool online) override;
    void RXData(int status, int tag, const QString& data) override;

    // The selection list: one item per preset that arrived, in preset order.
    QStringList Items() const;
    int Selected() const { return FSelected; }
    // An index outside the list selects nothing.
    void Select(int index);
    // The preset behind the selected item, or nothing.
    std::optional<TPreSet> SelectedPreset() const;
    TPresetSummaryTexts Summary() const;

    void Start();
    void Stop();
    void SetMode(int mode);
    // Asks the user, then sends the switch-off command with the instrument's confirmation code.
    void SwitchOff();

    // The controls are usable (online); the mode actions also need no running sequence.
    bool ControlsEnabled() const { return FControlsEnabled; }
    bool ModesEnabled() const { return FControlsEnabled && FSequenceActive != true; }
    // The sequence labels: "aktiv"/"inaktiv" (translated), current cycle and number of cycles; "---" before
    // the first report.
    QString SequenceStateText() const;
    QString SequenceCycleText() const { return FSequenceCycle; }
    QString SequenceCountText() const { return FSequenceCount; }

private:
    qint64 Now() const;
    void PresetReply(const QString& data);
    void SequenceReply(const QString& data);
    void OrderFailed(int tag);
    // The answer to a start or stop: its message, and one order fewer waiting.
    void Acknowledge(int& pending, bool ok, const char* done, const char* failed);

    TModuleHost& FHost;
    TRemoteControlView& FView;
    TClock FClock;
    TPreSetList FPresets;
    QList<int> FItemNumbers; // the preset number behind each list item
    int FSelected = -1;
    int FRemembered = 0; // the preset number to select again after a reload; 0: none
    qint64 FNextPoll = 0;
    bool FControlsEnabled = true;
    std::optional<bool> FSequenceActive;
    QString FSequenceCycle = QStringLiteral("---");
    QString FSequenceCount = QStringLiteral("---");
    // Starts and stops queued and not yet answered: a failed order carries no reply text to tell them by.
    int FStartsPending = 0;
    int FStopsPending = 0;
};
