// TfKalib, the window "Justagedaten": the adjustment and service data of the instrument, read and set
// field by field through TKalib.
#pragma once

#include "fieldwindow.h"
#include "kalib.h"

#include <array>

class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTabWidget;

class TfKalib : public TFieldWindow {
    Q_OBJECT
public:
    TfKalib(TShellContext& context, TModuleHost& host, QWidget* parent = nullptr);

    void SetOnOffLine(bool online) override;
    void TimerEvent(int interval) override;
    void RXData(int status, int tag, const QString& data) override;

    // Core() hands out FCore itself, not a copy.
    TKalib& Core() { return FCore; }

    // The widget pointers are public, stay null until the constructor creates them, and are owned
    // by the widget tree.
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
    void FocusField(int field) override;

    QLineEdit* AddEdit(TKalib::TField field, const char* name, TInputRule rule, bool readOnly = false);

    TKalib FCore;
    // FInternalTab is the tab index of the service-mode page, or -1 until the constructor adds it.
    int FInternalTab = -1;
};
