// Instrument discovery and the port list over a fake sysfs tree and a device directory.
#include <QTemporaryDir>
#include <QTest>

#include "discovery.h"
#include "fakesysfs.h"

#include <memory>

namespace {
// The instrument's USB ids in decimal. In hex they are 0x0483 and 0xA2B9, which is why the default
// row of usbIdText expects VID_0483&PID_A2B9.
constexpr int QtVid = 1155;
constexpr int QtPid = 41657;
} // namespace

class TestDiscovery : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FTemp;
    // The fake sysfs tree lives inside the temporary directory. FDiscovery reads its Root, so
    // discovery never touches the real /sys.
    std::unique_ptr<TFakeSysfs> FSys;
    std::unique_ptr<TDeviceDiscovery> FDiscovery;
    // Holds both the *.device files and the port files they name. A device file only counts while
    // its port file exists, as the "file's port gone" row of presence shows.
    QString FDeviceDir;

    // Three instruments on USB (one without serial number), another vendor's adapter, an on-board UART,
    // an empty 8250 placeholder and a virtual console; two simulated instruments in the device directory.
    void BuildMachine() {
        // ttyACM10 is added before ttyACM3, so the ordering test can only pass if discovery sorts
        // by port number and not by the order the entries were created in.
        QVERIFY(FSys->AddUsbTty("ttyACM10", QtVid, QtPid, "SN-B", "1-3", TFakeSysfs::Acm, "QT552V3"));
        QVERIFY(FSys->AddUsbTty("ttyACM3", QtVid, QtPid, "SN-A", "1-2", TFakeSysfs::Acm, {}, "Ventro GmbH"));
        // Added without a serial number. Discovery then names it "6&" plus its USB path, which
        // gives "6&1-4.1".
        QVERIFY(FSys->AddUsbTty("ttyACM5", QtVid, QtPid, {}, "1-4.1", TFakeSysfs::Acm));
        QVERIFY(FSys->AddUsbTty("ttyUSB0", 0x0403, 0x6001, "FT123", "1-1", TFakeSysfs::UsbSerial, "FT232R"));
        // A platform tty with 0 is the empty placeholder that listComPorts expects to be left out.
        // ttyS1 with 4 is expected to be listed.
        QVERIFY(FSys->AddPlatformTty("ttyS0", 0));
        QVERIFY(FSys->AddPlatformTty("ttyS1", 4));
        QVERIFY(FSys->AddVirtualTty("tty1"));
        // Written before a-sim.device with an absolute port path and LF endings. The test still
        // expects it after a-sim, so device files are ordered by file name and absolute ports are
        // accepted.
        WriteDeviceFile("b-sim.device",
                        "vid=1155\npid=41657\nserial=SIM-2\nport=" + MakePort("pts12").toUtf8() + "\n");
        // Uses a comment line, CR LF endings and a port name relative to the device directory.
        // Discovery must skip the comment, trim the CR and resolve pts7 to FDeviceDir + "/pts7".
        WriteDeviceFile(
            "a-sim.device",
            "# simulated\nvid=1155\r\npid=41657\r\nserial=SIM-1\r\nport=pts7\r\nproduct=Simulator\r\n");
        // pts7 is created after the file that names it. The files are only read when discovery
        // runs, so creation order inside BuildMachine does not matter.
        MakePort("pts7");
    }

    // Creates an empty file standing for a port and returns its full path. The file is closed when
    // QFile goes out of scope.
    QString MakePort(const QString& name) {
        QFile port(FDeviceDir + '/' + name);
        // QVERIFY returns from the enclosing function on failure. It needs a void function, so it
        // is wrapped in a lambda here, because MakePort returns a QString.
        [&] { QVERIFY(port.open(QIODevice::WriteOnly)); }();
        return port.fileName();
    }

    // Truncates and replaces any file of that name. The text is flushed when the QFile is
    // destroyed at the end of the function.
    void WriteDeviceFile(const QString& name, const QByteArray& text) {
        QFile file(FDeviceDir + '/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private Q_SLOTS:
    // Qt Test calls init before every test function and every data row. Each case therefore starts
    // from a fresh temporary tree, fake sysfs, discovery object and the same built machine.
    void init() {
        FTemp = std::make_unique<QTemporaryDir>();
        QVERIFY(FTemp->isValid());
        FSys = std::make_unique<TFakeSysfs>(FTemp->filePath("sys"));
        FDeviceDir = FTemp->filePath("devices");
        QVERIFY(QDir().mkpath(FDeviceDir));
        // The device directory is set explicitly, so the environment variable is not consulted.
        // deviceDirFromEnvironment resets this with std::nullopt.
        FDiscovery = std::make_unique<TDeviceDiscovery>(FSys->Root());
        FDiscovery->SetDeviceDir(FDeviceDir);
        BuildMachine();
    }

    void usbIdText_data() {
        QTest::addColumn<int>("vid");
        QTest::addColumn<int>("pid");
        QTest::addColumn<QString>("text");
        QTest::newRow("default ids") << QtVid << QtPid << "VID_0483&PID_A2B9";
        // Each id is padded to four upper-case hex digits: 0x1d gives 001D and 0xab gives 00AB.
        QTest::newRow("zero padded") << 0x1d << 0xab << "VID_001D&PID_00AB";
        // An id wider than four hex digits is printed in full, not cut down.
        QTest::newRow("five digits kept") << 0x12345 << 1 << "VID_12345&PID_0001";
    }
    void usbIdText() {
        QFETCH(int, vid);
        QFETCH(int, pid);
        QFETCH(QString, text);
        QCOMPARE(UsbIdText(vid, pid), text);
    }

    // USB instruments by port number (ttyACM3 before ttyACM10), then device files by file name.
    void findsInstrumentsInOrder() {
        // Expects five matches: the three USB instruments with these ids, followed by the two
        // simulated ones from the device directory.
        const TUSBDevArray found = FDiscovery->FindUsbSerialDevices(QtVid, QtPid);
        QStringList serials, ports;
        for (const TUSBDev& d : found) {
            QCOMPARE(d.vid, QtVid);
            QCOMPARE(d.pid, QtPid);
            serials << d.serialNo;
            ports << d.comPort;
        }
        // The middle USB entry has no serial number, so its synthesized instance name appears in
        // its place.
        QCOMPARE(serials, QStringList({"SN-A", "6&1-4.1", "SN-B", "SIM-1", "SIM-2"}));
        QCOMPARE(ports, QStringList({"/dev/ttyACM3", "/dev/ttyACM5", "/dev/ttyACM10", FDeviceDir + "/pts7",
                                     FDeviceDir + "/pts12"}));
        // The adapter with other ids matches only itself. The device files carry the instrument's
        // ids and do not match it.
        QCOMPARE(FDiscovery->FindUsbSerialDevices(0x0403, 0x6001).size(), 1);
        // vid and pid must both match; a matching vid alone finds nothing.
        QVERIFY(FDiscovery->FindUsbSerialDevices(QtVid, 1).isEmpty());
    }

    // The synthesized "6&" instance name can be used for presence checks like a real serial. It
    // disappears as soon as the tty is removed.
    void deviceWithoutSerialGetsInstanceName() {
        const TUSBDevArray found = FDiscovery->FindUsbSerialDevices(QtVid, QtPid);
        QCOMPARE(found.at(1).serialNo, "6&1-4.1");
        QVERIFY(found.at(1).serialNo.contains('&'));
        QVERIFY(FDiscovery->IsUsbSerialDevicePresent(QtVid, QtPid, "6&1-4.1"));
        FSys->RemoveTty("ttyACM5");
        QVERIFY(!FDiscovery->IsUsbSerialDevicePresent(QtVid, QtPid, "6&1-4.1"));
    }

    // Each row: an instance checked once (filling the cache), then a change, then checked again.
    void presence_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("port");
        QTest::newRow("usb stays") << "SN-B"
                                   << "" << true << "/dev/ttyACM10";
        QTest::newRow("usb unplugged") << "SN-B"
                                       << "unplug ttyACM10" << false << "";
        QTest::newRow("usb replugged elsewhere") << "SN-B"
                                                 << "move SN-B" << true << "/dev/ttyACM11";
        QTest::newRow("other device on the same tty") << "SN-B"
                                                      << "swap ttyACM10" << false << "";
        QTest::newRow("file stays") << "SIM-2"
                                    << "" << true << "pts12";
        QTest::newRow("file removed") << "SIM-2"
                                      << "remove b-sim.device" << false << "";
        QTest::newRow("file's port gone") << "SIM-2"
                                          << "remove pts12" << false << "";
        QTest::newRow("file names a new port") << "SIM-2"
                                               << "rewrite b-sim.device" << true << "pts13";
        QTest::newRow("file now another serial") << "SIM-2"
                                                 << "reserial b-sim.device" << false << "";
        QTest::newRow("device dir switched off") << "SIM-1"
                                                 << "no dir" << false << "";
        QTest::newRow("unknown instance") << "SN-X"
                                          << "" << false << "";
    }
    void presence() {
        QFETCH(QString, serial);
        QFETCH(QString, change);
        QFETCH(bool, present);
        QFETCH(QString, port);
        // The first call fills the cache. After the change, each row checks presence, then the
        // port name, then presence again. This shows that a stale cache entry is not reported and
        // that the port lookup does not alter the answer.
        FDiscovery->IsUsbSerialDevicePresent(QtVid, QtPid, serial);
        // A change is a verb and an optional argument: "unplug ttyACM10" gives what "unplug" and
        // arg "ttyACM10". "no dir" gives what "no".
        const QString what = change.section(' ', 0, 0);
        const QString arg = change.section(' ', 1);
        if (what == "unplug") {
            FSys->RemoveTty(arg);
        } else if (what == "move") {
            // Same serial on a new tty and a new USB path. The expected port is the new
            // /dev/ttyACM11, not the cached ttyACM10.
            FSys->RemoveTty("ttyACM10");
            QVERIFY(FSys->AddUsbTty("ttyACM11", QtVid, QtPid, arg, "1-5"));
        } else if (what == "swap") {
            FSys->RemoveTty(arg);
            // The same tty name now carries another serial. SN-B must not be reported just because
            // its old tty name still exists.
            QVERIFY(FSys->AddUsbTty(arg, QtVid, QtPid, "SN-OTHER", "1-3"));
        } else if (what == "remove") {
            QVERIFY(QFile::remove(FDeviceDir + '/' + arg));
        } else if (what == "rewrite") {
            // Replaced the way the simulator does it: a new file renamed over the old one.
            WriteDeviceFile(".tmp",
                            "vid=1155\npid=41657\nserial=SIM-2\nport=" + MakePort("pts13").toUtf8() + "\n");
            // QFile::rename does not replace an existing file, so the old file is removed before
            // the temporary one takes its name.
            QVERIFY(QFile::remove(FDeviceDir + '/' + arg));
            QVERIFY(QFile::rename(FDeviceDir + "/.tmp", FDeviceDir + '/' + arg));
        } else if (what == "reserial") {
            // Overwritten in place with the same port but serial SIM-9, so SIM-2 no longer exists
            // anywhere.
            WriteDeviceFile(arg, "vid=1155\npid=41657\nserial=SIM-9\nport=pts12\n");
        } else if (what == "no") {
            // An empty string switches the device directory off. This is unlike std::nullopt,
            // which falls back to the environment variable.
            FDiscovery->SetDeviceDir(QString());
        }
        QCOMPARE(FDiscovery->IsUsbSerialDevicePresent(QtVid, QtPid, serial), present);
        // Device-directory ports are named relative to the directory in the table.
        if (!port.isEmpty() && !port.startsWith('/'))
            port = FDeviceDir + '/' + port;
        // An instance that is absent yields an empty port name.
        QCOMPARE(FDiscovery->GetUsbSerialPortName(QtVid, QtPid, serial), port);
        QCOMPARE(FDiscovery->IsUsbSerialDevicePresent(QtVid, QtPid, serial), present);
    }

    void idsMustMatch() {
        QVERIFY(FDiscovery->IsUsbSerialDevicePresent(QtVid, QtPid, "SN-A"));
        QVERIFY(!FDiscovery->IsUsbSerialDevicePresent(QtVid, QtPid + 1, "SN-A"));
        // Serial numbers are compared case-sensitively: "sn-a" does not find SN-A.
        QVERIFY(!FDiscovery->IsUsbSerialDevicePresent(QtVid, QtPid, "sn-a"));
        QVERIFY(FDiscovery->GetUsbSerialPortName(0x0403, 0x6001, "FT123") == "/dev/ttyUSB0");
    }

    // Broken device files are skipped without harm; the good ones around them still count.
    void badDeviceFiles_data() {
        QTest::addColumn<QByteArray>("text");
        // Each of these bad files would otherwise name the existing port pts7 with serial BAD.
        QTest::newRow("no vid") << QByteArray("pid=41657\nserial=BAD\nport=pts7\n");
        // pid is read as decimal only, so the hex form A2B9 makes the file invalid.
        QTest::newRow("hex pid") << QByteArray("vid=1155\npid=A2B9\nserial=BAD\nport=pts7\n");
        QTest::newRow("no port") << QByteArray("vid=1155\npid=41657\nserial=BAD\n");
        // Seven bytes including NUL and 0xFF. The explicit length keeps the embedded NUL.
        QTest::newRow("binary") << QByteArray("\x00\xff=\n=\x01\x02", 7);
        // 200000 bytes with no line break and no '='.
        QTest::newRow("huge") << QByteArray(200000, 'v');
    }
    void badDeviceFiles() {
        QFETCH(QByteArray, text);
        WriteDeviceFile("bad.device", text);
        // Still five: three USB instruments plus the two good device files next to the bad one.
        QCOMPARE(FDiscovery->FindUsbSerialDevices(QtVid, QtPid).size(), 5);
        QVERIFY(!FDiscovery->IsUsbSerialDevicePresent(QtVid, QtPid, "BAD"));
    }

    void deviceFileWithoutSerialIsNamedLikeUsb() {
        WriteDeviceFile("noserial.device", "vid=1155\npid=41657\nport=pts7\n");
        // A device file without a serial is named "6&" plus its file name without the .device
        // suffix, as a USB device is named by its path.
        QVERIFY(FDiscovery->IsUsbSerialDevicePresent(QtVid, QtPid, "6&noserial"));
    }

    void deviceDirFromEnvironment() {
        // std::nullopt makes discovery take the directory from the environment variable. With the
        // variable unset, only the three USB instruments remain.
        FDiscovery->SetDeviceDir(std::nullopt);
        qunsetenv(DeviceDirVariable);
        QCOMPARE(FDiscovery->FindUsbSerialDevices(QtVid, QtPid).size(), 3);
        qputenv(DeviceDirVariable, QFile::encodeName(FDeviceDir));
        QCOMPARE(FDiscovery->FindUsbSerialDevices(QtVid, QtPid).size(), 5);
        QVERIFY(FDiscovery->IsUsbSerialDevicePresent(QtVid, QtPid, "SIM-1"));
        qunsetenv(DeviceDirVariable);
        // Unsetting the variable again hides SIM-1 at once, so the environment is read on each
        // lookup rather than once.
        QVERIFY(!FDiscovery->IsUsbSerialDevicePresent(QtVid, QtPid, "SIM-1"));
    }

    // Real ports only (no placeholder ttyS0, no console), numbered by their trailing digits.
    void listComPorts() {
        // Ports are numbered by their trailing digits and sorted by that number across sysfs and
        // the device directory. The description comes from the product or other text given to
        // AddUsbTty, else the tty name for a platform port, else UsbIdText, as for ttyACM5 and the
        // product-less pts12.
        QList<TComPortList> expected = {
            {0, "/dev/ttyUSB0", "FT232R"},
            {1, "/dev/ttyS1", "ttyS1"},
            {3, "/dev/ttyACM3", "Ventro GmbH"},
            {5, "/dev/ttyACM5", "VID_0483&PID_A2B9"},
            {7, FDeviceDir + "/pts7", "Simulator"},
            {10, "/dev/ttyACM10", "QT552V3"},
            {12, FDeviceDir + "/pts12", "VID_0483&PID_A2B9"},
        };
        const QList<TComPortList> list = FDiscovery->ListComPorts();
        QCOMPARE(list.size(), expected.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            QCOMPARE(list[i].PNr, expected[i].PNr);
            QCOMPARE(list[i].Port, expected[i].Port);
            QCOMPARE(list[i].PBeschr, expected[i].PBeschr);
        }
    }

    // The free functions forward to whichever instance was set as default.
    void freeFunctionsUseTheDefaultInstance() {
        SetDefaultDeviceDiscovery(FDiscovery.get());
        QCOMPARE(FindUsbSerialDevices(QtVid, QtPid).size(), 5);
        QVERIFY(IsUsbSerialDevicePresent(QtVid, QtPid, "SN-A"));
        QCOMPARE(GetUsbSerialPortName(QtVid, QtPid, "SIM-2"), FDeviceDir + "/pts12");
        // Here ListComPorts returns the count, and ComPortList holds the list it built. Entry 2 is
        // ttyACM3, matching the order in listComPorts.
        QCOMPARE(ListComPorts(), 7);
        QCOMPARE(ComPortList().at(2).Port, "/dev/ttyACM3");
        // nullptr drops the test's instance; DefaultDeviceDiscovery then hands out a different
        // object.
        SetDefaultDeviceDiscovery(nullptr);
        QVERIFY(&DefaultDeviceDiscovery() != FDiscovery.get());
    }
};

QTEST_GUILESS_MAIN(TestDiscovery)
#include "test_discovery.moc"
