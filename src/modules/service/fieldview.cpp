// Field colours, key filter and language-following captions of the service windows.
#include "fieldview.h"

#include "translate.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

void PaintFieldState(QWidget* field, TFieldState state) {
    const QColor colour = FieldColour(state);
    // Starting from the parent's palette lets Normal, whose colour is invalid, give the field its
    // window's colours back; Base, Button and Window cover line edits, buttons and other widgets.
    QPalette palette = field->parentWidget() ? field->parentWidget()->palette() : QPalette();
    if (colour.isValid()) {
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::Button, colour);
        palette.setColor(QPalette::Window, colour);
    }
    field->setPalette(palette);
    // Auto-fill only while coloured, so a Normal field draws like its parent again.
    field->setAutoFillBackground(colour.isValid());
}

void ShowField(QLineEdit* edit, const TServiceField& field) {
    // setText puts the cursor at the end, so an unchanged text is left alone.
    if (edit->text() != field.Text)
        edit->setText(field.Text);
    PaintFieldState(edit, field.State);
}

TFieldKeyFilter::TFieldKeyFilter(QLineEdit* edit, TInputRule rule,
                                 std::function<void(const QString&)> refused)
    : QObject(edit), FRule(rule), FRefused(std::move(refused)) {
    edit->installEventFilter(this);
}

bool TFieldKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Editing and moving keys bring no text; shortcuts go to the window.
    if (key->text().size() != 1 || !key->text().front().isPrint() ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // The point is read on each key, so a changed locale takes effect at once.
    const TKeyVerdict verdict = CheckKey(FRule, key->text().front(), ScreenDecimalPoint());
    if (!verdict.Accept) {
        if (verdict.Refusal && FRefused)
            FRefused(_(verdict.Refusal));
        // A refused key is eaten even when there is no text to report.
        return true;
    }
    // Only a differing replacement is inserted by hand; a typed character that already is the
    // point goes through the edit's normal handling.
    if (!verdict.Replacement.isNull() && verdict.Replacement != key->text().front()) {
        auto* edit = static_cast<QLineEdit*>(watched);
        edit->insert(QString(verdict.Replacement));
        return true;
    }
    return false;
}

void TWindowTexts::Add(QWidget* widget, const char* msgid) {
    FEntries.append({widget, msgid, -1});
}

void TWindowTexts::AddTab(QTabWidget* tabs, int index, const char* msgid) {
    FEntries.append({tabs, msgid, index});
}

void TWindowTexts::Apply() const {
    for (const TEntry& e : FEntries) {
        // QPointer is null once the widget was deleted; such entries are skipped.
        QWidget* w = e.Widget.data();
        if (!w)
            continue;
        const QString text = _(e.Msgid);
        // The casts go from the most specific: check boxes are buttons too, and any widget of none
        // of these kinds gets its window title.
        if (e.Tab >= 0) {
            if (auto* tabs = qobject_cast<QTabWidget*>(w))
                tabs->setTabText(e.Tab, text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            button->setText(text);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            label->setText(text);
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            group->setTitle(text);
        } else {
            w->setWindowTitle(text);
        }
    }
}
