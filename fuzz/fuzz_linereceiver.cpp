// Arbitrary bytes, receive events, ticks and mode switches against the line receiver.
// The first byte of each step picks the operation; the invariants are checked after every step.
#include "linereceiver.h"

#include <cstdint>
#include <cstdlib>

namespace {
class TFuzzSource : public TByteSource {
public:
    TFuzzSource(const uint8_t* data, size_t left) : Data(data), Left(left) {}
    const uint8_t* Data;
    size_t Left;
    size_t Chunk = 0;
    bool BytesWaiting() override { return Left > 0 && Chunk > 0; }
    bool ReadByte(char& b) override {
        if (!Left || !Chunk)
            return false;
        b = static_cast<char>(*Data++);
        --Left;
        --Chunk;
        return true;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TLineReceiver r;
    r.SetLogging(true);
    r.SetLogger([](const QString&, const QByteArray&) {});
    const bool withCallback = size > 0 && (data[0] & 1);
    size_t lines = 0;
    if (withCallback)
        r.SetLineReceiver([&](const QByteArray& line) {
            if (line.size() <= 4 || line.size() > TLineReceiver::kMaxLine)
                abort();
            ++lines;
        });
    TFuzzSource src(data, size);
    while (src.Left > 0) {
        const uint8_t op = *src.Data++;
        --src.Left;
        switch (op % 8) {
        case 0:
            r.OnReceiveTick();
            break;
        case 1:
            // The argument's low bits are a count, the next two pick what the link does with the receiver.
            if (src.Left) {
                const uint8_t arg = *src.Data++;
                --src.Left;
                switch ((arg >> 3) & 3) {
                case 0:
                    r.ExpectBytes(arg & 7);
                    break;
                case 1:
                    r.ExpectBytes(TLineReceiver::kMaxLine + (arg & 7));
                    break;
                case 2:
                    r.ClearLineComplete(); // the port's purge
                    break;
                default:
                    r.ClearBuffer(); // after a write
                    break;
                }
            }
            break;
        case 2:
            r.ResetReceive();
            break;
        case 3: {
            QByteArray line;
            r.TakeLine(line);
            break;
        }
        default:
            src.Chunk = op / 8 + 1;
            r.OnBytesReceived(src);
            src.Chunk = 0;
            break;
        }
        // Line mode never holds more than a line, whatever a counted block left behind.
        if (r.Buffer().size() > TLineReceiver::kMaxLine && r.ExpectedBytes() == 0 && !r.LineComplete())
            abort();
    }
    return 0;
}
