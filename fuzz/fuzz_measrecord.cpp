// Any "TDR" text, header or data record, through the record decoder with any field selection: no crash, and
// the line never has more columns than the selection asks for.
#include "measrecord.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // Two bytes choose the fields and whether a spreadsheet export is open; the rest is lines of replies.
    const unsigned bits = unsigned(data[0]) | unsigned(data[1]) << 8;
    TFieldSelection selection{};
    int selected = 0;
    for (int i = 0; i < MeasureFieldCount; ++i) {
        selection[size_t(i)] = (bits >> i) & 1;
        selected += selection[size_t(i)] ? 1 : 0;
    }
    const bool secondPressure = (bits >> 14) & 1;
    TRecordDecoder decoder;
    decoder.SetSelection(selection);
    decoder.SetSecondPressureColumn(secondPressure);
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString reply = (bits >> 15) & 1 ? line : QStringLiteral("TDR;") + line;
        bool header = false;
        const QString out = decoder.Decode(reply, &header);
        if (header != TRecordDecoder::IsHeaderRecord(reply))
            abort();
        // One separator between selected columns, one more inside a doubled pressure column.
        const qsizetype separators = out.count(QLatin1Char(';'));
        const int allowed = selected == 0 ? 0 : selected - 1 + (secondPressure && selection[13] ? 1 : 0);
        if (separators > allowed)
            abort();
        if (selected == 0 && !out.isEmpty())
            abort();
    }
    return 0;
}
