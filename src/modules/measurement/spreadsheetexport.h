// The spreadsheet export of one measurement file: the workbook from the user's template, the header block,
// the records written in blocks, the chart, the template's start macro and the save offer.
#pragma once

#include "spreadsheet.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TModuleHost;

// What the save dialog is asked with (the application's "save as" dialog in Excel's terms).
struct TSaveRequest {
    QString Proposal;  // folder, serial number and time, without extension
    QString Extension; // the proposed extension, "xlsm"
    QString Filter;    // "EXCEL (*.xlsm);;All (*.*)"
    QString Title;
};

class TSpreadsheetExport {
public:
    static constexpr int BufferRows = 100;
    static constexpr int BufferColumns = 16;

    using TAppFactory = std::function<std::unique_ptr<TSpreadsheetApp>(QString& error)>;
    // Where the export's status texts go: the measurement data window's status line.
    using TStatusSink = std::function<void(const QString& text, bool alarm)>;
    // The save dialog: the chosen file name, or empty when cancelled.
    using TSaveDialog = std::function<QString(const TSaveRequest& request)>;

    explicit TSpreadsheetExport(TModuleHost& host, TAppFactory factory = CreateSpreadsheetApp);
    ~TSpreadsheetExport();

    void SetStatusSink(TStatusSink sink) { FStatus = std::move(sink); }
    void SetSaveDialog(TSaveDialog dialog) { FSaveDialog = std::move(dialog); }
    void SetClock(std::function<QDateTime()> clock) { FClock = std::move(clock); }
    // A front end without dialogs saves the finished workbook under this name, without asking.
    void SetOutputName(const QString& name) { FOutputName = name; }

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
    // The temperature unit of the file's records, for the secondary axis title.
    void SetFahrenheit(bool fahrenheit) { FFahrenheit = fahrenheit; }
    // When the transfer has ended: the last rows, the chart, the macro, and the save offer.
    void FinishSpreadsheetExport();
    // Ends the run: offers to save (silent: without asking; with a name: saved under it), closes the workbook
    // when it holds no rows. Cancel keeps the application open.
    void CloseSpreadsheetExport(const QString& name, bool silent, int rows);

    // Every n-th category of rowCount is labelled.
    static int TickSpacing(int rowCount);
    // The chart's source blocks: consecutive columns 1..lastColumn not excluded, rows firstRow..lastRow.
    static QStringList SourceBlocks(QList<int> excluded, int lastColumn, int firstRow, int lastRow);

private:
    void Status(const QString& text, bool alarm = false);
    bool Flush(int rows);
    void BuildChart();
    QString ProposedName() const;

    TModuleHost& FHost;
    TAppFactory FFactory;
    TStatusSink FStatus;
    TSaveDialog FSaveDialog;
    std::function<QDateTime()> FClock;
    QString FOutputName;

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
    bool FFahrenheit = false;
};
