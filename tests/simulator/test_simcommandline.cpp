// qt552sim's command line: values reach the simulator's options, bad values are refused with a reason.
#include <QTest>

#include "discovery.h"
#include "simcommandline.h"

class TestSimCommandLine : public QObject {
    Q_OBJECT

    static TSimParse Parse(const QStringList& args, TSimCommandLine& result, QString& text) {
        // A program name is put in front so tests list only options, as argv would.
        return ParseSimCommandLine(QStringList{"qt552sim"} + args, result, text);
    }

private Q_SLOTS:
    void defaults() {
        // The variable is set only around the parse and unset right after. The expected device
        // directory comes from it because no --device-dir is given.
        qputenv(DeviceDirVariable, "/tmp/from-env");
        TSimCommandLine c;
        QString text;
        QCOMPARE(Parse({}, c, text), TSimParse::Run);
        qunsetenv(DeviceDirVariable);
        // A default-constructed TSimOptions supplies the expected values, so this test does not
        // fix them itself.
        const TSimOptions defaults;
        QCOMPARE(c.Options.DeviceDir, "/tmp/from-env");
        QCOMPARE(c.Options.Vid, defaults.Vid);
        QCOMPARE(c.Options.Pid, defaults.Pid);
        QCOMPARE(c.Options.State.SerialNo, defaults.State.SerialNo);
        QCOMPARE(c.Options.State.BatteryVoltage, defaults.State.BatteryVoltage);
        // The command line leaves values varying unless --fixed is given, as the values test
        // shows.
        QCOMPARE(c.Options.State.Varying, true);
        QCOMPARE(c.Options.Faults.NoReply.Every, 0);
        QCOMPARE(c.Options.Faults.NoiseBytes, defaults.Faults.NoiseBytes);
        QCOMPARE(c.Options.Faults.DebugText, QByteArray("TIM;Batterie ok"));
        QCOMPARE(c.ExitAfterS, 0.0);
        QCOMPARE(c.ParentPid, 0);
        QVERIFY(!c.Verbose);
    }

    void values() {
        TSimCommandLine c;
        QString text;
        // "50,3" gives Every and First. A single number such as "3" leaves First at 0. --fixed
        // clears Varying, and --unplug-repeat, --locked and --verbose take no value.
        const QStringList args = {"--device-dir",
                                  "/tmp/d",
                                  "--serial",
                                  "QT-9",
                                  "--firmware",
                                  "3.2.1",
                                  "--state",
                                  "2",
                                  "--alarm",
                                  "3",
                                  "--battery-voltage",
                                  "3.61",
                                  "--climate-mode",
                                  "1",
                                  "--dhcp",
                                  "0",
                                  "--ip",
                                  "10.1.2.3",
                                  "--fixed",
                                  "--data-files",
                                  "7",
                                  "--data-records",
                                  "100000",
                                  "--damage-record-every",
                                  "50,3",
                                  "--baud",
                                  "115200",
                                  "--no-reply-every",
                                  "3",
                                  "--bad-checksum-every",
                                  "2,1",
                                  "--debug-text",
                                  "TIM;Akku schwach",
                                  "--noise",
                                  R"(\x00#\r\\)",
                                  "--noise-gap",
                                  "80",
                                  "--delay",
                                  "15",
                                  "--unplug-after",
                                  "2.5",
                                  "--replug-after",
                                  "1",
                                  "--unplug-repeat",
                                  "--locked",
                                  "--exit-after",
                                  "9",
                                  "--parent-pid",
                                  "4711",
                                  "--verbose",
                                  "--error-entries",
                                  "300"};
        QCOMPARE(Parse(args, c, text), TSimParse::Run);
        const TSimOptions& o = c.Options;
        QCOMPARE(o.DeviceDir, "/tmp/d");
        QCOMPARE(o.State.SerialNo, "QT-9");
        QCOMPARE(o.State.Version, "3.2.1");
        QCOMPARE(o.State.OperatingState, 2);
        QCOMPARE(o.State.AlarmCode, 3);
        QCOMPARE(o.State.BatteryVoltage, 3.61);
        QCOMPARE(o.State.ClimateMode, 1);
        QCOMPARE(o.State.Network.Dhcp, false);
        QCOMPARE(o.State.Network.Ip, "10.1.2.3");
        QCOMPARE(o.State.Varying, false);
        QCOMPARE(o.State.DataFiles, 7);
        QCOMPARE(o.State.DataRecords, 100000);
        QCOMPARE(o.Faults.DamagedRecord.Every, 50);
        QCOMPARE(o.Faults.DamagedRecord.First, 3);
        QCOMPARE(o.Faults.BaudRate, 115200);
        QCOMPARE(o.Faults.NoReply.Every, 3);
        QCOMPARE(o.Faults.NoReply.First, 0);
        QCOMPARE(o.Faults.BadChecksum.Every, 2);
        QCOMPARE(o.Faults.BadChecksum.First, 1);
        QCOMPARE(o.Faults.DebugText, "TIM;Akku schwach");
        // The explicit length keeps the leading NUL byte.
        QCOMPARE(o.Faults.NoiseBytes, QByteArray("\x00#\r\\", 4));
        QCOMPARE(o.Faults.NoiseGapMs, 80);
        QCOMPARE(o.Faults.ReplyDelayMs, 15);
        QCOMPARE(o.Faults.UnplugAfterS, 2.5);
        QCOMPARE(o.Faults.ReplugAfterS, 1.0);
        QVERIFY(o.Faults.UnplugRepeat);
        QVERIFY(o.Faults.PortLocked);
        QCOMPARE(c.ExitAfterS, 9.0);
        QCOMPARE(c.ParentPid, 4711);
        QVERIFY(c.Verbose);
        QCOMPARE(o.State.ErrorEntries, 300);
    }

