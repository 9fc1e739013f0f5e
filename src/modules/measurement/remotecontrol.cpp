// The remote control without widgets.
#include "remotecontrol.h"

#include "framing.h"
#include "modulehost.h"
#include "settingsmanager.h"
#include "statusdecoder.h"
#include "textformat.h"
#include "translate.h"

#include <algorithm>

namespace {
// Settings key holding the last started preset, in list-index form.
const QString LastPresetPath = QStringLiteral("Control/LastPreset");
const QString None = QStringLiteral("---");
// The instrument switches off only when the command carries this code (fields 2 and 3).
const QString SwitchOffCode = QStringLiteral("417;382");
// The tag sent with a command comes back with its reply in RXData; only TagStop is compared, in
// OrderFailed.
constexpr int TagPreset = 1; // "GSQ", "SAS" and "SAO"
constexpr int TagStop = 2;
constexpr int TagSequence = 9;
// Minimum gap between two "GMP" polls, on the clock's millisecond scale.
constexpr int PollMs = 1000;
constexpr int StateZeroAdjust = 8;

// Preset 3 named "Winter" gives " 3: Winter".
QString ItemText(const TPreSet& preset) {
    return QString::number(preset.ilfdNr).rightJustified(2, QLatin1Char(' ')) + QStringLiteral(": ") +
           preset.strBez;
}
} // namespace

// An empty clock is replaced by SteadyMilliseconds.
TRemoteControl::TRemoteControl(TModuleHost& host, TRemoteControlView& view, TClock clock)
    : FHost(host), FView(view), FClock(clock ? std::move(clock) : TClock(SteadyMilliseconds)) {}

qint64 TRemoteControl::Now() const {
    return FClock();
}

void TRemoteControl::Show() {
    ReloadPresets();
    // With FNextPoll at 0, the next tick polls at once for any clock reading above 0.
    FNextPoll = 0;
}

void TRemoteControl::ReloadPresets() {
    // The current choice is taken before the lists are cleared, so PresetReply can select it again
    // once the tenth preset arrives.
    if (const std::optional<TPreSet> selected = SelectedPreset()) {
        FRemembered = selected->ilfdNr;
    } else {
        // Stored as the list index, which is the preset number less one while all ten are there.
        const int last = FHost.Settings().GetInt(LastPresetPath);
        // A stored 4 remembers preset 5; anything outside 0..PresetCount-1 remembers none.
        FRemembered = last >= 0 && last < PresetCount ? last + 1 : 0;
    }
    FPresets.clear();
    FItemNumbers.clear();
    FSelected = -1;
    // All requests go out at once; each answer arrives in RXData as "TSQ" and is added by
    // PresetReply.
    for (int n = 1; n <= PresetCount; ++n)
        FHost.SendCommand(ClientID, PresetRequest(n), TagPreset);
    FView.PresetsChanged();
}

void TRemoteControl::TimerEvent(int) {
    const qint64 now = Now();
    // Start and Stop set FNextPoll to the current time, so the next tick after them polls without
    // waiting a full interval.
    if (now <= FNextPoll)
        return;
    if (FHost.IsOnline())
        FHost.SendCommand(ClientID, QStringLiteral("GMP"), TagSequence);
    // Advanced even when offline, so polling resumes one interval after the link returns.
    FNextPoll = now + PollMs;
}

void TRemoteControl::SetOnOffLine(bool online) {
    // Reloads only on a change from disabled to enabled. FControlsEnabled starts true, so the
    // first online report reloads nothing; Show does that.
    if (online && !FControlsEnabled)
        ReloadPresets();
    if (!online) {
        // Whatever was queued is gone with the link.
        FStartsPending = 0;
        FStopsPending = 0;
    }
    FControlsEnabled = online;
    FView.SequenceChanged();
}

QStringList TRemoteControl::Items() const {
    QStringList items;
    // Item numbers run from 1, so number - 1 indexes FPresets.
    for (int number : FItemNumbers)
        items << ItemText(FPresets.at(number - 1));
    return items;
}

