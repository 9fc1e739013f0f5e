// TfBedien, the remote control window: choose a preset and start a measuring sequence with it, stop it,
// change the operating mode and switch the instrument off.
#pragma once

#include "orvform.h"
#include "remotecontrol.h"

#include <QList>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QToolButton;
class TForm1;

// FCore holds this window as its TRemoteControlView and calls ShowStatus, PresetsChanged and
// SequenceChanged back. The view base is private, so only the core reaches those methods.
class TfBedien : public TOrvForm, private TRemoteControlView {
    Q_OBJECT
public:
    TfBedien(TShellContext& context, TForm1& main, QWidget* parent = nullptr);

    void SetOnOffLine(bool online) override;
    void TimerEvent(int interval) override;
    void RXData(int status, int tag, const QString& data) override;
    void SwitchLanguage() override;

    TRemoteControl& Core() { return FCore; }

    QComboBox* cbPreset;
    QPushButton* btnAktPresets;
    QLabel* lblPresCycles;
    QLabel* lblPresMeasuringDur;
    QLabel* lblPresPauseDur;
    QLabel* lblPresAutoOff;
    QLabel* lblPresLogInterval;
    QLabel* lblPresLogPauses;
    QLabel* lblPresAutoZeroAdjust;
    QLabel* lblSeqState;
    QLabel* lblSeqCurrentCycle;
    QLabel* lblSeqCycleCount;
    QAction* actStart;
    QAction* actStop;
    QAction* actAusschalten;
    QAction* actMessen;
    QAction* actStandby;
    QAction* actNullabgleich;
    // All six actions, enabled together by SequenceChanged; the three mode actions are then set
    // again from ModesEnabled.
    QList<QAction*> ActionManager1;
    QPushButton* btnClose;
    QStatusBar* stb1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // TRemoteControlView
    void ShowStatus(const QString& text, bool alarm) override { TOrvForm::ShowStatus(text, alarm); }
    void PresetsChanged() override;
    void SequenceChanged() override;

    QAction* NewAction(int tag, const QKeySequence& key = {});
    QAction* ActionForKey(const QKeyEvent& key) const;
    void cbPresetSelect(int index);

    // Built in the constructor with this window as its view.
    TRemoteControl FCore;
    QGroupBox* FPresetBox;
    QGroupBox* FSequenceBox;
    // One caption per summary label, in the same order. Each is captioned from PresetColumnTitles
    // starting at its third entry.
    QList<QLabel*> FPresetCaptions;
    QLabel* FSeqStateCaption;
    QLabel* FSeqCycleCaption;
    QLabel* FSeqCountCaption;
    // Every tool button the constructor creates, in creation order.
    QList<QToolButton*> FActionButtons;
    // Set on the first non-spontaneous show and cleared on close, so FCore.Show runs once per
    // opening.
    bool FShown = false;
};
