// The message sink: how the main window, the status panel and device windows report to the user.
#pragma once

#include <QColor>
#include <QString>

class TStatusBar;
class TfSysMeld;

// Shows a report in the status bar's message panel and adds it to the system messages.
class TMessageSink {
public:
    TMessageSink(TStatusBar& statusBar, TfSysMeld& sysMeld) : FStatusBar(statusBar), FSysMeld(sysMeld) {}

    // Message panel without alarm; a text that is not empty goes to the history in colour, without showing
    // the messages window. An empty text clears the panel.
    void ShowMessageLine(const QString& text, const QColor& colour);
    // ShowMessageLine in black.
    void ShowInfo(const QString& text);
    // Message panel, red when alarm; a text that is not empty goes to the history as "ALARM: " + text in red,
    // showing the messages window (alarm), or in black without showing it.
    void ShowAlarmMessage(const QString& text, bool alarm);

private:
    TStatusBar& FStatusBar;
    TfSysMeld& FSysMeld;
};
