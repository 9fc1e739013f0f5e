// The common parts of the service windows with value fields.
#include "fieldwindow.h"

#include "translate.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

TFieldWindow::TFieldWindow(TShellContext& context, TModuleHost& host, int clientID, const char* title,
                           QWidget* parent)
    : TOrvForm(context, parent), FHost(host) {
    FClientID = clientID;
    // Registered like every caption, so SwitchLanguage sets the title as well.
    FTexts.Add(this, title);
}

void TFieldWindow::SwitchLanguage() {
    FTexts.Apply();
    // After the captions, FieldsChanged lets the derived window read and show its data again.
    FieldsChanged();
}

QPushButton* TFieldWindow::Button(const char* name, const char* caption, std::function<void()> click,
                                  bool linked) {
    auto* button = new QPushButton(this);
    button->setObjectName(QLatin1String(name));
    FTexts.Add(button, caption);
    // clicked's checked argument is dropped; the callback is moved into the lambda.
    connect(button, &QPushButton::clicked, this, [click = std::move(click)] { click(); });
    if (linked)
        FLinkButtons.append(button);
    return button;
}

QLabel* TFieldWindow::Label(const char* caption) {
    auto* label = new QLabel(this);
    FTexts.Add(label, caption);
    return label;
}

QGroupBox* TFieldWindow::Group(const char* title) {
    auto* group = new QGroupBox(this);
    FTexts.Add(group, title);
    return group;
}

QStatusBar* TFieldWindow::StatusLine() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("stb1"));
    bar->setSizeGripEnabled(false);
    AttachStatusBar(bar);
    return bar;
}

void TFieldWindow::EnableLinkButtons(bool online) {
    for (QPushButton* button : FLinkButtons)
        button->setEnabled(online);
}

QLineEdit* TFieldWindow::NewEdit(int field, const char* name, TInputRule rule) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    if (rule != TInputRule::Free)
        new TFieldKeyFilter(edit, rule, [this](const QString& text) { ShowStatus(text, true); });
    // textEdited fires only for user edits, not for setText, so ShowField's updates never travel
    // back to the core.
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
        // Typing before UseFields is ignored.
        if (FFields)
            FFields->EditField(field, text);
    });
    // A second edit for the same field number replaces the first in the map.
    FEdits.insert(field, edit);
    return edit;
}

void TFieldWindow::ShowEdits() {
    if (!FFields)
        return;
    // QMap walks the edits in field-number order.
    for (auto e = FEdits.cbegin(); e != FEdits.cend(); ++e)
        ShowField(e.value(), FFields->Field(e.key()));
}

void TFieldWindow::FocusField(int field) {
    // value() gives nullptr for a field without an edit, which is then ignored.
    if (QLineEdit* edit = FEdits.value(field))
        edit->setFocus();
}
