// TSpinSelector: a spin box over a list of texts whose position is the value.
#include "spinselector.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>

TSpinSelector::TSpinSelector(QWidget* parent) : QAbstractSpinBox(parent) {
    // The texts are chosen, never typed: the edit only displays them.
    lineEdit()->setReadOnly(true);
    setWrapping(false);
    setAccelerated(false);
}

TSpinSelector::TSpinSelector(const QStringList& items, QWidget* parent) : TSpinSelector(parent) {
    SetItems(items);
}

void TSpinSelector::SetItems(const QStringList& items) {
    FItems = items;
    if (FPosition >= Count())
        FPosition = -1;
    ShowPosition();
    updateGeometry();
}

void TSpinSelector::SetPosition(int position) {
    FPosition = position >= 0 && position < Count() ? position : -1;
    ShowPosition();
}

void TSpinSelector::SetText(const QString& text) {
    SetPosition(int(FItems.indexOf(text)));
}

QString TSpinSelector::Text() const {
    return FPosition >= 0 ? FItems.at(FPosition) : QString();
}

void TSpinSelector::stepBy(int steps) {
    if (FItems.isEmpty() || steps == 0)
        return;
    int next;
    if (FPosition < 0) // nothing shown yet: the first step lands on an end of the list
        next = steps > 0 ? 0 : Count() - 1;
    else
        next = std::clamp(FPosition + steps, 0, Count() - 1);
    if (next == FPosition)
        return;
    FPosition = next;
    ShowPosition();
    Q_EMIT Changed(FPosition);
}

QAbstractSpinBox::StepEnabled TSpinSelector::stepEnabled() const {
    if (FItems.isEmpty())
        return StepNone;
    if (FPosition < 0)
        return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (FPosition > 0)
        enabled |= StepDownEnabled;
    if (FPosition < Count() - 1)
        enabled |= StepUpEnabled;
    return enabled;
}

QValidator::State TSpinSelector::validate(QString& input, int&) const {
    return input == Text() ? QValidator::Acceptable : QValidator::Invalid;
}

void TSpinSelector::fixup(QString& input) const {
    input = Text();
}

void TSpinSelector::ShowPosition() {
    lineEdit()->setText(Text());
    update();
}

QSize TSpinSelector::sizeHint() const {
    ensurePolished();
    const QFontMetrics fm(fontMetrics());
    int width = fm.horizontalAdvance(QStringLiteral("00"));
    for (const QString& item : FItems)
        width = std::max(width, fm.horizontalAdvance(item));
    // Room for the edit's frame and cursor, as the toolkit's own spin boxes leave it.
    width += 2 + 2 * lineEdit()->textMargins().left() + 8;
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option,
                                     QSize(width, lineEdit()->sizeHint().height()), this);
}

QSize TSpinSelector::minimumSizeHint() const {
    return sizeHint();
}
