// The settings tree in the configuration file: the catalogue written from its defaults, how each
// node type reads its entry, foreign content, encodings and failed writes.
#include <QTemporaryDir>
#include <QTest>

#include "codepage.h"
#include "inifile.h"
#include "settingscatalogue.h"
#include "settingsmanager.h"
#include "unprivileged.h"

#include <unistd.h>

namespace {
// Builds the exact lines that saving the default catalogue yields, in catalogue order: 12
// window-position sections and 21 export fields numbered with two digits. A blank line comes
// before each header but the first.
QStringList FreshLines() {
    QStringList lines = {"[settings/General]",
                         "Logging=0",
                         "ConfirmExit=1",
                         "ServiceModules=0",
                         "ProgLang=Deutsch",
                         "[settings/MeasurementDisplay]",
                         "UpdateInterval=1",
                         "Enabled=0",
                         "[settings/Paths]",
                         "Log=",
                         "Config=",
                         "Firmware=",
                         "[settings/MeasurementData]",
                         "Output=",
                         "MeasurementTpl=",
                         "Extension=XLSX"};
    // Clients 0 to 11, each with the same five keys.
    for (int client = 0; client < 12; ++client)
        lines << QString("[settings/WinPos/Client_%1]").arg(client) << "Top=8"
              << "Left=8"
              << "Width=200"
              << "Height=100"
              << "Open=0";
    lines << "[settings/Connection/Main]"
          << "USB_VID=1155"
          << "USB_PID=41657"
          << "[settings/Connection/Bootloader]"
          << "USB_VID=1155"
          << "USB_PID=41658"
          << "[settings/MemoryMon]"
          << "Target=0"
          << "Address=0"
          << "Len=1"
          << "WriteVal="
          << "Hex=0"
          << "[settings/Production]"
          << "MACBase=02:00:00:00:00:00"
          << "[settings/Control]"
          << "LastPreset=0"
          << "[settings/Export]";
    for (int field = 0; field < 21; ++field)
        lines << QString("FieldEnabled%1=1").arg(field, 2, 10, QLatin1Char('0'));
    // Each section after the first is set off by a blank line.
    for (qsizetype i = lines.size() - 1; i > 0; --i)
        if (lines.at(i).startsWith(u'['))
            lines.insert(i, QString());
    return lines;
}

// Joins with CRLF and adds a final CRLF, then encodes as UTF-8, the form TMemIniFile writes.
QByteArray Lines(const QStringList& lines) {
    return (lines.join("\r\n") + "\r\n").toUtf8();
}

QByteArray ReadAll(const QString& name) {
    QFile file(name);
    // A marker instead of an empty array, so a failed open cannot pass for an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteAll(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    // QVERIFY and QCOMPARE return only from this helper on failure, but they still record the test
    // as failed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Saves as a user without root's right to write into read-only folders: when the test runs as
// root, in a child process that has given root up. Returns the error text.
QString SaveUnprivileged(const TSettingsManager& settings, const QString& name, bool& saved) {
    QString errMsg;
    if (geteuid() != 0) {
        // Not root: the save runs here directly and sets saved itself.
        saved = settings.SaveToFile(name, errMsg);
        return errMsg;
    }
    // The lambda's result carries the outcome as a leading '1' or '0', followed by the error text
    // in UTF-8.
    const std::optional<QByteArray> out = RunUnprivileged([&] {
        QString error;
        const bool ok = settings.SaveToFile(name, error);
        return QByteArray(ok ? "1" : "0") + error.toUtf8();
    });
    // Without output, saved stays as the caller set it and a fixed text is returned.
    if (!out || out->isEmpty())
        return "child failed";
    saved = out->front() == '1';
    return QString::fromUtf8(out->mid(1));
}
} // namespace

// Each test gets a new manager with the full catalogue built, a new temporary folder, and a file
// path stored in the manager under General/IniFile.
class TestSettingsFile : public QObject {
    Q_OBJECT
    std::unique_ptr<TSettingsManager> FSettings;
    std::unique_ptr<QTemporaryDir> FDir;
    // Path of the configuration file inside FDir.
    QString FFile;

private Q_SLOTS:
    void init() {
        // The C locale makes number output independent of the machine running the tests.
        QLocale::setDefault(QLocale::c());
        FSettings = std::make_unique<TSettingsManager>();
        BuildSettingsCatalogue(*FSettings);
        FDir = std::make_unique<QTemporaryDir>();
        FFile = FDir->filePath("Ventrolab.ini");
        // The catalogue entry for the file's own name points at the temporary file; several tests
        // check that this value is neither written nor read.
        FSettings->SetStr("General/IniFile", FFile);
    }
    void cleanup() {
        // The manager goes first, then the folder, which removes all files still in it. The locale
        // is reset because a test switches it to German.
        FSettings.reset();
        FDir.reset();
        QLocale::setDefault(QLocale::c());
    }

