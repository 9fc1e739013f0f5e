// Views that record what the service cores report, and the module host the core tests share.
#pragma once

#include "errormemory.h"
#include "modulerecordinghost.h"
#include "textconfig.h"

#include <QList>

class TRecordingTextConfigView : public TTextConfigView {
public:
    QString Status;
    bool Alarm = false;
    QString Progress; // "position/total", empty before the first line
    int LinesChanges = 0;
    void WindowStatus(const QString& text, bool alarm) override {
        Status = text;
        Alarm = alarm;
    }
    void LinesChanged() override { ++LinesChanges; }
    void ProgressChanged(int position, int total) override {
        Progress = position > 0 ? QStringLiteral("%1/%2").arg(position).arg(total) : QString();
    }
    void RunningChanged() override {}
};

class TRecordingErrMemView : public TErrorMemoryView {
public:
    int Cleared = 0;
    int Added = 0;
    int Raised = 0;
    void RowsCleared() override { ++Cleared; }
    void RowAdded(const TErrMemRow&) override { ++Added; }
    void ShowSystemMessages() override { ++Raised; }
};
