// Seconds of a spreadsheet export through the office plugin, as the program does it: the office's start, then
// for each record count a whole run (workbook, header block, rows in blocks of 100, chart, start macro) with
// the office already running, and the time to save the result.
// Usage: bench_spreadsheet [records...]   (default 10000 100000; prints figures, asserts nothing)
#include "linkhost.h"
#include "spreadsheet.h"
#include "spreadsheetexport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

#include <cstdio>

namespace {

// Notes when the chart is done (the status line says so before the workbook is saved) and saves the result.
class TClient : public TTextExportClient {
public:
    void ShowStatus(const QString& text, bool alarm) override {
        if (alarm)
            std::fprintf(stderr, "alarm: %s\n", qPrintable(text));
        if (text == QLatin1String("Diagramm wurde erstellt"))
            ChartDone = Clock.nsecsElapsed();
    }
    std::optional<QString> ChooseSaveFile(const TSaveRequest&) override { return SaveAs; }
    QElapsedTimer Clock;
    qint64 ChartDone = 0;
    QString SaveAs;
};

const QStringList Captions{"Lfd.Nr.",      "Datum",        "Zeit",         "Negativ Min.", "Negativ Avg.",
                           "Negativ Max.", "Positiv Min.", "Positiv Avg.", "Positiv Max.", "Messen aktiv",
                           "Status",       "Temperatur",   "Feuchte",      "Luftdruck"};

// What the record decoder hands over while a spreadsheet export runs: every field, the pressure twice.
QString Record(int n) {
    return QStringLiteral("%1;13.12.2026;%2;%3;%4;%5;%6;%7;%8;1;0;%9;45.0;1013.2;10.13")
        .arg(n + 2)
        .arg(QTime(0, 0).addSecs(n * 10).toString(QStringLiteral("HH:mm:ss")))
        .arg(1000 + n % 97)
        .arg(1200 + n % 89)
        .arg(1400 + n % 83)
        .arg(900 + n % 79)
        .arg(1100 + n % 73)
        .arg(1300 + n % 71)
        .arg(20.0 + (n % 50) / 10.0, 0, 'f', 1);
}

double Seconds(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.append(QString::fromLocal8Bit(argv[i]).toInt());
    if (counts.isEmpty())
        counts = {10000, 100000};

    QElapsedTimer clock;
    clock.start();
    QString error;
    {
        std::unique_ptr<TSpreadsheetApp> first = CreateSpreadsheetApp(error);
        if (!first) {
            std::printf("spreadsheet export unavailable: %s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("office start (plugin, UNO bootstrap, office with a new profile): %.2f s\n", Seconds(clock));

    TLinkHost host(9);
    host.SetSerialNumber(QStringLiteral("552V3-0417"));
    TClient client;
    QTemporaryDir dir;
    for (const int count : counts) {
        TSpreadsheetExport exporter(host, client);
        clock.start();
        if (!exporter.StartSpreadsheetExport(QString()))
            return 1;
        exporter.BeginFile(QStringLiteral("MW000001.DAT"), Captions, QStringLiteral("Zeit"));
        exporter.HeaderRecord(QStringLiteral(
            "1;Date;Time;NegMin;NegAvg;NegMax;PosMin;PosAvg;PosMax;Enabled;State;Temp;Hum;Pressure"));
        const double opened = Seconds(clock);
        for (int n = 0; n < count; ++n)
            exporter.DataRecord(Record(n));
        const double rows = Seconds(clock) - opened;
        client.SaveAs = dir.filePath(QStringLiteral("bench-%1.xlsx").arg(count));
        client.Clock = clock;
        exporter.FinishSpreadsheetExport();
        const double total = Seconds(clock);
        const double chart = double(client.ChartDone) / 1e9;
        std::printf(
            "%7d records with chart: %.2f s (workbook %.2f s, rows %.2f s = %.0f records/s, chart and "
            "macro %.2f s); then saving as xlsx %.2f s (%.1f MB)\n",
            count, chart, opened, rows, count / rows, chart - opened - rows, total - chart,
            double(QFileInfo(client.SaveAs).size()) / 1e6);
    }
    return 0;
}
