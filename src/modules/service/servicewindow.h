// TServiceWindow: what the adjustment data, counters and memory monitor windows share: captions that follow
// the language, buttons that work only online, the status line, the link to their core's reports.
#pragma once

#include "fieldview.h"
#include "orvform.h"

#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class TModuleHost;

class TServiceWindow : public TOrvForm, protected TFieldListener {
    Q_OBJECT
public:
    TServiceWindow(TShellContext& context, TModuleHost& host, int clientID, const char* title,
                   QWidget* parent = nullptr);

    void SwitchLanguage() override;

protected:
    // A button with a translated caption; linked ones are enabled exactly while online.
    QPushButton* Button(const char* name, const char* caption, std::function<void()> click,
                        bool linked = true);
    QLabel* Label(const char* caption);
    QGroupBox* Group(const char* title);
    // The window's status line, in a status bar of its own.
    QStatusBar* StatusLine();
    void EnableLinkButtons(bool online);

    void StatusChanged(const QString& text, bool alarm) override { ShowStatus(text, alarm); }

    TModuleHost& FHost;
    TWindowTexts FTexts;

private:
    QList<QPushButton*> FLinkButtons;
};
