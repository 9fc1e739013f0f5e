// TStatusPanel: the panel under the main window's menu that shows the instrument's identity and condition.
#pragma once

#include "statusdecoder.h"

#include <QFrame>

class QLabel;
class QPlainTextEdit;
class TBarGauge;
class TLed;

class TStatusPanel : public QFrame {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* parent = nullptr);

    // Shows what a decoding step changed; fields the view leaves unset stay as they are.
    void Apply(const TStatusView& view);
    // The captions of the panel itself; values shown from the instrument come again from the decoder.
    void Retranslate();
    // The alarm texts in full, one per line (the panel shows them elided).
    QString ErrorText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* NewCaption(const char* objectName);
    QLabel* NewValue(const char* objectName);
    void FitWidths();
    void ElideErrorText();

    QLabel* lblSerNr;
    QLabel* panSerNr;
    QLabel* lblSW;
    QLabel* panSW;
    QLabel* lblGesamt;
    QLabel* panGesamt;
    QLabel* lblGesamtUnit;
    QLabel* lblAkku;
    TBarGauge* gauBatt;
    QLabel* panAkku;
    QLabel* lblIPAddr;
    QLabel* panIPAddr;
    QLabel* lblTemp;
    QLabel* panTemp;
    QLabel* lblTempUnit;
    QLabel* lblFeuchte;
    QLabel* panFeuchte;
    QLabel* lblFeuchteUnit;
    QLabel* lblDruck;
    QLabel* panDruck;
    QLabel* lblDruckUnit;
    QLabel* lblDevStatus;
    QLabel* panDevStatus;
    TLed* ledRun;
    TLed* ledAlarm;
    QFrame* panError;
    QPlainTextEdit* memError;
    bool FAkkuLabelFromDevice = false;
    QString FErrorText;
};