    // The whole catalogue in order, with its defaults; the configuration file's own name is not stored.
    void freshFileFromDefaults() {
        QString errMsg;
        QVERIFY2(FSettings->SaveToFile(FFile, errMsg), qPrintable(errMsg));
        // The file did not exist before, so the whole output comes from the defaults.
        QCOMPARE(ReadAll(FFile), Lines(FreshLines()));
    }

    void emptyFileReadsDefaults() {
        WriteAll(FFile, "");
        // Values set away from their defaults so that reading can be seen to reset them.
        FSettings->SetBool("General/Logging", true);
        FSettings->SetStr("MeasurementData/Extension", "XLS");
        FSettings->SetInt("WinPos/Client_3/Top", 50);
        FSettings->SetFloat("MeasurementDisplay/UpdateInterval", 2);
        QString errMsg;
        // An empty file has no keys, and every missing key takes its node's default.
        QVERIFY(FSettings->ReadFromFile(FFile, errMsg));
        QCOMPARE(FSettings->GetBool("General/Logging"), false);
        QCOMPARE(FSettings->GetStr("MeasurementData/Extension"), "XLSX");
        QCOMPARE(FSettings->GetInt("WinPos/Client_3/Top"), 8);
        QCOMPARE(FSettings->GetFloat("MeasurementDisplay/UpdateInterval"), 1.0L);
        // The file name is the one entry reading leaves alone.
        QCOMPARE(FSettings->GetStr("General/IniFile"), FFile);
        // Saving over the empty file gives the same full output as a new file.
        QVERIFY(FSettings->SaveToFile(FFile, errMsg));
        QCOMPARE(ReadAll(FFile), Lines(FreshLines()));
    }

    void missingFileReadsDefaults() {
        FSettings->SetBool("General/Logging", true);
        QString errMsg;
        QVERIFY(FSettings->ReadFromFile(FFile, errMsg));
        QCOMPARE(FSettings->GetBool("General/Logging"), false);
        // Reading a missing file creates nothing on disk.
        QVERIFY(!QFile::exists(FFile));
    }

