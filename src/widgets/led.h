// TLed: a round indicator lamp, lit in its colour or dark.
#pragma once

#include <QColor>
#include <QWidget>

class TLed : public QWidget {
    Q_OBJECT
public:
    explicit TLed(QWidget* parent = nullptr, const QColor& colour = Qt::green);

    bool IsOn() const { return FOn; }
    void SetOn(bool on);
    QColor Colour() const { return FColour; }
    void SetColour(const QColor& colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FColour;
    bool FOn = false;
};
