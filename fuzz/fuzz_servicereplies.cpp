// Arbitrary replies of the calibration, counter and memory groups through the three service cores, with
// either status and any tag, in sequences: no crash, the counter lists keep their rows, a memory row never
// gets more than twenty bytes.
#include "fuzzhost.h"
#include "kalib.h"
#include "memmon.h"
#include "zaehler.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kPrefixes[] = {"TCL;", "TCD;", "TCB;", "TCV;", "TCI;",     "TCA;", "TCE;",
                                            "TCC;", "TCM;", "TIB;", "TLS;", "TLP;",     "TLO;", "TLI;",
                                            "TLC;", "TLR;", "TLN;", "THM;", "THM;1;0;", ""};
    constexpr size_t kPrefixCount = sizeof(kPrefixes) / sizeof(kPrefixes[0]);
    TFuzzHost host;
    TKalib kalib(host, [] { return qint64(0); });
    TZaehler zaehler(host);
    zaehler.SetOnOffLine(true);
    TMemMon memmon(host);
    memmon.EditField(TMemMon::Adr, QStringLiteral("1"));
    memmon.SetHex(size > 0 && (data[0] & 1));
    const qsizetype adjustmentRows = zaehler.Rows(TZaehler::AdjustmentList).size();
    size_t i = 0;
    while (i + 1 < size) {
        const uint8_t op = data[i++];
        const int tag = int(int8_t(data[i++]));
        size_t len = 0;
        while (i + len < size && data[i + len] != '\n')
            ++len;
        const QString text = QString::fromLatin1(kPrefixes[op % kPrefixCount]) +
                             QString::fromLatin1(reinterpret_cast<const char*>(data + i), qsizetype(len));
        i += len + 1;
        const int status = op & 0x80 ? 14 : 10;
        kalib.RXData(status, tag, text);
        zaehler.RXData(status, tag, text);
        if (op & 0x40)
            memmon.Read();
        memmon.RXData(status, tag, text);
    }
    if (zaehler.Rows(TZaehler::AdjustmentList).size() != adjustmentRows)
        abort();
    for (const TMemMon::TRow& row : memmon.Rows())
        if (row.Data.size() > TMemMon::MaxCount)
            abort();
    return 0;
}
