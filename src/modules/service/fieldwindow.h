// TFieldWindow: what the adjustment data, counters and memory monitor windows share: captions that follow
// the language, buttons that work only online, the status line, the link to their core's reports.
#pragma once

#include "fieldview.h"
#include "orvform.h"
#include "servicecore.h"

#include <QMap>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class TModuleHost;

class TFieldWindow : public TOrvForm, protected TFieldListener {
    Q_OBJECT
public:
    TFieldWindow(TShellContext& context, TModuleHost& host, int clientID, const char* title,
                 QWidget* parent = nullptr);

    void SwitchLanguage() override;

    // The line edit of a value field of the core, if the window has one.
    QLineEdit* Edit(int field) const { return FEdits.value(field); }

protected:
    // The core's value fields; called by the derived window's constructor before NewEdit.
    void UseFields(TFieldAccess& fields) { FFields = &fields; }
    // A line edit for a value field: what the user types goes to the core; rule filters the keys, and a
    // refused key's text goes to the status line.
    QLineEdit* NewEdit(int field, const char* name, TInputRule rule = TInputRule::Free);
    // Text and colour of every line edit as the core holds them.
    void ShowEdits();
    void FocusField(int field) override;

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
    TFieldAccess* FFields = nullptr;
    QMap<int, QLineEdit*> FEdits;
    QList<QPushButton*> FLinkButtons;
};
