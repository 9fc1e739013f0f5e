// A module host for fuzz targets (the instrument is whatever the input says, the user always answers Yes)
// and a text configuration view that shows nothing.
#pragma once

#include "modulehost.h"
#include "settingscatalogue.h"
#include "settingsmanager.h"
#include "statusdecoder.h"
#include "textconfig.h"

// Stands in for the program around a service core: it reports online, service mode and traffic not
// suspended, and it drops every message, note and alarm shown to it.
class TFuzzHost : public TModuleHost {
public:
    TFuzzHost() : FDecoder(true) { BuildSettingsCatalogue(FSettings); }

    // Nothing is sent. The command and its tag are only kept, and the counter lets a target
    // compare before and after a step to learn whether a request went out and which tag its reply
    // must carry.
    void SendCommand(int, const QString& command, int tag) override {
        LastCommand = command;
        LastTag = tag;
        ++Commands;
    }
    bool IsOnline() const override { return true; }
    bool ServiceMode() const override { return true; }
    bool TrafficSuspended() const override { return false; }
    const TStatusDecoder& Status() const override { return FDecoder; }
    TSettingsManager& Settings() override { return FSettings; }
    QString VersionText() const override { return {}; }
    void ShowMessageLine(const QString&, const QColor&) override {}
    void ShowInfo(const QString&) override {}
    void ShowAlarmMessage(const QString&, bool) override {}
    int Ask(const TQuestion&) override { return TQuestion::Yes; }

    QString LastCommand;
    int LastTag = -1;
    int Commands = 0;

private:
    TSettingsManager FSettings;
    TStatusDecoder FDecoder;
};

// Every notice of the text configuration core is ignored; a target reads the core's state
// directly.
class TQuietView : public TTextConfigView {
public:
    void WindowStatus(const QString&, bool) override {}
    void LinesChanged() override {}
    void ProgressChanged(int, int) override {}
    void RunningChanged() override {}
};
