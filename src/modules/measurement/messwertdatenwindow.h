// TfMesswertdaten ("Messwertverarbeitung", client id 9): the instrument's measurement files, their
// deletion and their export. The controls only; TDataTransfer does the work.
#pragma once

#include "datatransfer.h"
#include "orvform.h"
#include "spreadsheetexport.h"

class QGroupBox;
class QListWidget;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class TModuleHost;

class TfMesswertdaten : public TOrvForm, private TDataTransferClient {
    Q_OBJECT
public:
    static constexpr int ClientId = TDataTransfer::ClientId;
    // Item data role of the file list's size column: the size in bytes as sent.
    static constexpr int SizeRole = Qt::UserRole + 1;

    // now: the clock of the reply deadline and the reloads (tests pass their own).
    TfMesswertdaten(TShellContext& context, TModuleHost& host, QWidget* parent = nullptr,
                    TDataTransfer::TNow now = &TDataTransfer::TClock::now);
    ~TfMesswertdaten() override;

    void SetOnOffLine(bool online) override;
    void TimerEvent(int interval) override;
    void RXData(int status, int tag, const QString& data) override;
    void SwitchLanguage() override;
    void ShowStatus(const QString& text, bool alarm) override;

    TDataTransfer& Transfer() { return FTransfer; }

    void btnLadeQT552Click();
    void btnDelFileClick();
    void btnClearFilesClick();
    void btnTextClick();
    void btnEXCELClick();
    void btnAbbruchClick();
    void PopupMenu1Popup();

    QTreeWidget* lvDatei;
    QPushButton* btnLadeQT552;
    QPushButton* btnDelFile;
    QPushButton* btnClearFiles;
    QPushButton* btnText;
    QPushButton* btnEXCEL;
    QPushButton* btnAbbruch;
    QProgressBar* pbLaden;
    QWidget* panButtons;
    QGroupBox* grpFields;
    QListWidget* clBMeasureFields;
    QMenu* PopupMenu1;
    QAction* DateinachExcel1;
    QAction* DateiineineTextDateikonvertieren1;
    QAction* Dateilschen1;
    QStatusBar* stb1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // TDataTransferClient
    void DirectoryCleared() override;
    void DirectoryEntryAdded(const TDirEntry& entry) override;
    void DirectoryWalkEnded(bool anyEntry) override;
    void StateChanged() override;
    void ProgressChanged(qint64 value, qint64 maximum) override;
    std::optional<QString> ChooseSaveFile(const TSaveRequest& request) override;

    void Retranslate();
    QList<TDirEntry> SelectedEntries() const;
    void FieldSelectionToChecks();
    void ChecksToFieldSelection();

    TModuleHost& FHost;
    TDataTransfer FTransfer;
    TSpreadsheetExport FSpreadsheet;
    bool FShown = false; // shown since the last close; an MDI minimise/restore is no new show
};
