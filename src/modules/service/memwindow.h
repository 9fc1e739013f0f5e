// TfMem, the window "Speichermonitor": raw byte reads and writes in the instrument's memories with a log of
// every request, through TMemMon.
#pragma once

#include "fieldwindow.h"
#include "memmon.h"

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TSpinSelector;

class TfMem : public TFieldWindow {
    Q_OBJECT
public:
    TfMem(TShellContext& context, TModuleHost& host, QWidget* parent = nullptr);

    void SetOnOffLine(bool online) override;
    void RXData(int status, int tag, const QString& data) override;
    void SwitchLanguage() override;

    TMemMon& Core() { return FCore; }

    TSpinSelector* tsTarget = nullptr;
    QCheckBox* cbHex = nullptr;
    QPushButton* btnRead = nullptr;
    QPushButton* btnWrite = nullptr;
    QPushButton* btnClear = nullptr;
    QTableWidget* lvMem = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FieldsChanged() override;

    void ShowTable();
    void ShowTarget();
    void HeaderTexts();

    TMemMon FCore;
};
