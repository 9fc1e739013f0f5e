// A spreadsheet application for tests: the real office underneath, with a note of what a run did that the
// workbook does not show. The application stays with the test after the export lets it go.
#pragma once

#include "spreadsheet.h"
#include "unospreadsheet.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

// What a run did to its application, beyond what the workbook shows.
struct TSpyLog {
    QList<QPair<int, int>> Blocks; // first and last row of each block write
    QList<bool> Events;
    QList<bool> Calculation;
    QStringList Source;
    int TickSpacing = -1; // Calc has no place for it
    bool Closed = false;
    bool Quitted = false;
};

// The real office underneath, with the log kept by the test (the export frees its application).
class TSpyApp : public TSpreadsheetApp {
public:
    TSpyApp(TUnoSpreadsheet* real, TSpyLog* log) : Real(real), Log(log) {}
    void SetCaption(const QString& c) override { Real->SetCaption(c); }
    void SetVisible(bool v) override { Real->SetVisible(v); }
    void SetEnableEvents(bool e) override {
        Log->Events.append(e);
        Real->SetEnableEvents(e);
    }
    void SetCalculationManual(bool m) override {
        Log->Calculation.append(m);
        Real->SetCalculationManual(m);
    }
    void Run(const QString& m) override { Real->Run(m); }
    void Quit() override {
        Log->Quitted = true;
        Real->Quit();
    }
    void OpenWorkbook(const QString& f) override { Real->OpenWorkbook(f); }
    void AddWorkbook() override { Real->AddWorkbook(); }
    void CloseWorkbook() override {
        Log->Closed = true;
        Real->CloseWorkbook();
    }
    void ActivateWorkbook() override { Real->ActivateWorkbook(); }
    void SetAuthor(const QString& a) override { Real->SetAuthor(a); }
    void SelectFirstSheet() override { Real->SelectFirstSheet(); }
    bool Saved() override { return Real->Saved(); }
    void SetSaved(bool s) override { Real->SetSaved(s); }
    void SaveAs(const QString& f) override { Real->SaveAs(f); }
    void SetCell(int r, int c, const QString& v) override { Real->SetCell(r, c, v); }
    QString Cell(int r, int c) override { return Real->Cell(r, c); }
    void SetRange(int row, int column, int rows, int columns, const QStringList& values) override {
        Log->Blocks.append({row, row + rows - 1});
        Real->SetRange(row, column, rows, columns, values);
    }
    bool ActivateFirstChart() override { return Real->ActivateFirstChart(); }
    void AddChart(const QString& s) override { Real->AddChart(s); }
    void SetChartTypeLine() override { Real->SetChartTypeLine(); }
    void SetSourceData(const QStringList& b) override {
        Log->Source = b;
        Real->SetSourceData(b);
    }
    void SetChartTitle(const QString& t) override { Real->SetChartTitle(t); }
    void SetAxisTitle(TAxis a, TAxisGroup g, const QString& t) override { Real->SetAxisTitle(a, g, t); }
    void SetSeriesAxisGroup(int s, TAxisGroup g) override { Real->SetSeriesAxisGroup(s, g); }
    void SetGridlines(TAxis a, bool ma, bool mi) override { Real->SetGridlines(a, ma, mi); }
    void SetCategoryAxis(int spacing, bool between, bool reversed) override {
        Log->TickSpacing = spacing;
        Real->SetCategoryAxis(spacing, between, reversed);
    }
    void SetPlotAreaWhite() override { Real->SetPlotAreaWhite(); }
    void SetLegendTop() override { Real->SetLegendTop(); }

    TUnoSpreadsheet* Real;
    TSpyLog* Log;
};

// Why no office can be had here (empty when one can): the reason a test of the office skips.
inline QString OfficeMissing() {
    try {
        TUnoSpreadsheet probe;
        return QString();
    } catch (const TSpreadsheetError& e) {
        return QStringLiteral("no office (install libreoffice-calc-nogui): ") +
               QString::fromStdString(e.what());
    }
}

// The office applications of a test's runs and their logs; a factory for the export.
class TOfficeRuns {
public:
    ~TOfficeRuns() { CloseAll(); }
    // A new application over the real office, or empty with error set.
    std::unique_ptr<TSpreadsheetApp> Create(QString& error) {
        try {
            Books.push_back(std::make_unique<TUnoSpreadsheet>());
            Logs.emplace_back();
            return std::make_unique<TSpyApp>(Books.back().get(), &Logs.back());
        } catch (const TSpreadsheetError& e) {
            error = QString::fromStdString(e.what());
            return nullptr;
        }
    }
    // The workbooks the runs left open are closed.
    void CloseAll() {
        for (const auto& book : Books) {
            try {
                book->CloseWorkbook();
            } catch (const TSpreadsheetError&) {
                // an office that died has closed it
            }
        }
        Books.clear();
        Logs.clear();
    }
    std::vector<std::unique_ptr<TUnoSpreadsheet>> Books;
    std::deque<TSpyLog> Logs;
};
