// TfZaehler, the window "Zählerstände": production data (serial number, MAC address, operating hours,
// personalisation, servo travel, preamplifier) and the adjustment and event counters, through TZaehler.
#pragma once

#include "fieldwindow.h"
#include "zaehler.h"

#include <array>

class QLineEdit;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

class TfZaehler : public TFieldWindow {
    Q_OBJECT
public:
    TfZaehler(TShellContext& context, TModuleHost& host, QWidget* parent = nullptr);

    void SetOnOffLine(bool online) override;
    void RXData(int status, int tag, const QString& data) override;

    TZaehler& Core() { return FCore; }
    QTreeWidget* List(TZaehler::TList list) const { return list == TZaehler::AdjustmentList ? lvJC : lvEC; }

    QTreeWidget* lvJC = nullptr;
    QTreeWidget* lvEC = nullptr;
    QStatusBar* stb1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FieldsChanged() override;

    QLineEdit* AddEdit(TZaehler::TField field, const char* name, int maxLength, bool digitsOnly = false);
    QTreeWidget* AddList(TZaehler::TList list, const char* name);
    void ShowList(TZaehler::TList list);
    // The input query of a clicked row.
    void RowClicked(TZaehler::TList list, QTreeWidgetItem* item);

    TZaehler FCore;
};
