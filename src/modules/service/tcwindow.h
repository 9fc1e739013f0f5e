// Tftc, the window "Konfiguration über Textdateien": the editable line list, file dialogs and the transfer.
#pragma once

#include "orvform.h"
#include "textconfig.h"

class QFileDialog;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TModuleHost;

// Client id 6. The buttons for templates are shown in service mode only.
class Tftc : public TOrvForm, private TTextConfigView {
    Q_OBJECT
public:
    Tftc(TShellContext& context, TModuleHost& host, QWidget* parent = nullptr);

    TTextConfig& Core() { return FCore; }

    void SetOnOffLine(bool online) override;
    void TimerEvent(int interval) override;
    void RXData(int status, int tag, const QString& data) override;
    void SwitchLanguage() override;

    QGroupBox* grpK;
    QPlainTextEdit* memK;
    QPushButton* btnLoad;
    QPushButton* btnKonfLaden;
    QPushButton* btnSave;
    QPushButton* btnKonfSpeichern;
    QPushButton* btnStart;
    QPushButton* btnAuslesen;
    QPushButton* btnClear;
    QPushButton* btnClose;
    QLabel* panSatzNr;
    QProgressBar* pb1;

public Q_SLOTS:
    void btnLoadClick();
    void btnKonfLadenClick();
    void btnSaveClick();
    void btnKonfSpeichernClick();
    void btnStartClick();
    void btnAuslesenClick();
    void btnClearClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // TTextConfigView
    void WindowStatus(const QString& text, bool alarm) override { ShowStatus(text, alarm); }
    void LinesChanged() override;
    void ProgressChanged(int position, int total) override;
    void RunningChanged() override;

    void Load(TTextConfig::TFileKind kind);
    void Save(bool withSerial);
    // A file dialog of this window (also what tests answer); the file chosen, or empty on cancel.
    QString RunFileDialog(QFileDialog& dialog, const QString& proposed = {});
    void StartTransfer(TTextConfig::TMode mode);
    QStringList MemoLines() const;
    void UpdateButtons();

    TModuleHost& FHost;
    TTextConfig FCore;
    int FProgress = 0;
    int FTotal = 0;
};
