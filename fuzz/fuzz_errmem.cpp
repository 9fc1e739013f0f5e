// Arbitrary error memory replies ("TIF", "TII", "THD" and anything else) through the decoder and the read
// sequence: every row has all its columns, and no read asks for more than 129 entries.
#include "errormemory.h"
#include "fuzzhost.h"

#include <cstdint>
#include <cstdlib>

namespace {
class TCountingView : public TErrorMemoryView {
public:
    int Rows = 0;
    void RowsCleared() override { Rows = 0; }
    void RowAdded(const TErrMemRow& row) override {
        if (row.Columns.size() != TErrMemRow::ColumnCount)
            abort();
        ++Rows;
    }
    void ShowSystemMessages() override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kPrefixes[] = {"TIF;", "TII;",   "THD;",
                                            "",     "TIF;0;", "TIF;0;1;01.02.2026;10:11:12;"};
    static const QLocale german(QLocale::German, QLocale::Germany);
    static TFuzzHost host; // building the settings catalogue each run would dominate
    host.Commands = 0;
    TCountingView view;
    TErrorMemory memory(host, view);
    memory.SetLocale(german);
    // One reply per line; its first byte picks a prefix, the status and what happens after it.
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& line : input.split('\n')) {
        if (line.isEmpty())
            continue;
        const auto op = uint8_t(line.at(0));
        const QString text = QString::fromLatin1(kPrefixes[op % 6]) + QString::fromLatin1(line.mid(1));
        if (const auto row = DecodeErrMemEntry(text, QLocale::c()); row && row->Columns.size() != 5)
            abort();
        memory.RXData(op & 0x40 ? 14 : 10, 1, text);
        if (memory.NextEntry() - memory.LowestEntry() >= TErrorMemory::MaxEntriesRead)
            abort();
        if (op & 0x80)
            memory.TimerEvent(50);
        if (op & 0x20)
            memory.Export();
    }
    if (view.Rows != memory.Rows().size())
        abort();
    return 0;
}
