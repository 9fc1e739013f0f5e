// TSpinSelector: a spin box that shows one text of a list; the text's position in the list is its value.
#pragma once

#include <QAbstractSpinBox>
#include <QStringList>

// Up/down arrows, keys and the wheel step through the texts without wrapping. Only such a step by the user
// emits Changed; a position set from code (a value read from the instrument) never does, so a window can
// show replies without sending them back. A position outside the list shows no text and reads as -1.
class TSpinSelector : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TSpinSelector(QWidget* parent = nullptr);
    explicit TSpinSelector(const QStringList& items, QWidget* parent = nullptr);

    // New texts; the position stays where it was when the new list still holds it, else none.
    void SetItems(const QStringList& items);
    QStringList Items() const { return FItems; }
    int Count() const { return int(FItems.size()); }

    // -1 when nothing of the list is shown.
    int Position() const { return FPosition; }
    // Any value: one outside the list clears the text (no garbage, no error); never emits Changed.
    void SetPosition(int position);
    // Selects the text equal to text; none when the list lacks it. Never emits Changed.
    void SetText(const QString& text);
    // The text shown, empty when none.
    QString Text() const;

    void stepBy(int steps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user moved to another text.
    void Changed(int position);

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    void ShowPosition();

    QStringList FItems;
    int FPosition = -1;
};
