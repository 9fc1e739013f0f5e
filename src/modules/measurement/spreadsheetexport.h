// The spreadsheet export of one measurement file: the workbook from the user's template, the header block,
// the records written in blocks, the chart, the template's start macro and the save offer.
#pragma once

#include "recordexport.h"
#include "spreadsheet.h"
#include "textexport.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDataTransfer;
class TModuleHost;
struct TDirEntry;

class TSpreadsheetExport : public TRecordExport {
public:
    static constexpr int BufferRows = 100;
    static constexpr int BufferColumns = 16;

    using TAppFactory = std::function<std::unique_ptr<TSpreadsheetApp>(QString& error)>;

    // client: the measurement data window's status line and save dialog (or a front end's stand-ins).
    TSpreadsheetExport(TModuleHost& host, TTextExportClient& client,
                       TAppFactory factory = CreateSpreadsheetApp);
    ~TSpreadsheetExport() override;
    TSpreadsheetExport(const TSpreadsheetExport&) = delete;
    TSpreadsheetExport& operator=(const TSpreadsheetExport&) = delete;

    void SetClock(std::function<QDateTime()> clock) { FClock = std::move(clock); }
    // A front end without dialogs saves the finished workbook under this name, without asking.
    void SetOutputName(const QString& name) { FOutputName = name; }
    // Where the file's temperature unit ("°C", "°F") comes from, asked when the chart is made; Start takes
    // the record decoder's. Without one, or while it has none, degrees Celsius.
    void SetTemperatureUnitSource(std::function<QString()> source) { FTemperatureUnit = std::move(source); }

    // "nach EXCEL": the transfer's checks, the application and workbook from the template setting, the
    // header block, then the file walk of the selected file into this export. False when nothing started.
    bool Start(TDataTransfer& transfer, const QList<TDirEntry>& selected);

    // excelActive: a run is open.
    bool Active() const { return FActive; }
    int RowCount() const { return FRowCount; }
    QString OutputExt() const { return FOutputExt; }
    // The application of the open run (or of a run whose closing was cancelled); null when none is held.
    TSpreadsheetApp* App() const { return FApp.get(); }

    // Opens the application and the workbook from templateFile; false (with the messages given) on failure.
    bool StartSpreadsheetExport(const QString& templateFile);
    // Once the start succeeded: the header block, and the run's counters for the file. captions are the
    // captions of the selected fields in list order, timeCaption the caption of the field list's time entry.
    void BeginFile(const QString& fileName, const QStringList& captions, const QString& timeCaption);
    // The header record's identifiers and one data record's fields, as the record decoder joins them with
    // ";". false when the workbook refused the data (reported); the transfer should stop then.
    bool HeaderRecord(const QString& line);
    bool DataRecord(const QString& line);
    // When the transfer has ended: the last rows, the chart, the macro, and the save offer.
    void FinishSpreadsheetExport();
    // Ends the run: offers to save (silent: without asking; with a name: saved under it), closes the workbook
    // when it holds no rows. Cancel keeps the application open.
    void CloseSpreadsheetExport(const QString& name, bool silent, int rows);

    // The file walk's side.
    bool SecondPressureColumn() const override { return FActive; }
    void ExportRecord(const QString& line, bool header) override;
    void ExportFinished(const TFileWalkResult& result) override;
    // The run stays open, unsaved, until the next export closes it.
    void ExportAborted() override { FTransfer = nullptr; }
    QString AbortText() const override;

    // Every n-th category of rowCount is labelled.
    static int TickSpacing(int rowCount);
    // The chart's source blocks: consecutive columns 1..lastColumn not excluded, rows firstRow..lastRow.
    static QStringList SourceBlocks(QList<int> excluded, int lastColumn, int firstRow, int lastRow);

private:
    bool Flush(int rows);
    void BuildChart();
    TSaveRequest SaveRequest() const;

    TModuleHost& FHost;
    TTextExportClient& FClient;
    TAppFactory FFactory;
    std::function<QDateTime()> FClock;
    std::function<QString()> FTemperatureUnit;
    QString FOutputName;
    TDataTransfer* FTransfer = nullptr; // the walk feeding the run, stopped when the workbook refuses rows

    std::unique_ptr<TSpreadsheetApp> FApp;
    bool FActive = false;
    QStringList FBuffer; // BufferRows x BufferColumns, row by row; empty while no run writes rows
    int FBufferRow = 1;
    int FSheetRow = 6;
    int FCaptionRow = 6;
    int FRowCount = 0;
    int FFieldColumns = 0; // columns the header record gave
    QString FOutputExt;
    QString FFileName;
    QStringList FCaptions;
    QString FTimeCaption;
    QList<int> FChartExcluded;
    QList<bool> FAllEmpty; // per column from 1 (index 0 unused)
    QString FCategoryTitle;
    QString FValueTitle;
    QString FSecondaryTitle;
    int FIonSeries = 0;
    int FClimateSeries = 0;
};