    void readEntry_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("path");
        // The expected value is GetStr's text; "%file" stands for the test's own file path and is
        // replaced at run time.
        QTest::addColumn<QString>("value"); // GetStr afterwards
        // An empty text means the read must succeed; otherwise it is the exact message.
        QTest::addColumn<QString>("error"); // of the reading
        const QByteArray display = "[settings/MeasurementDisplay]\r\n";
        const QByteArray general = "[settings/General]\r\n";
        const QByteArray data = "[settings/MeasurementData]\r\n";
        const QByteArray client = "[settings/WinPos/Client_3]\r\n";
        const QString interval = "MeasurementDisplay/UpdateInterval";
        QTest::newRow("float point") << display + "UpdateInterval=0.5" << interval << "0.5"
                                     << "";
        // An unparsable float makes the read fail with a message naming the text and the full key;
        // the node keeps its default.
        QTest::newRow("float comma stops")
            << display + "UpdateInterval=0,5" << interval << "1.0"
            << "Kein gültiger Float-Wert: \"0,5\" (settings/MeasurementDisplay/UpdateInterval)";
        // Reading does not clamp: 500 is kept as is.
        QTest::newRow("float beyond limit") << display + "UpdateInterval=500" << interval << "500.0"
                                            << "";
        QTest::newRow("float exponent") << display + "UpdateInterval=2.5e1" << interval << "25.0"
                                        << "";
        QTest::newRow("float missing") << display << interval << "1.0"
                                       << "";
        // ProgLang in [settings/General] is read before the float section, so the message is
        // already in English.
        QTest::newRow("float error in file language")
            << general + "ProgLang=English\r\n" + display + "UpdateInterval=abc" << interval << "1.0"
            << "Invalid float value: \"abc\" (settings/MeasurementDisplay/UpdateInterval)";
        // Boolean entries are parsed as integers: "True" is no number and leaves the default
        // false, while any non-zero number, hex too, reads true.
        QTest::newRow("Boolean True") << general + "Logging=True"
                                      << "General/Logging"
                                      << "False"
                                      << "";
        QTest::newRow("Boolean 2") << general + "Logging=2"
                                   << "General/Logging"
                                   << "True"
                                   << "";
        QTest::newRow("Boolean hex") << general + "Logging=0x10"
                                     << "General/Logging"
                                     << "True"
                                     << "";
        // An unparsable value keeps the default, here true, and raises no error, unlike a float.
        QTest::newRow("Boolean default true") << general + "ConfirmExit=yes"
                                              << "General/ConfirmExit"
                                              << "True"
                                              << "";
        QTest::newRow("key without case") << general + "logging=1"
                                          << "General/Logging"
                                          << "True"
                                          << "";
        QTest::newRow("section without case")
            << QByteArray("[SETTINGS/general]\r\nLogging=1") << "General/Logging"
            << "True"
            << "";
        // Choices match without regard to case and are stored in the catalogue's spelling; empty
        // or unknown text keeps the default.
        QTest::newRow("choice lower case") << data + "Extension=xlsx"
                                           << "MeasurementData/Extension"
                                           << "XLSX"
                                           << "";
        QTest::newRow("choice") << data + "Extension=XLSM"
                                << "MeasurementData/Extension"
                                << "XLSM"
                                << "";
        QTest::newRow("choice empty") << data + "Extension="
                                      << "MeasurementData/Extension"
                                      << "XLSX"
                                      << "";
        QTest::newRow("language unknown") << general + "ProgLang=Français"
                                          << "General/ProgLang"
                                          << "Deutsch"
                                          << "";
        QTest::newRow("language English") << general + "ProgLang=English"
                                          << "General/ProgLang"
                                          << "English"
                                          << "";
        // Integers use ParseIniInteger's rules; a word keeps the default 8 without an error.
        QTest::newRow("integer hex") << client + "Top=0x10"
                                     << "WinPos/Client_3/Top"
                                     << "16"
                                     << "";
        QTest::newRow("integer negative") << client + "Top=-5"
                                          << "WinPos/Client_3/Top"
                                          << "-5"
                                          << "";
        QTest::newRow("integer word") << client + "Top=abc"
                                      << "WinPos/Client_3/Top"
                                      << "8"
                                      << "";
        // Strings keep their blanks and any "=" after the first.
        QTest::newRow("text kept as is")
            << QByteArray("[settings/MemoryMon]\r\nWriteVal= a=b ") << "MemoryMon/WriteVal"
            << " a=b "
            << "";
        QTest::newRow("folder not checked") << data + "Output=/does/not/exist"
                                            << "MeasurementData/Output"
                                            << "/does/not/exist"
                                            << "";
        // The file's own name is never taken from the file.
        QTest::newRow("configuration file name not read") << general + "IniFile=other.ini"
                                                          << "General/IniFile"
                                                          << "%file"
                                                          << "";
    }
    void readEntry() {
        QFETCH(QByteArray, file);
        QFETCH(QString, path);
        QFETCH(QString, value);
        QFETCH(QString, error);
        WriteAll(FFile, file);
        QString errMsg;
        QCOMPARE(FSettings->ReadFromFile(FFile, errMsg), error.isEmpty());
        QCOMPARE(errMsg, error);
        // replace works on the fetched copy, so "%file" becomes the test's path.
        QCOMPARE(FSettings->GetStr(path), value.replace("%file", FFile));
    }

