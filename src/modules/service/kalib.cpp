// The adjustment data core: commands, input checks and reply decoding of the calibration group.
#include "kalib.h"

#include "modulehost.h"
#include "servicereply.h"
#include "textformat.h"
#include "translate.h"

#include <QLocale>

#include <chrono>
#include <cmath>
#include <limits>

namespace {
// Hours and month/year texts go into the command as typed: only what the fields' filters let through, so
// a pasted ";" cannot add a field.
bool AllDigits(const QString& text, const QString& extra = {}) {
    // QChar::isDigit also accepts non-ASCII digits, so the code below 128 limits it to 0-9;
    // characters listed in extra are also allowed.
    for (QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && !extra.contains(c))
            return false;
    return true;
}

// QString::number always writes a '.' point whatever the locale, e.g. 12.3456 with 3 decimals
// gives "12.346".
QString WireDecimal(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}
} // namespace

TKalib::TKalib(TModuleHost& host, TClock clock) : TFieldCore(host, ClientID), FClock(std::move(clock)) {}

// The injected clock is used when set, which lets the re-read delay be driven by hand; otherwise
// steady_clock milliseconds.
qint64 TKalib::Now() const {
    if (FClock)
        return FClock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Returns false so a write can end with "return Refuse(...)": the field turns red, the status line
// shows the reason as an error and the field gets the focus.
bool TKalib::Refuse(TField red, const QString& text) {
    Mark({red}, TFieldState::Failed);
    Status(text, true);
    Focus(red);
    return false;
}

void TKalib::EditLastServiceDate(const QDate& date) {
    FLastServiceDate = date;
    FFields[LastWartungDatum].State = TFieldState::Normal;
    Changed();
}

void TKalib::ChooseOutputItem(int output, int item) {
    // Only the lowest bit selects the output, so 3 counts as output 1.
    FOutputItem[output & 1] = item;
}

// Reads --------------------------------------------------------------------------------------------------

void TKalib::ReadLastWartung() {
    // Each read sends its command, marks the fields it fills as pending until RXData decodes the
    // TCx reply, and clears the status line.
    Send(QStringLiteral("GCL"), TagRead);
    Mark({LastWartungStunden, LastWartungDatum}, TFieldState::Pending);
    Status({}, false);
}

void TKalib::ReadNextWartung() {
    Send(QStringLiteral("GCD"), TagRead);
    Mark({NextWartungStunden, NextWartungDatum}, TFieldState::Pending);
    Status({}, false);
}

void TKalib::ReadAkku() {
    Send(QStringLiteral("GCB"), TagRead);
    Mark({Akku}, TFieldState::Pending);
    Status({}, false);
}

void TKalib::ReadBaro() {
    Send(QStringLiteral("GCA"), TagRead);
    Mark({BaroIst, BaroOffset}, TFieldState::Pending);
    Status({}, false);
}

void TKalib::Read5V() {
    Send(QStringLiteral("GCV"), TagRead);
    Mark({V5}, TFieldState::Pending);
    Status({}, false);
}

void TKalib::ReadStrom() {
    Send(QStringLiteral("GCI"), TagRead);
    Mark({Strom, StromOffset}, TFieldState::Pending);
    Status({}, false);
}

void TKalib::ReadRTC() {
    Send(QStringLiteral("GIB"), TagRead);
    // The battery verdict stays hidden until the TIB reply decides it anew.
    FVerdict = VerdictHidden;
    Mark({RTCVoltage, RTCDatum}, TFieldState::Pending);
    Status({}, false);
}

// Sent with tag 0 and, unlike the other reads, the status line is left as it is.
void TKalib::ReadStellwerte() {
    Send(QStringLiteral("GCC"), 0);
    Send(QStringLiteral("GCO"), 0);
    Send(QStringLiteral("GCF"), 0);
    Mark({ServoClosed, ServoOpen, Fan}, TFieldState::Pending);
}

void TKalib::ReadAnaOut(int output) {
    output &= 1;
    Send(QStringLiteral("GCE;%1").arg(output), TagRead);
    if (output == 0)
        Mark({AnaOutNegVoltage, AnaOutNegIncr}, TFieldState::Pending);
    else
        Mark({AnaOutPosVoltage, AnaOutPosIncr}, TFieldState::Pending);
    Status({}, false);
}

// The four GCM commands cover polarity;range 0;0 to 1;1; no field is marked pending here.
void TKalib::ReadMessJust() {
    for (const char* command : {"GCM;0;0", "GCM;0;1", "GCM;1;0", "GCM;1;1"})
        Send(QString::fromLatin1(command), TagRead);
    Status({}, false);
}

// Each read clears the status line; Read5V and ReadStrom are not part of this group.
void TKalib::ReadAll() {
    ReadNextWartung();
    ReadLastWartung();
    ReadAkku();
    ReadBaro();
    ReadRTC();
    ReadStellwerte();
    ReadAnaOut(0);
    ReadAnaOut(1);
    ReadMessJust();
    Status({}, false);
}

void TKalib::StartRTCCheck() {
    Send(QStringLiteral("SAB"), TagRead);
    // TimerEvent reads GIB once this time has passed, 3000 ms after SAB was sent.
    FReReadDue = Now() + RTCReReadMs;
    FVerdict = VerdictHidden;
    Mark({RTCVoltage, RTCDatum}, TFieldState::Pending);
}

void TKalib::StartTouchAdjustment() {
    Send(QStringLiteral("SAT"), TagRead);
}

// Writes -------------------------------------------------------------------------------------------------

bool TKalib::SetLastWartung() {
    const QString hours = FFields[LastWartungStunden].Text.trimmed();
    if (hours.isEmpty() || !AllDigits(hours))
        return Refuse(LastWartungStunden, _("Service-Stundenangabe ist ungültig"));
    // The date comes from the picker, not from a field text, as day.month.four-digit year.
    Send(QStringLiteral("SCL;%1;%2").arg(FLastServiceDate.toString(QStringLiteral("dd.MM.yyyy")), hours),
         TagWrite);
    Mark({LastWartungDatum, LastWartungStunden}, TFieldState::Queued);
    return true;
}

bool TKalib::SetNextWartung() {
    const QString hours = FFields[NextWartungStunden].Text.trimmed();
    const QString date = FFields[NextWartungDatum].Text.trimmed();
    if (hours.isEmpty() || !AllDigits(hours))
        return Refuse(NextWartungStunden, _("Service-Stundenangabe ist ungültig"));
    // The date text may hold only digits and '/'.
    if (date.isEmpty() || !AllDigits(date, QStringLiteral("/")))
        return Refuse(NextWartungDatum, _("Service-Datum ist ungültig"));
    Send(QStringLiteral("SCD;%1;%2").arg(date, hours), TagWrite);
    Mark({NextWartungDatum, NextWartungStunden}, TFieldState::Queued);
    return true;
}

bool TKalib::SetAkku() {
    const std::optional<double> volts = ParseTypedDecimal(FFields[Akku].Text);
    if (!volts)
        return Refuse(Akku, _("Spannungswert ist ungültig"));
    Send(QStringLiteral("SCB;") + WireDecimal(*volts, 3), TagWrite);
    Mark({Akku, AkkuOffset}, TFieldState::Queued);
    return true;
}

bool TKalib::Set5V() {
    const std::optional<double> volts = ParseTypedDecimal(FFields[V5].Text);
    if (!volts)
        return Refuse(V5, _("Spannungswert ist ungültig"));
    Send(QStringLiteral("SCV;") + WireDecimal(*volts, 3), TagWrite);
    Mark({V5, V5Offset}, TFieldState::Queued);
    return true;
}

bool TKalib::SetBaro() {
    // The wire unit is 0.1 mbar; rounded on the typed digits, so 1013,35 is a true half.
    const std::optional<qint64> tenths = ParseTypedScaled(FFields[BaroIst].Text, 1);
    // The magnitude must fit an int before it is put into the command.
    if (!tenths || std::abs(*tenths) > std::numeric_limits<int>::max())
        return Refuse(BaroIst, _("Luftdruckwert ist ungültig"));
    Send(QStringLiteral("SCA;%1").arg(*tenths), TagWrite);
    Mark({BaroIst}, TFieldState::Queued);
    return true;
}

bool TKalib::SetStrom() {
    const std::optional<qint64> mA = ParseTypedInteger(FFields[Strom].Text);
    if (!mA || std::abs(*mA) > std::numeric_limits<int>::max())
        return Refuse(Strom, _("Stromwert ist ungültig"));
    // Only the magnitude is sent: -20 typed goes out as SCI;20.
    Send(QStringLiteral("SCI;%1").arg(std::abs(*mA)), TagWrite);
    Mark({Strom}, TFieldState::Queued);
    return true;
}

bool TKalib::SaveStellwert(TField field) {
    // Any field other than ServoClosed and ServoOpen is treated as Fan, both for the command and
    // for the field read.
    const char* command = field == ServoClosed ? "SCC;%1" : field == ServoOpen ? "SCO;%1" : "SCF;%1";
    if (field != ServoClosed && field != ServoOpen)
        field = Fan;
    const std::optional<int> value = ParseTypedInt(FFields[field].Text);
    if (!value)
        return Refuse(field, _("Stellwert is ungültig"));
    Send(QString::fromLatin1(command).arg(*value), TagWrite);
    Mark({field}, TFieldState::Queued);
    return true;
}

bool TKalib::SetAnaOut(int output) {
    output &= 1;
    const TField field = output == 0 ? AnaOutNegVoltage : AnaOutPosVoltage;
    const std::optional<double> volts = ParseTypedDecimal(FFields[field].Text);
    // 0 to 11 V, both ends included.
    if (!volts || *volts < 0 || *volts > AnaOutMaxVolts)
        return Refuse(field, _("Analogausgangsspannung ist ungültig"));
    // Example: output 1 with 5.5 typed sends SCE;1;5.500.
    Send(QStringLiteral("SCE;%1;%2").arg(output).arg(WireDecimal(*volts, 3)), TagWrite);
    Mark({field}, TFieldState::Queued);
    return true;
}

bool TKalib::SetOutputLevel(int output) {
    output &= 1;
    const int item = FOutputItem[output];
    if (item < 0 || item > 2) {
        Status(_("Keine Spannung ausgewählt"), true);
        return false;
    }
    // Items 0, 1 and 2 give 0, 5 and 10 V. Both outputs' levels go out together, so with output 0
    // still at 0, item 2 on output 1 sends SMA;0.000;10.000.
    FOutputLevel[output] = item * 5.0;
    Send(QStringLiteral("SMA;%1;%2").arg(WireDecimal(FOutputLevel[0], 3), WireDecimal(FOutputLevel[1], 3)),
         TagWrite);
    return true;
}

bool TKalib::SetMessJust(int tag) {
    // Example: tag 3 selects MessJustPosHigh and sends SCM;1;1;value.
    tag &= 3;
    const TField field = TField(MessJustNegLow + tag);
    const std::optional<int> value = ParseTypedInt(FFields[field].Text);
    if (!value)
        return Refuse(field, _("Justagewert ist ungültig"));
    if (*value < -MessJustLimit || *value > MessJustLimit)
        return Refuse(field, FormatText(_("Justagewert muss zwischen %d und %d liegen"),
                                        {QString::number(-MessJustLimit), QString::number(MessJustLimit)}));
    Send(QStringLiteral("SCM;%1;%2;%3").arg(tag / 2).arg(tag % 2).arg(*value), 0);
    Status({}, false);
    return true;
}

// Replies ------------------------------------------------------------------------------------------------

void TKalib::RXData(int status, int, const QString& data) {
    // Only status 10 counts as a good reply; any other status turns the reply's fields red.
    const bool ok = status == 10;
    const QString code = ReplyCode(data);
    // Fills the fields from the decoded texts when the reply is valid; otherwise only colours them red.
    const auto apply = [&](std::initializer_list<std::pair<TField, std::optional<QString>>> values) {
        bool valid = ok;
        for (const auto& v : values)
            valid = valid && v.second.has_value();
        for (const auto& [field, text] : values) {
            if (valid)
                FFields[field].Text = *text;
            FFields[field].State = valid ? TFieldState::Valid : TFieldState::Failed;
        }
        Changed();
        return valid;
    };
    const auto number = [](std::optional<int> v) {
        return v ? std::optional<QString>(QString::number(*v)) : std::nullopt;
    };
    const auto decimal = [](std::optional<double> v, int decimals) {
        return v ? std::optional<QString>(ScreenDecimal(*v, decimals)) : std::nullopt;
    };

    if (code == QLatin1String("TCL")) {
        const std::optional<QDate> date = ReplyDate(data, 2);
        // The date field gets an empty text since the picker shows the date; FLastServiceDate
        // changes only when the whole reply was valid, which also guarantees date holds a value.
        if (apply({{LastWartungDatum, date ? std::optional<QString>(QString()) : std::nullopt},
                   {LastWartungStunden, number(ReplyInt(data, 3))}}))
            FLastServiceDate = *date;
        Changed();
    } else if (code == QLatin1String("TCD")) {
        apply({{NextWartungDatum, ReplyText(data, 2)}, {NextWartungStunden, number(ReplyInt(data, 3))}});
    } else if (code == QLatin1String("TCB")) {
        apply({{Akku, decimal(ReplyDecimal(data, 2), 1)}, {AkkuOffset, number(ReplyInt(data, 3))}});
    } else if (code == QLatin1String("TCV")) {
        apply({{V5, decimal(ReplyDecimal(data, 2), 3)}, {V5Offset, number(ReplyInt(data, 3))}});
    } else if (code == QLatin1String("TCI")) {
        const std::optional<int> mA = ReplyInt(data, 2);
        // "%3d" pads to three places, so 7 shows as "  7".
        apply({{Strom, mA ? std::optional<QString>(QString::asprintf("%3d", *mA)) : std::nullopt},
               {StromOffset, number(ReplyInt(data, 3))}});
    } else if (code == QLatin1String("TCA")) {
        const std::optional<int> tenths = ReplyInt(data, 2);
        // The reply is in tenths of a mbar: 10134 shows as 1013.4.
        apply({{BaroIst, tenths ? decimal(*tenths / 10.0, 1) : std::nullopt},
               {BaroOffset, number(ReplyInt(data, 3))}});
    } else if (code == QLatin1String("TCE")) {
        const std::optional<int> output = ReplyInt(data, 2);
        // An empty optional compares unequal to both 0 and 1, so a missing output number also
        // returns here before it is dereferenced.
        if (output != 0 && output != 1)
            return; // nothing to tell which output's fields it concerns
        const TField incr = *output == 0 ? AnaOutNegIncr : AnaOutPosIncr;
        const TField volts = *output == 0 ? AnaOutNegVoltage : AnaOutPosVoltage;
        // The voltage field keeps its text; passing it as a present value lets its colour follow
        // the decoded increment alone.
        const QString keep = FFields[volts].Text;
        apply({{incr, number(ReplyInt(data, 3))}, {volts, keep}});
    } else if (code == QLatin1String("TCC") || code == QLatin1String("TCO") || code == QLatin1String("TCF")) {
        const TField field = code == QLatin1String("TCC")   ? ServoClosed
                             : code == QLatin1String("TCO") ? ServoOpen
                                                            : Fan;
        apply({{field, number(ReplyInt(data, 2))}});
    } else if (code == QLatin1String("TCM")) {
        const std::optional<int> polarity = ReplyInt(data, 2);
        const std::optional<int> range = ReplyInt(data, 3);
        if ((polarity != 0 && polarity != 1) || (range != 0 && range != 1))
            return;
        // The index is polarity * 2 + range, the same order as SetMessJust's tags.
        apply({{TField(MessJustNegLow + *polarity * 2 + *range), number(ReplyInt(data, 4))}});
    } else if (code == QLatin1String("TIB")) {
        const std::optional<double> volts = ReplyDecimal(data, 7);
        const std::optional<QDate> date = ReplyDate(data, 8);
        const QString dateText = date ? QLocale().toString(*date, QLocale::ShortFormat) : QString();
        if (!apply({{RTCVoltage, decimal(volts, 2)},
                    {RTCDatum, date ? std::optional<QString>(dateText) : std::nullopt}}))
            return;
        // volts holds a value here because apply succeeded; exactly 2.5 V already means renew.
        FVerdict = *volts <= BackupRenewVolts ? BatteryRenew : BatteryOk;
        Changed();
        if (FVerdict == BatteryRenew)
            Status(_("Backupbatterie erneuern - Prüfung am ") + dateText, true);
        else
            Status(_("Backupbatterie ist ok - Prüfung am ") + dateText, false);
    }
}

void TKalib::TimerEvent() {
    // While offline the re-read stays scheduled and runs at the first tick after going online.
    if (FReReadDue && FHost.IsOnline() && Now() >= *FReReadDue) {
        FReReadDue.reset();
        ReadRTC();
    }
}

void TKalib::SetOnOffLine(bool online) {
    // The output levels restart at 0 on every change of connection; FailPending is called only
    // when going offline.
    FOutputLevel = {0, 0};
    if (!online)
        FailPending();
}
