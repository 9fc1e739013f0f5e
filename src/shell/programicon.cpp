/*
 * Draws the program icon into an image of any size by scaling one fixed 64-unit drawing. It then
 * builds a QIcon by drawing that picture again at each size, rather than scaling a single bitmap.
 */
#include "programicon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QImage ProgramIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are in a 64 by 64 space; at size 16 the scale is 0.25, so the tile's
    // span from 2 to 62 lands on 0.5 to 15.5 pixels.
    p.scale(size / 64.0, size / 64.0);
    // A rounded tile in the blue of the negative ions, a red positive and a blue negative ion on it.
    QLinearGradient back(0, 0, 0, 64);
    back.setColorAt(0, QColor(0x2B, 0x6C, 0xB0));
    back.setColorAt(1, QColor(0x14, 0x3D, 0x6B));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    // Each ion is a disc with a white ring and a white horizontal bar, plus a vertical bar when
    // plus is true; arm is half the radius, so a radius of 11 gives bars 11 units long.
    const auto ion = [&p](QPointF centre, double radius, const QColor& colour, bool plus) {
        p.setPen(QPen(Qt::white, 2.5));
        p.setBrush(colour);
        p.drawEllipse(centre, radius, radius);
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        const double arm = radius * 0.5;
        p.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
        if (plus)
            p.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
    };
    // A trace of readings across the tile.
    QPainterPath trace;
    trace.moveTo(8, 46);
    trace.cubicTo(18, 30, 26, 54, 36, 40);
    trace.cubicTo(44, 30, 50, 38, 56, 28);
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 0xA0), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(trace);
    // The ions are drawn after the trace, so both discs lie on top of it.
    ion(QPointF(21, 21), 11, QColor(0xD7, 0x30, 0x27), true);
    ion(QPointF(44, 44), 11, QColor(0x31, 0x82, 0xE0), false);
    return image;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return icon;
}
