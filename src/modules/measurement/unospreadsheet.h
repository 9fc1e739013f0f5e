// LibreOffice Calc as the spreadsheet application: UNO over a pipe to an office this program starts itself.
// Built as a plugin beside the program so the program runs where no office is installed.
#pragma once

#include "spreadsheet.h"

#include <QList>
#include <QString>

#include <memory>

// What a check reads back of the run's chart.
struct TChartReadBack {
    struct TSeries {
        QString Name;   // the caption cell's text
        QString Values; // the values' cell range, "$Sheet1.$B$7:$B$256"
        bool Secondary = false;
    };
    QString SheetName; // the sheet holding the chart
    QString Diagram;   // the diagram's service, "com.sun.star.chart.LineDiagram"
    QString Title;
    QString CategoryTitle;
    QString ValueTitle;
    QString SecondaryTitle; // empty without a secondary axis
    QString Categories;     // the categories' cell range, empty when the chart numbers them
    QList<TSeries> Series;
    bool LegendTop = false;
    bool CategoryMajorGrid = false;
    bool CategoryMinorGrid = false;
    bool ValueMajorGrid = false;
    bool ValueMinorGrid = false;
    bool BetweenCategories = false;
    bool Reversed = false;
    int WallColour = -1; // the plot area's fill, 0xRRGGBB
};

// Why no application could be had; the loader turns it into a message in the program language.
enum class TOfficeFailure { None, NotInstalled, NotStarted };

class TUnoSpreadsheet : public TSpreadsheetApp {
public:
    // Reaches the office this process started, or starts one (private profile in a temporary folder, a pipe,
    // headless without a display). Throws TSpreadsheetError; failure tells what went wrong.
    explicit TUnoSpreadsheet(TOfficeFailure* failure = nullptr);
    ~TUnoSpreadsheet() override;

    void SetCaption(const QString& caption) override;
    void SetVisible(bool visible) override;
    void SetEnableEvents(bool enable) override;
    void SetCalculationManual(bool manual) override;
    void Run(const QString& macro) override;
    void Quit() override;
    void OpenWorkbook(const QString& fileName) override;
    void AddWorkbook() override;
    void CloseWorkbook() override;
    void ActivateWorkbook() override;
    void SetAuthor(const QString& author) override;
    void SelectFirstSheet() override;
    bool Saved() override;
    void SetSaved(bool saved) override;
    void SaveAs(const QString& fileName) override;
    void SetCell(int row, int column, const QString& value) override;
    QString Cell(int row, int column) override;
    void SetRange(int row, int column, int rows, int columns, const QStringList& values) override;
    bool ActivateFirstChart() override;
    void AddChart(const QString& sheetName) override;
    void SetChartTypeLine() override;
    void SetSourceData(const QStringList& blocks) override;
    void SetChartTitle(const QString& title) override;
    void SetAxisTitle(TAxis axis, TAxisGroup group, const QString& title) override;
    void SetSeriesAxisGroup(int series, TAxisGroup group) override;
    void SetGridlines(TAxis axis, bool major, bool minor) override;
    void SetCategoryAxis(int tickSpacing, bool betweenCategories, bool reversed) override;
    void SetPlotAreaWhite() override;
    void SetLegendTop() override;

    // Checks and the benchmark look at the run's workbook through these.
    TChartReadBack ReadChart();
    // Whether the cell holds a number (rather than text or nothing).
    bool CellIsNumber(int row, int column);
    QString Author();
    // Makes a workbook whose first sheet holds cell A1 = "QTStart" marker target and a Basic module with
    // source, saved under fileName: the test templates with a start macro.
    static void WriteMacroWorkbook(const QString& fileName, const QString& library, const QString& module,
                                   const QString& source);

    // The office is started without a window when there is no display to show it on.
    static bool Headless();
    // Process id of the office this process started, 0 when none runs.
    static qint64 OfficePid();
    // Ends the office this process started; an office showing documents to the user is left running.
    // Called when the program ends.
    static void ShutdownOffice();

private:
    struct TImpl;
    std::unique_ptr<TImpl> F;
};

// The plugin's entry: a new application, or null with failure set and detail holding the office's reason.
extern "C" TSpreadsheetApp* VentrolabCreateSpreadsheetApp(TOfficeFailure* failure, QString* detail);
