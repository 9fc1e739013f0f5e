// What the service windows share on the widget side: painting a field in its state colour, the key filter
// of decimal and date fields, and captions that follow the program language.
#pragma once

#include "fieldcolours.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLineEdit;
class QTabWidget;
class QWidget;

// The background of a field for its state; Normal gives the field its window's own colours back.
void PaintFieldState(QWidget* field, TFieldState state);
// Text (only when it differs, so the cursor stays) and colour of a line edit.
void ShowField(QLineEdit* edit, const TServiceField& field);

// Takes the keys a field's input rule refuses, puts the decimal point in for "." and ",", and reports the
// refusal text (already translated) for the window's status line.
class TFieldKeyFilter : public QObject {
public:
    TFieldKeyFilter(QLineEdit* edit, TInputRule rule, std::function<void(const QString&)> refused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TInputRule FRule;
    std::function<void(const QString&)> FRefused;
};

// The translatable texts of a window's controls (msgids), set again at every language switch.
class TWindowTexts {
public:
    // Labels, buttons, check boxes, group boxes and the window title (a widget that is a window).
    void Add(QWidget* widget, const char* msgid);
    void AddTab(QTabWidget* tabs, int index, const char* msgid);
    void Apply() const;

private:
    struct TEntry {
        QPointer<QWidget> Widget;
        const char* Msgid;
        int Tab;
    };
    QList<TEntry> FEntries;
};
