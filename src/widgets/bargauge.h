// TBarGauge: a horizontal bar filled up to its position, with the percentage written across it.
#pragma once

#include <QColor>
#include <QWidget>

class TBarGauge : public QWidget {
    Q_OBJECT
public:
    explicit TBarGauge(QWidget* parent = nullptr);

    int MinValue() const { return FMin; }
    int MaxValue() const { return FMax; }
    // A range with max below min is taken with the two swapped; the position is kept inside the range.
    void SetRange(int minValue, int maxValue);
    int Position() const { return FPosition; }
    void SetPosition(int position);
    QColor BarColour() const { return FBarColour; }
    void SetBarColour(const QColor& colour);
    // Share of the range covered, 0 to 100, rounded.
    int Percent() const;
    // The text drawn across the bar, in the default locale's digits and percent sign.
    QString PercentText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    QColor FBarColour = Qt::green;
};
