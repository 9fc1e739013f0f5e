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
    size_t i = 0;
    while (i < size) {
        const uint8_t op = data[i++];
        size_t len = 0;
        while (i + len < size && data[i + len] != '\n')
            ++len;
        const QString text = QString::fromLatin1(kPrefixes[op % 6]) +
                             QString::fromLatin1(reinterpret_cast<const char*>(data + i), qsizetype(len));
        i += len + 1;
        if (const auto row = DecodeErrMemEntry(text, QLocale::c()); row && row->Columns.size() != 5)
            abort();
        memory.RXData(op & 0x40 ? 14 : 10, 1, text);
        if (memory.NextEntry() - memory.LowestEntry() >= TErrorMemory::MaxEntriesRead)
            abort();
        if (op & 0x80)
            memory.TimerEvent();
        if (op & 0x20)
            memory.Export();
    }
    if (view.Rows != memory.Rows().size())
        abort();
    return 0;
}