void TRemoteControl::Select(int index) {
    FSelected = index >= 0 && index < FItemNumbers.size() ? index : -1;
    FView.PresetsChanged();
}

std::optional<TPreSet> TRemoteControl::SelectedPreset() const {
    if (FSelected < 0 || FSelected >= FItemNumbers.size())
        return std::nullopt;
    return FPresets.at(FItemNumbers.at(FSelected) - 1);
}

TPresetSummaryTexts TRemoteControl::Summary() const {
    const std::optional<TPreSet> p = SelectedPreset();
    if (!p)
        return {None, None, None, None, None, None, None};
    return {CyclesText(*p, TPresetSummary::RemoteControl),
            FormatDuration(p->measuringDur, true),
            FormatDuration(p->pauseDur, true),
            OnOffText(p->autoPoweroff),
            FormatDuration(p->logInterval, false),
            OnOffText(p->logPauses),
            ZeroAdjustText(*p, TPresetSummary::RemoteControl)};
}

void TRemoteControl::Start() {
    // Checked in order: offline, then the operating state, then the selection. Each refusal shows
    // an alarm and sends nothing.
    if (!FHost.IsOnline()) {
        FView.ShowStatus(_("Start nur online möglich"), true);
        return;
    }
    // The status panel's run indicator is lit exactly in this state.
    if (FHost.Status().OperatingState() == StateZeroAdjust) {
        FView.ShowStatus(_("Kein zweiter Start möglich"), true);
        return;
    }
    const std::optional<TPreSet> preset = SelectedPreset();
    if (!preset) {
        FView.ShowStatus(_("Keine Voreinstellung ausgewählt"), true);
        return;
    }
    // Stored as number - 1, the form ReloadPresets reads back.
    FHost.Settings().SetInt(LastPresetPath, preset->ilfdNr - 1);
    FHost.SendCommand(ClientID, QStringLiteral("SAS;%1").arg(preset->ilfdNr), TagPreset);
    // Decreased again by the "TAS" answer in Acknowledge, or zeroed by OrderFailed or by going
    // offline.
    ++FStartsPending;
    FNextPoll = Now();
}

void TRemoteControl::Stop() {
    // Sent without an online check.
    FHost.SendCommand(ClientID, QStringLiteral("SAH"), TagStop);
    ++FStopsPending;
    FNextPoll = Now();
}

void TRemoteControl::SetMode(int mode) {
    // Tag 0 and no pending count: a failed mode change only reaches OrderFailed.
    FHost.SendCommand(ClientID, QStringLiteral("SAM;%1").arg(mode), 0);
}

void TRemoteControl::SwitchOff() {
    // The command is sent only on Yes.
    if (FHost.Ask(TQuestion::YesNo(_("Fernsteuerung"), _("QT552V3 wirklich ausschalten?"),
                                   TQuestion::Question, TQuestion::No)) == TQuestion::Yes)
        FHost.SendCommand(ClientID, QStringLiteral("SAO;") + SwitchOffCode, TagPreset);
}

QString TRemoteControl::SequenceStateText() const {
    // Empty until the first "GMP" answer has been read.
    if (!FSequenceActive)
        return None;
    return *FSequenceActive ? _("aktiv") : _("inaktiv");
}

