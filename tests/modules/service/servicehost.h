// The recording module host with what the value-field cores' tests ask of it, and a listener that records
// what a core reports to its window.
#pragma once

#include "fieldcolours.h"
#include "recordinghost.h"

#include <QList>
#include <QStringList>

struct TServiceHost : TRecordingHost {
    // The firmware version the instrument reports, as its identity reply brings it before going online.
    void SetFirmware(const QString& version) {
        const bool online = Online;
        Online = false;
        DecodeStatus(QStringLiteral("TID;QT552V3;%1;2;1.04;4;").arg(version));
        Online = online;
    }
    QList<int> Tags() const {
        QList<int> out;
        for (const TSentCommand& c : Sent)
            out.append(c.Tag);
        return out;
    }
    QList<int> Senders() const {
        QList<int> out;
        for (const TSentCommand& c : Sent)
            out.append(c.Sender);
        return out;
    }
    // The texts of the message boxes shown.
    QStringList Asked() const {
        QStringList out;
        for (const TQuestion& q : Questions)
            out.append(q.Text);
        return out;
    }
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