    void languageSwitchesWhileReading() {
        WriteAll(FFile, "[settings/General]\r\nProgLang=English\r\n");
        QString errMsg;
        QVERIFY(FSettings->ReadFromFile(FFile, errMsg));
        // Index 1 is the language that ProgLang=English selects, and captions switch along with
        // it.
        QCOMPARE(FSettings->language(), 1);
        QCOMPARE(FSettings->GetNodeByPath("MeasurementData")->caption(), "Measurement data");
        // A missing key keeps the language.
        WriteAll(FFile, "");
        // Unlike other missing keys, which fall back to defaults, a missing ProgLang keeps the
        // current language.
        QVERIFY(FSettings->ReadFromFile(FFile, errMsg));
        QCOMPARE(FSettings->language(), 1);
    }

    void pointReadsOnEveryLocale() {
        // German uses the comma as decimal separator, yet the file is read and written with a
        // point.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        WriteAll(FFile, "[settings/MeasurementDisplay]\r\nUpdateInterval=0.5\r\n");
        QString errMsg;
        QVERIFY(FSettings->ReadFromFile(FFile, errMsg));
        QCOMPARE(FSettings->GetFloat("MeasurementDisplay/UpdateInterval"), 0.5L);
        FSettings->SetFloat("MeasurementDisplay/UpdateInterval", 2.25L);
        QVERIFY(FSettings->SaveToFile(FFile, errMsg));
        QVERIFY(ReadAll(FFile).contains("\r\nUpdateInterval=2.25\r\n"));
    }

    // Nodes before the faulty entry keep what they read, nodes after it their earlier values.
    void badFloatStopsReading() {
        FSettings->SetStr("Paths/Firmware", "earlier");
        WriteAll(FFile,
                 "[settings/General]\r\nLogging=1\r\n[settings/MeasurementDisplay]\r\nUpdateInterval=x\r\n"
                 "Enabled=1\r\n[settings/Paths]\r\nFirmware=later\r\n");
        QString errMsg;
        QVERIFY(!FSettings->ReadFromFile(FFile, errMsg));
        QVERIFY(errMsg.contains("\"x\""));
        QCOMPARE(FSettings->GetBool("General/Logging"), true);
        QCOMPARE(FSettings->GetBool("MeasurementDisplay/Enabled"), false);
        QCOMPARE(FSettings->GetStr("Paths/Firmware"), "earlier");
    }

