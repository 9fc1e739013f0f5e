// Reply verification over arbitrary lines: a good verdict always means the digits match the sum.
#include "framing.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TReplyCheck check = VerifyReply(line);
    if (check.Result == TReplyCheck::Good) {
        if (check.Text != line.left(line.size() - 5) || ComputeChecksum(check.Text) != line.right(5).toInt())
            abort();
    }
    (void)check.ErrorText();
    (void)IsReplyLine(line);
    (void)EscapeControlChars(line);
    return 0;
}
