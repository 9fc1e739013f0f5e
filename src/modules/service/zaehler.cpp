// The counters and production data core: reads, set commands, counter lists and the MAC generator.
#include "zaehler.h"

#include "modulehost.h"
#include "servicereply.h"
#include "settingsmanager.h"
#include "statusdecoder.h"
#include "textformat.h"
#include "translate.h"

#include <QRegularExpression>

namespace {
// Row n of the adjustment list is requested as "GLC;n" and saved as "SLC;n;count", so the order
// here is the instrument's row numbering.
const char* const AdjustmentCaptions[] = {
    N_("Akkuspannung"),
    N_("5 Volt"),
    N_("Ext. Eingang"),
    N_("RTC-Batterie"),
    N_("Akkustrom"),
    N_("Barometer HDI"),
    N_("Servo Kanal 1 Min"),
    N_("Servo Kanal 2 Min"),
    N_("Servo Kanal 1 Max"),
    N_("Servo Kanal 2 Max"),
    N_("Nächste Wartung"),
    N_("Letzte Wartung"),
    N_("CRC Backup RAM"),
    N_("Lüfterstellwert"),
    N_("Merrwertkorr. neg. unten"),
    N_("Merrwertkorr. neg. oben"),
    N_("Merrwertkorr. pos. unten"),
    N_("Merrwertkorr. pos. oben"),
    N_("Analogausg. neg."),
    N_("Analogausg. pos."),
    N_("Barometer BMP280"),
    N_("Touchscreen"),
};
// Older firmware gets only the first 20 rows, which leaves out "Barometer BMP280" and
// "Touchscreen".
constexpr int AdjustmentRowsOld = 20;

// Row n of the event list corresponds to "GLR;n" and "SLR;n;count".
const char* const EventCaptions[] = {
    N_("Verschluss-Öffnungen"),
    N_("Verschluss-Schließungen"),
    N_("Servicemodusaktivierungen"),
    N_("Nullabgl. OK"),
    N_("Nullabgl. neg. obere Grenze"),
    N_("Nullabgl. pos. obere Grenze"),
    N_("Nullabgl. neg. untere Grenze"),
    N_("Nullabgl. pos. untere Grenze"),
    N_("Nullabgl. neg. zu lang"),
    N_("Nullabgl. pos. zu lang"),
    N_("Lüfterfehler"),
    N_("Verschlussfehler"),
};

// Texts that go into a command as they stand must not bring a field separator or a line end with them.
bool FitsInCommand(const QString& text) {
    // For example, "AB;C" and any text holding a tab (code 9) or a line feed are refused.
    for (QChar c : text)
        if (c == QLatin1Char(';') || c.unicode() < 32)
            return false;
    return true;
}
} // namespace

TZaehler::TZaehler(TModuleHost& host) : TFieldCore(host, ClientID) {}

// A refusal marks the field Failed, shows the text in a message box or in the status line, and
// puts the focus on the field; it returns false so a setter can end with "return Refuse(...)".
bool TZaehler::Refuse(TField field, const QString& text, bool messageBox) {
    Mark({field}, TFieldState::Failed);
    if (messageBox)
        Box(N_("Zählerstände"), text);
    else
        Status(text, true);
    Focus(field);
    return false;
}

bool TZaehler::PlainText(TField field) {
    if (FitsInCommand(FFields[field].Text))
        return true;
    return Refuse(field, _("Semikolon und Steuerzeichen sind hier nicht erlaubt"), false);
}

// The count is trimmed before parsing: " 11 " gives 11 and red, "5" purple, while "0", "-3", "?"
// or an empty text give black.
QColor TZaehler::RowColour(const QString& count) {
    bool ok = false;
    const qint64 n = count.trimmed().toLongLong(&ok);
    if (ok && n > 10)
        return QColor(0xFF, 0x00, 0x00);
    if (ok && n >= 1)
        return QColor(0x80, 0x00, 0x80);
    return QColor(0x00, 0x00, 0x00);
}

int TZaehler::AdjustmentRowCount(int major, int minor) {
    // Both parts must hold: 3.2 gives 22 rows, while 3.1 and 2.5 give 20.
    return major > 2 && minor > 1 ? int(std::size(AdjustmentCaptions)) : AdjustmentRowsOld;
}

