// A module host over the real device link, for tests and benchmarks that drive a module's core without any
// window: commands go through TDeviceLink to a port, one client's replies go to a receiver, questions are
// answered by a callback, and whatever the message sink is given is kept.
#pragma once

#include "codepage.h"
#include "devicelink.h"
#include "modulehost.h"
#include "recordingview.h"
#include "settingscatalogue.h"
#include "settingsmanager.h"
#include "statusdecoder.h"

#include <QStringList>

#include <functional>

class TLinkHost : public TModuleHost {
public:
    explicit TLinkHost(int clientId) : FClientId(clientId) {
        BuildSettingsCatalogue(FSettings);
        FLink.Start([this](const TOrder& order) { Finished(order); }, {});
    }
    ~TLinkHost() override { FLink.Stop(); }

    bool Open(const QString& port) {
        FOnline = FLink.Port().PortOpen(port);
        return FOnline;
    }
    void SetOnline(bool online) { FOnline = online; }
    void SetSerialNumber(const QString& serial) {
        FStatus.DecodeStatusReply(TOrder::stAnswered, 0, QStringLiteral("TIN;") + serial + QLatin1Char(';'),
                                  true);
    }
    TDeviceLink& Link() { return FLink; }

    // The client's finished orders: status, tag, reply text.
    std::function<void(int, int, const QString&)> Receiver;
    // Messages and questions as a headless session view keeps and answers them.
    TRecordingView Recorder;
    std::function<int(const TQuestion&)>& Answer = Recorder.Answer;
    QList<TQuestion>& Questions = Recorder.Questions;
    QStringList& Messages = Recorder.Messages;
    QStringList Sent; // the commands of the client, in order

    void SendCommand(int sender, const QString& command, int tag) override {
        if (sender == FClientId)
            Sent.append(command);
        FLink.SendCommand(sender, command, tag);
    }
    bool IsOnline() const override { return FOnline; }
    bool ServiceMode() const override { return false; }
    bool TrafficSuspended() const override { return FLink.TrafficSuspended(); }
    const TStatusDecoder& Status() const override { return FStatus; }
    TSettingsManager& Settings() override { return FSettings; }
    QString VersionText() const override { return QStringLiteral("0.1.0"); }
    void ShowMessageLine(const QString& text, const QColor& colour) override {
        Recorder.ShowMessageLine(text, colour);
    }
    void ShowInfo(const QString& text) override { Recorder.ShowInfo(text); }
    void ShowAlarmMessage(const QString& text, bool alarm) override { Recorder.ShowAlarmMessage(text, alarm); }
    int Ask(const TQuestion& question) override { return Recorder.Ask(question); }

private:
    void Finished(const TOrder& order) {
        if (order.Sender == FClientId && Receiver)
            Receiver(order.Status, order.TXTag, FromAnsi(order.RXData));
    }

    const int FClientId;
    TSettingsManager FSettings;
    TStatusDecoder FStatus;
    TDeviceLink FLink;
    bool FOnline = false;
};
