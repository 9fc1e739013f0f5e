// The simulated instrument driven through the slave side of its pseudo-terminal, as a serial port would be.
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "discovery.h"
#include "framing.h"
#include "qt552simulator.h"

#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using TChange = std::function<void(TQt552Simulator&)>;
// Registers the change functions as a metatype so QTest::addColumn<TChange> and QFETCH can carry a
// std::function in a data row.
Q_DECLARE_METATYPE(TChange)

namespace {

// Only a guard against a hanging test; no test asserts how long anything takes.
constexpr int Patience = 10000;

// Builds an expected reply frame: the text, its checksum as a decimal padded on the left with
// zeros to five digits, then CR LF. A checksum of 281 gives "00281". rightJustified does not
// truncate by default, so a checksum of more than five digits keeps all its digits. badChecksum
// adds 1 to the checksum, so the frame no longer verifies.
QByteArray Frame(const QByteArray& replyText, bool badChecksum = false) {
    return replyText +
           QByteArray::number(ComputeChecksum(replyText) + (badChecksum ? 1 : 0)).rightJustified(5, '0') +
           "\r\n";
}

// The slave side opened raw, the way the program's serial link opens it.
class TSlave {
public:
    // If open fails, FFd stays negative and IsOpen reports false. The port is opened without
    // becoming the controlling terminal and without blocking, because reads go through poll.
    // cfmakeraw turns off echo, line editing and CR/LF translation so bytes arrive exactly as
    // sent, which the exact CR LF comparisons need. If tcgetattr fails, the port stays open but is
    // not configured.
    explicit TSlave(const QString& port) {
        FFd = ::open(QFile::encodeName(port).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        termios tio;
        if (FFd >= 0 && ::tcgetattr(FFd, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(FFd, TCSANOW, &tio);
        }
    }
    // Only a descriptor that was actually opened is closed.
    ~TSlave() {
        if (FFd >= 0)
            ::close(FFd);
    }
    bool IsOpen() const { return FFd >= 0; }
    // QCOMPARE returns from Send on a short or failed write, so the test is marked failed but the
    // caller keeps going.
    void Send(const QByteArray& bytes) const {
        QCOMPARE(::write(FFd, bytes.constData(), bytes.size()), bytes.size());
    }
    // The text is framed by FrameCommand, which adds the separator and checksum, so callers pass
    // only the bare command.
    void Command(const QString& text) const { Send(FrameCommand(text)); }

    // Everything up to and including the next CR LF.
    QByteArray ReadLine() {
        // Keeps reading until a CR LF is buffered, or until one poll waits Patience ms with
        // nothing arriving.
        while (!FBuffer.contains("\r\n") && Fill(Patience)) {
        }
        const qsizetype end = FBuffer.indexOf("\r\n");
        // Without a CR LF, the whole buffer is returned, possibly empty, so the caller's
        // comparison fails instead of hanging. Bytes after the line stay buffered for the next
        // call.
        const QByteArray line = end < 0 ? FBuffer : FBuffer.left(end + 2);
        FBuffer.remove(0, line.size());
        return line;
    }
    // What has arrived so far.
    QByteArray ReadAvailable() {
        // Fill(0) polls without waiting, so this drains only what is already pending.
        while (Fill(0)) {
        }
        QByteArray all;
        // The swap hands over the bytes and leaves FBuffer empty.
        all.swap(FBuffer);
        return all;
    }
    // True once the peer is gone (the pty master closed).
    bool HungUp() const {
        pollfd fd{FFd, POLLIN, 0};
        // Waits up to Patience ms. It returns false on a timeout, and also when poll reports only
        // readable data without POLLHUP or POLLERR.
        return ::poll(&fd, 1, Patience) > 0 && (fd.revents & (POLLHUP | POLLERR));
    }

private:
    // Returns false on timeout, poll error, no POLLIN, end of file or read error. Otherwise it
    // appends up to 1024 bytes and returns true.
    bool Fill(int timeoutMs) {
        pollfd fd{FFd, POLLIN, 0};
        if (::poll(&fd, 1, timeoutMs) <= 0 || !(fd.revents & POLLIN))
            return false;
        char buffer[1024];
        const ssize_t n = ::read(FFd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        FBuffer.append(buffer, n);
        return true;
    }
    int FFd = -1;
    QByteArray FBuffer;
};

// Plug events as "+port" and "-port"; shared with the callback, which may outlive the test function.
struct TPlugLog {
    // Lock guards Events for both the plug callback and WaitFor. Changed is signalled after each
    // append.
    std::mutex Lock;
    std::condition_variable Changed;
    QStringList Events;

    // The callback captures the shared_ptr by value, so the log lives as long as the simulator
    // keeps the callback, even after the test drops its own pointer.
    static std::shared_ptr<TPlugLog> Attach(TQt552Simulator& sim) {
        auto log = std::make_shared<TPlugLog>();
        sim.SetPlugCallback([log](bool plugged, const QString& port) {
            std::lock_guard guard(log->Lock);
            log->Events << (plugged ? "+" : "-") + port;
            log->Changed.notify_all();
        });
        return log;
    }
    // The predicate form counts events that arrived before the wait and ignores spurious wakeups.
    // On timeout it returns the shorter list, so the caller's comparison fails.
    QStringList WaitFor(qsizetype count) {
        std::unique_lock lock(Lock);
        Changed.wait_for(lock, std::chrono::milliseconds(Patience), [&] { return Events.size() >= count; });
        return Events;
    }
};

// stat follows symbolic links, so a link whose target is gone counts as absent.
bool PathExists(const QString& path) {
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

QByteArray FileText(const QString& path) {
    QFile file(path);
    // An unreadable or missing file gives an empty array, so any contains() check on it fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The replies for the default state, with values frozen. The identity row below shows that the
// third field of TID follows SetVersion and the last follows SetLanguageCount.
const QByteArray GinReply = "TIN;552V3-0417;";
const QByteArray GidReply = "TID;QT552V3;3.1.14;2;1.04;4;";

} // namespace

class TestQt552Simulator : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FTemp;
    // Owned by the fixture so the reference StartSim returns stays valid for the whole test;
    // cleanup destroys it.
    std::unique_ptr<TQt552Simulator> FSim;

    // A simulator with frozen values, registered in a fresh device directory.
    TQt552Simulator& StartSim(TSimOptions options = {}) {
        // Frozen values make status replies comparable byte for byte. Each test's own temp
        // directory keeps its device files apart from every other test's.
        options.State.Varying = false;
        options.DeviceDir = FTemp->filePath("devices");
        FSim = std::make_unique<TQt552Simulator>(options);
        // QVERIFY2 returns from the function it is in, and StartSim must return a reference.
        // Wrapping it in a lambda means a failed start only ends the lambda and marks the test
        // failed.
        [&] { QVERIFY2(FSim->Start(), qPrintable(FSim->ErrorText())); }();
        return *FSim;
    }

private Q_SLOTS:
    // Runs before every test function and every data row. Replacing FTemp destroys the previous
    // QTemporaryDir, which removes that directory.
    void init() {
        FTemp = std::make_unique<QTemporaryDir>();
        QVERIFY(FTemp->isValid());
    }
    // Destroys the simulator after each test, before init replaces its device directory.
    void cleanup() { FSim.reset(); }

    void statusReplies_data() {
        QTest::addColumn<TChange>("change");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("reply");
        const TChange none = [](TQt552Simulator&) {};
        QTest::newRow("GID") << none << "GID" << GidReply;
        QTest::newRow("GIN") << none << "GIN" << GinReply;
        QTest::newRow("GIS") << none << "GIS" << QByteArray("TIS;1234:56:07;4;0;");
        QTest::newRow("GIB") << none << "GIB" << QByteArray("TIB;3.95;0;4;87;0;3.02;14.03.2026;");
        // The string is split after \xB0 because a hex escape would otherwise swallow the
        // following "C" as one more digit.
        QTest::newRow("GIE") << none << "GIE"
                             << QByteArray("TIE;0;22.4;\xB0"
                                           "C;45.6;%;1;1013.2;");
        QTest::newRow("GIO") << none << "GIO" << QByteArray("TIO;1;1;192.168.1.57;24;192.168.1.1;");
        QTest::newRow("GMV") << none << "GMV" << QByteArray("TMV;0;1850;6;0;2100;6;");
        QTest::newRow("state and alarm") << TChange([](TQt552Simulator& s) {
            s.SetOperatingState(8);
            s.SetAlarmCode(2);
        }) << "GIS" << QByteArray("TIS;1234:56:07;8;2;");
        QTest::newRow("battery") << TChange([](TQt552Simulator& s) {
            // The reply prints the voltage with two decimals: 3.5 becomes "3.50".
            s.SetBatteryVoltage(3.5);
            s.SetBatteryCode(0);
            s.SetBatteryPercent(5);
        }) << "GIB" << QByteArray("TIB;3.50;0;0;5;0;3.02;14.03.2026;");
        // Climate mode 1 blanks the humidity value and unit. Mode 2 also blanks temperature and
        // its unit, and pressure flag 0 blanks the pressure.
        QTest::newRow("climate without humidity")
            << TChange([](TQt552Simulator& s) { s.SetClimateMode(1); }) << "GIE"
            << QByteArray("TIE;1;22.4;\xB0"
                          "C;;;1;1013.2;");
        QTest::newRow("no climate, no pressure") << TChange([](TQt552Simulator& s) {
            s.SetClimateMode(2);
            s.SetPressureFlag(0);
        }) << "GIE" << QByteArray("TIE;2;;;;;0;;");
        QTest::newRow("network") << TChange([](TQt552Simulator& s) {
            // The two flags become the first two fields of TIO, followed by the address, the
            // prefix length and the gateway.
            s.SetNetwork({false, false, "10.0.0.5", 16, "10.0.0.1"});
        }) << "GIO" << QByteArray("TIO;0;0;10.0.0.5;16;10.0.0.1;");
        QTest::newRow("identity") << TChange([](TQt552Simulator& s) {
            s.SetVersion("3.1");
            s.SetLanguageCount(2);
        }) << "GID" << QByteArray("TID;QT552V3;3.1;2;1.04;2;");
        QTest::newRow("serial number")
            << TChange([](TQt552Simulator& s) { s.SetSerialNo("X-1"); }) << "GIN" << QByteArray("TIN;X-1;");
        // The range index follows the value: 40M range for 30 million, 1k range for 800.
        QTest::newRow("ion ranges") << TChange([](TQt552Simulator& s) { s.SetIonValues(30000000, 800); })
                                    << "GMV" << QByteArray("TMV;0;30000000;0;0;800;7;");
    }
    // The change runs before the slave opens the port. After the exact byte comparison, the line
    // without its CR LF is also passed through VerifyReply, so the program's own checker must
    // accept it.
    void statusReplies() {
        QFETCH(TChange, change);
        QFETCH(QString, command);
        QFETCH(QByteArray, reply);
        TQt552Simulator& sim = StartSim();
        change(sim);
        TSlave slave(sim.PortName());
        QVERIFY(slave.IsOpen());
        slave.Command(command);
        const QByteArray line = slave.ReadLine();
        QCOMPARE(line, Frame(reply));
        const TReplyCheck check = VerifyReply(line.chopped(2));
        QCOMPARE(int(check.Result), int(TReplyCheck::Good));
    }

    // While varying, consecutive live values differ and stay within the channel's range.
    void liveValuesChange() {
        // StartSim froze the values; SetVarying(true) afterwards turns variation back on.
        TSimOptions options;
        TQt552Simulator& sim = StartSim(options);
        sim.SetVarying(true);
        TSlave slave(sim.PortName());
        QSet<QString> values;
        for (int i = 0; i < 5; ++i) {
            slave.Command("GMV");
            const TReplyCheck check = VerifyReply(slave.ReadLine().chopped(2));
            QCOMPARE(int(check.Result), int(TReplyCheck::Good));
            QString neg, range;
            int three = 3, four = 4;
            // As GetField counts them, the third field is the live value and the fourth is its
            // range index. The value must stay in 1001..5000 and in range 6.
            QVERIFY(GetField(QString::fromLatin1(check.Text), ";", neg, three));
            QVERIFY(GetField(QString::fromLatin1(check.Text), ";", range, four));
            QVERIFY(neg.toInt() > 1000 && neg.toInt() <= 5000);
            QCOMPARE(range, "6");
            values.insert(neg);
        }
        // The values may repeat, but across five readings at least two must differ.
        QVERIFY(values.size() > 1);
    }

    // A line the instrument must ignore, then a good request: the first thing back is the good reply.
    void ignoredLines_data() {
        QTest::addColumn<QByteArray>("line");
        // goodChecksums counts the junk line itself when it carries a valid checksum. An unknown
        // or empty command is framed correctly, so it is counted but gets no answer.
        QTest::addColumn<int>("goodChecksums");
        QTest::newRow("wrong checksum") << QByteArray("GIN;00282\r\n") << 0;
        QTest::newRow("no checksum") << QByteArray("GIN;\r\n") << 0;
        QTest::newRow("checksum not numeric") << QByteArray("GIN;0028a\r\n") << 0;
        QTest::newRow("no separator") << QByteArray("GIN00281\r\n") << 0;
        QTest::newRow("unknown command") << FrameCommand("XYZ") << 1;
        QTest::newRow("empty command") << FrameCommand("") << 1;
        QTest::newRow("overlong line") << QByteArray(3000, 'A') + "\r\n" << 0;
        // The explicit length of 5 is needed because the literal starts with a NUL byte, which
        // would otherwise end the array at zero length.
        QTest::newRow("control bytes") << QByteArray("\x00\x1b\x7f\r\n", 5) << 0;
    }
    // The GIN is sent after the junk line. The first line read being its reply, together with
    // ReplyCount 1, shows the junk produced no output. CommandCount adds 1 for the GIN.
    void ignoredLines() {
        QFETCH(QByteArray, line);
        QFETCH(int, goodChecksums);
        TQt552Simulator& sim = StartSim();
        TSlave slave(sim.PortName());
        slave.Send(line);
        slave.Command("GIN");
        QCOMPARE(slave.ReadLine(), Frame(GinReply));
        QCOMPARE(sim.CommandCount(), goodChecksums + 1);
        QCOMPARE(sim.ReplyCount(), 1);
    }

    // A later feature's command: the handler sees the command text with its own trailing ";" and fields.
    void addedHandler() {
        TQt552Simulator& sim = StartSim();
        QByteArray seen;
        QByteArrayList fields;
        // The lambda writes to locals by reference, so they are read only after WaitForLines, as
        // the comment below notes. Framing adds the ";" and the checksum to "TAR".
        sim.SetHandler("SAR", [&](const TSimRequest& r) -> std::optional<QByteArray> {
            seen = r.Command;
            fields = r.Fields;
            return QByteArray("TAR");
        });
        // An empty optional means no reply. SAQ is sent first, so TAR being the first line read
        // shows SAQ produced nothing.
        sim.SetHandler("SAQ", [](const TSimRequest&) { return std::optional<QByteArray>(); });
        TSlave slave(sim.PortName());
        slave.Command("SAQ;1");
        slave.Command("SAR;");
        QCOMPARE(slave.ReadLine(), Frame("TAR;"));
        QVERIFY(sim.WaitForLines(2, Patience)); // the handler's writes are visible after this
        QCOMPARE(seen, "SAR;");
        // "SAR;" splits into the name and an empty field left by the trailing separator.
        QCOMPARE(fields, QByteArrayList({"SAR", ""}));
        // An empty function removes the handler. The removed command then draws no reply, so the
        // next line read is the GIN reply.
        sim.SetHandler("SAR", {});
        QVERIFY(!sim.HasHandler("SAR"));
        slave.Command("SAR;");
        slave.Command("GIN");
        QCOMPARE(slave.ReadLine(), Frame(GinReply));
    }

    // Four requests "GIN", "GID", "GIN", "GID" and everything that comes back.
    void faults_data() {
        // Shown by the rows: with first 0, a fault hits requests Every, 2·Every and so on. With
        // first k, it hits requests k, k+Every and so on; (2,1) hits requests 1 and 3. Debug lines
        // and noise come before the reply they belong to. A debug line ends in CR LF and has no
        // checksum.
        QTest::addColumn<TChange>("change");
        QTest::addColumn<QByteArray>("output");
        const QByteArray n = Frame(GinReply);
        const QByteArray d = Frame(GidReply);
        const QByteArray tim = "TIM;Batterie ok\r\n";
        QTest::newRow("none") << TChange([](TQt552Simulator&) {}) << n + d + n + d;
        QTest::newRow("no reply every 3rd")
            << TChange([](TQt552Simulator& s) { s.SetNoReplyEvery(3); }) << n + d + d;
        QTest::newRow("no reply to the first")
            << TChange([](TQt552Simulator& s) { s.SetNoReplyEvery(2, 1); }) << d + d;
        QTest::newRow("no reply at all")
            << TChange([](TQt552Simulator& s) { s.SetNoReplyEvery(1); }) << QByteArray();
        QTest::newRow("bad checksum every 2nd")
            << TChange([](TQt552Simulator& s) { s.SetBadChecksumEvery(2); })
            << n + Frame(GidReply, true) + n + Frame(GidReply, true);
        QTest::newRow("bad then good") << TChange([](TQt552Simulator& s) { s.SetBadChecksumEvery(2, 1); })
                                       << Frame(GinReply, true) + d + Frame(GinReply, true) + d;
        QTest::newRow("debug line every 2nd from the 1st")
            << TChange([](TQt552Simulator& s) { s.SetDebugLineEvery(2, 1); }) << tim + n + d + tim + n + d;
        QTest::newRow("own debug text")
            << TChange([](TQt552Simulator& s) { s.SetDebugLineEvery(4, 0, "TIM;x"); })
            << n + d + n + "TIM;x\r\n" + d;
        QTest::newRow("noise every 3rd") << TChange([](TQt552Simulator& s) { s.SetNoiseEvery(3); })
                                         << n + d + QByteArray("\x00\x11\x13\x1b", 4) + n + d;
        // The 60 ms gap changes only timing, not the bytes, and neither do the delay and baud
        // pacing rows.
        QTest::newRow("printable noise with a gap")
            << TChange([](TQt552Simulator& s) { s.SetNoiseEvery(2, 0, "#?", 60); })
            << n + "#?" + d + n + "#?" + d;
        QTest::newRow("delayed") << TChange([](TQt552Simulator& s) { s.SetReplyDelayMs(30); })
                                 << n + d + n + d;
        QTest::newRow("paced") << TChange([](TQt552Simulator& s) { s.SetBaudRate(115200); }) << n + d + n + d;
        // Request 3 gets a bad checksum. Request 4 is dropped, and with it its debug line, so the
        // output ends with the third reply.
        QTest::newRow("all together") << TChange([](TQt552Simulator& s) {
            s.SetBaudRate(115200);
            s.SetNoReplyEvery(4);
            s.SetBadChecksumEvery(3);
            s.SetDebugLineEvery(1);
        }) << tim + n + tim + d + tim + Frame(GinReply, true);
        QTest::newRow("faults from the options") << TChange([](TQt552Simulator& s) {
            TSimFaults f = s.Faults();
            f.NoReply = {2, 0};
            s.SetFaults(f);
        }) << n + n;
    }
    // All four commands are sent without waiting in between. ReadAvailable does not wait, so
    // everything compared must already be in the pty once WaitForLines(4) returns.
    void faults() {
        QFETCH(TChange, change);
        QFETCH(QByteArray, output);
        TQt552Simulator& sim = StartSim();
        change(sim);
        TSlave slave(sim.PortName());
        for (const char* command : {"GIN", "GID", "GIN", "GID"})
            slave.Command(command);
        QVERIFY(sim.WaitForLines(4, Patience));
        QCOMPARE(slave.ReadAvailable(), output);
        QCOMPARE(sim.ReceivedLines().size(), 4);
        // Received lines are stored without CR LF but with their checksum.
        QCOMPARE(sim.ReceivedLines().first(), "GIN;00281");
    }

    // The slave stays open across Unplug so that HungUp can see the master side close.
    void unplugAndReplug() {
        TQt552Simulator& sim = StartSim();
        const auto log = TPlugLog::Attach(sim);
        const QString firstPort = sim.PortName();
        const QString file = sim.DeviceFilePath();
        QVERIFY(PathExists(file));
        // The port path is encoded as the file stores it, and the newline makes sure the whole
        // value is matched.
        QVERIFY(FileText(file).contains("port=" + QFile::encodeName(firstPort) + "\n"));
        TSlave slave(firstPort);

        sim.Unplug();
        QVERIFY(!sim.IsPlugged());
        QVERIFY(sim.PortName().isEmpty());
        QVERIFY(!PathExists(file));
        QVERIFY(!PathExists(firstPort));
        QVERIFY(slave.HungUp());

        // Replug may create a different port path, but the device file path stays the same and its
        // port line is rewritten.
        QVERIFY(sim.Replug());
        const QString secondPort = sim.PortName();
        QVERIFY(PathExists(secondPort));
        QCOMPARE(sim.DeviceFilePath(), file);
        QVERIFY(FileText(file).contains("port=" + QFile::encodeName(secondPort) + "\n"));
        TSlave again(secondPort);
        again.Command("GIN");
        QCOMPARE(again.ReadLine(), Frame(GinReply));
        QCOMPARE(log->WaitFor(2), QStringList({"-" + firstPort, "+" + secondPort}));
    }

    // The timed cycle, observed through the plug callback rather than by timing it.
    void unplugCycle() {
        TQt552Simulator& sim = StartSim();
        const auto log = TPlugLog::Attach(sim);
        // Unplugging and replugging every 20 ms, repeating. Only the first character of each event
        // is compared, because port names change with each replug.
        sim.SetUnplugCycle(0.02, 0.02, true);
        QStringList kinds;
        // mid caps the list at four if more events have arrived. Fewer than four fails the
        // comparison.
        for (const QString& event : log->WaitFor(4).mid(0, 4))
            kinds << event.left(1);
        QCOMPARE(kinds, QStringList({"-", "+", "-", "+"}));
    }

    // A discovery caller sees the simulator come and go like a USB instrument.
    void discoveredLikeUsb() {
        TQt552Simulator& sim = StartSim();
        // The discovery object reads devices from the simulator's device directory; the first path
        // is never created.
        TDeviceDiscovery discovery(FTemp->filePath("no-sysfs"));
        discovery.SetDeviceDir(FTemp->filePath("devices"));
        // A single match requires these IDs to equal the simulator's default Vid and Pid.
        const TUSBDevArray found = discovery.FindUsbSerialDevices(1155, 41657);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].serialNo, "552V3-0417");
        QCOMPARE(found[0].comPort, sim.PortName());
        QVERIFY(discovery.IsUsbSerialDevicePresent(1155, 41657, "552V3-0417"));
        sim.Unplug();
        QVERIFY(!discovery.IsUsbSerialDevicePresent(1155, 41657, "552V3-0417"));
        QVERIFY(sim.Replug());
        QVERIFY(discovery.IsUsbSerialDevicePresent(1155, 41657, "552V3-0417"));
        QCOMPARE(discovery.GetUsbSerialPortName(1155, 41657, "552V3-0417"), sim.PortName());
        // Changing the serial while plugged is seen by discovery at once, without a replug.
        sim.SetSerialNo("552V3-0999");
        QVERIFY(!discovery.IsUsbSerialDevicePresent(1155, 41657, "552V3-0417"));
        QVERIFY(discovery.IsUsbSerialDevicePresent(1155, 41657, "552V3-0999"));
    }

    // The first of two instruments whose port cannot be opened: it is listed, but every open fails.
    void lockedPort() {
        TQt552Simulator& sim = StartSim();
        sim.SetPortLocked(true);
        QVERIFY(PathExists(sim.PortName()));
        // The path exists, but opening it fails while the port is locked.
        QVERIFY(!TSlave(sim.PortName()).IsOpen());
        sim.SetPortLocked(false);
        TSlave slave(sim.PortName());
        QVERIFY(slave.IsOpen());
        slave.Command("GIN");
        QCOMPARE(slave.ReadLine(), Frame(GinReply));
    }

    void lockedFromTheStart() {
        TSimOptions options;
        // A lock set in the options is already in force once Start returns.
        options.Faults.PortLocked = true;
        TQt552Simulator& sim = StartSim(options);
        QVERIFY(!TSlave(sim.PortName()).IsOpen());
    }

    void stopRemovesTheDeviceFile() {
        TQt552Simulator& sim = StartSim();
        const QString file = sim.DeviceFilePath();
        const QString port = sim.PortName();
        QVERIFY(PathExists(file));
        sim.Stop();
        QVERIFY(!PathExists(file));
        QVERIFY(!PathExists(port));
        // Stop leaves nothing behind in the device directory.
        QVERIFY(QDir(FTemp->filePath("devices")).isEmpty());
    }

    // Serial numbers reach a file name only with their harmless characters.
    void deviceFileName_data() {
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<QString>("fileName");
        // Only characters such as letters, digits and "-" stay in the name. "../../etc/x" loses
        // its dots and slashes and becomes "etcx". With nothing left, the "-" suffix is dropped
        // too.
        QTest::newRow("plain") << QByteArray("552V3-0417") << "qt552sim-552V3-0417.device";
        QTest::newRow("path characters") << QByteArray("../../etc/x") << "qt552sim-etcx.device";
        QTest::newRow("nothing usable") << QByteArray("/./") << "qt552sim.device";
    }
    void deviceFileName() {
        QFETCH(QByteArray, serial);
        QFETCH(QString, fileName);
        TSimOptions options;
        options.State.SerialNo = serial;
        TQt552Simulator& sim = StartSim(options);
        QCOMPARE(sim.DeviceFilePath(), FTemp->filePath("devices/" + fileName));
        // The file still records the serial unchanged; only the file name is cleaned.
        QVERIFY(FileText(sim.DeviceFilePath()).contains("serial=" + serial + "\n"));
    }
};

// The test runs with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestQt552Simulator)
#include "test_qt552simulator.moc"