void TRemoteControl::RXData(int status, int tag, const QString& data) {
    const bool ok = status == TStatusDecoder::ReplyOk;
    // Replies are told apart by their first three characters: TAS start, TSQ preset, TAH stop, TMP
    // sequence state, TAO switch-off.
    const QStringView code = QStringView(data).left(3);
    if (code == u"TAS") {
        Acknowledge(FStartsPending, ok, N_("Probenahme gestartet"), N_("Fehler beim Starten der Probenahme"));
    } else if (code == u"TSQ") {
        if (ok)
            PresetReply(data);
    } else if (code == u"TAH") {
        Acknowledge(FStopsPending, ok, N_("Probenahme gestoppt"), N_("Fehler beim Stoppen der Probenahme"));
    } else if (code == u"TMP") {
        if (ok)
            SequenceReply(data);
    } else if (code == u"TAO") {
        // Field 2 of "TAO" is the result. Nothing is shown when the reply failed or the field is
        // missing.
        const std::optional<int> result = ReplyIntField(data, 2);
        if (ok && result) {
            if (*result == 0)
                FView.ShowStatus(_("QT552V3 wird ausgeschaltet"), false);
            else
                FView.ShowStatus(
                    FormatText(_("Fehler %d beim Ausschalten von QT552V3"), {QString::number(*result)}),
                    true);
        }
    } else if (!ok) {
        // Any other failed reply, including one with no text, counts as a failed order.
        OrderFailed(tag);
    }
}

void TRemoteControl::Acknowledge(int& pending, bool ok, const char* done, const char* failed) {
    // Clamped at 0, so an answer nothing was waiting for does not make the count negative.
    pending = std::max(0, pending - 1);
    FView.ShowStatus(ok ? _(done) : _(failed), !ok);
}

// A failed order brings no reply text; the link drops every order queued after it, so a start or stop still
// waiting for its answer has failed as well.
void TRemoteControl::OrderFailed(int tag) {
    // With only a stop pending, the stop message appears whatever the tag. With a start and a stop
    // pending, a failure tagged TagStop names the stop and any other names the start. With nothing
    // pending, nothing is shown.
    if (FStopsPending > 0 && (tag == TagStop || FStartsPending == 0))
        FView.ShowStatus(_("Fehler beim Stoppen der Probenahme"), true);
    else if (FStartsPending > 0)
        FView.ShowStatus(_("Fehler beim Starten der Probenahme"), true);
    FStartsPending = 0;
    FStopsPending = 0;
}

void TRemoteControl::PresetReply(const QString& data) {
    // ApplyPresetReply gives the preset number it filled in, or 0 when the reply gave none.
    const int number = ApplyPresetReply(data, FPresets);
    if (number == 0)
        return;
    // The list stays in preset order and holds each preset once, so a missing reply leaves no gap between
    // an item and the preset behind it.
    if (!FItemNumbers.contains(number)) {
        qsizetype at = 0;
        // With items 1, 2, 5 and preset 3 arriving, at is 2 and the list becomes 1, 2, 3, 5. A
        // selection at index 2 (preset 5) moves to 3, so the same preset stays selected.
        while (at < FItemNumbers.size() && FItemNumbers.at(at) < number)
            ++at;
        FItemNumbers.insert(at, number);
        if (FSelected >= at)
            ++FSelected;
    }
    // The remembered preset is restored only when preset PresetCount arrives and nothing has been
    // selected meanwhile. If it never arrived, nothing is selected.
    if (number == PresetCount && FSelected < 0 && FRemembered > 0) {
        const qsizetype index = FItemNumbers.indexOf(FRemembered);
        if (index >= 0)
            FSelected = int(index);
    }
    FView.PresetsChanged();
}

void TRemoteControl::SequenceReply(const QString& data) {
    // A reply without field 2 is ignored entirely and changes nothing.
    const std::optional<int> active = ReplyIntField(data, 2);
    if (!active)
        return;
    FSequenceActive = *active == 1;
    if (*FSequenceActive) {
        // A missing cycle or count field keeps that label's previous text.
        if (const std::optional<int> cycle = ReplyIntField(data, 3))
            FSequenceCycle = QString::number(*cycle);
        if (const std::optional<int> count = ReplyIntField(data, 4))
            FSequenceCount = QString::number(*count);
    } else {
        // An inactive sequence shows "---" for cycle and count.
        FSequenceCycle = None;
        FSequenceCount = None;
    }
    FView.SequenceChanged();
}