void TZaehler::BuildLists() {
    // The lists are rebuilt with empty counts and dates; the counts arrive later through the TLC
    // and TLR replies to ReadCounters.
    const TFirmwareVersion fw = FHost.Status().Firmware();
    for (QVector<TCounterRow>& rows : FRows)
        rows.clear();
    for (int i = 0; i < AdjustmentRowCount(fw.Major, fw.Minor); ++i)
        FRows[AdjustmentList].append({AdjustmentCaptions[i], {}, {}});
    for (const char* caption : EventCaptions)
        FRows[EventList].append({caption, {}, {}});
    Changed();
}

void TZaehler::ReadCounters() {
    // Single-field reads use tag 0; the personalisation lines carry tags 1 to 4 so RXData can map
    // each TLP reply to Perso1 to Perso4, and GLC/GLR carry the row index, which RXData compares
    // with the row number in the reply.
    Send(QStringLiteral("GLS"), 0);
    Send(QStringLiteral("GLM"), 0);
    Send(QStringLiteral("GLO"), 0);
    for (int line = 0; line < 4; ++line)
        Send(QStringLiteral("GLP;%1").arg(line), line + 1);
    Send(QStringLiteral("GLI;0;"), 0);
    Send(QStringLiteral("GLN"), 0);
    for (int n = 0; n < FRows[AdjustmentList].size(); ++n)
        Send(QStringLiteral("GLC;%1").arg(n), n);
    for (int n = 0; n < FRows[EventList].size(); ++n)
        Send(QStringLiteral("GLR;%1").arg(n), n);
    // A reply later turns each marked field Valid or Failed.
    Mark({BSZ, SerNr, MACAddr, Perso1, Perso2, Perso3, Perso4, ServoInkr}, TFieldState::Pending);
}

bool TZaehler::SetSerNr() {
    const QString serial = FFields[SerNr].Text;
    // The length is checked before the characters, and a short serial number gets a message box
    // rather than a status line.
    if (serial.size() < SerNrMinLength)
        return Refuse(SerNr, _("Seriennummer zu kurz!"), true);
    if (!PlainText(SerNr))
        return false;
    Send(QStringLiteral("SLS;") + serial, 0);
    Mark({SerNr}, TFieldState::Queued);
    return true;
}

bool TZaehler::SetMACAddr() {
    const QString mac = FFields[MACAddr].Text;
    // Exactly 17 characters, the length of a text such as "00:11:22:33:44:55".
    if (mac.size() != MACLength)
        return Refuse(MACAddr,
                      FormatText(_("MAC-Adresse muss genau %d Zeichen haben!"), {QString::number(MACLength)}),
                      true);
    if (!PlainText(MACAddr))
        return false;
    Send(QStringLiteral("SLM;") + mac, 0);
    Mark({MACAddr}, TFieldState::Queued);
    return true;
}

bool TZaehler::SetBSZ() {
    // Hours may have up to 9 digits, while minutes and seconds must stay below 60: "12345:07:59"
    // passes and "1:60:00" is refused; the trimmed text is what gets sent.
    static const QRegularExpression hms(QStringLiteral("^([0-9]{1,9}):([0-9]{1,9}):([0-9]{1,9})$"));
    const QString text = FFields[BSZ].Text.trimmed();
    const QRegularExpressionMatch m = hms.match(text);
    if (!m.hasMatch() || m.captured(2).toInt() >= 60 || m.captured(3).toInt() >= 60)
        return Refuse(BSZ, _("Stundenzahl ungültig!"), false);
    Send(QStringLiteral("SLO;") + text, 0);
    Mark({BSZ}, TFieldState::Queued);
    return true;
}

bool TZaehler::SetPerso() {
    // All four lines are checked before any is sent, so one bad line sends nothing at all.
    for (TField f : {Perso1, Perso2, Perso3, Perso4})
        if (!PlainText(f))
            return false;
    for (int line = 0; line < 4; ++line)
        Send(QStringLiteral("SLP;%1;").arg(line) + FFields[Perso1 + line].Text, line + 1);
    Mark({Perso1, Perso2, Perso3, Perso4}, TFieldState::Queued);
    return true;
}

