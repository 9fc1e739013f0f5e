/*
 * Collects bytes from a TByteSource into lines or counted blocks. A line ends at CR or LF once
 * more than four bytes are buffered; a counted block ends after the number of bytes set by
 * ExpectBytes. A finished line goes straight to the line callback or waits for TakeLine. A silence
 * countdown, reset on every receive and run down by OnReceiveTick, discards fragments of one to
 * four bytes left behind.
 */
#include "linereceiver.h"

void TLineReceiver::Log(const QString& sender, const QByteArray& data) const {
    if (FLogging && FLogger)
        FLogger(sender, data);
}

void TLineReceiver::OnBytesReceived(TByteSource& source) {
    FSilence = kSilenceMs;
    char byte = 0;
    while (source.BytesWaiting()) {
        if (!source.ReadByte(byte))
            return;
        // A completed line nobody collected blocks reception; the byte is lost.
        if (FLineComplete)
            return;
        if (FExpected > 0) {
            FBuffer.append(byte);
            FHoldsBlock = true;
            if (--FExpected == 0)
                FLineComplete = true;
            continue;
        }
        const auto c = static_cast<unsigned char>(byte);
        // A terminator on a buffer of four bytes or fewer falls through to the control-character
        // skip, so such fragments never become lines.
        if ((c == '\r' || c == '\n') && FBuffer.size() > 4) {
            FLineComplete = true;
            Log(QStringLiteral("DEVICE"), FBuffer);
            if (FLineReceiver) {
                // The buffer is copied and reset before the callback, so a callback that sends or
                // reads finds the receiver empty.
                const QByteArray line = FBuffer;
                FBuffer.clear();
                FLineComplete = false;
                FLineReceiver(line);
            }
            return;
        }
        if (c < 32)
            continue;
        FBuffer.append(byte);
        // An overlong line is discarded whole and collection starts afresh.
        if (FBuffer.size() > kMaxLine)
            FBuffer.clear();
    }
}

void TLineReceiver::OnReceiveTick() {
    if (FSilence > 0) {
        // With 50 ms and 4 ms ticks, the countdown passes zero on the 13th tick, and the fragment
        // goes on the 14th.
        FSilence -= kTickMs;
        return;
    }
    if (FBuffer.size() >= 1 && FBuffer.size() <= 4) {
        Log(QStringLiteral("Gerät TimeOut:"), FBuffer);
        ClearBuffer();
    }
}

void TLineReceiver::ExpectBytes(int count) {
    // A block is the bytes after the switch, nothing before; one given up must not prefix the next line.
    if (count > 0 || FExpected > 0 || FHoldsBlock)
        ResetReceive();
    FExpected = count > 0 ? count : 0;
}

void TLineReceiver::ResetReceive() {
    ClearBuffer();
    FLineComplete = false;
    FExpected = 0;
}

void TLineReceiver::ClearLineComplete() {
    if (FHoldsBlock && FExpected == 0)
        ClearBuffer();
    FLineComplete = false;
}

bool TLineReceiver::TakeLine(QByteArray& line) {
    if (!FLineComplete)
        return false;
    line = FBuffer;
    ClearBuffer();
    FLineComplete = false;
    return true;
}
