// TfKalib, the window "Justagedaten": the adjustment and service data of the instrument, read and set
// field by field through TKalib.
#pragma once

#include "fieldview.h"
#include "kalib.h"
#include "orvform.h"

#include <array>

class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;

class TfKalib : public TOrvForm, private TFieldListener {
    Q_OBJECT
public:
    TfKalib(TShellContext& context, TModuleHost& host, QWidget* parent = nullptr);

    void SetOnOffLine(bool online) override;
    void TimerEvent(int interval) override;
    void RXData(int status, int tag, const QString& data) override;
    void SwitchLanguage() override;

    TKalib& Core() { return FCore; }
    QLineEdit* Edit(TKalib::TField field) const { return FEdits[field]; }

    QTabWidget* tabs = nullptr;
    QDateEdit* dtpLastWartungDatum = nullptr;
    QLabel* lblRTCCheck = nullptr;
    QButtonGroup* rgAnaOutNegSet = nullptr;
    QButtonGroup* rgAnaOutPosSet = nullptr;
    QStatusBar* stb1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FieldsChanged() override;
    void StatusChanged(const QString& text, bool alarm) override;
    void FocusField(int field) override;

    QPushButton* Button(const char* name, const char* caption, std::function<void()> click);
    QLineEdit* AddEdit(TKalib::TField field, const char* name, TInputRule rule, bool readOnly = false);
    void ApplyLink(bool online);

    TModuleHost& FHost;
    TKalib FCore;
    TWindowTexts FTexts;
    std::array<QLineEdit*, TKalib::FieldCount> FEdits{};
    QList<QPushButton*> FLinkButtons; // enabled exactly while online
    int FInternalTab = -1;
};
