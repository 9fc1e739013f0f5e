// The serial link to the instrument: one port at 115200 8N1, feeding the line receiver. Main thread only.
#pragma once

#include "linereceiver.h"

#include <QObject>
#include <QSerialPort>
#include <QTimer>

#include <functional>

class TfRS232 : public QObject {
    Q_OBJECT
public:
    explicit TfRS232(QObject* parent = nullptr);
    ~TfRS232() override;

    // An empty or blank name only closes the port.
    bool PortOpen(const QString& portName);
    // The port's own open state; nothing is remembered beside it.
    bool PortIsConnected();
    bool PortSend(const QByteArray& frame);
    bool PortSetRTS(bool on);
    void PortPurge();

    void SetLineReceiver(TLineReceiver::TLineCallback receiver);
    void ExpectBytes(int count) { FReceiver.ExpectBytes(count); }
    void ResetReceive();
    bool TakeLine(QByteArray& line) { return FReceiver.TakeLine(line); }

    void SetTransmitIndicator(std::function<void()> indicator) { FTransmitIndicator = std::move(indicator); }
    void SetLogger(TLineReceiver::TLogCallback logger) { FReceiver.SetLogger(std::move(logger)); }
    void SetLogging(bool on) { FReceiver.SetLogging(on); }

    // Why the last PortOpen failed (PermissionError tells the user to fix the port's access rights).
    QSerialPort::SerialPortError LastOpenError() const { return FLastOpenError; }
    QString LastOpenErrorText() const { return FLastOpenErrorText; }
    QString PortName() const { return ComP1.portName(); }
    // True from a successful open until the port closes; the tick itself only runs while a fragment waits.
    bool ReceiveTickArmed() const { return FTickArmed; }
    bool ReceiveTickRunning() const { return Timer1.isActive(); }
    const TLineReceiver& Receiver() const { return FReceiver; }

Q_SIGNALS:
    // The port's device vanished and the port was closed.
    void portLost();
    // Bytes were taken from the port into the receiver (a counted reception may be complete now).
    void bytesReceived();

private:
    void OnReadyRead();
    void OnTimer();
    void OnPortError(QSerialPort::SerialPortError error);
    void UpdateTick();
    void ClosePort();

    QSerialPort ComP1;
    QTimer Timer1;
    TLineReceiver FReceiver;
    bool FTickArmed = false;
    bool FReadQueued = false;
    QSerialPort::SerialPortError FLastOpenError = QSerialPort::NoError;
    QString FLastOpenErrorText;
    std::function<void()> FTransmitIndicator;
};
