// The spreadsheet export against the real office (LibreOffice Calc, headless): blocks, header block, chart,
// start macro, saving and closing, and the start failures.
#include <QTest>

#include "linkhost.h"
#include "officespy.h"
#include "settingsmanager.h"
#include "spreadsheetexport.h"
#include "unospreadsheet.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// What the host was told: alarms with "ALARM: " in front, as the system messages show them.
bool Said(const TLinkHost& host, const QString& text, bool alarm) {
    // Alarm messages are stored with the "ALARM: " prefix, so a search for alarm=false never
    // matches an alarm with the same text, and the reverse.
    return host.Messages.contains(alarm ? QStringLiteral("ALARM: ") + text : text);
}

// Collects the text of each question the host was asked, in the order asked, so a test can compare
// the exact dialog wording.
QStringList QuestionTexts(const TLinkHost& host) {
    QStringList texts;
    for (const TQuestion& q : host.Questions)
        texts.append(q.Text);
    return texts;
}

// The measurement data window's part: its status line ("!" before an alarm) and the save dialog.
class TClient : public TTextExportClient {
public:
    // Puts every status text into one list, with "!" before alarms, so a test can check the whole
    // sequence and which entries were alarms in one comparison.
    void ShowStatus(const QString& text, bool alarm) override {
        Status.append((alarm ? QStringLiteral("!") : QString()) + text);
    }
    // Records every save request and returns Answer. Answer stays empty unless a test sets it, so
    // by default the dialog acts as cancelled; saveDialogCancelled relies on that.
    std::optional<QString> ChooseSaveFile(const TSaveRequest& request) override {
        Requests.append(request);
        return Answer;
    }
    QStringList Status;
    QList<TSaveRequest> Requests;
    std::optional<QString> Answer;
};

// The selected fields of a typical export: every field of the list.
const QStringList Captions{"Lfd.Nr.",      "Datum",        "Zeit",         "Negativ Min.", "Negativ Avg.",
                           "Negativ Max.", "Positiv Min.", "Positiv Avg.", "Positiv Max.", "Messen aktiv",
                           "Status",       "Temperatur",   "Feuchte",      "Luftdruck"};
// The header record as the decoder passes it: the instrument's identifiers of those fields.
const QString Header = QStringLiteral("1;Date;Time;NegMin;NegAvg;NegMax;PosMin;PosAvg;PosMax;Enabled;State;"
                                      "Temp;Hum;Pressure");

// Data record n: pressure twice while the spreadsheet export runs.
QString Record(int n) {
    // Fields follow the Header identifiers in order, plus a fifteenth value (the second pressure
    // column). Record 0 gives running number 1, time 08:00:00 and ion values 100/200/300 and
    // 110/210/310; each further record adds one to each of these. That is why the tests expect
    // column 5 of row 7+n to be 200+n.
    return QStringLiteral("%1;13.12.2026;%2;%3;%4;%5;%6;%7;%8;1;0;22.5;45.0;1013.2;10.13")
        .arg(n + 1)
        .arg(QTime(8, 0).addSecs(n).toString(QStringLiteral("HH:mm:ss")))
        .arg(100 + n)
        .arg(200 + n)
        .arg(300 + n)
        .arg(110 + n)
        .arg(210 + n)
        .arg(310 + n);
}

} // namespace

// Each case gets a fresh host, client and export from init(), and cleanup() closes every office
// workbook, so no case sees another case's run.
class TestSpreadsheetExport : public QObject {
    Q_OBJECT

    std::unique_ptr<TLinkHost> FHost;
    // The export under test; it is destroyed before the office runs are closed in cleanup().
    std::unique_ptr<TSpreadsheetExport> FExport;
    // Collects each office run that the export's factory creates (Books and Logs); the last entry
    // is the newest run.
    TOfficeRuns FRuns;
    std::unique_ptr<TClient> FClient;
    QTemporaryDir FDir;

