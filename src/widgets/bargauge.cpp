// TBarGauge: a horizontal bar filled up to its position, with the percentage written across it.
#include "bargauge.h"

#include <QLocale>
#include <QPainter>

#include <cmath>
#include <utility>

TBarGauge::TBarGauge(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TBarGauge::SetRange(int minValue, int maxValue) {
    // Swapping keeps FMin at or below FMax, which Percent and qBound rely on.
    if (maxValue < minValue)
        std::swap(minValue, maxValue);
    FMin = minValue;
    FMax = maxValue;
    // A narrower range pulls the current position in: range 0..50 turns position 80 into 50.
    FPosition = qBound(FMin, FPosition, FMax);
    update();
}

void TBarGauge::SetPosition(int position) {
    position = qBound(FMin, position, FMax);
    // An unchanged position after clamping skips the repaint.
    if (position == FPosition)
        return;
    FPosition = position;
    update();
}

void TBarGauge::SetBarColour(const QColor& colour) {
    if (colour == FBarColour)
        return;
    FBarColour = colour;
    update();
}

int TBarGauge::Percent() const {
    // An empty range would divide by zero, so it reads as 0 %.
    if (FMax == FMin)
        return 0;
    // Worked in double so a range as wide as all of int cannot overflow; range 0..200 at position
    // 50 gives 25.
    return static_cast<int>(
        std::lround(100.0 * (static_cast<double>(FPosition) - FMin) / (static_cast<double>(FMax) - FMin)));
}

QString TBarGauge::PercentText() const {
    const QLocale locale;
    return locale.toString(Percent()) + locale.percent();
}

QSize TBarGauge::sizeHint() const {
    // Three times the width of the widest text, so the bar has room to show its fill around the
    // percentage.
    return {fontMetrics().horizontalAdvance(QStringLiteral("100 %")) * 3, fontMetrics().height() + 6};
}

QSize TBarGauge::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("100 %")) + 6, fontMetrics().height() + 4};
}

void TBarGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The frame is one pixel smaller because drawRect with a one-pixel pen covers its right and
    // bottom edges.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    QRect bar = rect().adjusted(1, 1, -1, -1);
    // The fill scales the inner width: a widget 102 px wide has an inner 100 px, so 37 % fills 37
    // px.
    bar.setWidth(bar.width() * Percent() / 100);
    painter.fillRect(bar, FBarColour);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(rect(), Qt::AlignCenter, PercentText());
}
