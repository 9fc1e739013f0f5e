// Arbitrary status replies ("TID", "TIN", "TIE", "TIB", "TIS", "TIO" and anything else) through the decoder,
// in sequences, online and offline: no crash, and a reset always leaves a consistent panel.
#include "statusdecoder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kPrefixes[] = {"TID;", "TIN;", "TIE;", "TIB;", "TIS;", "TIO;", "", "TIS"};
    TStatusDecoder decoder(size > 0 && (data[0] & 1));
    bool online = false;
    size_t i = 0;
    while (i < size) {
        const uint8_t op = data[i++];
        size_t len = 0;
        while (i + len < size && data[i + len] != '\n')
            ++len;
        const QString text = QString::fromLatin1(kPrefixes[op % 8]) +
                             QString::fromLatin1(reinterpret_cast<const char*>(data + i), qsizetype(len));
        i += len + 1;
        const TStatusView view = decoder.DecodeStatusReply(op & 0x40 ? 14 : 10, 0, text, online);
        if (view.GoOnline)
            online = true;
        if (op & 0x80) {
            online = false;
            const TStatusView reset = decoder.ResetStatusPanel();
            if (!reset.SW || !reset.SerNr)
                abort();
        }
        (void)decoder.Retranslated();
    }
    return 0;
}
