// TfService, the window "Fehlerspeicher": the error memory as a table, its export and clearing.
#pragma once

#include "errormemory.h"
#include "orvform.h"

#include <QIcon>

#include <array>
#include <functional>

class QPushButton;
class QTreeWidget;
class TModuleHost;

// Client id 10. "Alles löschen" is shown in service mode only.
class TfService : public TOrvForm, private TErrorMemoryView {
    Q_OBJECT
public:
    // showSystemMessages brings the system messages window to the front after an export.
    TfService(TShellContext& context, TModuleHost& host, std::function<void()> showSystemMessages,
              QWidget* parent = nullptr);

    TErrorMemory& Core() { return FCore; }
    // The icon of an entry class 0, 1 or 2.
    static QIcon ClassIcon(int entryClass);

    void SetOnOffLine(bool online) override;
    void TimerEvent(int interval) override;
    void RXData(int status, int tag, const QString& data) override;
    void SwitchLanguage() override;

    QTreeWidget* lvErrMem;
    QPushButton* btnErrMemRead;
    QPushButton* btnErrMemExport;
    QPushButton* btnClearErrMem;
    QPushButton* btnClose;

public Q_SLOTS:
    void btnErrMemReadClick();
    void btnErrMemExportClick();
    void btnClearErrMemClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // TErrorMemoryView
    void RowsCleared() override;
    void RowAdded(const TErrMemRow& row) override;
    void ShowSystemMessages() override;

    void FitColumns();

    TModuleHost& FHost;
    std::function<void()> FShowSystemMessages;
    TErrorMemory FCore;
};
