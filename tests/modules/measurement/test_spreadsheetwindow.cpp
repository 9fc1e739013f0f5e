// The spreadsheet export from the running program (main window, measurement data window, the office plugin)
// against the simulated instrument: the button, the save dialog's proposal, the saved workbook with its
// chart, English texts. Also renders the window for a look (VENTROLAB_SHOTS=<folder>).
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "datacommands.h"
#include "discovery.h"
#include "language.h"
#include "mainwindow.h"
#include "messwertdatenwindow.h"
#include "qt552simulator.h"
#include "registermodules.h"
#include "settingsmanager.h"
#include "spreadsheet.h"
#include "sysmeld.h"
#include "waituntil.h"

#include <memory>

namespace {

// Only a guard against a hanging test; no test asserts how long anything takes.
constexpr int Patience = 90000;

} // namespace

// Drives one export through the real main window: init builds a fresh simulator, file store and
// program for each test, cleanup tears them down, and the saved workbook is read back through a
// second spreadsheet application.
class TestSpreadsheetWindow : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    std::unique_ptr<TQt552Simulator> FSim;
    // The simulator's file store; its one file with 301 records is what the data window lists and
    // exports.
    std::shared_ptr<TSimDataStore> FStore;
    std::unique_ptr<TForm1> FMain;

private Q_SLOTS:
    void initTestCase() {
        TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
        QString error;
        // Without a spreadsheet application the whole case is skipped before any module window is
        // registered or any program built.
        if (!CreateSpreadsheetApp(error))
            QSKIP(qPrintable(QStringLiteral("no spreadsheet application: ") + error));
        RegisterModuleWindows();
    }

    void init() {
        const QString devices = FDir.filePath(QStringLiteral("devices"));
        QDir().mkpath(devices);
        QDir().mkpath(FDir.filePath(QStringLiteral("out")));
        // The program's device search reads this variable, so it finds only the simulator started
        // below in the test's own folder.
        qputenv(DeviceDirVariable, QFile::encodeName(devices));
        TSimOptions options;
        options.DeviceDir = devices;
        options.State.SerialNo = "552V3-0417";
        // Fixed values keep the exported cells the same on every run.
        options.State.Varying = false;
        FSim = std::make_unique<TQt552Simulator>(options);
        QVERIFY2(FSim->Start(), qPrintable(FSim->ErrorText()));
        FStore = RegisterDataCommands(*FSim);
        TSimDataFile file;
        file.Name = "MESSUNG_LABOR_NORD_2026-12-12.DAT";
        file.Records = 301;
        file.Date = "12.12.2026";
        FStore->SetFiles({file});

        const QString ini = FDir.filePath(QStringLiteral("test.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The ini turns the exit confirmation off, so cleanup can close without a box, and sets
        // the output folder and the XLSX extension that the save dialog's proposal and the saved
        // name come from.
        f.write("[settings/General]\r\nConfirmExit=0\r\n[settings/MeasurementData]\r\nOutput=" +
                QFile::encodeName(FDir.filePath(QStringLiteral("out"))) + "\r\nExtension=XLSX\r\n");
        f.close();
        FMain = std::make_unique<TForm1>(QStringList{QStringLiteral("-C"), ini});
        FMain->resize(1024, 768);
        FMain->show();
        // Language 1 makes the texts English, which the button caption, the status, the system
        // message and the workbook cells below are compared against.
        FMain->Settings().SetInt(QStringLiteral("General/ProgLang"), 1);
        FMain->ApplySettings(false, false);
    }

    void cleanup() {
        if (FMain)
            FMain->CloseWithoutConfirmation();
        // The program goes before the simulator it is connected to.
        FMain.reset();
        FSim.reset();
    }

    void exportAndSave() {
        QVERIFY(WaitUntil([&] { return FMain->IsOnline(); }, Patience));
        FMain->OpenWindow(TfMesswertdaten::ClientId);
        auto* w = static_cast<TfMesswertdaten*>(FMain->ClientWindow(TfMesswertdaten::ClientId));
        QVERIFY(w);
        // The button is usable only once the list has its one file; waiting for both avoids
        // clicking before the directory arrived.
        QVERIFY(WaitUntil([&] { return w->lvDatei->topLevelItemCount() == 1 && w->btnEXCEL->isEnabled(); },
                          Patience));
        QVERIFY(w->btnEXCEL->isVisible());
        QCOMPARE(w->btnEXCEL->text(), QStringLiteral("To EXCEL"));
        w->lvDatei->topLevelItem(0)->setSelected(true);

        const QString target = FDir.filePath(QStringLiteral("out/labor"));
        QString proposed;
        QStringList filters;
        // Clicking opens a modal dialog whose loop blocks the click, so a 20 ms timer polls for
        // it, records the proposed name and filters, picks the target without extension and
        // accepts through the queue so the dialog returns after the slot has ended.
        auto* answer = new QTimer(this);
        connect(answer, &QTimer::timeout, this, [&, answer] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer->stop();
            answer->deleteLater();
            proposed = dialog->selectedFiles().value(0);
            filters = dialog->nameFilters();
            dialog->selectFile(target);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        answer->start(20);
        w->btnEXCEL->click();
        // The status reads 'Chart created' once the workbook with its chart is done; the file on
        // disk is still waited for separately below.
        QVERIFY(WaitUntil([&] { return w->StatusText() == QStringLiteral("Chart created"); }, Patience));

        // The proposal lies in the output folder and starts with the instrument's serial number
        // and an underscore.
        QVERIFY2(proposed.startsWith(FDir.filePath(QStringLiteral("out/552V3-0417_"))), qPrintable(proposed));
        QCOMPARE(filters, (QStringList{"EXCEL (*.XLSX)", "All (*)"}));
        // The dialog got the name without extension; the file saved carries the .XLSX from the
        // settings.
        const QString saved = target + QStringLiteral(".XLSX");
        QVERIFY(WaitUntil([&] { return QFile::exists(saved); }, Patience));
        QVERIFY(FMain->SysMeld().mem1->toPlainText().contains(
            QStringLiteral("Data saved to the spreadsheet %1.").arg(saved)));
        // After the export the button is usable again and the cancel button hidden.
        QVERIFY(w->btnEXCEL->isEnabled());
        QVERIFY(!w->btnAbbruch->isVisible());

        // Only when the variable names a folder is the window's picture saved there.
        const QByteArray folder = qgetenv("VENTROLAB_SHOTS");
        if (!folder.isEmpty())
            QVERIFY(
                FMain->grab().save(QDir(QFile::decodeName(folder)).filePath(QStringLiteral("excel.png"))));

        QString error;
        // A second application opens the saved file on its own, so the checks read what is on
        // disk.
        std::unique_ptr<TSpreadsheetApp> book = CreateSpreadsheetApp(error);
        QVERIFY2(book, qPrintable(error));
        book->OpenWorkbook(saved);
        book->SelectFirstSheet();
        // Row 3 holds the serial label and number, row 6 the column headings, and row 306 column 1
        // is expected to read 301, the record count given to the store.
        QCOMPARE(book->Cell(3, 1), QStringLiteral("QT552V3 serial no.:"));
        QCOMPARE(book->Cell(3, 2), QStringLiteral("552V3-0417"));
        QCOMPARE(book->Cell(6, 3), QStringLiteral("Time"));
        QCOMPARE(book->Cell(306, 1), QStringLiteral("301"));
        // The workbook must carry a chart that can be activated.
        QVERIFY(book->ActivateFirstChart());
        book->CloseWorkbook();
    }
};

QTEST_MAIN(TestSpreadsheetWindow)
#include "test_spreadsheetwindow.moc"
