// A module host for the service cores' tests: records what a core sends and asks, with the real settings
// catalogue and the real status decoder, online and in service mode unless a test says otherwise.
#pragma once

#include "fieldcolours.h"
#include "modulehost.h"
#include "settingscatalogue.h"
#include "settingsmanager.h"
#include "statusdecoder.h"

#include <QList>
#include <QStringList>

struct TServiceHost : TModuleHost {
    TServiceHost() { BuildSettingsCatalogue(FSettings); }

    void SendCommand(int sender, const QString& command, int tag) override {
        Senders << sender;
        Sent << command;
        Tags << tag;
    }
    bool IsOnline() const override { return Online; }
    bool ServiceMode() const override { return true; }
    bool TrafficSuspended() const override { return false; }
    const TStatusDecoder& Status() const override { return Decoder; }
    TSettingsManager& Settings() override { return FSettings; }
    QString VersionText() const override { return QStringLiteral("1.0.0"); }
    void ShowMessageLine(const QString&, const QColor&) override {}
    void ShowInfo(const QString&) override {}
    void ShowAlarmMessage(const QString&, bool) override {}
    int Ask(const TQuestion& question) override {
        Asked << question.Text;
        return TQuestion::Ok;
    }

    // The firmware version the instrument reports, as its identity reply brings it.
    void SetFirmware(const QString& version) {
        Decoder.DecodeStatusReply(10, 0, QStringLiteral("TID;QT552V3;%1;2;1.04;4;").arg(version), false);
    }
    void ClearSent() {
        Sent.clear();
        Tags.clear();
        Senders.clear();
    }

    bool Online = true;
    TStatusDecoder Decoder{true};
    TSettingsManager FSettings;
    QStringList Sent;
    QList<int> Tags;
    QList<int> Senders;
    QStringList Asked;
};

// Records what a core reports to its window.
struct TListenerLog : TFieldListener {
    void FieldsChanged() override { ++Changes; }
    void StatusChanged(const QString& text, bool alarm) override {
        Status = text;
        Alarm = alarm;
    }
    void FocusField(int field) override { Focus = field; }
    int Changes = 0;
    QString Status;
    bool Alarm = false;
    int Focus = -1;
};
