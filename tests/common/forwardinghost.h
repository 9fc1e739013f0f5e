// A module host that hands everything on to another one (the session, the main window); tests derive from it
// to record or answer what they need and leave the rest to the real host.
#pragma once

#include "modulehost.h"

class TForwardingHost : public TModuleHost {
public:
    explicit TForwardingHost(TModuleHost& host) : FHost(host) {}

    void SendCommand(int sender, const QString& command, int tag) override {
        FHost.SendCommand(sender, command, tag);
    }
    bool IsOnline() const override { return FHost.IsOnline(); }
    bool ServiceMode() const override { return FHost.ServiceMode(); }
    bool TrafficSuspended() const override { return FHost.TrafficSuspended(); }
    const TStatusDecoder& Status() const override { return FHost.Status(); }
    TSettingsManager& Settings() override { return FHost.Settings(); }
    QString VersionText() const override { return FHost.VersionText(); }
    void ShowMessageLine(const QString& text, const QColor& colour) override {
        FHost.ShowMessageLine(text, colour);
    }
    void ShowInfo(const QString& text) override { FHost.ShowInfo(text); }
    void ShowAlarmMessage(const QString& text, bool alarm) override { FHost.ShowAlarmMessage(text, alarm); }
    int Ask(const TQuestion& question) override { return FHost.Ask(question); }

private:
    TModuleHost& FHost;
};
