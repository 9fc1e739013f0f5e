// The spreadsheet automation the measurement export drives, in the export's own terms, and the loader of its
// one real backend (LibreOffice Calc through UNO, a plugin beside the program).
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

// A refused automation call; the text is the application's own reason (not translated, for the log).
class TSpreadsheetError : public std::runtime_error {
public:
    explicit TSpreadsheetError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// One running spreadsheet application holding the run's workbook, its first sheet and its chart. Every call
// throws TSpreadsheetError when the application refuses it. Rows and columns count from 1.
class TSpreadsheetApp {
public:
    virtual ~TSpreadsheetApp() = default;

    // Application
    virtual void SetCaption(const QString& caption) = 0;
    virtual void SetVisible(bool visible) = 0;
    // Off while rows are written: no screen updates, no event handlers, no row-height adjustments.
    virtual void SetEnableEvents(bool enable) = 0;
    virtual void SetCalculationManual(bool manual) = 0;
    // Runs the macro of that name from the workbook's macro libraries.
    virtual void Run(const QString& macro) = 0;
    // Gives the application up: closes what the run opened; the application ends once nothing else is open.
    virtual void Quit() = 0;

    // Workbooks: the opened or added workbook becomes the active one.
    virtual void OpenWorkbook(const QString& fileName) = 0;
    virtual void AddWorkbook() = 0;
    virtual void CloseWorkbook() = 0;

    // The active workbook
    virtual void ActivateWorkbook() = 0;
    virtual void SetAuthor(const QString& author) = 0;
    // Selects the first worksheet; it is the sheet every cell and range call below works on.
    virtual void SelectFirstSheet() = 0;
    virtual bool Saved() = 0;
    virtual void SetSaved(bool saved) = 0;
    // Saves in the format the name's extension stands for, else in the template's format (a new workbook:
    // Excel's default, xlsx).
    virtual void SaveAs(const QString& fileName) = 0;

    // The sheet. A value is entered as the user would type a plain value: a decimal number with "." becomes a
    // number, anything else text (never a formula); an empty text empties the cell.
    virtual void SetCell(int row, int column, const QString& value) = 0;
    virtual QString Cell(int row, int column) = 0;
    // values holds rows x columns texts, row by row; written with one call.
    virtual void SetRange(int row, int column, int rows, int columns, const QStringList& values) = 0;

    // The chart: the workbook's first chart, or a new one on a sheet of its own after the workbook's sheets.
    virtual bool ActivateFirstChart() = 0;
    virtual void AddChart(const QString& sheetName) = 0;
    virtual void SetChartTypeLine() = 0;
    // blocks: cell ranges of the sheet such as "B6:E106"; series in columns, the first row names them. A
    // first column whose first value is text gives the categories.
    virtual void SetSourceData(const QStringList& blocks) = 0;
    virtual void SetChartTitle(const QString& title) = 0;
    enum TAxis { CategoryAxis = 1, ValueAxis = 2 };
    enum TAxisGroup { Primary = 1, Secondary = 2 };
    virtual void SetAxisTitle(TAxis axis, TAxisGroup group, const QString& title) = 0;
    // series counts from 1 in source order.
    virtual void SetSeriesAxisGroup(int series, TAxisGroup group) = 0;
    virtual void SetGridlines(TAxis axis, bool major, bool minor) = 0;
    // Every n-th category labelled and marked; the value axis crossing between categories.
    virtual void SetCategoryAxis(int tickSpacing, bool betweenCategories, bool reversed) = 0;
    virtual void SetPlotAreaWhite() = 0;
    virtual void SetLegendTop() = 0;
};

// Starts or reaches the spreadsheet application. On failure the result is empty and error says why, in the
// program language, with what to install where that helps.
std::unique_ptr<TSpreadsheetApp> CreateSpreadsheetApp(QString& error);