bool TZaehler::SetServoInkr() {
    // A value that does not parse only marks the field Failed, without any message.
    const std::optional<int> value = ParseTypedInt(FFields[ServoInkr].Text);
    if (!value) {
        Mark({ServoInkr}, TFieldState::Failed);
        return false;
    }
    Send(QStringLiteral("SLI;0;%1").arg(*value), 0);
    Mark({ServoInkr}, TFieldState::Queued);
    return true;
}

bool TZaehler::SetPreAmpNo() {
    const std::optional<int> value = ParseTypedInt(FFields[PreAmpNo].Text);
    if (!value) {
        Mark({PreAmpNo}, TFieldState::Failed);
        return false;
    }
    Send(QStringLiteral("SLN;%1").arg(*value), 0);
    Mark({PreAmpNo}, TFieldState::Queued);
    return true;
}

// Rows whose count does not parse are skipped; each row that is sent gets "?" as its date until a
// TLC or TLR reply overwrites it.
void TZaehler::SaveList(TList list) {
    const QString command =
        list == AdjustmentList ? QStringLiteral("SLC;%1;%2") : QStringLiteral("SLR;%1;%2");
    QVector<TCounterRow>& rows = FRows[list];
    for (int n = 0; n < rows.size(); ++n) {
        const std::optional<int> count = ParseTypedInt(rows[n].Count);
        if (!count)
            continue;
        Send(command.arg(n).arg(*count), n);
        rows[n].Date = QStringLiteral("?");
    }
    Changed();
}

void TZaehler::ClearList(TList list) {
    QVector<TCounterRow>& rows = FRows[list];
    // "Nullen" of the event list leaves the shutter openings alone.
    for (int n = list == EventList ? 1 : 0; n < rows.size(); ++n) {
        // Only the local list changes here; nothing reaches the instrument until SaveList.
        rows[n].Count = QStringLiteral("0");
        rows[n].Date.clear();
    }
    Changed();
}

bool TZaehler::EditRowCount(TList list, int row, const QString& text) {
    const std::optional<int> count = ParseTypedInt(text);
    // Both an unparsable text and a row outside the list are refused without touching anything.
    if (!count || row < 0 || row >= FRows[list].size())
        return false;
    FRows[list][row].Count = QString::number(*count);
    // The "?" marks the count as changed here and not yet confirmed.
    FRows[list][row].Date = QStringLiteral("?");
    Changed();
    return true;
}

