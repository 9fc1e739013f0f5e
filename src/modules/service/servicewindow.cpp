// The common parts of the service windows.
#include "servicewindow.h"

#include "translate.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

TServiceWindow::TServiceWindow(TShellContext& context, TModuleHost& host, int clientID, const char* title,
                               QWidget* parent)
    : TOrvForm(context, parent), FHost(host) {
    FClientID = clientID;
    FTexts.Add(this, title);
}

void TServiceWindow::SwitchLanguage() {
    FTexts.Apply();
    FieldsChanged();
}

QPushButton* TServiceWindow::Button(const char* name, const char* caption, std::function<void()> click,
                                    bool linked) {
    auto* button = new QPushButton(this);
    button->setObjectName(QLatin1String(name));
    FTexts.Add(button, caption);
    connect(button, &QPushButton::clicked, this, [click = std::move(click)] { click(); });
    if (linked)
        FLinkButtons.append(button);
    return button;
}

QLabel* TServiceWindow::Label(const char* caption) {
    auto* label = new QLabel(this);
    FTexts.Add(label, caption);
    return label;
}

QGroupBox* TServiceWindow::Group(const char* title) {
    auto* group = new QGroupBox(this);
    FTexts.Add(group, title);
    return group;
}

QStatusBar* TServiceWindow::StatusLine() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("stb1"));
    bar->setSizeGripEnabled(false);
    AttachStatusBar(bar);
    return bar;
}

void TServiceWindow::EnableLinkButtons(bool online) {
    for (QPushButton* button : FLinkButtons)
        button->setEnabled(online);
}

QLineEdit* TServiceWindow::NewEdit(int field, const char* name, TInputRule rule) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    if (rule != TInputRule::Free)
        new TFieldKeyFilter(edit, rule, [this](const QString& text) { ShowStatus(text, true); });
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
        if (FFields)
            FFields->EditField(field, text);
    });
    FEdits.insert(field, edit);
    return edit;
}

void TServiceWindow::ShowEdits() {
    if (!FFields)
        return;
    for (auto e = FEdits.cbegin(); e != FEdits.cend(); ++e)
        ShowField(e.value(), FFields->Field(e.key()));
}

void TServiceWindow::FocusField(int field) {
    if (QLineEdit* edit = FEdits.value(field))
        edit->setFocus();
}