    // The factory lambda sends each application the export starts through FRuns, so each run's
    // workbook and call log can be inspected. The fixed clock fixes the time stamp in the proposed
    // save name that savedFileReopens checks.
    void NewExport() {
        FExport = std::make_unique<TSpreadsheetExport>(
            *FHost, *FClient, [this](QString& error) { return FRuns.Create(error); });
        FExport->SetClock([] { return QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9)); });
    }

    // A whole run up to the end of the transfer.
    void Export(int rows, const QString& templateFile = QString(), bool finish = true) {
        // A whole run in the order the export is fed: start, BeginFile with the captions and the
        // category caption, the header record, the data records, and then finish if asked.
        QVERIFY(FExport->StartSpreadsheetExport(templateFile));
        // "Zeit" is the caption of the category column; the chart tests then expect the category
        // title "Zeit" and categories from column C.
        FExport->BeginFile(QStringLiteral("M0001.DAT"), Captions, QStringLiteral("Zeit"));
        QVERIFY(FExport->HeaderRecord(Header));
        for (int n = 0; n < rows; ++n)
            QVERIFY(FExport->DataRecord(Record(n)));
        // With finish false the run stays open, so blocksOf100Rows can look at the state before
        // finishing and closeQuestion can close an unsaved workbook.
        if (finish)
            FExport->FinishSpreadsheetExport();
    }

    // Book() and Log() always refer to the newest run in FRuns.
    TUnoSpreadsheet& Book() { return *FRuns.Books.back(); }
    TSpyLog& Log() { return FRuns.Logs.back(); }

