// TfMem, the window "Speichermonitor": raw byte reads and writes in the instrument's memories with a log of
// every request, through TMemMon.
#pragma once

#include "fieldview.h"
#include "memmon.h"
#include "orvform.h"

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TSpinSelector;

class TfMem : public TOrvForm, private TFieldListener {
    Q_OBJECT
public:
    TfMem(TShellContext& context, TModuleHost& host, QWidget* parent = nullptr);

    void SetOnOffLine(bool online) override;
    void RXData(int status, int tag, const QString& data) override;
    void SwitchLanguage() override;

    TMemMon& Core() { return FCore; }
    QLineEdit* Edit(TMemMon::TField field) const { return FEdits[field]; }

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
    void StatusChanged(const QString&, bool) override {}
    void FocusField(int field) override;

    QPushButton* Button(const char* name, const char* caption, std::function<void()> click);
    void ShowTable();
    void ShowTarget();
    void HeaderTexts();

    TModuleHost& FHost;
    TMemMon FCore;
    TWindowTexts FTexts;
    std::array<QLineEdit*, TMemMon::FieldCount> FEdits{};
};
