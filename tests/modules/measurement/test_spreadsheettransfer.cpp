// A measurement file from the simulated instrument over the real link, walked by the data transfer into the
// spreadsheet export and the real headless office: the filled workbook and its chart, the saved file, and an
// office that dies in the middle of the walk.
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "datacommands.h"
#include "datatransfer.h"
#include "linkhost.h"
#include "officespy.h"
#include "qt552simulator.h"
#include "spreadsheetexport.h"
#include "unospreadsheet.h"
#include "waituntil.h"

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// Only a guard against a hanging test; no test asserts how long anything takes.
constexpr int Patience = 60000;

// Only State.Varying is changed from the defaults; it is turned off.
TSimOptions Options() {
    TSimOptions o;
    o.State.Varying = false;
    return o;
}

// Wires the simulator, its data-command store, the link host on the simulator's port, the
// transfer, and the export. The rig itself is the client of both the transfer and the export, and
// its timer drives the transfer.
class TRig : public TDataTransferClient {
public:
    // qFatal ends the whole test run if the simulator or the port cannot be opened.
    TRig() : Sim(Options()) {
        if (!Sim.Start())
            qFatal("simulator: %s", qPrintable(Sim.ErrorText()));
        Store = RegisterDataCommands(Sim);
        // Every reply the host receives goes to the transfer.
        Host.Receiver = [this](int status, int tag, const QString& data) {
            Transfer.RXData(status, tag, data);
        };
        if (!Host.Open(Sim.PortName()))
            qFatal("cannot open %s", qPrintable(Sim.PortName()));
        Host.SetSerialNumber(QStringLiteral("552V3-0417"));
        // An empty template setting, so the export runs without a template.
        Host.Settings().SetStr(QStringLiteral("MeasurementData/MeasurementTpl"), QString());
        Host.Settings().SetStr(QStringLiteral("MeasurementData/Output"), Dir.path());
        // Enables every measurement field before LoadFieldSelection reads them; in the other order
        // the selection would not include them.
        for (int i = 0; i < MeasureFieldCount; ++i)
            Host.Settings().SetBool(MeasureFieldSetting(i), true);
        Transfer.LoadFieldSelection();
        Transfer.SetOnOffLine(true);
        // TimerEvent is called every 20 ms while the rig lives.
        QObject::connect(&Ticker, &QTimer::timeout, [this] { Transfer.TimerEvent(0); });
        Ticker.start(20);
    }
    // Stops the timer first, so its lambda cannot reach Transfer while the members are being
    // destroyed.
    ~TRig() override { Ticker.stop(); }

    TQt552Simulator Sim;
    std::shared_ptr<TSimDataStore> Store;
    // Members are built in declaration order, so the host exists before the transfer and export
    // that use it, and Runs exists before the export's factory is needed.
    TLinkHost Host{TDataTransfer::ClientId};
    TDataTransfer Transfer{Host, *this};
    TOfficeRuns Runs;
    TSpreadsheetExport Export{Host, *this, [this](QString& error) { return Runs.Create(error); }};
    QTimer Ticker;
    QTemporaryDir Dir;
    QList<TDirEntry> Rows;
    int WalksEnded = 0;
    QStringList Status;

    void ShowStatus(const QString& text, bool alarm) override {
        Status.append((alarm ? QStringLiteral("!") : QString()) + text);
    }
    // Never chooses a file; tests that save set the output name instead.
    std::optional<QString> ChooseSaveFile(const TSaveRequest&) override { return std::nullopt; }
    void DirectoryCleared() override { Rows.clear(); }
    void DirectoryEntryAdded(const TDirEntry& entry) override { Rows.append(entry); }
    // Counts walk ends, so ExportFile can wait for the walk it started.
    void DirectoryWalkEnded(bool) override { ++WalksEnded; }
    void StateChanged() override {}
    void ProgressChanged(qint64, qint64) override {}

    // Lists the files and exports the one named name into the spreadsheet.
    bool ExportFile(const QString& name) {
        // The count before the listing starts, so an earlier walk end is not taken for this one.
        const int before = WalksEnded;
        Transfer.LoadDirectory();
        if (!WaitUntil([&] { return WalksEnded > before; }, Patience))
            return false;
        for (const TDirEntry& e : Rows)
            if (e.Name == name)
                return Export.Start(Transfer, {e}) &&
                       WaitUntil([&] { return !Transfer.FileWalkRunning(); }, Patience);
        return false;
    }
};

// A simulated file with a record count, a date and a temperature unit code; in fileIntoWorkbook,
// code 1 gives the °F secondary title.
TSimDataFile File(const QByteArray& name, int records, int unit) {
    TSimDataFile f;
    f.Name = name;
    f.Records = records;
    f.Date = "01.12.2026";
    f.TemperatureUnit = unit;
    return f;
}

} // namespace

