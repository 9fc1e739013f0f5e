// A module host for tests of widget-free module cores: the program's settings catalogue, a status decoder fed
// with status replies, and a record of every command, message and question.
#pragma once

#include "modulehost.h"
#include "settingscatalogue.h"
#include "settingsmanager.h"
#include "statusdecoder.h"

#include <QList>
#include <QStringList>

#include <deque>

struct TSentCommand {
    int Sender;
    QString Command;
    int Tag;
};

class TModuleTestHost : public TModuleHost {
public:
    TModuleTestHost() { BuildSettingsCatalogue(FSettings); }

    void SendCommand(int sender, const QString& command, int tag) override {
        Sent.append({sender, command, tag});
    }
    bool IsOnline() const override { return Online; }
    bool ServiceMode() const override { return false; }
    bool TrafficSuspended() const override { return false; }
    const TStatusDecoder& Status() const override { return FDecoder; }
    TSettingsManager& Settings() override { return FSettings; }
    QString VersionText() const override { return QStringLiteral("1.0.0"); }
    void ShowMessageLine(const QString& text, const QColor&) override { Messages.append(text); }
    void ShowInfo(const QString& text) override { Messages.append(text); }
    void ShowAlarmMessage(const QString& text, bool) override { Messages.append(text); }
    // Answers from the table, oldest first; No when it is empty.
    int Ask(const TQuestion& question) override {
        Questions.append(question);
        if (Answers.empty())
            return TQuestion::No;
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    // The instrument reports an operating state, as in a status reply.
    void SetOperatingState(int state) {
        FDecoder.DecodeStatusReply(TStatusDecoder::ReplyOk, 0,
                                   QStringLiteral("TIS;0001:00:00;%1;0;").arg(state), Online);
    }
    QStringList Commands() const {
        QStringList out;
        for (const TSentCommand& c : Sent)
            out << c.Command;
        return out;
    }

    bool Online = true;
    QList<TSentCommand> Sent;
    QStringList Messages;
    QList<TQuestion> Questions;
    std::deque<int> Answers;

private:
    TSettingsManager FSettings;
    TStatusDecoder FDecoder;
};
