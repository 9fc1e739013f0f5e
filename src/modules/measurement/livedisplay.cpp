// The live measurement display without widgets.
#include "livedisplay.h"

#include "framing.h"
#include "inifile.h"
#include "modulehost.h"
#include "settingsmanager.h"
#include "settingstexts.h"
#include "statusdecoder.h"
#include "textformat.h"
#include "translate.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {
// Both keys are read from and written to the host's settings tree; the interval is stored in
// seconds and turned into milliseconds only when the next poll is scheduled.
const QString IntervalPath = QStringLiteral("MeasurementDisplay/UpdateInterval");
const QString EnabledPath = QStringLiteral("MeasurementDisplay/Enabled");
// A mask, not a shift count: Measuring() tests the operating state's low byte against the value 4.
constexpr int MeasuringBit = 4;

// An empty optional means no reply has set the value yet; otherwise the locale adds its group
// separators, e.g. 1234567 becomes "1,234,567" in an English locale.
QString ValueText(const std::optional<qint32>& value) {
    return value ? QLocale().toString(qlonglong(*value)) : QStringLiteral("---");
}
} // namespace

TLiveDisplay::TLiveDisplay(TModuleHost& host, TClock clock)
    : FHost(host), FClock(clock ? std::move(clock) : TClock(SteadyMilliseconds)) {}

qint64 TLiveDisplay::Now() const {
    return FClock();
}

void TLiveDisplay::Show() {
    FEnabled = FHost.Settings().GetBool(EnabledPath);
    FHistory.clear();
    FNextPoll = 0;
}

void TLiveDisplay::Close() {
    FHost.Settings().SetBool(EnabledPath, FEnabled);
}

void TLiveDisplay::SetEnabled(bool on) {
    FEnabled = on;
    if (on)
        ClearGraph();
}

double TLiveDisplay::Interval() const {
    return double(FHost.Settings().GetFloat(IntervalPath));
}

QString TLiveDisplay::IntervalText() const {
    return FormatLocaleFloat(FHost.Settings().GetFloat(IntervalPath), 2);
}

TLiveDisplay::TEntry TLiveDisplay::EnterInterval(const QString& text) {
    long double value = 0;
    // Commas become dots so both separators are accepted, e.g. "0,5" parses as 0.5.
    if (!ParseIniFloat(QString(text).replace(QLatin1Char(','), QLatin1Char('.')), value))
        return {false, _("Keine gültige Zahl")};
    // In double, as the limit is written: 0.1 read in long double lies just below it.
    if (double(value) < MinInterval)
        return {false,
                FormatText(_("Wert muss größer oder gleich %f sein"), {FormatLocaleFloat(MinInterval, 2)})};
    // The settings tree has the last word (an upper limit); its reason is shown like ours.
    QString refused;
    if (!FHost.Settings().SetFloat(IntervalPath, value, refused))
        return {false, refused};
    // Samples already taken were spaced by the old interval, so they are dropped rather than drawn
    // against the new time labels.
    ClearGraph();
    return {true, QString()};
}

void TLiveDisplay::ClearGraph() {
    FHistory.clear();
    FNextPoll = Now();
}

bool TLiveDisplay::Measuring() const {
    return (FHost.Status().OperatingState() & 0xFF & MeasuringBit) != 0;
}

void TLiveDisplay::TimerEvent(int tickMs) {
    if (!FHost.IsOnline() || !FEnabled || !Measuring())
        return;
    const qint64 now = Now();
    // A negative tick counts as 0. Worked example with a 100 ms tick and FNextPoll at 1000: at now
    // 960, 960 + 50 = 1010 is not below 1000, so the poll goes out; at now 940, 990 is below 1000,
    // so it waits.
    if (now + std::max(0, tickMs) / 2 < FNextPoll)
        return;
    FHost.SendCommand(ClientID, QStringLiteral("GMV"), 0);
    // The next poll is scheduled from the time of this one, e.g. an interval of 0.5 s gives now +
    // 500.
    FNextPoll = now + qint64(std::llround(Interval() * 1000.0));
}

bool TLiveDisplay::TakeReply(int status, int tag, const QString& data) {
    Q_UNUSED(tag);
    // The tag is ignored. Any reply that is not OK or does not start with "TMV" is left for other
    // clients.
    if (status != TStatusDecoder::ReplyOk || !data.startsWith(QLatin1String("TMV")))
        return false;
    // Fields 3 and 6 carry the values and fields 4 and 7 the range indices. A field that fails to
    // parse keeps its earlier value in the sample.
    if (const std::optional<int> neg = ReplyIntField(data, 3)) {
        FCurrent.negMW = *neg;
        FNegShown = *neg;
    }
    FCurrent.negMB = ReplyIntField(data, 4).value_or(FCurrent.negMB);
    if (const std::optional<int> pos = ReplyIntField(data, 6)) {
        FCurrent.posMW = *pos;
        FPosShown = *pos;
    }
    FCurrent.posMB = ReplyIntField(data, 7).value_or(FCurrent.posMB);
    // The history never exceeds MaxSamples: the oldest sample goes before the new one is appended.
    if (FHistory.size() >= TLiveGraph::MaxSamples)
        FHistory.removeFirst();
    FHistory.append(FCurrent);
    return true;
}

QString TLiveDisplay::NegText() const {
    return ValueText(FNegShown);
}

QString TLiveDisplay::PosText() const {
    return ValueText(FPosShown);
}

int FitPoints(const std::function<bool(int)>& fits) {
    int points = 84;
    // If no size fits, the steps run 84, 80 … 60, then 56, 54 … 40, then 38, 37 … 10, 9. The loop
    // returns 9, and fits(9) is never tried.
    while (!fits(points) && points >= 10) {
        if (points >= 60)
            points -= 4;
        else if (points >= 40)
            points -= 2;
        else
            points -= 1;
    }
    return points;
}