    // Entries of other programs and keys the catalogue does not know stay unchanged and in place;
    // missing keys join their section, missing sections follow at the end in tree order.
    void foreignContentSurvivesSave() {
        // The file comment, the foreign section, the foreign key in General, the blank lines and
        // the trailing foreign section must all stay in place.
        const QByteArray foreign =
            "; Ventrolab configuration\r\n[Other Program]\r\nKey=Value\r\n\r\n"
            "[settings/General]\r\nLogging=0\r\nForeign=keep me\r\nConfirmExit=0\r\n\r\n"
            "[settings/Export]\r\nFieldEnabled05=0\r\n[Trailing]\r\nx=1\r\n";
        WriteAll(FFile, foreign);
        QString errMsg;
        QVERIFY(FSettings->ReadFromFile(FFile, errMsg));
        QCOMPARE(FSettings->GetBool("General/ConfirmExit"), false);
        QCOMPARE(FSettings->GetBool("Export/FieldEnabled05"), false);
        FSettings->SetBool("General/Logging", true);
        QVERIFY(FSettings->SaveToFile(FFile, errMsg));

        // The missing General keys come after ConfirmExit and before its blank line. The missing
        // export fields follow FieldEnabled05 in catalogue order.
        QStringList expected = {"; Ventrolab configuration",
                                "[Other Program]",
                                "Key=Value",
                                "",
                                "[settings/General]",
                                "Logging=1",
                                "Foreign=keep me",
                                "ConfirmExit=0",
                                "ServiceModules=0",
                                "ProgLang=Deutsch",
                                "",
                                "[settings/Export]",
                                "FieldEnabled05=0"};
        for (int field = 0; field < 21; ++field)
            if (field != 5)
                expected << QString("FieldEnabled%1=1").arg(field, 2, 10, QLatin1Char('0'));
        // [Trailing] stays where it was; the sections missing from the file follow it.
        expected << "[Trailing]"
                 << "x=1";
        const QStringList fresh = FreshLines();
        // The appended sections, from the blank line before the first to the last entry before Export.
        expected +=
            fresh.mid(fresh.indexOf("[settings/MeasurementDisplay]") - 1,
                      fresh.indexOf("[settings/Export]") - fresh.indexOf("[settings/MeasurementDisplay]"));
        // Splitting at CRLF leaves an empty string after the final line end, hence the extra "".
        QCOMPARE(QString::fromUtf8(ReadAll(FFile)).split("\r\n"), (expected << ""));
    }

    // A file brought from Windows is read as Windows-1252 and written back so, byte for byte when nothing
    // changed; a value that needs more makes it UTF-8, which reads back the same.
    void windows1252FileStaysWindows1252() {
        QStringList lines = FreshLines();
        lines.replace(lines.indexOf("Log="), QString::fromUtf8("Log=C:\\Messdaten\\Müller"));
        lines.replace(lines.indexOf("WriteVal="), QString::fromUtf8("WriteVal=Größe €"));
        lines << "" << QString::fromUtf8("[Andere Anwendung]") << QString::fromUtf8("Schlüssel=Maß");
        // ToAnsi gives single-byte text, as the check on the Log line confirms.
        const QByteArray windows = ToAnsi(lines.join("\r\n") + "\r\n");
        QVERIFY(windows.contains("Log=C:\\Messdaten\\M\xFCller\r\n"));
        WriteAll(FFile, windows);
        QString errMsg;
        QVERIFY(FSettings->ReadFromFile(FFile, errMsg));
        QCOMPARE(FSettings->GetStr("MemoryMon/WriteVal"), QString::fromUtf8("Größe €"));
        QCOMPARE(FSettings->GetStr("Paths/Log"), QString::fromUtf8("C:\\Messdaten\\Müller"));
        QVERIFY(FSettings->SaveToFile(FFile, errMsg));
        // With no value changed, the save reproduces the Windows-1252 bytes exactly, the foreign
        // section included.
        QCOMPARE(ReadAll(FFile), windows);

        // The new character does not fit Windows-1252, so the whole file turns to UTF-8, the Log
        // line included.
        FSettings->SetStr("MemoryMon/WriteVal", QString::fromUtf8("Größe Ω"));
        QVERIFY(FSettings->SaveToFile(FFile, errMsg));
        QVERIFY(ReadAll(FFile).contains("Log=C:\\Messdaten\\M\xC3\xBCller\r\n"));
        // A second manager reads the UTF-8 file and gets the same texts back.
        TSettingsManager again;
        BuildSettingsCatalogue(again);
        QVERIFY(again.ReadFromFile(FFile, errMsg));
        QCOMPARE(again.GetStr("MemoryMon/WriteVal"), QString::fromUtf8("Größe Ω"));
        QCOMPARE(again.GetStr("Paths/Log"), QString::fromUtf8("C:\\Messdaten\\Müller"));
    }

