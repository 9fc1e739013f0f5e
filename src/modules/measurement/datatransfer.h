// TDataTransfer: the measurement files of the instrument. The directory walk ("GDF"), the file walk
// ("GDR") that feeds an export record by record, deletions ("SDU", "SDA"), and the text export's start.
// Widget-free: the window, the command-line front end and tests drive it alike.
#pragma once

#include "measrecord.h"
#include "recordexport.h"
#include "recordsequence.h"
#include "session.h"
#include "textexport.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class TModuleHost;

// One row of the instrument's file directory, fields as sent.
struct TDirEntry {
    QString Name;    // field 3
    QString Records; // field 4, "Datensätze"
    QString Size;    // field 5, bytes
    QString Date;    // field 6
};

// "10239 B" up to 10239 bytes, "10.0 kB" above (with the locale's decimal separator); empty when size is
// not a whole number.
QString SizeText(const QString& size, const QLocale& locale);

// What the walks report to the window (or whoever shows them).
class TDataTransferClient : public TTextExportClient {
public:
    // A directory walk began: the list is empty again.
    virtual void DirectoryCleared() = 0;
    virtual void DirectoryEntryAdded(const TDirEntry& entry) = 0;
    // A directory walk ended; with entries the list takes the focus and selects its last row.
    virtual void DirectoryWalkEnded(bool anyEntry) = 0;
    // A walk began or ended, or the link state changed: controls follow Controls().
    virtual void StateChanged() = 0;
    virtual void ProgressChanged(qint64 value, qint64 maximum) = 0;
};

// A client of the session: the window forwards its notifications, a headless front end registers it directly.
class TDataTransfer : public TSessionClient {
public:
    using TClock = std::chrono::steady_clock;
    using TNow = std::function<TClock::time_point()>;
    enum TWalkState { wsIdle = 0, wsReading = 1, wsFinished = 2, wsFailed = 3 };

    static constexpr int ClientId = 9;
    static constexpr std::chrono::milliseconds ReplyDeadline{8000};
    static constexpr std::chrono::milliseconds ReloadAfterLast{600};
    static constexpr std::chrono::milliseconds ReloadBetween{2000};
    // Passes over the file for records lost on the line, after the first one.
    static constexpr int MaxRecoveryPasses = 3;

    TDataTransfer(TModuleHost& host, TDataTransferClient& client, TNow now = &TClock::now);
    ~TDataTransfer();
    TDataTransfer(const TDataTransfer&) = delete;
    TDataTransfer& operator=(const TDataTransfer&) = delete;

    // Directory walk ("Von QT552V3 laden").
    void LoadDirectory();
    const QList<TDirEntry>& Entries() const { return FEntries; }

    // Deletion, after the user's confirmation. names: trimmed names of the selected rows in list order.
    void DeleteFiles(const QStringList& names);
    void DeleteAllFiles();
    // The pop-up menu's delete caption for count selected rows.
    static QString DeleteMenuCaption(int count);

    // The field selection, loaded from and saved to the settings.
    TRecordDecoder& Decoder() { return FDecoder; }
    void LoadFieldSelection();
    void SaveFieldSelection();

    // The checks every export makes before it starts: rebuilds the field table, clears the abort flag, and
    // reports a missing field or file selection as an alarm. True with file set when a file walk may start.
    bool PrepareExport(const QList<TDirEntry>& selected, TDirEntry& file);
    // Starts the file walk of file feeding exporter, which must outlive the walk.
    void StartFileWalk(const TDirEntry& file, TRecordExport& exporter);
    // "in Textdatei": the checks, then the file walk into the text export.
    bool StartTextExport(const QList<TDirEntry>& selected);
    TTextExport& TextExport() { return FTextExport; }
    // The abort button: the walk stops at the next record or through the deadline dialog.
    void Abort() { FAbortRequested = true; }

    void RXData(int status, int tag, const QString& data) override;
    void TimerEvent(int interval) override;
    void SetOnOffLine(bool online) override;

    struct TControls {
        bool Load = false;    // "Von QT552V3 laden"
        bool Files = false;   // delete, delete all, the exports
        bool Walking = false; // abort button and progress bar shown
    };
    TControls Controls() const;
    int DirectoryState() const { return FDirState; }
    int FileState() const { return FFileState; }
    bool FileWalkRunning() const { return FFileState != wsIdle; }
    bool Online() const { return FOnline; }
    QString CurrentFileName() const { return FFileName; }
    qint64 LineCounter() const { return FFileLines; }
    // How the last file walk that reached the end of its file went (a front end's exit code); none while a
    // walk runs or after one failed.
    const std::optional<TFileWalkResult>& LastWalkResult() const { return FLastResult; }
    bool ReloadScheduled() const { return FReloadAt.has_value(); }
    TClock::time_point ReloadTime() const { return FReloadAt.value_or(TClock::time_point{}); }

private:
    void Send(const QString& command, int tag);
    void SendRecordRequest(bool first);
    void HandleDirectoryReply(const QString& data);
    void HandleRecordReply(const QString& data);
    void HandleDeleteReply(const QString& data);
    void Deliver(const QStringList& replies);
    void EndOfPass();
    void AskAfterDeadline();
    void ReportIntegrity(const TFileWalkResult& result);
    TFileWalkResult WalkResult() const;
    bool CheckDeviceName(const QString& name);

    TModuleHost& FHost;
    TDataTransferClient& FClient;
    TNow FNow;
    // Cleared by the destructor: a question's nested event loop may outlive this object.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    bool FOnline = false;

    int FDirState = wsIdle;
    int FDirLines = 0;
    TClock::time_point FDirDeadline{};
    QList<TDirEntry> FEntries;
    // Requests of a restarted walk still on their way; their replies are dropped.
    int FDirInFlight = 0;
    int FDirStale = 0;

    int FPendingDeletions = 0;
    std::optional<TClock::time_point> FReloadAt;

    TRecordDecoder FDecoder;
    TTextExport FTextExport;
    TRecordExport* FExport = nullptr;
    int FFileState = wsIdle;
    QString FFileName;
    qint64 FFileLines = 0;
    qint64 FProgressMax = 0;
    TClock::time_point FFileDeadline{};
    bool FAbortRequested = false;
    bool FAsking = false;
    TRecordSequence FSequence;
    int FRecoveryPass = 0;
    qint64 FPassHighest = 0; // the highest running number this pass over the file brought
    int FRecordsInFlight = 0;
    int FRecordsStale = 0;
    std::optional<TFileWalkResult> FLastResult;
};
