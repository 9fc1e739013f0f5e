// TfUpdate, the firmware update window: file field and chooser, the coloured message list, progress bar,
// Start, Cancel and Close over the TFirmwareUpdate step machine.
#pragma once

#include "firmwareupdate.h"
#include "orvform.h"

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;
class TForm1;

// The window keeps no update state beyond the wait-cursor flag: the buttons call TFirmwareUpdate,
// and its OnChanged callback brings the controls back in line through ApplyState.
class TfUpdate : public TOrvForm {
    Q_OBJECT
public:
    TfUpdate(TShellContext& context, TForm1& main, QWidget* parent = nullptr);
    ~TfUpdate() override;

    void SetOnOffLine(bool online) override;
    void TimerEvent(int interval) override;
    void RXData(int status, int tag, const QString& data) override;
    void SwitchLanguage() override;

    // Gives callers the step machine itself, so it can be driven without the buttons.
    TFirmwareUpdate& Update() { return *FUpdate; }

    void btnStartClick();
    void btnCancelClick();
    void btnSelectFileClick();
    void btnCloseClick();

    QLabel* lblFileName;
    QLineEdit* eFileName;
    QPushButton* btnSelectFile;
    QTextEdit* mem1;
    QProgressBar* pb1;
    QPushButton* btnStart;
    QPushButton* btnCancel;
    QPushButton* btnClose;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowFileName();
    void AddMessage(const QString& text, const QColor& colour);
    void ApplyState();

    // Must stay declared before FUpdate: it is then constructed first and destroyed after the
    // update that refers to it.
    std::unique_ptr<TFirmwareHost> FHostAdapter;
    std::unique_ptr<TFirmwareUpdate> FUpdate;
    // True while this window holds an override wait cursor that still has to be restored.
    bool FWaitCursor = false;
};
