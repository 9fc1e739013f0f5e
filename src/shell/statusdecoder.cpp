// The instrument status decoder: status replies in, panel updates and main-window events out.
#include "statusdecoder.h"

#include "framing.h"
#include "translate.h"

#include <QLocale>

#include <array>

namespace {

// The text shown for a value that has never arrived or was cleared by ResetStatusPanel. The
// optional overload of LocalDecimal returns it for an unset value.
const QString Unknown = QStringLiteral("???");

// Colours as the instrument's documentation gives them: blue, green, red bytes from the top.
QColor FromBgr(unsigned bgr) {
    // The lowest byte becomes red and the highest becomes blue. For example, FromBgr(0x123456)
    // gives QColor(0x56, 0x34, 0x12).
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// One row of the operating-state table. State is compared for equality, not as a bit mask. Text is
// a catalogue key marked with N_ and is translated only when drawn, so a language switch needs
// only a redraw.
struct TStateLook {
    int State;
    const char* Text;
    QColor Back; // invalid: the panel's normal colour
    QColor Font; // invalid: left as it is
    bool RunLed;
};

// A function-local static, built once on the first call. The state-8 row is the only one that
// lights the run LED.
const std::array<TStateLook, 7>& StateLooks() {
    static const std::array<TStateLook, 7> looks{{
        {0, "", QColor(), QColor(), false},
        {1, N_("Initialisierung"), Qt::white, FromBgr(0x800080), false},
        {2, N_("Bereitschaft"), FromBgr(0x008080), Qt::white, false},
        {4, N_("Messen"), Qt::white, FromBgr(0x008000), false},
        {8, N_("Nullabgleich"), FromBgr(0x00FFFF), FromBgr(0xFF0000), true},
        {128, N_("Ausschaltvorgang"), Qt::white, FromBgr(0x0000FF), false},
        {256, N_("Firmwareaktualisierung"), Qt::white, FromBgr(0x0000FF), false},
    }};
    return looks;
}

// This is a linear search for an exact match, so a combination such as 12 finds nothing. On null,
// DrawState leaves the view untouched and StateText shows the number.
const TStateLook* FindStateLook(int state) {
    for (const TStateLook& look : StateLooks())
        if (look.State == state)
            return &look;
    return nullptr;
}

// Codes outside 0..5 give nullopt. DecodeBattery then keeps the gauge's current bar colour but
// still records the code and redraws the label.
std::optional<QColor> ChargeColour(int code) {
    switch (code) {
    case 0:
        return FromBgr(0x0000FF);
    case 1:
    case 2:
        return FromBgr(4694008);
    case 3:
        return FromBgr(0x008000);
    case 4:
    case 5:
        return FromBgr(0x00FF00);
    default:
        return std::nullopt;
    }
}

// A missing field and an empty field both come back as an empty string.
QString FieldOrEmpty(const QString& text, int number) {
    return ReplyField(text, number).value_or(QString());
}

// The text is trimmed first, so " 3" gives 3. Empty or non-numeric text gives nullopt;
// parts.value(0) on an empty list also lands here as an empty string.
std::optional<int> ToInt(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Wire numbers carry "."; the screen shows the program language's separator.
QString LocalDecimal(const QString& wire) {
    // The copy is needed because replace works in place. Every '.' is replaced, so "21.5" becomes
    // "21,5" under a locale with a decimal comma.
    return QString(wire).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QString LocalDecimal(const std::optional<QString>& wire) {
    return wire ? LocalDecimal(*wire) : Unknown;
}

} // namespace

// An optional field is taken whenever it is set, even to an empty string or false, so a later view
// can blank or switch off something an earlier one showed.
void TStatusView::Merge(const TStatusView& later) {
    // A generic lambda, so one helper serves every optional type in the struct.
    auto take = [](auto& mine, const auto& theirs) {
        if (theirs)
            mine = theirs;
    };
    take(SerNr, later.SerNr);
    take(SW, later.SW);
    take(Gesamt, later.Gesamt);
    take(AkkuLabel, later.AkkuLabel);
    take(Akku, later.Akku);
    take(BattPercent, later.BattPercent);
    take(BattColor, later.BattColor);
    take(IPAddr, later.IPAddr);
    take(IPAddrHint, later.IPAddrHint);
    take(Temp, later.Temp);
    take(TempUnit, later.TempUnit);
    take(Feuchte, later.Feuchte);
    take(FeuchteUnit, later.FeuchteUnit);
    take(Druck, later.Druck);
    take(DevStatusShown, later.DevStatusShown);
    take(DevStatus, later.DevStatus);
    take(DevStatusBack, later.DevStatusBack);
    take(DevStatusFont, later.DevStatusFont);
    take(RunLed, later.RunLed);
    take(AlarmLed, later.AlarmLed);
    take(ErrorShown, later.ErrorShown);
    take(ErrorText, later.ErrorText);
    // The flags are OR-ed, so a flag raised by either view survives the merge. The messages are
    // replaced only by non-empty ones.
    GoOnline = GoOnline || later.GoOnline;
    RefreshCaption = RefreshCaption || later.RefreshCaption;
    if (!later.AlarmMessage.isEmpty())
        AlarmMessage = later.AlarmMessage;
    if (!later.InfoMessage.isEmpty())
        InfoMessage = later.InfoMessage;
}

// The reply is dispatched on its first three characters. An unknown kind or a status other than
// ReplyOk gives an empty view, and applying an empty view changes nothing. A "TID" while online is
// ignored, so GoOnline is raised at most by replies that arrive while offline.
TStatusView TStatusDecoder::DecodeStatusReply(int status, int /*tag*/, const QString& text, bool online) {
    if (status != ReplyOk)
        return {};
    const QStringView kind = QStringView(text).left(3);
    if (kind == u"TID")
        return online ? TStatusView() : DecodeIdentity(text);
    if (kind == u"TIN")
        return DecodeSerialNumber(text);
    if (kind == u"TIE")
        return DecodeClimate(text);
    if (kind == u"TIB")
        return DecodeBattery(text);
    if (kind == u"TIS")
        return DecodeState(text);
    if (kind == u"TIO")
        return DecodeNetwork(text);
    return {};
}

// Field 1 must be "TID"; a missing field compares unequal. The version in field 3 is split at '.'.
// For example, "2.14.3" gives 2, 14 and 3, while "2.14" leaves the patch at -1 and shows
// "2.14.-1". A non-numeric major or minor sets both to 0 and gives no GoOnline.
TStatusView TStatusDecoder::DecodeIdentity(const QString& text) {
    TStatusView view;
    bool valid = ReplyField(text, 1) == QStringLiteral("TID");
    // The patch is reset first, so a version without a patch part never shows the previous
    // instrument's patch.
    FFirmware.Patch = -1;
    const QString version = FieldOrEmpty(text, 3);
    const QStringList parts = version.split(QLatin1Char('.'));
    const std::optional<int> major = ToInt(parts.value(0));
    const std::optional<int> minor = parts.size() > 1 ? ToInt(parts.at(1)) : std::nullopt;
    if (parts.size() > 2)
        FFirmware.Patch = ToInt(parts.at(2)).value_or(FFirmware.Patch);
    valid = valid && major && minor;
    // A missing or non-numeric field 6 keeps the previous language count.
    if (const std::optional<int> languages = ReplyIntField(text, 6))
        FLanguageCount = *languages;
    FFirmware.Major = valid ? *major : 0;
    FFirmware.Minor = valid ? *minor : 0;
    view.SW = QStringLiteral("%1.%2.%3").arg(FFirmware.Major).arg(FFirmware.Minor).arg(FFirmware.Patch);
    if (valid) {
        view.DevStatusShown = true;
        view.GoOnline = true;
    }
    return view;
}

// A reply without field 2 changes nothing, and the stored serial number stays as it was.
// RefreshCaption lets the main window show the new number.
TStatusView TStatusDecoder::DecodeSerialNumber(const QString& text) {
    TStatusView view;
    if (const std::optional<QString> serial = ReplyField(text, 2)) {
        FSerialNumber = *serial;
        view.SerNr = *serial;
        view.RefreshCaption = true;
    }
    return view;
}

// Mode 0 carries temperature and humidity, mode 1 temperature only. Any other mode, or a missing
// one, blanks both values and their units. Pressure comes from field 8 only when the field-7 flag
// is above 0. The raw wire strings are kept so Retranslated can redraw them with another
// separator.
TStatusView TStatusDecoder::DecodeClimate(const QString& text) {
    TStatusView view;
    const std::optional<int> mode = ReplyIntField(text, 2);
    if (!mode || *mode < 0 || *mode > 1) {
        FTemp = FFeuchte = QString();
        view.TempUnit = view.FeuchteUnit = QString();
    } else {
        FTemp = FieldOrEmpty(text, 3);
        view.TempUnit = FieldOrEmpty(text, 4);
        FFeuchte = *mode == 0 ? FieldOrEmpty(text, 5) : QString();
        view.FeuchteUnit = *mode == 0 ? FieldOrEmpty(text, 6) : QString();
    }
    const std::optional<int> pressureFlag = ReplyIntField(text, 7);
    FDruck = pressureFlag && *pressureFlag > 0 ? FieldOrEmpty(text, 8) : QString();
    DrawClimate(view);
    return view;
}

void TStatusDecoder::DrawClimate(TStatusView& view) const {
    view.Temp = LocalDecimal(FTemp);
    view.Feuchte = LocalDecimal(FFeuchte);
    view.Druck = LocalDecimal(FDruck);
}

// An empty voltage field blanks the voltage panel. A missing field 5 puts the gauge at 0 rather
// than leaving it where it was.
TStatusView TStatusDecoder::DecodeBattery(const QString& text) {
    TStatusView view;
    FVoltage = FieldOrEmpty(text, 2);
    DrawVoltage(view);
    if (const std::optional<int> code = ReplyIntField(text, 4)) {
        FChargeCode = *code;
        if (const std::optional<QColor> colour = ChargeColour(*code))
            view.BattColor = *colour;
        DrawBatteryLabel(view);
    }
    view.BattPercent = ReplyIntField(text, 5).value_or(0);
    return view;
}

void TStatusDecoder::DrawVoltage(TStatusView& view) const {
    // Precondition: FVoltage is set. DecodeBattery sets it just before the call, and Retranslated
    // calls this only when it is set.
    view.Akku = FVoltage->isEmpty() ? QString() : LocalDecimal(*FVoltage) + QStringLiteral(" V");
}

// Precondition: FChargeCode is set. In service mode the code is appended; for example, code 3
// gives "Akku: 3". FitWidths sizes the caption for "Akku: 5".
void TStatusDecoder::DrawBatteryLabel(TStatusView& view) const {
    QString label = _("Akku:");
    if (FServiceMode)
        label += QLatin1Char(' ') + QString::number(*FChargeCode);
    view.AkkuLabel = label;
}

// Field 2, the running time, is shown as received. Field 3 is the operating state and field 4 the
// alarm code.
TStatusView TStatusDecoder::DecodeState(const QString& text) {
    TStatusView view;
    view.Gesamt = FieldOrEmpty(text, 2);
    if (const std::optional<int> state = ReplyIntField(text, 3)) {
        FOperatingState = *state;
        // The state's own view is merged in, so its label visibility and colours reach the panel
        // in the same step.
        view.Merge(ShowDeviceState(*state));
    }
    // A missing or non-numeric field 4 keeps the previous code, so a short reply does not count as
    // an acknowledgement.
    FAlarmCode = ReplyIntField(text, 4).value_or(FAlarmCode);
    // Only a change of code acts. For example, the sequence 0, 2, 2, 3, 0 raises on 2, ignores the
    // second 2, and at 3 changes nothing shown because an alarm is already shown. The error panel
    // therefore keeps code 2's texts until 0 acknowledges.
    if (FAlarmCode != FLastAlarmCode) {
        if (FAlarmCode > 0 && !FAlarmShown) {
            FAlarmShown = true;
            FErrorCode = FAlarmCode;
            const QStringList texts = AlarmTexts(FAlarmCode, FFaultWord);
            view.AlarmLed = true;
            view.AlarmMessage = texts.join(QStringLiteral(", "));
            view.ErrorShown = true;
            view.ErrorText = texts.join(QLatin1Char('\n'));
        } else if (FAlarmCode <= 0 && FAlarmShown) {
            FAlarmShown = false;
            view.AlarmLed = false;
            view.InfoMessage = _("Alarm quittiert");
        }
        FLastAlarmCode = FAlarmCode;
    }
    return view;
}

// A repeated state returns only the label visibility, so steady "TIS" replies do not resend
// colours. A state missing from the table is still recorded as drawn.
TStatusView TStatusDecoder::ShowDeviceState(int state) {
    TStatusView view;
    view.DevStatusShown = true;
    if (state == FLastStateDrawn)
        return view;
    DrawState(state, view);
    FLastStateDrawn = state;
    return view;
}

// For example, 4 gives the translated "Messen" and 3 gives "3".
QString TStatusDecoder::StateText(int state) {
    const TStateLook* look = FindStateLook(state);
    return look ? _(look->Text) : QString::number(state);
}

// The background is always set; an invalid one means the panel's normal colour. The text colour is
// set only when the row has a valid one, otherwise the previous colour stays.
void TStatusDecoder::DrawState(int state, TStatusView& view) const {
    const TStateLook* look = FindStateLook(state);
    if (look == nullptr)
        return;
    view.DevStatus = _(look->Text);
    view.DevStatusBack = look->Back;
    if (look->Font.isValid())
        view.DevStatusFont = look->Font;
    view.RunLed = look->RunLed;
}

TStatusView TStatusDecoder::DecodeNetwork(const QString& text) {
    TNetwork network;
    if (const std::optional<int> connected = ReplyIntField(text, 2))
        network.Connected = *connected != 0;
    if (const std::optional<int> dhcp = ReplyIntField(text, 3))
        network.Dhcp = *dhcp != 0;
    if (const std::optional<QString> address = ReplyField(text, 4))
        network.Address = address->trimmed();
    network.PrefixLength = ReplyIntField(text, 5).value_or(network.PrefixLength);
    if (const std::optional<QString> gateway = ReplyField(text, 6))
        network.Gateway = gateway->trimmed();
    FNetwork = network;

    TStatusView view;
    view.IPAddr = network.Address;
    DrawNetworkHint(view);
    return view;
}

// Precondition: FNetwork is set. DecodeNetwork sets it first, and Retranslated checks it.
void TStatusDecoder::DrawNetworkHint(TStatusView& view) const {
    // Qt breaks hint lines at LF; a CR would show as a stray character.
    view.IPAddrHint =
        QStringList{
            FNetwork->Connected ? _("Verbunden") : _("Nicht verbunden"),
            FNetwork->Dhcp ? _("DHCP aktiv") : _("Statisch konfiguriert"),
            _("IP-Adresse: ") + FNetwork->Address,
            _("Subnetzpräfixlänge: ") + QString::number(FNetwork->PrefixLength),
            _("Gateway: ") + FNetwork->Gateway,
        }
            .join(QLatin1Char('\n'));
}

TStatusView TStatusDecoder::ResetStatusPanel() {
    TStatusView view;
    view.RefreshCaption = true;
    view.DevStatus = view.SerNr = view.SW = Unknown;
    // "???" in the panel's own colours: the last state's colours would pass for a report.
    view.DevStatusBack = QColor();
    view.DevStatusFont = QColor();
    view.RunLed = false;
    // The instrument that is gone no longer has an address; a reconnect reports it again.
    FNetwork.reset();
    view.IPAddr = QString();
    view.IPAddrHint = QString();
    view.Gesamt = view.Akku = QString();
    view.BattPercent = 0;
    view.AlarmLed = false;
    FTemp = FFeuchte = FDruck = FVoltage = std::nullopt;
    view.Temp = view.Feuchte = view.Druck = Unknown;
    FOperatingState = 0;
    FLastStateDrawn = StateNeverDrawn;
    // Forgetting the shown alarm makes an alarm still active after reconnecting light the LED again;
    // 99 makes the first state report after reconnecting count as a change.
    view.ErrorShown = false;
    FAlarmShown = false;
    FErrorCode.reset();
    FAlarmCode = 0;
    FLastAlarmCode = 99;
    return view;
}

// Only what has stored wire data is redrawn. FLastStateDrawn is read but not changed. The error
// text is rebuilt from FErrorCode, but the alarm message is not reported again.
TStatusView TStatusDecoder::Retranslated() const {
    TStatusView view;
    if (FLastStateDrawn != StateNeverDrawn)
        DrawState(FLastStateDrawn, view);
    if (FChargeCode)
        DrawBatteryLabel(view);
    if (FVoltage)
        DrawVoltage(view);
    if (FNetwork)
        DrawNetworkHint(view);
    if (FTemp)
        DrawClimate(view);
    if (FErrorCode)
        view.ErrorText = AlarmTexts(*FErrorCode, FFaultWord).join(QLatin1Char('\n'));
    return view;
}

// Codes 1 to 3 name an alarm. Any other positive code gives "Unbekannter Alarm", and 0 or a
// negative code adds nothing. Then each set bit from 0 to 10 of faultWord adds its text in bit
// order; higher bits are ignored. For example, (2, 0b101) gives the airflow text, then the
// barometric and peripheral-calibration texts.
QStringList TStatusDecoder::AlarmTexts(int alarmCode, unsigned faultWord) {
    static const std::array<const char*, 3> alarms{
        N_("Akku ist entladen"),
        N_("Luftstrom blockiert"),
        N_("Motorstörung"),
    };
    static const std::array<const char*, 11> faults{
        N_("Barometrischer Sensor gestört"),
        N_("5-Volt-Versorgung gestört"),
        N_("Justagedaten Peripherie fehlerhaft"),
        N_("Konfigurationsdaten fehlerhaft"),
        N_("Netzwerkkonfiguration fehlerhaft"),
        N_("Variable Daten im Backup-RAM fehlerhaft"),
        N_("Offsetwerte im Backup-RAM fehlerhaft"),
        N_("Systemdaten fehlerhaft"),
        N_("Backupbatterie-Spannung zu gering"),
        N_("Keine SD-Karte erkannt"),
        N_("Akku entladen"),
    };
    QStringList texts;
    if (alarmCode >= 1 && alarmCode <= static_cast<int>(alarms.size()))
        texts << _(alarms[static_cast<size_t>(alarmCode - 1)]);
    else if (alarmCode > 0)
        texts << _("Unbekannter Alarm %1").arg(alarmCode);
    for (size_t bit = 0; bit < faults.size(); ++bit)
        if (faultWord & (1u << bit))
            texts << _(faults[bit]);
    return texts;
}