private Q_SLOTS:
    // If OfficeMissing returns a reason, every case in the class is skipped with that text.
    void initTestCase() {
        const QString missing = OfficeMissing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
    }

    void init() {
        // Settings and messages live in the host; each case starts with a new host that holds only
        // the serial number shown in the header block.
        FHost = std::make_unique<TLinkHost>(9);
        FHost->SetSerialNumber(QStringLiteral("QT-4711"));
        FClient = std::make_unique<TClient>();
        NewExport();
    }

    // The export is reset first so that it lets go of its application before CloseAll closes the
    // office workbooks.
    void cleanup() {
        // Leaves no workbook behind in the office for the next case.
        FExport.reset();
        FRuns.CloseAll();
    }

    // Data begins in row 7, under the header block in rows 2 to 6. While records arrive, only full
    // blocks of 100 are written: 250 records give rows 7–106 and 107–206. The last 50 (rows
    // 207–256) are written only by FinishSpreadsheetExport. The events and calculation logs gain a
    // second, opposite entry only at finish.
    void blocksOf100Rows() {
        Export(250, QString(), false);
        QCOMPARE(Log().Blocks, (QList<QPair<int, int>>{{7, 106}, {107, 206}}));
        QCOMPARE(Log().Events, QList<bool>{false});
        QCOMPARE(Log().Calculation, QList<bool>{true});
        FExport->FinishSpreadsheetExport();
        QCOMPARE(Log().Blocks, (QList<QPair<int, int>>{{7, 106}, {107, 206}, {207, 256}}));
        QCOMPARE(Log().Events, (QList<bool>{false, true}));
        QCOMPARE(Log().Calculation, (QList<bool>{true, false}));

        TUnoSpreadsheet& book = Book();
        // Header block: title in row 2, serial number in row 3, version in row 4, instrument
        // identifiers in row 5 and captions in row 6.
        QCOMPARE(book.Cell(2, 1), QStringLiteral("QT552V3-Steuersoftware Ventrolab Version 0.1.0"));
        QCOMPARE(book.Cell(3, 1), QStringLiteral("QT552V3-Serien-Nr.:"));
        QCOMPARE(book.Cell(3, 2), QStringLiteral("QT-4711"));
        QCOMPARE(book.Cell(4, 1), QStringLiteral("QT552V3-Version:"));
        QCOMPARE(book.Cell(4, 2), QStringLiteral("0.0.0")); // no identity reply came
        QCOMPARE(book.Cell(5, 2), QStringLiteral("Date"));
        QCOMPARE(book.Cell(5, 14), QStringLiteral("Pressure"));
        // The identifiers row ends at column 14, while the captions row repeats "Luftdruck" in
        // column 15 for the second pressure column.
        QCOMPARE(book.Cell(5, 15), QString());
        QCOMPARE(book.Cell(6, 3), QStringLiteral("Zeit"));
        QCOMPARE(book.Cell(6, 14), QStringLiteral("Luftdruck"));
        QCOMPARE(book.Cell(6, 15), QStringLiteral("Luftdruck"));
        QCOMPARE(book.Author(), QStringLiteral("QT552V3"));
        // First, block edges and last row, with numbers as numbers and times as text.
        for (const int n : {0, 99, 100, 199, 200, 249}) {
            QCOMPARE(book.Cell(7 + n, 1), QString::number(n + 1));
            QCOMPARE(book.Cell(7 + n, 3), QTime(8, 0).addSecs(n).toString(QStringLiteral("HH:mm:ss")));
            QCOMPARE(book.Cell(7 + n, 5), QString::number(200 + n));
        }
        QVERIFY(book.CellIsNumber(7, 5));
        QVERIFY(!book.CellIsNumber(7, 3));
        // Row 256 is the last data row (7 + 249), and column 15 holds the second pressure value of
        // the record.
        QCOMPARE(book.Cell(256, 15), QStringLiteral("10.13"));
        QCOMPARE(book.Cell(257, 1), QString());
        QCOMPARE(FExport->RowCount(), 250);
        // With 250 rows the logged tick spacing is 25.
        QCOMPARE(Log().TickSpacing, 25);
    }

    // The same chart is checked with both temperature units.
    void chartSeriesAndAxes_data() {
        QTest::addColumn<bool>("fahrenheit");
        QTest::newRow("Celsius") << false;
        QTest::newRow("Fahrenheit") << true;
    }
    void chartSeriesAndAxes() {
        QFETCH(bool, fahrenheit);
        QVERIFY(FExport->StartSpreadsheetExport(QString()));
        FExport->BeginFile(QStringLiteral("M0001.DAT"), Captions, QStringLiteral("Zeit"));
        QVERIFY(FExport->HeaderRecord(Header));
        for (int n = 0; n < 120; ++n)
            QVERIFY(FExport->DataRecord(Record(n)));
        // The unit source is set only after the records and before finishing; the secondary axis
        // title uses its value.
        FExport->SetTemperatureUnitSource(
            [fahrenheit] { return fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C"); });
        FExport->FinishSpreadsheetExport();
        // Status sequence when a chart is built: first the start text, then the success text.
        QCOMPARE(FClient->Status, (QStringList{"Diagramm wird generiert", "Diagramm wurde erstellt"}));
        QCOMPARE(Log().TickSpacing, 12);

        // Excluded: the running number (an integer identifier), the date, "Enabled", "State" and the first
        // pressure column; the chart reaches the last data row (6 + 120).
        QCOMPARE(Log().Source, (QStringList{"C6:I126", "L6:M126", "O6:O126"}));
        // Reads the chart back from the office to check the chart itself, not just the calls that
        // were logged.
        const TChartReadBack chart = Book().ReadChart();
        QCOMPARE(chart.Diagram, QStringLiteral("com.sun.star.chart.LineDiagram"));
        QCOMPARE(chart.Title,
                 QStringLiteral("QT552V3-Messwerte - QT552V3-Seriennr. QT-4711 - Datei M0001.DAT"));
        QCOMPARE(chart.CategoryTitle, QStringLiteral("Zeit"));
        QCOMPARE(chart.ValueTitle, QStringLiteral("Ionen/cm³"));
        QCOMPARE(chart.SecondaryTitle, QStringLiteral("Temperatur [%1] & Feuchte [%] & Luftdruck [*10 mbar]")
                                           .arg(fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C")));
        // Source ranges start at caption row 6, but categories and values start at row 7, the
        // first data row, and end at row 126 (6 + 120).
        QVERIFY(chart.Categories.endsWith(QStringLiteral("$C$7:$C$126")));
        const QStringList names{"Negativ Min.", "Negativ Avg.", "Negativ Max.",
                                "Positiv Min.", "Positiv Avg.", "Positiv Max.",
                                "Temperatur",   "Feuchte",      "Luftdruck"};
        const QStringList columns{"D", "E", "F", "G", "H", "I", "L", "M", "O"};
        QCOMPARE(chart.Series.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(chart.Series.at(i).Name, names.at(i));
            QVERIFY2(chart.Series.at(i).Values.endsWith(QStringLiteral("$%1$7:$%1$126").arg(columns.at(i))),
                     qPrintable(chart.Series.at(i).Values));
            QCOMPARE(chart.Series.at(i).Secondary, i >= 6);
        }
        QVERIFY(chart.LegendTop);
        QVERIFY(chart.CategoryMajorGrid && !chart.CategoryMinorGrid);
        QVERIFY(chart.ValueMajorGrid && !chart.ValueMinorGrid);
        QVERIFY(chart.BetweenCategories);
        QVERIFY(!chart.Reversed);
        // The chart wall is checked to be pure white (0xFFFFFF).
        QCOMPARE(chart.WallColour, 0xFFFFFF);
        QCOMPARE(chart.SheetName, QStringLiteral("Diagramm"));
    }

    // Columns that stayed empty.
    void chartLeavesEmptyColumnsOut() {
        QVERIFY(FExport->StartSpreadsheetExport(QString()));
        FExport->BeginFile(QStringLiteral("M0002.DAT"),
                           {"Zeit", "Negativ Avg.", "Temperatur", "Positiv Avg."}, QStringLiteral("Zeit"));
        QVERIFY(FExport->HeaderRecord(QStringLiteral("Time;NegAvg;Temp;PosAvg")));
        for (int n = 0; n < 7; ++n)
            QVERIFY(
                FExport->DataRecord(QStringLiteral("08:00:0%1;%2; ;%3").arg(n).arg(100 + n).arg(200 + n)));
        FExport->FinishSpreadsheetExport();
        QCOMPARE(Log().TickSpacing, 7);
        QCOMPARE(Log().Source, (QStringList{"A6:B13", "D6:D13"}));
        const TChartReadBack chart = Book().ReadChart();
        QCOMPARE(chart.Series.size(), 2);
        QVERIFY(!chart.Series.at(1).Secondary);
        // The header counted a climate series, so the secondary axis is titled, though it has no series.
        QCOMPARE(chart.SecondaryTitle, QStringLiteral("Temperatur [°C]"));
    }

    // One record fills only row 7. No chart is made ("Keine Daten verfügbar"), the events log is
    // not switched back, no save is offered, and the export stays active.
    void oneRowMakesNoChart() {
        Export(1);
        QCOMPARE(FClient->Status, (QStringList{"Diagramm wird generiert", "Keine Daten verfügbar"}));
        QVERIFY(FExport->Active());
        QVERIFY(!Book().ActivateFirstChart());
        QCOMPARE(Log().Events, QList<bool>{false});
        QCOMPARE(Log().Blocks, (QList<QPair<int, int>>{{7, 7}}));
        QVERIFY(FClient->Requests.isEmpty());

        // The next export closes that run without saving and closes its workbook.
        QVERIFY(FExport->StartSpreadsheetExport(QString()));
        // A second log means the new start created a new office run.
        QCOMPARE(FRuns.Logs.size(), size_t(2));
        QVERIFY(FRuns.Logs.front().Closed);
        QVERIFY(FRuns.Logs.front().Quitted);
        QVERIFY(FHost->Questions.isEmpty());
        QVERIFY(FClient->Requests.isEmpty());
    }

    // Writes an ods workbook with a Basic library "Standard", module "Auswertung", holding Sub
    // QTStart. The export runs it on start. The macro writes to zero-based position (4, 0), which
    // Cell(1, 5) reads, because Cell takes one-based row and column.
    void templateMacroRuns() {
        const QString file = FDir.filePath(QStringLiteral("Vorlage.ods"));
        TUnoSpreadsheet::WriteMacroWorkbook(file, QStringLiteral("Standard"), QStringLiteral("Auswertung"),
                                            QStringLiteral("Sub QTStart\n"
                                                           "  ThisComponent.Sheets(0).getCellByPosition(4, 0)"
                                                           ".setString(\"QTStart war da\")\n"
                                                           "End Sub\n"));
        Export(20, file);
        // With a template, the output extension is the template's own extension.
        QCOMPARE(FExport->OutputExt(), QStringLiteral("ods"));
        QCOMPARE(Book().Cell(1, 5), QStringLiteral("QTStart war da"));
        // The fallback message for a missing template must not appear when the template exists.
        QVERIFY(!Said(*FHost, QStringLiteral("EXCEL-Vorlagendatei nicht definiert oder nicht im Zugriff"),
                      false));
    }

    // The extension comes from the template file's last suffix, in the case of its name. With no
    // template, or a missing one, it is the setting as stored.
    void outputExtension_data() {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("extensionSetting");
        QTest::addColumn<QString>("expected");
        QTest::newRow("xlsm template") << "Vorlage.xlsm"
                                       << "XLSX"
                                       << "xlsm";
        QTest::newRow("xls template") << "Vorlage.xls"
                                      << "XLSX"
                                      << "xls";
        QTest::newRow("dotted name: the real extension") << "Vorlage.v2.xlsx"
                                                         << "XLSM"
                                                         << "xlsx";
        QTest::newRow("no template") << ""
                                     << "XLSM"
                                     << "XLSM";
        QTest::newRow("missing template") << "fehlt.xlsx"
                                          << "XLS"
                                          << "XLS";
    }
    void outputExtension() {
        QFETCH(QString, templateName);
        QFETCH(QString, extensionSetting);
        QFETCH(QString, expected);
        FHost->Settings().SetStr(QStringLiteral("MeasurementData/Extension"), extensionSetting);
        QString file;
        if (!templateName.isEmpty()) {
            file = FDir.filePath(templateName);
            // Names that start with "fehlt" are never written, so that template file does not
            // exist.
            if (!templateName.startsWith(QLatin1String("fehlt")))
                TUnoSpreadsheet::WriteMacroWorkbook(file, QStringLiteral("Standard"), QStringLiteral("Leer"),
                                                    QString());
        }
        // A missing or empty template path does not make the start fail; the export falls back to
        // the setting.
        QVERIFY(FExport->StartSpreadsheetExport(file));
        QCOMPARE(FExport->OutputExt(), expected);
        const bool fallback = templateName.isEmpty() || templateName.startsWith(QLatin1String("fehlt"));
        QCOMPARE(
            Said(*FHost, QStringLiteral("EXCEL-Vorlagendatei nicht definiert oder nicht im Zugriff"), false),
            fallback);
    }

    // The file starts like a zip archive but is no workbook. The office is started, fails to open
    // it, and is quit, and the start returns false.
    void unreadableTemplate() {
        const QString file = FDir.filePath(QStringLiteral("kaputt.xlsx"));
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArrayLiteral("PK\x03\x04 not really a workbook"));
        broken.close();
        QVERIFY(!FExport->StartSpreadsheetExport(file));
        QVERIFY(Said(*FHost, QStringLiteral("Konnte EXCEL-Arbeitsblatt nicht öffnen - Abbruch"), true));
        // The office that was started for the failed start has been quit.
        QVERIFY(Log().Quitted);
        QVERIFY(!FExport->Active());
        QCOMPARE(FClient->Status, QStringList{"!EXCEL konnte nicht gestartet werden"});
    }

    // The factory returns no application and fills the error text. The export posts its alarm,
    // asks a question whose text is the alarm, a newline and that error, and sets an alarm status.
    void noApplication() {
        TSpreadsheetExport exporter(*FHost, *FClient, [](QString& error) {
            error = QStringLiteral("LibreOffice Calc ist nicht installiert (Debian-Paket libreoffice-calc)");
            return std::unique_ptr<TSpreadsheetApp>();
        });
        QVERIFY(!exporter.StartSpreadsheetExport(QString()));
        QVERIFY(Said(*FHost, QStringLiteral("Fehler beim Öffnen der EXCEL-Applikation"), true));
        QCOMPARE(QuestionTexts(*FHost),
                 QStringList{"Fehler beim Öffnen der EXCEL-Applikation\nLibreOffice Calc ist "
                             "nicht installiert (Debian-Paket libreoffice-calc)"});
        QCOMPARE(FClient->Status, QStringList{"!EXCEL konnte nicht gestartet werden"});
        QVERIFY(!exporter.Active());
    }

    // named=true gives the name through SetOutputName, so no dialog appears; otherwise the dialog
    // answers with the name.
    void savedFileReopens_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("named");
        QTest::newRow("save dialog, xlsx") << "Messung.xlsx" << false;
        QTest::newRow("save dialog, no extension given") << "Messung" << false;
        QTest::newRow("named, xls") << "Messung.xls" << true;
        QTest::newRow("named, ods") << "Messung.ods" << true;
    }
    void savedFileReopens() {
        QFETCH(QString, name);
        QFETCH(bool, named);
        // The output folder becomes the dialog's folder, and the extension setting gives the
        // default suffix and the filter.
        FHost->Settings().SetStr(QStringLiteral("MeasurementData/Output"), FDir.path());
        FHost->Settings().SetStr(QStringLiteral("MeasurementData/Extension"), QStringLiteral("XLSX"));
        QString file = FDir.filePath(name);
        if (named)
            FExport->SetOutputName(file);
        else
            FClient->Answer = file;
        Export(150);
        if (!named) {
            QCOMPARE(FClient->Requests.size(), 1);
            const TSaveRequest& request = FClient->Requests.at(0);
            QCOMPARE(request.Folder, FDir.path());
            // The proposed name is the serial number, an underscore, and the fixed clock's time as
            // digits from year to second.
            QCOMPARE(request.ProposedName, QStringLiteral("QT-4711_20261213140509"));
            QCOMPARE(request.DefaultSuffix, QStringLiteral("XLSX"));
            QCOMPARE(request.Filter, QStringLiteral("EXCEL|*.XLSX|All|*.*"));
            QCOMPARE(request.Title, QStringLiteral("Exportierte Daten speichern ..."));
            // A name without a dot is saved with the default suffix ".XLSX" added, so the expected
            // path is changed to match.
            if (!name.contains(QLatin1Char('.')))
                file += QStringLiteral(".XLSX");
        } else {
            QVERIFY(FClient->Requests.isEmpty());
        }
        QVERIFY(FHost->Questions.isEmpty());
        // The saved message ends with "." only on the dialog path; with a name set there is no
        // final dot.
        QVERIFY(Said(*FHost,
                     QStringLiteral("Daten in die EXCEL-Tabelle %1 gespeichert%2")
                         .arg(file, named ? QString() : QStringLiteral(".")),
                     false));
        QVERIFY(QFile::exists(file));
        // The run is over; the workbook stays open for the user, saved.
        QVERIFY(!FExport->Active());
        // After saving, the export holds no application; the run is over.
        QVERIFY(!FExport->App());

        // A separate instance reopens the saved file to prove the content was written. Rows 7 and
        // 156 are the first and 150th records, 200 + 0 and 200 + 149.
        TUnoSpreadsheet reopened;
        reopened.OpenWorkbook(file);
        reopened.SelectFirstSheet();
        QCOMPARE(reopened.Cell(3, 2), QStringLiteral("QT-4711"));
        QCOMPARE(reopened.Cell(7, 5), QStringLiteral("200"));
        QCOMPARE(reopened.Cell(156, 5), QStringLiteral("349"));
        QCOMPARE(reopened.Cell(156, 15), QStringLiteral("10.13"));
        reopened.CloseWorkbook();
    }

    // With no answer set, the dialog is cancelled. Nothing is saved and no saved message appears,
    // but the data stays in the book; row 16 holds the tenth record.
    void saveDialogCancelled() {
        Export(10);
        QCOMPARE(FClient->Requests.size(), 1);
        for (const QString& message : FHost->Messages)
            QVERIFY(!message.contains(QLatin1String("gespeichert")));
        QCOMPARE(Book().Cell(16, 1), QStringLiteral("10"));
    }

    // Each answer the close question can get.
    void closeQuestion_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(TQuestion::Yes);
        QTest::newRow("no") << int(TQuestion::No);
        QTest::newRow("cancel") << int(TQuestion::Cancel);
    }
    void closeQuestion() {
        QFETCH(int, answer);
        // Each data row saves to its own file, named after its data tag.
        FClient->Answer = FDir.filePath(QStringLiteral("Frage-%1.xlsx").arg(QTest::currentDataTag()));
        // Left unfinished, so the workbook is unsaved when it is closed.
        Export(30, QString(), false);
        // The host answers every question with the code for this row.
        FHost->Answer = [answer](const TQuestion&) { return answer; };
        FExport->CloseSpreadsheetExport(QString(), false, 30);
        QCOMPARE(QuestionTexts(*FHost),
                 QStringList{
                     "EXCEL-Daten wurden noch nicht gespeichert!\nMöchten Sie die EXCEL-Daten speichern?"});
        QVERIFY(!FExport->Active());
        // Yes saves through the dialog and creates the file. No and Cancel do not save. Only
        // Cancel keeps the application.
        QCOMPARE(FClient->Requests.size(), answer == TQuestion::Yes ? 1 : 0);
        QCOMPARE(QFile::exists(*FClient->Answer), answer == TQuestion::Yes);
        if (answer == TQuestion::Cancel) {
            // The application is kept, with the workbook open and unsaved.
            QVERIFY(FExport->App());
            QVERIFY(!FExport->App()->Saved());
            QCOMPARE(FExport->App()->Cell(3, 2), QStringLiteral("QT-4711"));
        } else {
            QVERIFY(!FExport->App());
        }
    }
};

// Runs without a GUI application.
QTEST_GUILESS_MAIN(TestSpreadsheetExport)
#include "test_spreadsheetexport.moc"
