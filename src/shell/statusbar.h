// The main window's status bar: four owner-drawn panels (port, online state, transmit indicator, message).
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>

class QStatusBar;
class QWidget;

enum TStatusPanelState { spsInactive = 0, spsActive = 1 };

// One panel; colours are indexed by the state.
struct TStatus {
    QString Text;
    QColor BackCol[2];
    QColor FontCol[2];
    TStatusPanelState State = spsInactive;
    int ActiveTimeout = 0;  // ms an activation lasts, 0 = until changed (only the transmit panel uses it)
    int TimeoutCounter = 0; // ms left
    int Width = 0;          // pixels
    unsigned Align = 0;     // 0 left, 1 centred
};

// The panel records and their operations. Nothing here runs a timer: the transmit indicator goes out through
// StatusTick, which the main window calls from its own tick. Works without a bar (nothing is drawn then).
class TStatusBar : public QObject {
    Q_OBJECT
public:
    enum TPanel { PanelPort = 0, PanelOnline = 1, PanelTransmit = 2, PanelMessage = 3, PanelCount = 4 };

    explicit TStatusBar(QObject* parent = nullptr);

    // Remembers the tick and puts the four panels into bar (replacing what it showed). bar may be null.
    void StatusBarInit(int tickInterval, QStatusBar* bar);
    void StatusShowPort(const QString& name);
    void StatusSetOnline(bool online);
    void StatusTxActivity();
    void StatusTick();
    void StatusShowText(const QString& text, bool alarm = false);
    void StatusClearText();

    const TStatus& Panel(int index) const { return FPanels.at(index); }
    int TickInterval() const { return FTickInterval; }
    // The drawing widget inside the bar, null before StatusBarInit with a bar.
    QWidget* View() const;

private:
    void Retranslate();
    void Changed();

    std::array<TStatus, PanelCount> FPanels;
    int FTickInterval = 50;
    QPointer<QWidget> FView; // owned by the bar
};
