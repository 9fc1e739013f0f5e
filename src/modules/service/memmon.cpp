// The memory monitor core: request checks, "GHM"/"SHM" commands, the request log and "THM" replies.
#include "memmon.h"

#include "modulehost.h"
#include "servicereply.h"
#include "settingsmanager.h"
#include "textformat.h"
#include "translate.h"

#include <algorithm>

namespace {
int GOrderCounter = 0; // numbers the requests of the whole run, whichever window made them

const QString TargetPath = QStringLiteral("MemoryMon/Target");
const QString AddressPath = QStringLiteral("MemoryMon/Address");
const QString LenPath = QStringLiteral("MemoryMon/Len");
const QString WriteValPath = QStringLiteral("MemoryMon/WriteVal");
const QString HexPath = QStringLiteral("MemoryMon/Hex");
} // namespace

// The array index is the target position. The number sent to the instrument is position + 1, so
// FLASH is position 3 (FlashPosition) and is sent as 4.
const std::array<TMemMon::TTarget, TMemMon::TargetCount>& TMemMon::Targets() {
    static const std::array<TTarget, TargetCount> targets{{
        {"RAM", QColor(0x00, 0x00, 0x80)},
        {"EEPROM", QColor(0x80, 0x00, 0x80)},
        {"BCK RAM", QColor(0xFF, 0x00, 0x00)},
        {"FLASH", QColor(0x00, 0x80, 0x00)},
    }};
    return targets;
}

// The fixed-width formats give a number in each column the same width. For example, row 7 at
// address 100 reads as "  7", "R", "RAM", "  100", " 4", followed by the data texts.
QStringList TMemMon::TRow::Columns() const {
    return QStringList{QString::asprintf("%3d", Nr), Write ? QStringLiteral("W") : QStringLiteral("R"),
                       QString::fromLatin1(Targets()[Position].Name), QString::asprintf("%5d", Address),
                       QString::asprintf("%2d", Count)} +
           Data;
}

TMemMon::TMemMon(TModuleHost& host) : TFieldCore(host, ClientID) {
    // The count starts at "1", so a read with no stored settings asks for one byte.
    FFields[Anz].Text = QStringLiteral("1");
}

int TMemMon::OrderCounter() {
    return GOrderCounter;
}

void TMemMon::SetTargetPosition(int position) {
    // A position outside 0–3 falls back to 0, which is RAM. For example, 7 or -1 both give RAM.
    FPosition = position >= 0 && position < TargetCount ? position : 0;
    Changed();
}

// The count comes from the stored length. Write also stores its byte count there, so after writing
// three bytes the count shows 3.
void TMemMon::LoadSettings() {
    TSettingsManager& s = FHost.Settings();
    SetTargetPosition(s.GetInt(TargetPath));
    FFields[Adr].Text = QString::number(s.GetInt(AddressPath));
    FFields[Anz].Text = QString::number(s.GetInt(LenPath));
    FFields[WriteVal].Text = s.GetStr(WriteValPath);
    FHex = s.GetBool(HexPath);
    Changed();
}

// Only the target and the hex flag are stored here. Address, length and write value are stored by
// Read and Write when a request is sent.
void TMemMon::StoreSettings() {
    FHost.Settings().SetInt(TargetPath, FPosition);
    FHost.Settings().SetBool(HexPath, FHex);
}

// Fail returns false so callers can end with return Fail(field).
bool TMemMon::Fail(TField field) {
    Mark({field}, TFieldState::Failed);
    Focus(field);
    return false;
}

bool TMemMon::Refuse(const QString& text) {
    Box(N_("Speichermonitor"), text);
    return false;
}

// The target is stored even if the address or count then fails to parse. The order counter
// advances only when a request is actually sent.
bool TMemMon::Read() {
    TSettingsManager& s = FHost.Settings();
    s.SetInt(TargetPath, FPosition);
    const std::optional<int> address = ParseTypedInt(FFields[Adr].Text, true);
    if (!address)
        return Fail(Adr);
    s.SetInt(AddressPath, *address);
    FFields[Adr].State = TFieldState::Queued;
    const std::optional<qint64> typed = ParseTypedInteger(FFields[Anz].Text);
    if (!typed)
        return Fail(Anz);
    // The count is clamped, not refused. For example, "0" becomes 1 and "35" becomes 20.
    const int count = int(std::clamp<qint64>(*typed, 1, MaxCount));
    s.SetInt(LenPath, count);
    const int nr = ++GOrderCounter;
    // For example, EEPROM (position 1) at address 100 with count 4 sends "GHM;2;100;4".
    Send(QStringLiteral("GHM;%1;%2;%3").arg(TargetNumber()).arg(*address).arg(count), nr);
    FFields[Anz].State = TFieldState::Queued;
    // The row starts with no data. The THM reply fills it in RXData.
    FRows.append({nr, false, FPosition, *address, count, {}});
    Changed();
    return true;
}

