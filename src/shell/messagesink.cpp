// The message sink over the status bar and the system messages window.
#include "messagesink.h"

#include "statusbar.h"
#include "sysmeld.h"
#include "translate.h"

void TMessageSink::ShowMessageLine(const QString& text, const QColor& colour) {
    FStatusBar.StatusShowText(text, false);
    if (!text.isEmpty())
        FSysMeld.AddSystemMessage(text, colour, true);
}

// Delegates so info texts follow the same empty-text rule as any other message line.
void TMessageSink::ShowInfo(const QString& text) {
    ShowMessageLine(text, Qt::black);
}

void TMessageSink::ShowAlarmMessage(const QString& text, bool alarm) {
    FStatusBar.StatusShowText(text, alarm);
    // The panel is updated before this check, so an empty text still clears it and resets its
    // alarm colour while adding nothing to the history.
    if (text.isEmpty())
        return;
    if (alarm)
        FSysMeld.AddSystemMessage(_("ALARM: ") + text, Qt::red, false);
    else
        FSysMeld.AddSystemMessage(text, Qt::black, true);
}
