// A module host for core tests: records commands and messages, answers questions from a table, holds the
// program's real settings catalogue and a real status decoder fed with status replies.
#pragma once

#include "modulehost.h"
#include "settingscatalogue.h"
#include "settingsmanager.h"
#include "statusdecoder.h"

#include <QList>
#include <QStringList>

// One SendCommand call as the module made it. The defaulted == lets a test compare a whole list of
// these with QCOMPARE, sender and tag included.
struct TSentCommand {
    int Sender;
    QString Command;
    int Tag;
    bool operator==(const TSentCommand&) const = default;
};

// Alarm is set only by ShowAlarmMessage. ShowInfo and ShowMessageLine leave it false, so a test
// can tell alarms from red message lines.
struct TMessageLine {
    QString Text;
    QColor Colour;
    bool Alarm = false;
};

class TRecordingHost : public TModuleHost {
public:
    // The settings are filled with the program's catalogue, so a module core reads and writes the
    // same keys and defaults it would in the program.
    TRecordingHost() : FDecoder(false) { BuildSettingsCatalogue(FSettings); }

    void SendCommand(int sender, const QString& command, int tag) override {
        Sent.append({sender, command, tag});
    }
    bool IsOnline() const override { return Online; }
    bool ServiceMode() const override { return Service; }
    bool TrafficSuspended() const override { return false; }
    const TStatusDecoder& Status() const override { return FDecoder; }
    TSettingsManager& Settings() override { return FSettings; }
    QString VersionText() const override { return QStringLiteral("0.1.0"); }
    void ShowMessageLine(const QString& text, const QColor& colour) override {
        Messages.append({text, colour});
    }
    void ShowInfo(const QString& text) override { Messages.append({text, QColor(Qt::black)}); }
    void ShowAlarmMessage(const QString& text, bool alarm) override {
        Messages.append({text, alarm ? QColor(Qt::red) : QColor(Qt::black), alarm});
    }
    // The question is recorded before an answer is taken. Answers are used oldest first. When the
    // table runs out, the answer is Cancel, so a test that supplies too few answers drives the
    // cancel path.
    int Ask(const TQuestion& question) override {
        Questions.append(question);
        return Answers.isEmpty() ? TQuestion::Cancel : Answers.takeFirst();
    }

    // Feeds a status reply ("TIN;<serial>;") to the decoder, as the main window does.
    void DecodeStatus(const QString& reply) { FDecoder.DecodeStatusReply(10, 0, reply, Online); }
    // Only the command texts are kept, in sending order. Sender and tag are dropped for tests that
    // only check what was sent.
    QStringList SentCommands() const {
        QStringList out;
        for (const TSentCommand& c : Sent)
            out.append(c.Command);
        return out;
    }
    QStringList MessageTexts() const {
        QStringList out;
        for (const TMessageLine& m : Messages)
            out.append(m.Text);
        return out;
    }

    // Both flags start true, so the core sees an online host in service mode until a test clears
    // them. Online is also passed to the decoder by DecodeStatus.
    bool Online = true;
    bool Service = true;
    QList<TSentCommand> Sent;
    QList<TMessageLine> Messages;
    QList<TQuestion> Questions;
    QList<int> Answers;

private:
    TSettingsManager FSettings;
    TStatusDecoder FDecoder;
};
