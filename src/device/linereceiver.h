// Assembles received bytes into instrument lines (line mode) or fixed-size blocks (counted mode).
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Where OnBytesReceived drains bytes from; the serial port in the program, a buffer in tests.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual bool BytesWaiting() = 0;
    virtual bool ReadByte(char& byte) = 0;
};

class TLineReceiver {
public:
    static constexpr int kMaxLine = 256;
    static constexpr int kSilenceMs = 50;
    static constexpr int kTickMs = 4;

    using TLineCallback = std::function<void(const QByteArray& line)>;
    using TLogCallback = std::function<void(const QString& sender, const QByteArray& data)>;

    // Logging only happens while enabled, as the program's "log traffic" setting says.
    void SetLogger(TLogCallback logger) { FLogger = std::move(logger); }
    void SetLogging(bool on) { FLogging = on; }
    bool Logging() const { return FLogging; }
    void SetLineReceiver(TLineCallback receiver) { FLineReceiver = std::move(receiver); }

    void OnBytesReceived(TByteSource& source);
    void OnReceiveTick();
    // A count above 0 starts a block of exactly that many bytes; 0 gives an unfinished block up.
    void ExpectBytes(int count);
    void ResetReceive();
    bool TakeLine(QByteArray& line);

    // After every write, so leftovers of an earlier exchange never prefix a reply.
    void ClearBuffer() {
        FBuffer.clear();
        FHoldsBlock = false;
    }
    // Purging the port forgets the completion but keeps the text of a line; a block that was waiting goes.
    void ClearLineComplete();

    const QByteArray& Buffer() const { return FBuffer; }
    bool LineComplete() const { return FLineComplete; }
    int ExpectedBytes() const { return FExpected; }
    int SilenceCountdown() const { return FSilence; }
    // The tick only has work while a short fragment waits to be discarded; the owner runs its timer then only.
    bool NeedsTick() const { return FBuffer.size() >= 1 && FBuffer.size() <= 4; }

    void Log(const QString& sender, const QByteArray& data) const;

private:
    QByteArray FBuffer;
    bool FLineComplete = false;
    // The buffer holds counted bytes: they never become part of a line, whatever their length.
    bool FHoldsBlock = false;
    int FExpected = 0;
    int FSilence = 0;
    bool FLogging = false;
    TLineCallback FLineReceiver;
    TLogCallback FLogger;
};