bool TMemMon::Write() {
    TSettingsManager& s = FHost.Settings();
    s.SetInt(TargetPath, FPosition);
    // FLASH is refused before any field is parsed.
    if (FPosition == FlashPosition)
        return Refuse(_("FLASH kann nicht beschrieben werden!"));
    const std::optional<int> address = ParseTypedInt(FFields[Adr].Text, true);
    if (!address)
        return Fail(Adr);
    s.SetInt(AddressPath, *address);
    const QString text = FFields[WriteVal].Text;
    if (text.isEmpty())
        return Fail(WriteVal);
    const QStringList parts = text.split(QLatin1Char(';'));
    s.SetInt(LenPath, int(parts.size()));
    QString values;
    for (int i = 0; i < parts.size(); ++i) {
        const std::optional<int> value = ParseTypedInt(parts[i], true);
        if (!value)
            return Refuse(FormatText(_("Fehler im Byte Nr. %d"), {QString::number(i + 1)}));
        // The instrument stores bytes; a larger number would be cut to its low byte without a word.
        if (*value < 0 || *value > 255)
            return Refuse(
                FormatText(_("Byte Nr. %d liegt nicht zwischen 0 und 255"), {QString::number(i + 1)}));
        // Each value is sent in decimal with a trailing ';'. For example, RAM at address 10 with
        // values 5;7 sends "SHM;1;10;2;5;7;".
        values += QString::number(*value) + QLatin1Char(';');
    }
    const int nr = ++GOrderCounter;
    // The write text is stored only after every byte has passed.
    s.SetStr(WriteValPath, text);
    Send(QStringLiteral("SHM;%1;%2;%3;").arg(TargetNumber()).arg(*address).arg(parts.size()) + values, nr);
    FFields[Adr].State = TFieldState::Queued;
    FFields[WriteVal].State = TFieldState::Queued;
    FRows.append({nr, true, FPosition, *address, int(parts.size()), {}});
    Changed();
    return true;
}

void TMemMon::Clear() {
    FRows.clear();
    Changed();
}

// An index outside the log changes nothing. Values are trimmed because Data holds padded texts
// such as " 42". Only a write row refills the value field.
TMemMon::TRecall TMemMon::RecallRow(int row) {
    if (row < 0 || row >= FRows.size())
        return RecallNone;
    const TRow& r = FRows[row];
    FPosition = r.Position;
    FFields[Adr] = {QString::number(r.Address), TFieldState::Normal};
    FFields[Anz] = {QString::number(r.Count), TFieldState::Normal};
    if (r.Write) {
        QStringList values;
        for (int i = 0; i < r.Count && i < r.Data.size(); ++i)
            values << r.Data[i].trimmed();
        FFields[WriteVal] = {values.join(QLatin1Char(';')), TFieldState::Normal};
    }
    Changed();
    return r.Write ? RecallWrite : RecallRead;
}

// A reply with status 10 whose code is not THM belongs to another request and is ignored. Any
// status other than 10 marks both the address and the value as failed.
void TMemMon::RXData(int status, int, const QString& data) {
    if (ReplyCode(data) != QLatin1String("THM") && status == 10)
        return;
    if (status != 10) {
        FFields[Adr].State = TFieldState::Failed;
        FFields[WriteVal].State = TFieldState::Failed;
        Changed();
        return;
    }
    // Reply fields 2 and 3 must be numbers, and field 4 must be a count of at least 1. The bytes
    // then follow in fields 5 to 4 + count.
    const std::optional<int> count = ReplyInt(data, 4);
    if (!ReplyInt(data, 2) || !ReplyInt(data, 3) || !count || *count <= 0) {
        FFields[Adr].State = TFieldState::Failed;
        Changed();
        return;
    }
    // After Clear there is no row left, so the reply is dropped.
    if (FRows.isEmpty())
        return;
    // Whatever request the reply belongs to, its bytes go to the newest row; a row has twenty data columns.
    TRow& row = FRows.last();
    for (int i = 1; i <= *count && row.Data.size() < MaxCount; ++i) {
        const std::optional<int> value = ReplyInt(data, 4 + i);
        if (!value)
            row.Data << QStringLiteral("??");
        else if (FHex)
            row.Data << QStringLiteral("$%1").arg(uint(*value), 2, 16, QLatin1Char('0')).toUpper();
        else
            row.Data << QString::asprintf("%3d", *value);
    }
    Changed();
}
