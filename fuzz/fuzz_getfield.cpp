// GetField over arbitrary text, separators and indexes: never crashes, keeps the field on failure,
// and agrees with the field count.
#include "framing.h"

#include <cstdint>
#include <cstdlib>

// Takes a signed index from the first byte, up to three separators (second byte modulo 4) and the
// rest as text, then calls GetField with index 0 for the count and again with the chosen index,
// checking that result against the count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int index = static_cast<int8_t>(data[0]);
    const size_t sepLen = data[1] % 4;
    if (size < 2 + sepLen)
        return 0;
    const QString seps = QString::fromLatin1(reinterpret_cast<const char*>(data + 2), sepLen);
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(data + 2 + sepLen), size - 2 - sepLen);
    int count = 0;
    QString dummy;
    const bool counted = GetField(text, seps, dummy, count);
    QString field = QStringLiteral("\x01keep");
    int idx = index;
    const bool ok = GetField(text, seps, field, idx);
    if (!ok && field != QStringLiteral("\x01keep"))
        abort();
    // A successful call with index -3 or 3 must leave idx at 3.
    if (ok && index != 0 && idx != (index < 0 ? -index : index))
        abort();
    if (counted && index != 0 && ok != ((index < 0 ? -index : index) <= count))
        abort();
    return 0;
}
