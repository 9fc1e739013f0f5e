// The text export's file (headings, CR LF, UTF-8), its end with the save dialog, the proposed file name, and
// the directory's size texts.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "datatransfer.h"
#include "recordingview.h"
#include "session.h"
#include "settingsmanager.h"
#include "textexport.h"

namespace {

// Plays the window's part: it logs every status with its alarm flag and every save request, and
// answers each request with Choice, where an empty Choice acts as a cancelled dialog.
class TClient : public TTextExportClient {
public:
    QList<QPair<QString, bool>> Status;
    QList<TSaveRequest> Requests;
    std::optional<QString> Choice;
    void ShowStatus(const QString& text, bool alarm) override { Status.append({text, alarm}); }
    std::optional<QString> ChooseSaveFile(const TSaveRequest& request) override {
        Requests.append(request);
        return Choice;
    }
};

} // namespace

class TestTextExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileLayout() {
        TRecordingView view;
        TSession host(view, false);
        // The serial number from this status reply is what the second heading line names.
        host.Decoder().DecodeStatusReply(TOrder::stAnswered, 0, QStringLiteral("TIN;552V3-0417;"), true);
        TClient client;
        TTextExport text(host, client);
        // Begin writes the two heading lines, program version and serial number, before any
        // record.
        text.Begin();
        // Each record becomes one line ending in CR LF, in the order exported.
        text.ExportRecord(QStringLiteral("1;Date;Temp"), true);
        // Windows-1252 texts of the instrument arrive decoded and leave as UTF-8.
        text.ExportRecord(QStringLiteral("2;01.12.2026;22.0\u00B5\u00E4"), false);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        QString error;
        // Save writes the collected lines and reports a failure through its return value and the
        // error text.
        QVERIFY2(text.Save(path, error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("QT552V3-Steuersoftware Ventrolab Version 0.1.0\r\n"
                                            "QT552V3-Seriennr.: 552V3-0417\r\n"
                                            "1;Date;Temp\r\n"
                                            "2;01.12.2026;22.0\xC2\xB5\xC3\xA4\r\n"));
        // A second export starts from the headings again.
        text.Begin();
        // Only the two heading lines remain after the second Begin.
        QCOMPARE(text.Lines().size(), 2);
    }

    // What the end of a walk shows, with and without records, missing numbers, a choice and a writable
    // folder.
    void finish_data() {
        QTest::addColumn<bool>("withRecords");
        QTest::addColumn<QString>("missing"); // a running number that never arrived, or empty
        QTest::addColumn<QString>("choice");  // "-" cancels, "bad" is a folder that does not exist
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<bool>("written");
        // Without a gap the end is no alarm; a cancelled dialog and a failed write raise the alarm
        // and leave no file, and a gap still writes the file but reports it as an alarm.
        QTest::newRow("saved") << true << ""
                               << "out.csv"
                               << "Daten gespeichert" << false << true;
        // With no records there is no dialog at all and nothing is written, only a plain status.
        QTest::newRow("no records") << false << ""
                                    << "out.csv"
                                    << "Keine Messwerte vorhanden" << false << false;
        QTest::newRow("cancelled") << true << ""
                                   << "-"
                                   << "Export in Textdatei abgebrochen" << true << false;
        QTest::newRow("write error") << true << ""
                                     << "bad"
                                     << "Daten konnten nicht gespeichert werden!" << true << false;
        QTest::newRow("saved with a gap")
            << true << "17"
            << "out.csv"
            << "Daten unvollständig gespeichert: Datensatz 17 fehlt" << true << true;
    }
    void finish() {
        QFETCH(bool, withRecords);
        QFETCH(QString, missing);
        QFETCH(QString, choice);
        QTemporaryDir dir;
        TRecordingView view;
        TSession host(view, false);
        host.Settings().SetStr(QStringLiteral("MeasurementData/Output"), dir.path());
        TClient client;
        const QString path =
            choice == u"bad" ? dir.filePath(QStringLiteral("no/such/dir/out.csv")) : dir.filePath(choice);
        // '-' leaves Choice empty, which the export takes as a cancelled dialog.
        if (choice != u"-")
            client.Choice = path;
        TTextExport text(host, client);
        text.Begin();
        if (withRecords)
            text.ExportRecord(QStringLiteral("1;Date"), true);
        TFileWalkResult result;
        result.FileName = QStringLiteral("MW000001.DAT");
        if (!missing.isEmpty())
            result.Missing = {{missing.toLongLong(), missing.toLongLong()}};
        text.ExportFinished(result);

        QVERIFY(!client.Status.isEmpty());
        QTEST(client.Status.last().first, "status");
        QTEST(client.Status.last().second, "alarm");
        QTEST(QFile::exists(path), "written");
        // The dialog is requested only when there is something to save.
        QCOMPARE(client.Requests.size(), withRecords ? 1 : 0);
        if (withRecords) {
            const TSaveRequest& r = client.Requests.first();
            QCOMPARE(r.Title, QStringLiteral("Speichern der Messwertdaten"));
            // The filter lists name and pattern in pairs separated by '|'.
            QCOMPARE(r.Filter, QStringLiteral("Datendateien|*.csv|Textdateien|*.txt|Alle Dateien|*.*"));
            QCOMPARE(r.DefaultSuffix, QStringLiteral("csv"));
            // The dialog opens in the configured output folder and proposes the instrument's file
            // name.
            QCOMPARE(r.Folder, dir.path());
            QCOMPARE(r.ProposedName, QStringLiteral("MW000001.DAT"));
            // The gap is named before the dialog as well.
            if (!missing.isEmpty())
                QCOMPARE(
                    client.Status.first(),
                    qMakePair(QStringLiteral("Messwertdaten unvollständig eingelesen: Datensatz 17 fehlt"),
                              true));
        }
        // A failed save keeps the lines for another try.
        QCOMPARE(text.Lines().size(), withRecords ? 3 : 2);
    }

