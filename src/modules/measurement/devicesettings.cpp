// The device settings core: poll, replies, set commands with their checks, presets and preset files.
#include "devicesettings.h"

#include "codepage.h"
#include "framing.h"
#include "inifile.h"
#include "presetfile.h"
#include "settingsmanager.h"
#include "statusdecoder.h"
#include "textformat.h"
#include "translate.h"

#include <QLocale>

namespace {
// The sixteen reads of every poll, in this order.
const char* const ReadCommands[] = {"GSB", "GSD", "GST", "GSV", "GSS", "GSY", "GSI",   "GSL",
                                    "GSZ", "GSC", "GSN", "GSH", "GSP", "GID", "GSA;0", "GSA;1"};

// RXData decodes a reply only when its status equals this value; with any other status it returns
// an empty view.
constexpr int ReplyOk = 10;
// These bounds are what CheckLogInterval passes to ParseDuration. Preset log intervals use the
// TPresetLimits bounds instead.
constexpr int MinLogInterval = 1;
constexpr int MaxLogInterval = 43200;

// Four parts of one to three decimal digits, each 0..255: what the instrument takes as an IPv4 address.
bool IsDottedAddress(const QString& text) {
    // "1.2.3" gives three parts and is refused; "1..2.3" gives four parts, one of them empty,
    // which the loop refuses.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        // Four or more digits are refused even when the value is small, so "0001" fails.
        if (part.isEmpty() || part.size() > 3)
            return false;
        // Only digits pass, so signs and spaces never reach toInt. After this check, toInt always
        // succeeds.
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        // "256" fails here, while "010" passes as 10.
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

// The text is trimmed first, so " 42 " gives 42. Empty, non-numeric or out-of-range text gives
// nullopt.
std::optional<int> ToInt(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// "a<sep>b<sep>c" as three integers.
std::optional<std::array<int, 3>> Triple(const QString& text, QChar separator) {
    // Any count of parts other than three fails, so "12.05" gives nullopt. Each part goes through
    // ToInt, so spaces around a number are allowed.
    const QStringList parts = text.split(separator);
    if (parts.size() != 3)
        return std::nullopt;
    std::array<int, 3> values{};
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> v = ToInt(parts.at(i));
        if (!v)
            return std::nullopt;
        values[i] = *v;
    }
    return values;
}

// This takes a UCS-4 code point, as SendHostname does, so characters outside the basic plane are
// tested whole.
bool IsLetterOrDigit(uint c) {
    return QChar::isLetter(c) || QChar::isDigit(c);
}

// One rule per preset duration: its input form, its bounds and the TPreSet member that stores the
// seconds. SetPresetDuration and PresetDurationText both read the same rule.
struct TDurationRule {
    TDurationForm Form;
    int Minimum;
    int Maximum;
    int TPreSet::*Member;
};

// ZeroAdjustInterval leaves the switch through break and reaches the final return. Any value
// outside the enum lands there too, so a rule is always returned.
TDurationRule RuleOf(TPresetDuration which) {
    using L = TPresetLimits;
    switch (which) {
    case TPresetDuration::Measuring:
        return {TDurationForm::Minutes, L::MinPhase, L::MaxPhase, &TPreSet::measuringDur};
    case TPresetDuration::Pause:
        return {TDurationForm::Minutes, L::MinPhase, L::MaxPhase, &TPreSet::pauseDur};
    case TPresetDuration::LogInterval:
        return {TDurationForm::Seconds, L::MinLogInterval, L::MaxLogInterval, &TPreSet::logInterval};
    case TPresetDuration::ZeroAdjustInterval:
        break;
    }
    return {TDurationForm::Minutes, L::MinZeroAdjust, L::MaxZeroAdjust, &TPreSet::zeroAdjustInterval};
}
} // namespace

// N_ only marks these texts for translation; they are translated where they are shown.
const char* const TDeviceSettings::TimeFormats[2] = {N_("12 Stunden"), N_("24 Stunden")};
const char* const TDeviceSettings::DateFormats[2] = {N_("Monat/Tag/Jahr"), N_("Tag.Monat.Jahr")};
// The rates are kept as text; SendBaud sends the chosen entry as it is.
const QStringList TDeviceSettings::BaudRates = {"1200",  "2400",  "4800",  "9600",
                                                "19200", "38400", "57600", "115200"};

// The clock defaults to the system's current local date and time.
TDeviceSettings::TDeviceSettings(TModuleHost& host, TDeviceSettingsOwner& owner)
    : FHost(host), FOwner(owner), FClock([] { return QDateTime::currentDateTime(); }) {}

// Send does not check the link; callers that must not send offline check IsOnline first.
void TDeviceSettings::Send(const QString& command, int tag) {
    FHost.SendCommand(ClientID, command, tag);
}

// When the host is offline the command is dropped, not queued.
void TDeviceSettings::SendIfOnline(const QString& command, int tag) {
    if (FHost.IsOnline())
        Send(command, tag);
}

// An invalid FNextPoll makes the next TimerEvent a full poll.
void TDeviceSettings::Restart() {
    FNextPoll = QDateTime();
}

// Only the change from offline to online restarts the poll; repeated online notices leave the
// schedule as it is.
void TDeviceSettings::SetOnOffLine(bool online) {
    if (online && !FOnline)
        Restart();
    FOnline = online;
}

// A full poll asks for every language name, the sixteen reads and all presets, and it returns
// true. Otherwise the sixteen reads go out only once now is past FNextPoll, and the method returns
// false.
bool TDeviceSettings::TimerEvent() {
    if (!FHost.IsOnline())
        return false;
    const QDateTime now = Now();
    const bool full = !FNextPoll.isValid();
    // When now equals FNextPoll the method still waits, so the reads go out on the first tick
    // strictly after it.
    if (!full && now <= FNextPoll)
        return false;
    if (full)
        for (int i = 0; i < FHost.Status().LanguageCount(); ++i)
            Send(QStringLiteral("GIL;") + QString::number(i), TagPoll);
    for (const char* command : ReadCommands)
        Send(QLatin1String(command), TagPoll);
    if (full) {
        // Presets are emptied before the requests go out. HasPreset stays false for each index
        // until its TSQ reply rebuilds the entry.
        FPresets.clear();
        for (int n = 1; n <= PresetCount; ++n)
            Send(PresetRequest(n), TagPoll);
    }
    // The next poll is counted from now, not from the missed FNextPoll, so a late timer does not
    // cause a burst of polls.
    FNextPoll = now.addSecs(PollSeconds);
    return full;
}

// Each reply fills only the view fields of its own code; all other fields keep their defaults. The
// tag is ignored.
TDeviceSettingsView TDeviceSettings::RXData(int status, int, const QString& data) {
    TDeviceSettingsView view;
    if (status != ReplyOk)
        return view;
    // Both "GSA;0" and "GSA;1" are answered with TSA; field 2 tells the points apart.
    const QString code = data.left(3);
    const auto integer = [&](int field) { return ReplyIntField(data, field); };
    const auto text = [&](int field) { return ReplyField(data, field); };
    if (code == QLatin1String("TSB")) {
        view.Brightness = integer(2);
    } else if (code == QLatin1String("TSD")) {
        // The date comes as day.month.year. An impossible calendar day leaves Date unset.
        if (const auto dmy = Triple(text(2).value_or(QString()), QLatin1Char('.'))) {
            // QDate takes year, month and day, so the triple is used in reverse order.
            const QDate date((*dmy)[2], (*dmy)[1], (*dmy)[0]);
            if (date.isValid())
                view.Date = date;
        }
    } else if (code == QLatin1String("TST")) {
        if (const auto hms = Triple(text(2).value_or(QString()), QLatin1Char(':'))) {
            const QTime time((*hms)[0], (*hms)[1], (*hms)[2]);
            // Out-of-range values such as 25:00:00 leave Time unset.
            if (QTime::isValid((*hms)[0], (*hms)[1], (*hms)[2]))
                view.Time = time;
        }
    } else if (code == QLatin1String("TSV")) {
        view.TouchVolume = integer(2);
        view.SignalVolume = integer(3);
    } else if (code == QLatin1String("TSS")) {
        // Only 1 counts as on; any other integer is off, and an unparsable field leaves the value
        // unset.
        if (const std::optional<int> v = integer(2))
            view.AlarmTone = *v == 1;
    } else if (code == QLatin1String("TSY")) {
        view.DateFormat = integer(2);
    } else if (code == QLatin1String("TSI")) {
        // The false argument selects the seconds form, the same form PresetDurationText uses for
        // the log interval.
        if (const std::optional<int> v = integer(2))
            view.LogInterval = FormatDuration(*v, false);
    } else if (code == QLatin1String("TSL")) {
        view.Language = integer(2);
    } else if (code == QLatin1String("TSZ")) {
        view.TimeFormat = integer(2);
    } else if (code == QLatin1String("TSC")) {
        // The rate is rebuilt from the integer, so a leading zero disappears and the text matches
        // the BaudRates entries.
        if (const std::optional<int> v = integer(2))
            view.Baud = QString::number(*v);
    } else if (code == QLatin1String("TSN")) {
        if (const std::optional<int> v = integer(2))
            view.Dhcp = *v == 1;
        // TSN carries, in order, the DHCP flag, the address, the prefix length and the gateway.
        view.IpAddress = text(3);
        view.PrefixLength = integer(4);
        view.Gateway = text(5);
    } else if (code == QLatin1String("TSH")) {
        view.Hostname = text(2);
    } else if (code == QLatin1String("TSP")) {
        view.Port = integer(2);
    } else if (code == QLatin1String("TSA")) {
        // The point, the ions and the millivolts must all parse; otherwise Analog stays unset.
        const std::optional<int> point = integer(2), ions = integer(3), millivolts = integer(4);
        if (point && ions && millivolts) {
            // For example, 5000 mV gives "5.000" for the voltage and twice that, "10.0", for the
            // current; a German locale gives "5,000" and "10,0".
            const double volts = *millivolts / 1000.0;
            const QLocale locale;
            view.Analog =
                TDeviceSettingsView::TAnalogPoint{*point == 0 ? 0 : 1, locale.toString(volts, 'f', 3), *ions,
                                                  locale.toString(2 * volts, 'f', 1)};
        }
    } else if (code == QLatin1String("TIL")) {
        // Index 0 starts a new list, and each name is appended in arrival order. The whole list is
        // reported only on the reply whose index is LanguageCount minus one; with three languages
        // that is the reply for index 2.
        const std::optional<int> index = integer(2);
        if (index) {
            if (*index == 0)
                FLanguages.clear();
            FLanguages << text(3).value_or(QString());
            if (*index + 1 == FHost.Status().LanguageCount())
                view.Languages = FLanguages;
        }
    } else if (code == QLatin1String("TSQ")) {
        // ApplyPresetReply updates FPresets and returns the preset number for the view.
        view.PresetNumber = ApplyPresetReply(data, FPresets);
    }
    return view;
}

void TDeviceSettings::SendBrightness(int position) {
    SendIfOnline(QStringLiteral("SSB;%1").arg(position), TagUser);
}

void TDeviceSettings::SendTouchVolume(int position) {
    // Touch and signal volume share SSV. Each setter puts its position in its own field and 99 in
    // the other.
    SendIfOnline(QStringLiteral("SSV;%1;99").arg(position), TagUser);
}

void TDeviceSettings::SendSignalVolume(int position) {
    SendIfOnline(QStringLiteral("SSV;99;%1").arg(position), TagUser);
}

void TDeviceSettings::SendLanguage(int position) {
    SendIfOnline(QStringLiteral("SSL;%1").arg(position), TagUser);
}

void TDeviceSettings::SendTimeFormat(int position) {
    SendIfOnline(QStringLiteral("SSZ;%1;99").arg(position), TagUser);
}

void TDeviceSettings::SendDateFormat(int position) {
    SendIfOnline(QStringLiteral("SSY;%1;99").arg(position), TagUser);
}

// The text is sent as it is, with no check.
void TDeviceSettings::SendBaud(const QString& text) {
    SendIfOnline(QStringLiteral("SSC;") + text, TagUser);
}

void TDeviceSettings::SendAlarmTone(bool on) {
    SendIfOnline(QStringLiteral("SSS;%1").arg(on ? 1 : 0), TagUser);
}

// Both replies come back through RXData as TSD and TST and fill Date and Time.
void TDeviceSettings::ReadClock() {
    SendIfOnline(QStringLiteral("GSD"), TagUser);
    SendIfOnline(QStringLiteral("GST"), TagUser);
}

void TDeviceSettings::SendClock(const QDate& date, const QTime& time) {
    // The day.month.year and 24-hour forms match what RXData parses from TSD and TST.
    SendIfOnline(QStringLiteral("SSD;") + date.toString(QStringLiteral("dd.MM.yyyy")), TagUser);
    SendIfOnline(QStringLiteral("SST;") + time.toString(QStringLiteral("HH:mm:ss")), TagUser);
}

void TDeviceSettings::SyncClock() {
    const QDate today = Now().date();
    SendClock(today, Now().time()); // the time read again, as late as possible
}

TDurationResult TDeviceSettings::CheckLogInterval(const QString& text) {
    const TDurationResult r = ParseDuration(text, MinLogInterval, TDurationForm::Seconds, MaxLogInterval);
    FOwner.ShowStatus(r.Alarm, !r.Valid);
    return r;
}

// The check runs even when offline, so the user still sees its alarm; nothing is sent offline.
bool TDeviceSettings::SendLogInterval(const QString& text) {
    const TDurationResult r = CheckLogInterval(text);
    if (!r.Valid || !FHost.IsOnline())
        return false;
    Send(QStringLiteral("SSI;") + QString::number(r.Seconds), TagUser);
    return true;
}

bool TDeviceSettings::SendNetwork(bool dhcp, const QString& ip, const QString& prefix,
                                  const QString& gateway) {
    // When offline, no check runs and no alarm is shown. Otherwise the first failing field raises
    // its alarm and stops the send. The address is checked even when DHCP is chosen.
    if (!FHost.IsOnline())
        return false;
    if (!IsDottedAddress(ip)) {
        Alarm(_("IP-Adresse ist ungültig."));
        return false;
    }
    const std::optional<int> length = ToInt(prefix);
    if (!length) {
        Alarm(_("Subnetzprefixlänge ist ungültig"));
        return false;
    }
    // "33" is refused; "-1" parses and is then refused by this range check.
    if (*length < 0 || *length > 32) {
        Alarm(_("Subnetzpräfixlänge muss zwischen 0 und 32 liegen."));
        return false;
    }
    if (!IsDottedAddress(gateway)) {
        Alarm(_("Gateway-Adresse ist ungültig"));
        return false;
    }
    // The parsed length is sent, so " 24 " goes out as "24".
    Send(QStringLiteral("SSN;%1;%2;%3;%4").arg(dhcp ? 1 : 0).arg(ip).arg(*length).arg(gateway), TagCommand);
    return true;
}

bool TDeviceSettings::SendHostname(const QString& typed) {
    // An empty name skips every check and, when online, goes out as a bare "SSH;".
    const QString name = typed.trimmed();
    if (!name.isEmpty()) {
        const QList<uint> chars = name.toUcs4();
        bool valid = true;
        // The first- and last-character checks do not stop early, so both alarms can be shown
        // before the return.
        if (!QChar::isLetter(chars.first())) {
            Alarm(_("Erstes Zeichen muss ein Buchstabe sein"));
            valid = false;
        }
        if (!IsLetterOrDigit(chars.last())) {
            Alarm(_("Letztes Zeichen muss ein Buchstabe oder eine Ziffer sein"));
            valid = false;
        }
        // The loop stops before the last character, which is tested above. It breaks at the first
        // bad character, so "a_b" raises one alarm for "_".
        for (qsizetype i = 0; i + 1 < chars.size(); ++i)
            if (!IsLetterOrDigit(chars.at(i)) && chars.at(i) != uint(U'-')) {
                Alarm(_("Hostname darf nur aus Buchstaben, Ziffern und Bindestrichen bestehen"));
                valid = false;
                break;
            }
        if (!valid)
            return false;
    }
    if (!FHost.IsOnline())
        return false;
    Send(QStringLiteral("SSH;") + name, TagCommand);
    return true;
}

bool TDeviceSettings::SendCommPort(const QString& text) {
    // Unparsable text or an offline host returns false without an alarm. The range refuses MinPort
    // itself but allows MaxPort.
    const std::optional<int> port = ToInt(text);
    if (!port || !FHost.IsOnline())
        return false;
    if (*port <= MinPort || *port > MaxPort) {
        Alarm(FormatText(_("Port muss zwischen %d und %d liegen"),
                         {QString::number(MinPort), QString::number(MaxPort)}));
        return false;
    }
    Send(QStringLiteral("SSP;") + QString::number(*port), TagCommand);
    return true;
}

bool TDeviceSettings::SendCommPassword(const QString& password, const QString& repeat) {
    return SendPassword("SSK;", password, repeat);
}

bool TDeviceSettings::SendFtpPassword(const QString& password, const QString& repeat) {
    return SendPassword("SSF;", password, repeat);
}

// The checks run in order: link, match, semicolon, code page, then confirmation for an empty
// password. The link is checked again after the question, since it may drop while the dialog is
// open.
bool TDeviceSettings::SendPassword(const char* prefix, const QString& password, const QString& repeat) {
    if (!FHost.IsOnline())
        return false;
    if (password != repeat) {
        Alarm(_("Die eingegebenen Passwörter stimmen nicht überein."));
        return false;
    }
    // ";" separates the fields of a command, so it would split the password.
    if (password.contains(QLatin1Char(';'))) {
        Alarm(_("Das Passwort darf kein Semikolon (;) enthalten."));
        return false;
    }
    // A character the instrument's code page lacks would go out as "?" and set another password.
    if (!FitsAnsi(password)) {
        Alarm(_("Das Passwort enthält Zeichen, die das Gerät nicht kennt."));
        return false;
    }
    if (password.isEmpty()) {
        if (FHost.Ask(TQuestion::YesNo(
                _("Geräteeinstellungen"),
                _("Beim Setzen eines leeren Passworts wird die Abfrage deaktiviert.\r\nFortsetzen?"))) !=
                TQuestion::Yes ||
            !FHost.IsOnline())
            return false;
    }
    Send(QLatin1String(prefix) + password, TagCommand);
    return true;
}

std::optional<double> TDeviceSettings::CheckNumber(const QString& text, double max, const char* invalid,
                                                   const char* range) {
    bool ok = false;
    // The text is parsed in the default locale, so "5,5" is read as 5.5 under a German locale.
    // Empty text is refused even though it is trimmed. The bounds 0 and max are both inclusive.
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (text.trimmed().isEmpty() || !ok) {
        Alarm(_(invalid));
        return std::nullopt;
    }
    if (value < 0 || value > max) {
        Alarm(_(range));
        return std::nullopt;
    }
    return value;
}

// For example, "7.5" V gives "15.0".
std::optional<QString> TDeviceSettings::CurrentForVoltage(const QString& voltage) {
    const std::optional<double> v = CheckNumber(voltage, 10, N_("Spannungswert ist ungültig"),
                                                N_("Spannung muss zwischen 0 V und 10 V liegen"));
    if (!v)
        return std::nullopt;
    return QLocale().toString(2 * *v, 'f', 1);
}

// For example, "15" mA gives "7.500".
std::optional<QString> TDeviceSettings::VoltageForCurrent(const QString& current) {
    const std::optional<double> c = CheckNumber(current, 20, N_("Stromwert ist ungültig"),
                                                N_("Strom muss zwischen 0 mA und 20 mA liegen"));
    if (!c)
        return std::nullopt;
    return QLocale().toString(*c / 2, 'f', 3);
}

bool TDeviceSettings::CheckIons(const QString& ions) {
    const std::optional<int> v = ToInt(ions);
    if (!v) {
        Alarm(_("Ionenwert ist ungültig"));
        return false;
    }
    if (*v < 0 || *v > MaxIons) {
        Alarm(_("Ionenkonzentration muss zwischen 0 kIonen und 40.000 kIonen liegen"));
        return false;
    }
    return true;
}

bool TDeviceSettings::SendAnalogPoint(int point, const QString& voltage, const QString& ions) {
    // The range checks of leaving the edits again: a click on the button can follow a refused edit.
    const std::optional<double> v = CheckNumber(voltage, 10, N_("Spannungswert ist ungültig"),
                                                N_("Spannung muss zwischen 0 V und 10 V liegen"));
    if (!v || !CheckIons(ions))
        return false;
    // For example, 2.3456 V becomes 2345.6 and is rounded to 2346 mV. CheckIons has already parsed
    // the same ions text, so ToInt succeeds again below.
    const qint64 millivolts = qRound64(*v * 1000);
    Send(QStringLiteral("SSA;%1;%2;%3").arg(point == 0 ? 0 : 1).arg(*ToInt(ions)).arg(millivolts),
         TagCommand);
    return true;
}

bool TDeviceSettings::HasPreset(int index) const {
    // Indexes start at 0 and preset numbers at 1, so index 2 needs FPresets[2].ilfdNr == 3.
    return index >= 0 && index < FPresets.size() && FPresets.at(index).ilfdNr == index + 1;
}

void TDeviceSettings::SetPresetCycles(int index, int cycles) {
    if (HasPreset(index))
        FPresets[index].cycleCount = cycles;
}

// flag points to the boolean member of TPreSet to change.
void TDeviceSettings::SetPresetFlag(int index, bool TPreSet::*flag, bool on) {
    if (HasPreset(index))
        FPresets[index].*flag = on;
}

// When the preset exists, the status line is always updated. The call returns the reformatted text
// on success and nullopt on a failed parse.
std::optional<QString> TDeviceSettings::SetPresetDuration(int index, TPresetDuration which,
                                                          const QString& text) {
    if (!HasPreset(index))
        return std::nullopt;
    const TDurationRule rule = RuleOf(which);
    const TDurationResult r = ParseDuration(text, rule.Minimum, rule.Form, rule.Maximum);
    FOwner.ShowStatus(r.Alarm, !r.Valid);
    if (!r.Valid)
        return std::nullopt;
    // The parsed seconds are stored in the member the rule names.
    FPresets[index].*rule.Member = r.Seconds;
    return PresetDurationText(FPresets.at(index), which);
}

QString TDeviceSettings::PresetDurationText(const TPreSet& preset, TPresetDuration which) {
    const TDurationRule rule = RuleOf(which);
    return FormatDuration(preset.*rule.Member, rule.Form == TDurationForm::Minutes);
}

// The name is stored locally before the link check, so it stays changed even when offline; the
// method then returns false.
bool TDeviceSettings::SavePreset(int index, const QString& name) {
    if (!HasPreset(index))
        return false;
    if (name.isEmpty()) {
        Alarm(_("Keine Bezeichnung angegeben"));
        return false;
    }
    // This clears any earlier alarm on the status line.
    FOwner.ShowStatus(QString(), false);
    FPresets[index].strBez = name;
    if (!FHost.IsOnline())
        return false;
    Send(BuildPresetCommand(FPresets.at(index)), TagCommand);
    return true;
}

bool TDeviceSettings::ExportPresets(const QString& fileName) {
    TPreSetList loaded;
    for (const TPreSet& p : FPresets)
        if (p.ilfdNr >= 1) // an entry whose reply never came has no number and no section
            loaded << p;
    QString error;
    if (ExportPresetFile(fileName, loaded, error))
        return true;
    Alarm(FormatText(_("Datei %s konnte nicht geschrieben werden: %s"), {fileName, error}));
    return false;
}

bool TDeviceSettings::ConfirmImport() {
    return FHost.Ask(TQuestion::YesNo(
               _("Voreinstellungen importieren"),
               _("Die aktuellen Voreinstellungen werden beim Import überschrieben.\r\n\r\nFortfahren?"),
               TQuestion::Warning)) == TQuestion::Yes;
}

// The file is read first, and a read failure raises an alarm. When offline, the method returns
// false without an alarm. Otherwise every planned command is sent before the plan's alarms are
// shown.
bool TDeviceSettings::ImportPresets(const QString& fileName) {
    TMemIniFile ini;
    QString error;
    if (!ReadPresetFile(fileName, ini, error)) {
        Alarm(FormatText(_("Datei %s konnte nicht gelesen werden: %s"), {fileName, error}));
        return false;
    }
    if (!FHost.IsOnline())
        return false;
    const TPresetImport plan = PlanPresetImport(ini, FPresets);
    for (const QString& command : plan.Commands)
        Send(command, TagCommand);
    for (const QString& alarm : plan.Alarms)
        FHost.ShowAlarmMessage(alarm, true);
    return true;
}

// The proposed name is built from the serial number and the current time, then a dot and the
// preset file extension.
QString TDeviceSettings::ProposedExportName() const {
    return ProposedPresetFileName(FHost.Status().SerialNumber(), Now()) + QLatin1Char('.') +
           QLatin1String(PresetFileExtension);
}

// The folder comes from the "Paths/Config" setting.
QString TDeviceSettings::PresetFolder() {
    return FHost.Settings().GetStr(QStringLiteral("Paths/Config"));
}