std::optional<quint64> TZaehler::ParseMAC(const QString& text) {
    // Six hex pairs separated by ":" or "-", with the two separators allowed to mix; the twelve
    // digits fit in 48 bits.
    static const QRegularExpression pattern(QStringLiteral("^([0-9A-Fa-f]{2})([:-][0-9A-Fa-f]{2}){5}$"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch())
        return std::nullopt;
    QString digits = t;
    digits.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    return digits.toULongLong(nullptr, 16);
}

TZaehler::TMACResult TZaehler::MACFromSerial(const QString& serial, quint64 base) {
    TMACResult result;
    if (serial.size() < SerNrMinLength) {
        result.Refusal = N_("Seriennummer zu kurz");
        return result;
    }
    // The running number is the text between the first "N" and the next one, or the end of the
    // serial: "Q1N452N7" yields "452".
    const qsizetype first = serial.indexOf(QLatin1Char('N'));
    if (first < 0) {
        result.Refusal = N_("Seriennummer muss \"N\" enthalten");
        return result;
    }
    const qsizetype next = serial.indexOf(QLatin1Char('N'), first + 1);
    const QString running = serial.mid(first + 1, next < 0 ? -1 : next - first - 1);
    const std::optional<qint64> number = ParseTypedInteger(running);
    if (!number) {
        result.Refusal = N_("Keine gültige laufende Nummer in Seriennummer gefunden");
        return result;
    }
    if (*number < FirstRunningNumber) {
        result.Refusal = N_("Laufende Nummer in Seriennummer ist zu klein");
        return result;
    }
    // Running number 300 gives the base itself. With base 00:11:22:33:44:00 and "Q1N452N7", the
    // offset is 452 − 300 = 152 = 0x98, which gives 00:11:22:33:44:98.
    const quint64 address = base + quint64(*number - FirstRunningNumber);
    QStringList bytes;
    // Shifts run 40, 32, …, 0, so the six bytes are written most significant first, as two
    // lowercase hex digits each.
    for (int shift = 40; shift >= 0; shift -= 8)
        bytes << QStringLiteral("%1").arg((address >> shift) & 0xFF, 2, 16, QLatin1Char('0'));
    result.Address = bytes.join(QLatin1Char(':'));
    return result;
}

bool TZaehler::GenerateMAC() {
    const std::optional<quint64> base =
        ParseMAC(FHost.Settings().GetStr(QString::fromLatin1(MACBaseSetting)));
    if (!base) {
        Status(_("Die MAC-Basisadresse in den Programmeinstellungen ist ungültig"), true);
        return false;
    }
    const TMACResult result = MACFromSerial(FFields[SerNr].Text, *base);
    if (result.Refusal) {
        Status(_(result.Refusal), true);
        Focus(SerNr);
        return false;
    }
    // The generated address only fills the field in the Normal state; it reaches the instrument
    // only through SetMACAddr.
    FFields[MACAddr].Text = result.Address;
    FFields[MACAddr].State = TFieldState::Normal;
    Changed();
    return true;
}

void TZaehler::RXData(int status, int tag, const QString& data) {
    // Only status 10 counts as a successful reply.
    const bool ok = status == 10;
    const QString code = ReplyCode(data);
    // A missing value leaves the field's text unchanged but marks it Failed; a value that comes
    // with a failing status is written in and still marked Failed.
    const auto fill = [&](TField field, const std::optional<QString>& value) {
        if (value)
            FFields[field].Text = *value;
        FFields[field].State = ok && value ? TFieldState::Valid : TFieldState::Failed;
        Changed();
    };

    if (code == QLatin1String("TLS")) {
        fill(SerNr, ReplyText(data, 2));
    } else if (code == QLatin1String("TLM")) {
        fill(MACAddr, ReplyText(data, 2));
    } else if (code == QLatin1String("TLN")) {
        fill(PreAmpNo, ReplyText(data, 2));
    } else if (code == QLatin1String("TLP")) {
        // Which personalisation line is meant comes from the tag that ReadCounters set, not from
        // the reply.
        if (tag >= 1 && tag <= 4)
            fill(TField(Perso1 + tag - 1), ReplyRaw(data, 3));
    } else if (code == QLatin1String("TLO")) {
        // Unlike the other fields, a failed TLO reply leaves BSZ untouched, both its text and its
        // state.
        if (ok)
            fill(BSZ, ReplyText(data, 2));
    } else if (code == QLatin1String("TLI")) {
        const std::optional<int> servo = ReplyInt(data, 2);
        const std::optional<int> value = ReplyInt(data, 3);
        // Only the reply for servo 0 to a tag-0 request updates the field; any other TLI reply is
        // ignored.
        if (ok && servo == 0 && tag == 0)
            fill(ServoInkr, value ? std::optional<QString>(QString::number(*value)) : std::nullopt);
    } else if (code == QLatin1String("TLC") || code == QLatin1String("TLR")) {
        QVector<TCounterRow>& rows = FRows[code == QLatin1String("TLC") ? AdjustmentList : EventList];
        const std::optional<int> number = ReplyInt(data, 2);
        const std::optional<QString> count = ReplyText(data, 3);
        const std::optional<QString> date = ReplyRaw(data, 4);
        // The row number in the reply must equal the tag that was sent with it; a reply that is
        // mismatched, incomplete or out of range changes nothing.
        if (!ok || number != tag || !count || !date || tag < 0 || tag >= rows.size())
            return;
        rows[tag].Count = count->trimmed();
        rows[tag].Date = date->trimmed();
        Changed();
    }
}

void TZaehler::SetOnOffLine(bool online) {
    // The lists are rebuilt and read only on the change from offline to online; going offline
    // fails the fields still pending, and the view is told of the change either way.
    const bool wasEnabled = FButtonsEnabled;
    FButtonsEnabled = online;
    if (online && !wasEnabled) {
        BuildLists();
        ReadCounters();
    }
    if (!online)
        FailPending();
    Changed();
}