    void proposedName_data() {
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("proposed");
        // Path separators, drive colons, control and reserved characters each become '_', leading
        // and trailing dots and blanks are dropped, and a name left empty becomes 'Messwerte'.
        // Example: '../../x' becomes '.._.._x' and loses its leading dots to '_.._x'.
        QTest::newRow("plain") << "MW000001.DAT"
                               << "MW000001.DAT";
        QTest::newRow("parent folders") << "../../x"
                                        << "_.._x";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "_etc_passwd";
        QTest::newRow("backslashes and drive") << "C:\\Windows\\x"
                                               << "C__Windows_x";
        QTest::newRow("control characters") << "a\r\nb\tc"
                                            << "a__b_c";
        QTest::newRow("only dots") << "..."
                                   << "Messwerte";
        QTest::newRow("empty") << ""
                               << "Messwerte";
        QTest::newRow("trailing dot and blanks") << " x. "
                                                 << "x";
        QTest::newRow("reserved characters") << "a*b?c\"d<e>f|g"
                                             << "a_b_c_d_e_f_g";
        // Letters outside ASCII are kept as they are.
        QTest::newRow("non-ASCII kept") << "Messung\u00E4\u00B0"
                                        << "Messung\u00E4\u00B0";
    }
    void proposedName() {
        QFETCH(QString, deviceName);
        QTEST(TTextExport::ProposedFileName(deviceName), "proposed");
    }

    void sizeText_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // Up to 10239 bytes the size is shown in B; from 10240 on in kB with one decimal, the
        // locale's decimal separator and no grouping. Example: 15000 / 1024 = 14.648, shown as
        // 14.6 kB; 10485760 / 1024 gives 10240,0 kB.
        QTest::newRow("largest in bytes") << "10239"
                                          << "en_US"
                                          << "10239 B";
        QTest::newRow("smallest in kB") << "10240"
                                        << "en_US"
                                        << "10.0 kB";
        QTest::newRow("German separator") << "10240"
                                          << "de_DE"
                                          << "10,0 kB";
        QTest::newRow("no grouping") << "10485760"
                                     << "de_DE"
                                     << "10240,0 kB";
        QTest::newRow("rounded") << "15000"
                                 << "en_US"
                                 << "14.6 kB";
        QTest::newRow("zero") << "0"
                              << "de_DE"
                              << "0 B";
        // Text that is not a whole number, and empty text, give an empty size text.
        QTest::newRow("not a number") << "12k"
                                      << "en_US"
                                      << "";
        QTest::newRow("empty") << ""
                               << "en_US"
                               << "";
    }
    void sizeText() {
        QFETCH(QString, size);
        QFETCH(QString, locale);
        // SizeText takes the size as text, not as a number.
        QTEST(SizeText(size, QLocale(locale)), "text");
    }
};

QTEST_GUILESS_MAIN(TestTextExport)
#include "test_textexport.moc"
