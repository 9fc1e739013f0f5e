// The LibreOffice Calc backend against the real headless office: how values land in cells, saving in the
// format of the name, finding the start macro, and the office's own life (restart after a crash, clean end).
#include <QTest>

#include "officespy.h"
#include "unospreadsheet.h"

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

namespace {

// Polls every 50 ms with signal 0, which only tests whether the process still exists, until it
// does not or ms milliseconds have passed; true means gone.
bool ProcessGone(qint64 pid, int ms) {
    QDeadlineTimer deadline(ms);
    while (::kill(static_cast<pid_t>(pid), 0) == 0) {
        if (deadline.hasExpired())
            return false;
        QTest::qSleep(50);
    }
    return true;
}

} // namespace

class TestUnoSpreadsheet : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // Each test builds its own application through NewBook or directly; cleanup closes and drops
    // it.
    std::unique_ptr<TUnoSpreadsheet> FApp;

    void NewBook() {
        // A fresh application with a new workbook whose first sheet is selected, so cell addresses
        // refer to sheet one.
        FApp = std::make_unique<TUnoSpreadsheet>();
        FApp->AddWorkbook();
        FApp->SelectFirstSheet();
    }

private Q_SLOTS:
    void initTestCase() {
        // A non-empty text says why no office is usable; every test is then skipped.
        const QString missing = OfficeMissing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
    }

    void cleanup() {
        if (FApp) {
            // Closing throws when the office is gone, as after the crash test; the error is
            // dropped so the reset below still runs.
            try {
                FApp->CloseWorkbook();
            } catch (const TSpreadsheetError&) {
            }
        }
        FApp.reset();
    }

    // Values are entered as plain values: numbers become numbers, the rest text, nothing a formula.
    void values_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("decimal") << "101.3" << true << "101.3";
        QTest::newRow("negative") << "-5" << true << "-5";
        QTest::newRow("leading zeros") << "007" << true << "7";
        QTest::newRow("time") << "12:34:56" << false << "12:34:56";
        QTest::newRow("date") << "13.12.2026" << false << "13.12.2026";
        QTest::newRow("two points") << "1.2.3" << false << "1.2.3";
        QTest::newRow("exponent") << "1e5" << false << "1e5";
        QTest::newRow("blank before") << " 12" << false << " 12";
        QTest::newRow("formula") << "=1+1" << false << "=1+1";
        QTest::newRow("unit") << "°C" << false << "°C";
        QTest::newRow("empty") << "" << false << "";
    }
    void values() {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(QString, readBack);
        NewBook();
        // Writing 'vorher' first shows that SetCell replaces what the cell held.
        FApp->SetCell(1, 1, QStringLiteral("vorher"));
        FApp->SetCell(1, 1, text);
        // SetRange takes first row, first column, row count and column count and fills row by row:
        // (2,1)=text, (2,2)=x, (3,1)=y, (3,2)=text.
        FApp->SetRange(2, 1, 2, 2, {text, QStringLiteral("x"), QStringLiteral("y"), text});
        // QPoint holds the column in x and the row in y, so the points are row 1 column 1, row 2
        // column 1 and row 3 column 2.
        for (const QPoint cell : {QPoint(1, 1), QPoint(1, 2), QPoint(2, 3)}) {
            QCOMPARE(FApp->Cell(cell.y(), cell.x()), readBack);
            QCOMPARE(FApp->CellIsNumber(cell.y(), cell.x()), number);
        }
        QCOMPARE(FApp->Cell(2, 2), QStringLiteral("x"));
    }

    void rangeMustFit() {
        NewBook();
        // A 2 by 2 range needs four values; a single value must throw.
        QVERIFY_THROWS_EXCEPTION(TSpreadsheetError, FApp->SetRange(1, 1, 2, 2, {QStringLiteral("1")}));
    }

    // The name's extension decides the format; an unknown one keeps the workbook's own.
    void saveAs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("marker");
        // Each format is recognised by a byte sequence the saved file must contain.
        QTest::newRow("xls") << "a.xls" << QByteArray("\xD0\xCF\x11\xE0", 4);
        QTest::newRow("xlsx") << "a.xlsx" << QByteArray("[Content_Types].xml");
        QTest::newRow("xlsm") << "a.xlsm" << QByteArray("[Content_Types].xml");
        QTest::newRow("ods") << "a.ods" << QByteArray("opendocument.spreadsheet");
        QTest::newRow("XLS in capitals") << "b.XLS" << QByteArray("\xD0\xCF\x11\xE0", 4);
        // Without a known extension the workbook keeps the format it was created with, which for a
        // new one is xlsx.
        QTest::newRow("unknown: the new workbook's xlsx") << "a.dat" << QByteArray("[Content_Types].xml");
    }
    void saveAs() {
        QFETCH(QString, name);
        QFETCH(QByteArray, marker);
        NewBook();
        FApp->SetRange(1, 1, 1, 3,
                       {QStringLiteral("Zeit"), QStringLiteral("12:00:00"), QStringLiteral("1013.2")});
        // A changed workbook counts as unsaved until SaveAs succeeds.
        QVERIFY(!FApp->Saved());
        const QString file = FDir.filePath(name);
        FApp->SaveAs(file);
        QVERIFY(FApp->Saved());
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains(marker));

        // Reading back through a second application shows the time stayed text and 1013.2 stayed a
        // number in the file itself.
        TUnoSpreadsheet reopened;
        reopened.OpenWorkbook(file);
        reopened.SelectFirstSheet();
        QCOMPARE(reopened.Cell(1, 2), QStringLiteral("12:00:00"));
        QCOMPARE(reopened.Cell(1, 3), QStringLiteral("1013.2"));
        QVERIFY(reopened.CellIsNumber(1, 3));
        reopened.CloseWorkbook();
    }

    void saveRefused() {
        NewBook();
        // A folder under /proc cannot be created, so the save must throw.
        QVERIFY_THROWS_EXCEPTION(TSpreadsheetError, FApp->SaveAs(QStringLiteral("/proc/keinplatz/a.xlsx")));
    }

    // The macro is found in any library and module of the workbook, under any spelling of its name.
    void macro_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("runs");
        const QString body = QStringLiteral(
            "\n  ThisComponent.Sheets(0).getCellByPosition(0, 0).setString(\"gelaufen\")\nEnd Sub\n");
        // Each macro writes 'gelaufen' into the first cell of the first sheet, so that cell shows
        // whether it ran.
        QTest::newRow("Standard") << "Standard"
                                  << "Sub QTStart" + body << true;
        QTest::newRow("own library, other spelling") << "Messung"
                                                     << "REM Start\nsub qtstart()" + body << true;
        // A sub whose name only starts with QTStart does not count, and with no macro at all Run
        // throws.
        QTest::newRow("only a longer name") << "Standard"
                                            << "Sub QTStarter" + body << false;
        QTest::newRow("none") << "Standard" << QString() << false;
    }
    void macro() {
        QFETCH(QString, library);
        QFETCH(QString, source);
        QFETCH(bool, runs);
        // Each row writes its own file, named after its data tag.
        const QString file = FDir.filePath(QStringLiteral("%1.ods").arg(QTest::currentDataTag()));
        TUnoSpreadsheet::WriteMacroWorkbook(file, library, QStringLiteral("Modul1"), source);
        FApp = std::make_unique<TUnoSpreadsheet>();
        FApp->OpenWorkbook(file);
        FApp->SelectFirstSheet();
        if (runs)
            FApp->Run(QStringLiteral("QTStart"));
        else
            QVERIFY_THROWS_EXCEPTION(TSpreadsheetError, FApp->Run(QStringLiteral("QTStart")));
        // The first cell stays empty when no macro ran.
        QCOMPARE(FApp->Cell(1, 1), runs ? QStringLiteral("gelaufen") : QString());
    }

    // An office that died is started again by the next application; the old one only refuses.
    void officeRestartsAfterCrash() {
        NewBook();
        const qint64 pid = TUnoSpreadsheet::OfficePid();
        QVERIFY(pid > 0);
        ::kill(-::getpgid(static_cast<pid_t>(pid)), SIGKILL);
        QVERIFY(ProcessGone(pid, 10000));
        // The application that used the dead office throws on its next call.
        QVERIFY_THROWS_EXCEPTION(TSpreadsheetError, FApp->SetCell(1, 1, QStringLiteral("1")));
        NewBook();
        // The next application starts a new office, with a new process id.
        QVERIFY(TUnoSpreadsheet::OfficePid() != pid);
        FApp->SetCell(1, 1, QStringLiteral("wieder da"));
        QCOMPARE(FApp->Cell(1, 1), QStringLiteral("wieder da"));
    }

    // Last: the end of the program ends the office.
    void shutdownEndsOffice() {
        NewBook();
        const qint64 pid = TUnoSpreadsheet::OfficePid();
        QVERIFY(pid > 0);
        // The application is dropped before the office is shut down, and cleanup then finds
        // nothing to close.
        FApp.reset();
        TUnoSpreadsheet::ShutdownOffice();
        // After the shutdown no office process id is known.
        QCOMPARE(TUnoSpreadsheet::OfficePid(), 0);
        // The old process must be gone within 15 seconds.
        QVERIFY(ProcessGone(pid, 15000));
    }
};

QTEST_GUILESS_MAIN(TestUnoSpreadsheet)
#include "test_unospreadsheet.moc"