    // Each row must be refused, and the message must contain the option or the offending text.
    // With the values test, the rows show 100000 records accepted but 100001 refused, decimal only
    // for --vid, and two hex digits after \x.
    void errors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("vid too large") << QStringList{"--vid", "70000"} << "--vid";
        QTest::newRow("vid not a number") << QStringList{"--vid", "0x483"} << "--vid";
        QTest::newRow("percent above 100") << QStringList{"--battery-percent", "101"} << "--battery-percent";
        QTest::newRow("flag not 0 or 1") << QStringList{"--dhcp", "yes"} << "--dhcp";
        QTest::newRow("every with text") << QStringList{"--no-reply-every", "2,x"} << "--no-reply-every";
        QTest::newRow("every with three parts") << QStringList{"--noise-every", "1,2,3"} << "--noise-every";
        QTest::newRow("negative every") << QStringList{"--debug-line-every", "-1"} << "--debug-line-every";
        QTest::newRow("short hex escape") << QStringList{"--noise", R"(\x0)"} << R"(\x0)";
        QTest::newRow("bad hex escape") << QStringList{"--noise", R"(\x+1)"} << R"(\x+1)";
        QTest::newRow("too many records") << QStringList{"--data-records", "100001"} << "--data-records";
        QTest::newRow("zero unplug time") << QStringList{"--unplug-after", "0"} << "--unplug-after";
        QTest::newRow("parent pid 0") << QStringList{"--parent-pid", "0"} << "--parent-pid";
        // Only the bare name is checked, so the message may quote it with or without dashes.
        QTest::newRow("unknown option") << QStringList{"--colour"} << "colour";
        QTest::newRow("missing value") << QStringList{"--serial"} << "serial";
        QTest::newRow("error entries above 65534") << QStringList{"--error-entries", "65535"} << "--error-entries";
        QTest::newRow("stray argument") << QStringList{"extra"} << "extra";
    }
    // The text returned must name what was wrong.
    void errors() {
        QFETCH(QStringList, args);
        QFETCH(QString, mentions);
        TSimCommandLine c;
        QString text;
        QCOMPARE(Parse(args, c, text), TSimParse::Error);
        QVERIFY2(text.contains(mentions), qPrintable(text));
    }

    // Help returns its own result, and the text lists the options.
    void help() {
        TSimCommandLine c;
        QString text;
        QCOMPARE(Parse({"--help"}, c, text), TSimParse::Help);
        QVERIFY(text.contains("--bad-checksum-every"));
        QVERIFY(text.contains("--device-dir"));
    }
};

// The test runs with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestSimCommandLine)
#include "test_simcommandline.moc"