class TestSpreadsheetTransfer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        const QString missing = OfficeMissing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
    }

    // 251 records become 250 rows. Row 7 holds running number 2 and row 256 holds 251, so the
    // first record is not a row.
    void fileIntoWorkbook() {
        TRig rig;
        rig.Store->SetFiles({File("MW000001.DAT", 251, 1)});
        const QString saved = rig.Dir.filePath(QStringLiteral("MW000001.xlsx"));
        rig.Export.SetOutputName(saved);
        QVERIFY(rig.ExportFile(QStringLiteral("MW000001.DAT")));
        QVERIFY(rig.Status.contains(QStringLiteral("Messwertdaten werden eingelesen...")));
        QCOMPARE(rig.Status.mid(rig.Status.size() - 2),
                 (QStringList{"Diagramm wird generiert", "Diagramm wurde erstellt"}));
        QCOMPARE(rig.Export.RowCount(), 250);
        QVERIFY(!rig.Export.Active());
        QVERIFY(rig.Host.Messages.contains(
            QStringLiteral("Daten in die EXCEL-Tabelle %1 gespeichert").arg(saved)));

        TUnoSpreadsheet& book = *rig.Runs.Books.back();
        QCOMPARE(book.Cell(3, 2), QStringLiteral("552V3-0417"));
        QCOMPARE(book.Cell(5, 2), QStringLiteral("Date"));
        QCOMPARE(book.Cell(6, 14), QStringLiteral("Luftdruck"));
        QCOMPARE(book.Cell(6, 15), QStringLiteral("Luftdruck"));
        QCOMPARE(book.Cell(7, 1), QStringLiteral("2"));
        QCOMPARE(book.Cell(256, 1), QStringLiteral("251"));
        QCOMPARE(book.Cell(257, 1), QString());
        // The pressure twice: value / 10 and value / 100.
        QCOMPARE(book.Cell(7, 15).toDouble() * 10, book.Cell(7, 14).toDouble());
        const TChartReadBack chart = book.ReadChart();
        QCOMPARE(chart.Title,
                 QStringLiteral("QT552V3-Messwerte - QT552V3-Seriennr. 552V3-0417 - Datei MW000001.DAT"));
        QCOMPARE(chart.Series.size(), 9);
        QCOMPARE(chart.SecondaryTitle,
                 QStringLiteral("Temperatur [°F] & Feuchte [%] & Luftdruck [*10 mbar]"));
        // The last series is the second pressure column O, from row 7 to row 256, on the secondary
        // axis.
        QVERIFY(chart.Series.last().Values.endsWith(QStringLiteral("$O$7:$O$256")));
        QVERIFY(chart.Series.last().Secondary);

        TUnoSpreadsheet reopened;
        reopened.OpenWorkbook(saved);
        reopened.SelectFirstSheet();
        QCOMPARE(reopened.Cell(256, 1), QStringLiteral("251"));
        reopened.CloseWorkbook();
    }

    // The office dies in the middle of the walk: the next block cannot be written, the walk stops with the
    // export's abort text, and the next export starts a new office.
    void officeDiesDuringWalk() {
        // 400 records, so the walk is still running when the office is killed.
        TRig rig;
        rig.Store->SetFiles({File("MW000001.DAT", 400, 0)});
        // Once 50 records are in the workbook's buffer, the office goes.
        QTimer killer;
        // Checks every 5 ms. Once LineCounter reaches 50, it stops itself and kills the office's
        // whole process group. The check group > 1 skips the kill when getpgid fails (-1) or gives
        // 0 or 1, because kill(-group) would then reach init, every process, or this test's own
        // group.
        QObject::connect(&killer, &QTimer::timeout, [&] {
            if (rig.Transfer.LineCounter() < 50)
                return;
            killer.stop();
            const pid_t group = ::getpgid(static_cast<pid_t>(TUnoSpreadsheet::OfficePid()));
            if (group > 1)
                ::kill(-group, SIGKILL);
        });
        killer.start(5);
        // ExportFile still succeeds, because the walk does end, with the error status.
        QVERIFY(rig.ExportFile(QStringLiteral("MW000001.DAT")));
        QVERIFY(rig.Status.contains(
            QStringLiteral("!Die Daten konnten nicht in die EXCEL-Tabelle geschrieben werden")));
        QCOMPARE(rig.Status.last(), QStringLiteral("!Fehler oder Abbruch beim Lesen der Messwertdatei"));
        // After the failed write the export stays active; the next start replaces that run.
        QVERIFY(rig.Export.Active());

        // The next export starts a new office. Its 20 records give 19 rows, from row 7 to row 25,
        // and the last one has running number 20.
        rig.Store->SetFiles({File("MW000002.DAT", 20, 1)});
        rig.Export.SetOutputName(rig.Dir.filePath(QStringLiteral("b.ods")));
        QVERIFY(rig.ExportFile(QStringLiteral("MW000002.DAT")));
        QCOMPARE(rig.Status.last(), QStringLiteral("Diagramm wurde erstellt"));
        QCOMPARE(rig.Runs.Books.back()->Cell(7 + 18, 1), QStringLiteral("20"));
    }
};

// Runs without a GUI application.
QTEST_GUILESS_MAIN(TestSpreadsheetTransfer)
#include "test_spreadsheettransfer.moc"
