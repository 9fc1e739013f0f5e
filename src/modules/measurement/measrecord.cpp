// The field table and the record decoder of the measurement files.
#include "measrecord.h"

#include "translate.h"

#include <QList>

const std::array<const char*, MeasureFieldCount> MeasureFieldNames = {
    N_("Lfd.Nr."),      N_("Datum"),        N_("Zeit"),         N_("Negativ Min."), N_("Negativ Avg."),
    N_("Negativ Max."), N_("Positiv Min."), N_("Positiv Avg."), N_("Positiv Max."), N_("Messen aktiv"),
    N_("Status"),       N_("Temperatur"),   N_("Feuchte"),      N_("Luftdruck"),
};

// The index is padded to two digits, so entry 3 gives "Export/FieldEnabled03" and entry 13
// "Export/FieldEnabled13".
QString MeasureFieldSetting(int i) {
    return QStringLiteral("Export/FieldEnabled%1").arg(i, 2, 10, QLatin1Char('0'));
}

namespace {

// Parses the whole view as a decimal int and overwrites value even on failure, so callers read
// value only when true comes back.
bool ToInt(QStringView text, qint64& value) {
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// value / 10^decimals with exactly that many decimals and "." whatever the locale: what "%.1f" and "%.2f"
// make of it, without a detour through a binary fraction.
QString FixedPoint(qint64 value, int decimals) {
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // The sign is written apart from the digits because integer division truncates toward zero: -5
    // with one decimal gives quotient 0 and remainder 5, printed as "-0.5", which a signed
    // quotient would lose.
    const qint64 magnitude = value < 0 ? -value : value;
    QString text = value < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / scale);
    text += QLatin1Char('.');
    // The remainder is padded on the left, so 1003 with two decimals prints as "10.03", not
    // "10.3".
    text += QString::number(magnitude % scale).rightJustified(decimals, QLatin1Char('0'));
    return text;
}

} // namespace

TRecordDecoder::TRecordDecoder() {
    FSelection.fill(true);
    Rebuild();
}

void TRecordDecoder::Rebuild() {
    FClimate = false;
    FPressure = false;
    FTemperatureUnit.clear();
    // Entries 0 to 10: running number, date, time, six ion values, measuring active, status; plain text.
    for (int i = 0; i <= 10; ++i)
        FTable[i] = {true, i, i + 2, nullptr, ftText, nullptr};
    // Entries 11 and 15 make no column; they only record whether the record carries climate and
    // pressure values, and the entries after them are gated by those flags. Decode walks the table
    // in order, so each flag is set from the same record before its gated entries are read.
    FTable[11] = {false, -1, 13, &FClimate, ftBool, nullptr};
    FTable[12] = {true, 11, 14, nullptr, ftDeziKelvin, &FClimate};
    FTable[13] = {false, -1, 15, nullptr, ftTempunit, &FClimate};
    FTable[14] = {true, 12, 16, nullptr, ftDezi, &FClimate};
    FTable[15] = {false, -1, 17, &FPressure, ftBool, nullptr};
    FTable[16] = {true, 13, 18, nullptr, ftBaro, &FPressure};
}

bool TRecordDecoder::AnySelected() const {
    for (bool on : FSelection)
        if (on)
            return true;
    return false;
}

bool TRecordDecoder::IsHeaderRecord(QStringView reply) {
    return reply.contains(u"Date");
}

// Integer text is converted by field type; text that is no integer, and the types without a case,
// pass through unchanged.
QString TRecordDecoder::Convert(const TToken& token, QStringView text) {
    qint64 v = 0;
    switch (token.fieldType) {
    case ftDezi:
        if (ToInt(text, v))
            return FixedPoint(v, 1);
        break;
    case ftTempunit:
        if (ToInt(text, v))
            return v != 0 ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C");
        break;
    case ftBaro:
        // 10132 gives "1013.2" alone, or "1013.2;101.32" as two cells while the second pressure
        // column is on.
        if (ToInt(text, v))
            return FSecondPressure ? FixedPoint(v, 1) + QLatin1Char(';') + FixedPoint(v, 2)
                                   : FixedPoint(v, 1);
        break;
    case ftDeziKelvin:
        // Tenths of a kelvin to degrees Celsius: 2982 becomes 250, printed as "25.0".
        if (ToInt(text, v))
            return FixedPoint(v - 2732, 1);
        break;
    case ftText:
    case ftZenti:
    case ftCustom:
    case ftPercent:
    case ftBool:
        break;
    }
    return text.toString();
}

QString TRecordDecoder::Decode(QStringView reply, bool* isHeader) {
    const QList<QStringView> fields = reply.split(u';');
    const qsizetype count = fields.size(); // the empty field after a final separator included
    const bool header = IsHeaderRecord(reply);
    if (isHeader)
        *isHeader = header;
    QString line;
    line.reserve(reply.size());
    // Entry k reads reply field k + 2, and the loop stops at the last field, so a reply of count
    // fields walks only the first count - 2 entries.
    for (qsizetype i = 2; i <= count - 1 && i - 2 < FieldTableSize; ++i) {
        const TToken& token = FTable[i - 2];
        if (token.iToken < 1 || token.iToken > count)
            continue;
        const QStringView field = fields.at(token.iToken - 1);
        // A header record's identifiers are neither converted nor stored.
        if (!header && token.ptr && (token.fieldType == ftBool || token.fieldType == ftTempunit))
            *token.ptr = field == u"1";
        if (!header && token.fieldType == ftTempunit) {
            qint64 unit = 0;
            if (ToInt(field, unit))
                FTemperatureUnit = Convert(token, field);
        }
        if (!token.bOutput || token.iCheck < 0 || token.iCheck >= MeasureFieldCount ||
            !FSelection[token.iCheck])
            continue;
        if (!line.isEmpty())
            line += QLatin1Char(';');
        // A header record copies the identifier as it is; a gated value whose flag is off appends
        // nothing, leaving an empty cell after the separator.
        if (header)
            line += field;
        else if (!token.ptrCheck || *token.ptrCheck)
            line += Convert(token, field);
    }
    return line;
}
