/*
 * Shows a module's TQuestion as a modal QMessageBox. The question's button flags pick standard
 * buttons through one table, and a default and an escape button are set. The standard button that
 * was clicked is mapped back to the question's own button value.
 */
#include "questionbox.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
struct TButtonMap {
    TQuestion::TButton Ours;
    QMessageBox::StandardButton Box;
};
// The buttons are added to the box in the order of this table; each entry pairs a TQuestion flag
// with its QMessageBox button.
constexpr TButtonMap kButtons[] = {
    {TQuestion::Ok, QMessageBox::Ok},         {TQuestion::Cancel, QMessageBox::Cancel},
    {TQuestion::Yes, QMessageBox::Yes},       {TQuestion::No, QMessageBox::No},
    {TQuestion::Abort, QMessageBox::Abort},   {TQuestion::Retry, QMessageBox::Retry},
    {TQuestion::Ignore, QMessageBox::Ignore},
};

QMessageBox::Icon BoxIcon(TQuestion::TIcon icon) {
    switch (icon) {
    case TQuestion::Information:
        return QMessageBox::Information;
    case TQuestion::Warning:
        return QMessageBox::Warning;
    case TQuestion::Critical:
        return QMessageBox::Critical;
    case TQuestion::Question:
        return QMessageBox::Question;
    case TQuestion::NoIcon:
        break;
    }
    return QMessageBox::NoIcon;
}

// Picks the answer for a dismissed box: the first of Cancel, No, Abort and Ok present in buttons.
// With none of them present it still returns Cancel, so Yes|Retry gives Cancel.
int EscapeAnswer(int buttons) {
    for (int b : {TQuestion::Cancel, TQuestion::No, TQuestion::Abort, TQuestion::Ok})
        if (buttons & b)
            return b;
    return TQuestion::Cancel;
}
} // namespace

int AskWithMessageBox(QWidget* parent, const TQuestion& question) {
    QMessageBox box(BoxIcon(question.Icon), question.Title, question.Text, QMessageBox::NoButton, parent);
    for (const auto& b : kButtons)
        if (question.Buttons & b.Ours) {
            QPushButton* button = box.addButton(b.Box);
            if (question.DefaultButton == b.Ours)
                box.setDefaultButton(button);
        }
    const int escape = EscapeAnswer(question.Buttons);
    // The escape button is set only when the escape answer is one of the shown buttons, so the
    // Cancel fallback for Yes|Retry sets none.
    for (const auto& b : kButtons)
        if (b.Ours == escape && (question.Buttons & escape))
            box.setEscapeButton(box.button(b.Box));
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& b : kButtons)
        if (clicked && clicked == box.button(b.Box))
            return b.Ours;
    // When no mapped button was clicked, the escape answer is returned.
    return escape;
}