    // A file that is no configuration file at all is refused, and no save overwrites it.
    void notAnIniFileIsRefusedAndKept_data() {
        QTest::addColumn<QByteArray>("file");
        // Other constants and seed than in the INI file test, still fixed, so every run is the
        // same.
        QByteArray random(1 << 20, '\0');
        quint32 x = 4711;
        for (char& c : random)
            c = char((x = x * 1664525u + 1013904223u) >> 24);
        QTest::newRow("1 MiB of random bytes") << random;
        QTest::newRow("text without a section") << QByteArray("Logging=1\r\nConfirmExit=0\r\n");
    }
    void notAnIniFileIsRefusedAndKept() {
        QFETCH(QByteArray, file);
        WriteAll(FFile, file);
        // A value set before reading, which a refused file must leave alone.
        FSettings->SetBool("General/Logging", true);
        QString errMsg;
        bool refused = false;
        QVERIFY(!FSettings->ReadFromFile(FFile, errMsg, &refused));
        QVERIFY(refused);
        QVERIFY2(errMsg.contains(FFile), qPrintable(errMsg));
        QCOMPARE(FSettings->GetBool("General/Logging"), true);
        errMsg.clear();
        // After the refusal, a save must not replace the file, and the message names it.
        QVERIFY(!FSettings->SaveToFile(FFile, errMsg));
        QVERIFY2(errMsg.contains(FFile), qPrintable(errMsg));
        QCOMPARE(ReadAll(FFile), file);
        // Hidden files are listed too, so no temporary file of any kind remains.
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Ventrolab.ini"}));
    }

