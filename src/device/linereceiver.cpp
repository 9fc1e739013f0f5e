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
            if (--FExpected == 0)
                FLineComplete = true;
            continue;
        }
        const auto c = static_cast<unsigned char>(byte);
        if ((c == '\r' || c == '\n') && FBuffer.size() > 4) {
            FLineComplete = true;
            Log(QStringLiteral("DEVICE"), FBuffer);
            if (FLineReceiver) {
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
        if (FBuffer.size() > kMaxLine)
            FBuffer.clear();
    }
}

void TLineReceiver::OnReceiveTick() {
    if (FSilence > 0) {
        FSilence -= kTickMs;
        return;
    }
    if (FBuffer.size() >= 1 && FBuffer.size() <= 4) {
        Log(QStringLiteral("Gerät TimeOut:"), FBuffer);
        FBuffer.clear();
    }
}

void TLineReceiver::ExpectBytes(int count) { FExpected = count > 0 ? count : 0; }

void TLineReceiver::ResetReceive() {
    FBuffer.clear();
    FLineComplete = false;
    FExpected = 0;
}

bool TLineReceiver::TakeLine(QByteArray& line) {
    if (!FLineComplete)
        return false;
    line = FBuffer;
    FBuffer.clear();
    FLineComplete = false;
    return true;
}
