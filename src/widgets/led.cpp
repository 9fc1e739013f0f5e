// TLed: a round indicator lamp, lit in its colour or dark.
#include "led.h"

#include <QPainter>
#include <QRadialGradient>

TLed::TLed(QWidget* parent, const QColor& colour) : QWidget(parent), FColour(colour) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TLed::SetOn(bool on) {
    if (on == FOn)
        return;
    FOn = on;
    update();
}

void TLed::SetColour(const QColor& colour) {
    if (colour == FColour)
        return;
    FColour = colour;
    update();
}

QSize TLed::sizeHint() const {
    const int side = fontMetrics().height();
    return {side, side};
}

QSize TLed::minimumSizeHint() const {
    return {8, 8};
}

void TLed::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height()) - 2;
    const QRectF lamp((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    // A dark lamp keeps a dim tint of its colour, so an unlit LED still tells what it signals.
    const QColor face = FOn ? FColour : FColour.darker(350);
    QRadialGradient shine(lamp.center() - QPointF(side / 5.0, side / 5.0), side / 1.5);
    shine.setColorAt(0, face.lighter(FOn ? 170 : 130));
    shine.setColorAt(1, face);
    painter.setPen(QPen(palette().color(QPalette::Shadow), 1));
    painter.setBrush(shine);
    painter.drawEllipse(lamp);
}