    // A folder the user may not write to: the error reaches the caller, the old file stays byte for
    // byte, and the tree keeps its values.
    void readOnlyFolderKeepsOldFile() {
        const QByteArray old = "[settings/General]\r\nLogging=0\r\n[Other]\r\nx=1\r\n";
        WriteAll(FFile, old);
        // The file itself is writable by everyone; only the folder is made read-only, so the save
        // fails where it needs the folder.
        QVERIFY(QFile::setPermissions(FFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                 QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(FDir->path(), readOnly));
        FSettings->SetBool("General/Logging", true);
        // A snapshot of the whole tree, compared after the failed save.
        const QStringList dump = FSettings->DumpTree();
        bool saved = true;
        const QString errMsg = SaveUnprivileged(*FSettings, FFile, saved);
        // Write access is restored before any check, since a failed check returns at once and the
        // folder must still be removable at cleanup.
        QFile::setPermissions(FDir->path(), readOnly | QFile::WriteOwner);
        QVERIFY(!saved);
        // The message starts with the file name and ": " and carries a reason after it.
        QVERIFY2(errMsg.startsWith(FFile + ": ") && errMsg.size() > FFile.size() + 2, qPrintable(errMsg));
        QCOMPARE(ReadAll(FFile), old);
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Ventrolab.ini"}));
        QCOMPARE(FSettings->GetBool("General/Logging"), true);
        QCOMPARE(FSettings->DumpTree(), dump);
    }

    // An existing file that cannot be read is reported, and not replaced by a save.
    void unreadableFileIsNotOverwritten() {
        // A folder with a file name: it exists but cannot be read as a file.
        const QString name = FDir->filePath("folder.ini");
        QVERIFY(QDir().mkdir(name));
        QString errMsg;
        QVERIFY(!FSettings->ReadFromFile(name, errMsg));
        QVERIFY2(errMsg.startsWith(name + ": "), qPrintable(errMsg));
        errMsg.clear();
        QVERIFY(!FSettings->SaveToFile(name, errMsg));
        QVERIFY2(errMsg.startsWith(name + ": "), qPrintable(errMsg));
        // The failed save leaves the folder in place.
        QVERIFY(QFileInfo(name).isDir());
    }

    // Table and serial-port nodes own sections named by their path; cells column by column, serial
    // keys in their order, the baud rate only when it belongs to the setting.
    void multiValueNodesRoundTrip() {
        // Builds the same small tree into two managers, so one can read what the other wrote.
        const auto build = [](TSettingsManager& settings) {
            TGroupNode* t = settings.AddTreeNode(nullptr, "T", "T");
            // Choice lists for two languages; "zwei" is set below from the first.
            settings.AddSpinNode(t, "Spin", "Spin", TStringArrArr{{"eins", "zwei"}, {"one", "two"}}, 0);
            settings.AddFloatTableNode(t, "Table", "Table", 2, 2, {}, {{1, 2}, {3, 4}}, 2, {-10, -10},
                                       {10, 10});
            settings.AddComPortNode(t, "Port", "Port", "COM3", "9600", true, 3000, 500, true);
            // The last argument leaves out the baud rate, so "4800" set below is never written.
            settings.AddComPortNode(t, "NoBaud", "Port", "COM1", "2400", true, 100, 50, false);
            settings.AddStringNode(t, "Text", "Text", "abc", 0);
        };
        TSettingsManager settings;
        build(settings);
        settings.SetStr("T/Spin", "zwei");
        settings.SetFloat("T/Table/0/0", 1.5L);
        settings.SetFloat("T/Table/1/0", -3.25L);
        settings.SetStr("T/Port/ComPort", "COM7");
        settings.SetStr("T/Port/BaudRate", "115200");
        settings.SetBool("T/Port/Log", false);
        settings.SetInt("T/Port/TimeOut", 250);
        settings.SetStr("T/NoBaud/BaudRate", "4800");
        settings.SetStr("T/Text", "hello");
        TMemIniFile ini;
        settings.SaveToIni(ini);
        // Plain nodes share [settings/T]. Path T/Table/a/b becomes key "a-b" in
        // [settings/T/Table], and the serial-port keys keep a fixed order, Interval keeping its
        // default.
        QCOMPARE(ini.ToBytes(), Lines({"[settings/T]",
                                       "Spin=zwei",
                                       "Text=hello",
                                       "",
                                       "[settings/T/Table]",
                                       "0-0=1.5",
                                       "0-1=2",
                                       "1-0=-3.25",
                                       "1-1=4",
                                       "",
                                       "[settings/T/Port]",
                                       "ComPort=COM7",
                                       "BaudRate=115200",
                                       "Log=0",
                                       "TimeOut=250",
                                       "Interval=500",
                                       "",
                                       "[settings/T/NoBaud]",
                                       "ComPort=COM1",
                                       "Log=1",
                                       "TimeOut=100",
                                       "Interval=50"}));

        TSettingsManager reread;
        build(reread);
        QString errMsg;
        QVERIFY(reread.ReadFromIni(ini, errMsg));
        TMemIniFile again;
        reread.SaveToIni(again);
        // Reading what was saved and saving it again gives identical bytes.
        QCOMPARE(again.ToBytes(), ini.ToBytes());

        // Missing cells and keys take the node's defaults; a bad cell stops the reading.
        TMemIniFile partial;
        // Only one cell and one port key are given; the hex timeout reads as 32.
        partial.LoadFromBytes("[settings/T/Table]\r\n1-1=7\r\n[settings/T/Port]\r\nTimeOut=0x20\r\n");
        QVERIFY(reread.ReadFromIni(partial, errMsg));
        // Cells missing from the file return to the node's defaults, even after other values were
        // read earlier.
        QCOMPARE(reread.GetStr("T/Table/0/0"), "1.00");
        QCOMPARE(reread.GetStr("T/Table/1/1"), "7.00");
        QCOMPARE(reread.GetStr("T/Port/ComPort"), "COM3");
        QCOMPARE(reread.GetInt("T/Port/TimeOut"), 32);
        partial.LoadFromBytes("[settings/T/Table]\r\n0-1=1,5\r\n");
        QVERIFY(!reread.ReadFromIni(partial, errMsg));
        // A comma in a cell stops the read, and the message names the cell's key within its
        // section.
        QCOMPARE(errMsg, "Kein gültiger Float-Wert: \"1,5\" (settings/T/Table/0-1)");
    }
};

// Builds main() with a QCoreApplication only; the moc include serves the Q_OBJECT class declared
// here.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
