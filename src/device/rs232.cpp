/*
 * Wraps one serial port so the program can open it at 115200 8N1, send frames and get lines back
 * through a TLineReceiver. readyRead drains the port into the receiver and queues itself again
 * while bytes remain behind an uncollected line. Every change to the receiver's buffer is followed
 * by UpdateTick, so the 4 ms timer runs only while a short fragment waits. A read or resource
 * error closes the port and emits portLost.
 */
#include "rs232.h"

namespace {
// Lets TLineReceiver read from the port without knowing about QSerialPort.
class TPortSource : public TByteSource {
public:
    explicit TPortSource(QSerialPort& port) : FPort(port) {}
    bool BytesWaiting() override { return FPort.bytesAvailable() > 0; }
    bool ReadByte(char& byte) override { return FPort.getChar(&byte); }

private:
    QSerialPort& FPort;
};
} // namespace

TfRS232::TfRS232(QObject* parent) : QObject(parent) {
    ComP1.setPortName(QStringLiteral("COM1"));
    Timer1.setInterval(TLineReceiver::kTickMs);
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &TfRS232::OnTimer);
    connect(&ComP1, &QSerialPort::readyRead, this, &TfRS232::OnReadyRead);
    connect(&ComP1, &QSerialPort::errorOccurred, this, &TfRS232::OnPortError);
}

TfRS232::~TfRS232() { ClosePort(); }

void TfRS232::ClosePort() {
    if (ComP1.isOpen())
        ComP1.close();
    FTickArmed = false;
    Timer1.stop();
}

bool TfRS232::PortOpen(const QString& portName) {
    FTickArmed = false;
    Timer1.stop();
    if (ComP1.isOpen()) {
        ComP1.close();
        // A close error other than UnsupportedOperationError fails the whole call and leaves the
        // port closed, with no new open tried.
        if (ComP1.error() != QSerialPort::NoError && ComP1.error() != QSerialPort::UnsupportedOperationError) {
            ComP1.clearError();
            return false;
        }
    }
    const QString name = portName.trimmed();
    // A blank name leaves the port closed and counts as success.
    if (name.isEmpty())
        return true;
    ComP1.setPortName(name);
    ComP1.setBaudRate(QSerialPort::Baud115200);
    ComP1.setDataBits(QSerialPort::Data8);
    ComP1.setParity(QSerialPort::NoParity);
    ComP1.setStopBits(QSerialPort::OneStop);
    ComP1.setFlowControl(QSerialPort::NoFlowControl);
    // Reset before the attempt, so LastOpenError describes only this open.
    FLastOpenError = QSerialPort::NoError;
    FLastOpenErrorText.clear();
    if (!ComP1.open(QIODevice::ReadWrite)) {
        FLastOpenError = ComP1.error();
        FLastOpenErrorText = ComP1.errorString();
        ComP1.clearError();
        return false;
    }
    // A pseudo-terminal refuses the modem lines; that is no reason to fail the open.
    ComP1.setDataTerminalReady(false);
    ComP1.setRequestToSend(false);
    ComP1.clearError();
    // The tick is armed only after a successful open; ClosePort and a new PortOpen disarm it.
    FTickArmed = true;
    UpdateTick();
    return true;
}

bool TfRS232::PortIsConnected() { return ComP1.isOpen(); }

bool TfRS232::PortSend(const QByteArray& frame) {
    if (!ComP1.isOpen())
        return false;
    if (FTransmitIndicator)
        FTransmitIndicator();
    const qint64 written = ComP1.write(frame);
    // flush runs only when something was queued for sending.
    if (written > 0)
        ComP1.flush();
    // The buffer is cleared after the write. Bytes are read on this same thread, so a reply
    // arrives later, into the emptied buffer.
    FReceiver.ClearBuffer();
    UpdateTick();
    return written > 0;
}

bool TfRS232::PortSetRTS(bool on) {
    if (!ComP1.isOpen())
        return false;
    const bool ok = ComP1.setRequestToSend(on);
    ComP1.clearError();
    return ok;
}

void TfRS232::PortPurge() {
    if (!ComP1.isOpen())
        return;
    // Leftover bytes are logged before the purge throws them away.
    if (!FReceiver.Buffer().isEmpty())
        FReceiver.Log(QStringLiteral("Gerät Rest:"), FReceiver.Buffer());
    ComP1.clear(QSerialPort::AllDirections);
    ComP1.clearError();
    // ClearLineComplete rather than ResetReceive keeps a received line's text and any pending byte
    // count.
    FReceiver.ClearLineComplete();
}

void TfRS232::SetLineReceiver(TLineReceiver::TLineCallback receiver) {
    FReceiver.SetLineReceiver(std::move(receiver));
}

void TfRS232::ResetReceive() {
    FReceiver.ResetReceive();
    UpdateTick();
}

void TfRS232::OnReadyRead() {
    // Cleared first, so this run may queue the next one.
    FReadQueued = false;
    if (!ComP1.isOpen())
        return;
    TPortSource source(ComP1);
    FReceiver.OnBytesReceived(source);
    // The receiver stops after each completed line; the port raises no new event for bytes already buffered,
    // so the rest (a reply right behind a debug line) is taken up as the next receive event.
    if (!FReadQueued && ComP1.bytesAvailable() > 0 && !FReceiver.LineComplete()) {
        FReadQueued = true;
        QMetaObject::invokeMethod(this, &TfRS232::OnReadyRead, Qt::QueuedConnection);
    }
    UpdateTick();
    Q_EMIT bytesReceived();
}

void TfRS232::OnTimer() {
    FReceiver.OnReceiveTick();
    UpdateTick();
}

void TfRS232::UpdateTick() {
    // A disarmed tick, as after close, always stops the timer.
    const bool wanted = FTickArmed && FReceiver.NeedsTick();
    if (wanted && !Timer1.isActive())
        Timer1.start();
    else if (!wanted && Timer1.isActive())
        Timer1.stop();
}

void TfRS232::OnPortError(QSerialPort::SerialPortError error) {
    // Once the device is gone the port reports these in a busy loop until it is closed.
    if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) && ComP1.isOpen()) {
        ClosePort();
        ComP1.clearError();
        Q_EMIT portLost();
    }
}
