// The communication log: file name, header, line format, code page, masking and failed openings.
#include <QTest>

#include "commlog.h"
#include "framing.h"
#include "language.h"
#include "settingscatalogue.h"
#include "settingsmanager.h"

#include <QDir>
#include <QTemporaryDir>

namespace {
const QDateTime Start(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
// This is the settings key that holds the log folder. An empty value stands for the current
// folder.
const QString LogPath = QStringLiteral("Paths/Log");

// A file that cannot be opened reads as an empty array, so the content checks fail instead of
// throwing.
QByteArray ReadAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestCommLog : public QObject {
    Q_OBJECT
private:
    // A fresh settings tree and log per test, with a clock the test moves.
    struct TFixture {
        // Settings is declared before Log because members are built in declaration order and Log
        // is constructed from Settings.
        TSettingsManager Settings;
        TCommLog Log{Settings};
        // The clock lambda returns this field, so assigning f.Now moves the time the log stamps on
        // lines and file names.
        QDateTime Now = Start;
        QStringList StatusTexts;
        TFixture() {
            // The catalogue defines LogPath, whose default is empty, as
            // emptyLogPathMeansCurrentFolder checks.
            BuildSettingsCatalogue(Settings);
            Log.SetVersionText(QStringLiteral("1.2.3"));
            Log.SetClock([this] { return Now; });
            // Each status message is collected here, so tests can count one message per successful
            // opening.
            Log.SetStatusReceiver([this](const QString& text) { StatusTexts << text; });
        }
    };

private Q_SLOTS:
    void initTestCase() { TLanguage::Instance().Setup(QCoreApplication::applicationDirPath()); }
    // fileContent switches language per row, so resetting here starts every test in German.
    void cleanup() { TLanguage::Instance().SwitchTo(QStringLiteral("de_DE")); }

    void logText_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("logged");
        // FrameCommand appends a checksum field and CR LF, and the log shows the control
        // characters as <CR><LF>.
        QTest::newRow("GIS frame") << QString::fromLatin1(FrameCommand(QStringLiteral("GIS")))
                                   << "GIS;00286<CR><LF>";
        // Each control character is replaced where it stands, whatever the order.
        QTest::newRow("CR before LF") << "a\rb\nc"
                                      << "a<CR>b<LF>c";
        QTest::newRow("reply without line end") << "TIS;1;2;00599"
                                                << "TIS;1;2;00599";
        // The checksum of a password frame gives a short password back: "SSK;7;" sums to 414.
        QTest::newRow("SSK password and checksum masked")
            << QString::fromLatin1(FrameCommand(QStringLiteral("SSK;7"))) << "SSK;********;*****<CR><LF>";
        // Everything between the prefix and the checksum is masked as one field, so the separators
        // inside the password disappear too.
        QTest::newRow("SSF password with separators")
            << QString::fromLatin1(FrameCommand(QStringLiteral("SSF;a;b;c"))) << "SSF;********;*****<CR><LF>";
        // The mask is always eight stars, so the log gives away neither the length nor the
        // presence of a password.
        QTest::newRow("empty password looks like any other")
            << QString::fromLatin1(FrameCommand(QStringLiteral("SSK;"))) << "SSK;********;*****<CR><LF>";
        // Without a checksum field, only the password is masked and no star field is added.
        QTest::newRow("echo without checksum") << "SSK;geheim"
                                               << "SSK;********";
        QTest::newRow("reply echoing a password") << "TSK;geheim;00911\r"
                                                  << "TSK;********;*****<CR>";
        // TSF replies are masked even when the field is a plain status such as 0.
        QTest::newRow("file server reply") << "TSF;0;00405"
                                           << "TSF;********;*****";
        QTest::newRow("other set command kept") << "SSN;123;00500"
                                                << "SSN;123;00500";
        // Masking only applies when the prefix opens the text.
        QTest::newRow("prefix not at start") << "XSSK;geheim;00123"
                                             << "XSSK;geheim;00123";
    }
    void logText() {
        QFETCH(QString, data);
        QFETCH(QString, logged);
        // LogText is called statically and needs no open log.
        QCOMPARE(TCommLog::LogText(data), logged);
    }

    // The dates follow the language: 05.03.2024 in German and 03/05/2024 in English.
    void fileContent_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("closing");
        QTest::newRow("German") << "de_DE"
                                << QByteArray(
                                       "Orvanalytik, Protokolldatei Datenverkehr QT552V3 (Version 1.2.3)\r\n"
                                       " \r\n"
                                       "Protokollstart am 05.03.2024 um 14:07:09 Uhr\r\n"
                                       " \r\n"
                                       "Sender \tZeit   \tDaten\r\n")
                                << QByteArray("Protokollende am 05.03.2024 um 14:07:10 Uhr\r\n");
        QTest::newRow("English") << "en_US"
                                 << QByteArray("Orvanalytik, QT552V3 communication log (version 1.2.3)\r\n"
                                               " \r\n"
                                               "Log started on 03/05/2024 at 14:07:09\r\n"
                                               " \r\n"
                                               "Sender \tTime   \tData\r\n")
                                 << QByteArray("Log ended on 03/05/2024 at 14:07:10\r\n");
    }
    void fileContent() {
        QFETCH(QString, language);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, closing);
        TLanguage::Instance().SwitchTo(language);
        QTemporaryDir dir;
        TFixture f;
        f.Settings.SetStr(LogPath, dir.path());
        const QString fileName = dir.filePath(QStringLiteral("Ventrolab_20240305140709.txt"));
        {
            QFile old(fileName); // an older file of the same name is replaced
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old content that must go\r\n");
        }

