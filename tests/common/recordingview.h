// A session view for tests and benchmarks without windows: keeps what the session's message sink is given
// and answers questions through a callback.
#pragma once

#include "session.h"

#include <QList>
#include <QStringList>

#include <functional>

class TRecordingView : public TSessionView {
public:
    QStringList Messages; // alarms with "ALARM: " in front, as the system messages show them
    QList<TQuestion> Questions;
    // Answers a question; unset, the escape answer (Cancel, No or Abort).
    std::function<int(const TQuestion&)> Answer;

    void ShowMessageLine(const QString& text, const QColor&) override { Messages.append(text); }
    void ShowInfo(const QString& text) override { Messages.append(text); }
    void ShowAlarmMessage(const QString& text, bool alarm) override {
        Messages.append(alarm ? QStringLiteral("ALARM: ") + text : text);
    }
    int Ask(const TQuestion& question) override {
        Questions.append(question);
        if (Answer)
            return Answer(question);
        for (int b : {TQuestion::Cancel, TQuestion::No, TQuestion::Abort})
            if (question.Buttons & b)
                return b;
        return TQuestion::Ok;
    }
};