        // The first LogLine opens the file and writes the header and the dash line.
        QVERIFY(
            f.Log.LogLine(QStringLiteral("PC"), QString::fromLatin1(FrameCommand(QStringLiteral("GIS")))));
        // 877 ms after 14:07:09.123 is exactly 14:07:10.000. The clock is not moved again, so the
        // closing line also says 14:07:10.
        f.Now = Start.addMSecs(877);
        // The file uses a single-byte code page, so ä and ° are expected as one byte each, not as
        // UTF-8 pairs.
        QVERIFY(f.Log.LogLine(QString::fromUtf8("Gerät TimeOut:"), QString::fromUtf8("°C")));
        // Comparing through QFileInfo checks the file path rather than the exact spelling of the
        // string.
        QCOMPARE(QFileInfo(f.Log.FileName()), QFileInfo(fileName));
        f.Log.LogClose();
        QVERIFY(!f.Log.IsOpen());

        // Each line is sender, tab, time as hh:mm:ss:zzz, tab, masked text, CR LF. The old content
        // must not appear, which proves the file was replaced.
        const QByteArray expected = header + QByteArray(74, '-') + "\r\n" +
                                    "PC\t14:07:09:123\tGIS;00286<CR><LF>\r\n"
                                    "Ger\xE4t TimeOut:\t14:07:10:000\t\xB0"
                                    "C\r\n" +
                                    closing;
        QCOMPARE(ReadAll(fileName), expected);
        QCOMPARE(f.StatusTexts.size(), 1);
        QVERIFY(f.StatusTexts.at(0).contains(f.Log.FileName()));
    }

    void emptyLogPathMeansCurrentFolder() {
        QTemporaryDir dir;
        // The previous folder is restored before any QVERIFY, because a failed check returns at
        // once and would leave the working directory changed for later tests.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        TFixture f;
        QCOMPARE(f.Settings.GetStr(LogPath), QString());
        const bool logged = f.Log.LogLine(QStringLiteral("PC"), QStringLiteral("GID"));
        f.Log.LogClose();
        QDir::setCurrent(previous);

        QVERIFY(logged);
        // An empty path is written back as "." once the file opens.
        QCOMPARE(f.Settings.GetStr(LogPath), QStringLiteral("."));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Ventrolab_20240305140709.txt"))));
    }

    // A folder that vanished after it was chosen: no file, no message, and the next line tries again.
    void failedOpeningIsRetried() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(folder));
        TFixture f;
        f.Settings.SetStr(LogPath, folder);
        // The folder is removed after it was set, so the failure happens when LogLine tries to
        // open the file.
        QVERIFY(QDir(folder).removeRecursively());

        QVERIFY(!f.Log.LogLine(QStringLiteral("PC"), QStringLiteral("lost")));
        QVERIFY(!f.Log.IsOpen());
        QVERIFY(f.StatusTexts.isEmpty());

        QVERIFY(QDir().mkpath(folder));
        // Moving the clock five seconds makes the file name 140714, which shows the name comes
        // from the time of the opening that succeeded.
        f.Now = Start.addSecs(5);
        QVERIFY(f.Log.LogLine(QStringLiteral("PC"), QStringLiteral("kept")));
        f.Log.LogClose();
        const QByteArray content =
            ReadAll(QDir(folder).filePath(QStringLiteral("Ventrolab_20240305140714.txt")));
        QVERIFY(content.contains("PC\t14:07:14:123\tkept\r\n"));
        QVERIFY(!content.contains("lost"));
        // Only the successful opening sends a status message.
        QCOMPARE(f.StatusTexts.size(), 1);
    }
};

// A QCoreApplication is enough for this test and still provides the applicationDirPath used in
// initTestCase.
QTEST_GUILESS_MAIN(TestCommLog)
#include "test_commlog.moc"
