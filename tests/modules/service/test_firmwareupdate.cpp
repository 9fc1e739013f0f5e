// The firmware update's step machine without a window, as a client of the real session (link, supervisor,
// status polling), against the simulated instrument and its bootloader.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "firmwareupdate.h"
#include "qt552simulator.h"
#include "session.h"
#include "waituntil.h"

#include <memory>

namespace {
// What the session shows; nobody answers questions here.
struct TQuietView : TSessionView {
    void ShowMessageLine(const QString&, const QColor&) override {}
    void ShowInfo(const QString&) override {}
    void ShowAlarmMessage(const QString&, bool) override {}
    // Any question the session raises is answered with Cancel at once, so no test waits on a
    // reply.
    int Ask(const TQuestion&) override { return TQuestion::Cancel; }
};

// The session's host for the update, recording what the update asks of the program around it, with a clock
// that may run faster than real time.
class TRecordingFirmwareHost : public TSessionFirmwareHost {
public:
    using TSessionFirmwareHost::TSessionFirmwareHost;
    // Every recorded call in order; the tests compare whole lists, so each extra or missing call
    // fails them.
    QStringList Calls;
    // Factor applied in Now() to the real time since construction. Example: 25 turns 0.6 s into 15
    // s. The whole span since construction is scaled, so raising it mid-test also moves Now()
    // forward by the time already passed.
    double ClockScale = 1;

    void Disconnect() override {
        Calls << QStringLiteral("disconnect");
        TSessionFirmwareHost::Disconnect();
    }
    void RestartSupervisor() override {
        Calls << QStringLiteral("restart");
        // Cleared here so that the next update records "update state" once again.
        FStateShown = false;
        TSessionFirmwareHost::RestartSupervisor();
    }
    void SetOnOffline(bool online) override {
        Calls << (online ? QStringLiteral("online") : QStringLiteral("offline"));
        TSessionFirmwareHost::SetOnOffline(online);
    }
    // Shown again each time the program goes offline meanwhile; recorded once per update.
    void ShowUpdateState() override {
        // Only the first call since construction or since the last restart is recorded.
        if (!FStateShown)
            Calls << QStringLiteral("update state");
        FStateShown = true;
        TSessionFirmwareHost::ShowUpdateState();
    }
    // ShowPort and ShowOnlineIndicator only record and do not call the session's host.
    void ShowPort(const QString& port) override { Calls << QStringLiteral("port ") + port; }
    void ShowOnlineIndicator() override { Calls << QStringLiteral("indicator"); }
    void ClosePort() override {
        Calls << QStringLiteral("close");
        TSessionFirmwareHost::ClosePort();
    }
    bool OpenPort(const QString& name) override {
        Calls << QStringLiteral("open ") + name;
        return TSessionFirmwareHost::OpenPort(name);
    }
    TClock::time_point Now() const override {
        const auto real = TClock::now();
        // Scales the distance from FClockStart, not from the last call. Example: ClockScale 25 and
        // 0.4 s of real time give a point 10 s after FClockStart.
        return FClockStart + std::chrono::duration_cast<TClock::duration>((real - FClockStart) * ClockScale);
    }

private:
    // Taken when the host is built, which in TRig is after the session starts.
    TClock::time_point FClockStart = TClock::now();
    bool FStateShown = false;
};

QByteArray RandomImage(int size) {
    QByteArray image(size, '\0');
    // Seeded with the size, so equal sizes give equal bytes. bootloaderFaults_data relies on this
    // to compute the checksum of the image that bootloaderFaults writes later.
    QRandomGenerator random(size);
    for (char& c : image)
        c = char(random.bounded(256));
    return image;
}

// Members are destroyed in reverse order: Update before Host before Session, View after Session,
// and the temporary directory after the simulator that keeps its device in it.
struct TRig {
    QTemporaryDir Dir;
    // The path given here leads nowhere; SetDeviceDir then points discovery at the temporary
    // directory that the simulator is also given.
    TDeviceDiscovery Discovery{QStringLiteral("/nonexistent-sysfs")};
    std::unique_ptr<TQt552Simulator> Sim;
    TQuietView View;
    std::unique_ptr<TSession> Session;
    std::unique_ptr<TRecordingFirmwareHost> Host;
    std::unique_ptr<TFirmwareUpdate> Update;
    QStringList Messages;
    QList<QColor> Colours;
    QList<int> Progress;

    // The program as a headless front end runs it: a session that searches for the instrument, with the
    // update as its client 4.
    explicit TRig(const TSimBootFaults& faults = {}, bool startInBootloader = false) {
        Discovery.SetDeviceDir(Dir.path());
        TSimOptions o;
        o.DeviceDir = Dir.path();
        o.State.Varying = false;
        o.BootFaults = faults;
        o.StartInBootloader = startInBootloader;
        o.BootSwitchMs = 100;
        Sim = std::make_unique<TQt552Simulator>(o);
        // qFatal ends the whole test program, not just the current test.
        if (!Sim->Start())
            qFatal("simulator: %s", qPrintable(Sim->ErrorText()));
        Session = std::make_unique<TSession>(View, true, Discovery);
        Session->Start();
        Host = std::make_unique<TRecordingFirmwareHost>(*Session, Discovery);
        Update = std::make_unique<TFirmwareUpdate>(*Session, *Host);
        // The update is registered under its client ID and marked open before the connection
        // settings are applied.
        Session->SetClient(TFirmwareUpdate::kClientID, Update.get());
        Session->Clients()[TFirmwareUpdate::kClientID].isOpen = true;
        Session->ApplyConnectionSettings(true);
        // Text and colour go into parallel lists, so Colours[i] belongs to Messages[i].
        Update->OnMessage = [this](const QString& text, const QColor& colour) {
            Messages << text;
            Colours << colour;
        };
        Update->OnChanged = [this] {
            // Records only while transferring, and only when the value differs from the last one
            // recorded. fullUpdate's 778-byte run thus gives 0, 33, 67, 100, 0 rather than one
            // entry per change.
            if (Update->Transferring() && (Progress.isEmpty() || Progress.last() != Update->Progress()))
                Progress << Update->Progress();
        };
    }
    ~TRig() {
        // The update is detached from the session before the session stops.
        Session->SetClient(TFirmwareUpdate::kClientID, nullptr);
        Session->Stop();
    }
    // Online with the instrument, as the program is before an update.
    bool Connect() {
        return WaitUntil([&] { return Session->IsOnline(); }, 8000);
    }
    bool BackOnline() {
        // Online alone is not enough here: the simulator must also have left its bootloader.
        return WaitUntil([&] { return Session->IsOnline() && !Sim->InBootloader(); }, 8000);
    }
    // Online as far as the update can tell, with nothing reaching any instrument.
    void OnlineWithoutTraffic() {
        // Traffic is suspended first, so nothing sent after the session goes online reaches the
        // simulator.
        Session->Link().SetTrafficSuspended(true);
        Session->SetOnOffline(true);
    }
    QString WriteFile(const QByteArray& image, const QString& name = QStringLiteral("fw.hex")) {
        const QString path = Dir.filePath(name);
        QFile file(path);
        // The file holds the simulator's HEX encoding of image; qFatal stops the run if it cannot
        // be written.
        if (!file.open(QIODevice::WriteOnly) || file.write(SimHexFile(image)) < 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    bool Run(int ms = 20000) {
        Update->Start();
        return WaitUntil([&] { return Update->Idle(); }, ms);
    }
    // Lines are joined with '|' so tests can search for a substring such as "SAR;".
    QByteArray SentLines() const { return Sim->ReceivedLines().join('|'); }
};

// 1 + every byte of blocks 1 ... last and then 0, numbers included.
unsigned char Checksum(const QByteArray& image) {
    // Rounds up to whole 256-byte blocks. Example: 778 bytes give (778 + 255) / 256 = 4 blocks, so
    // last = 3 and the order is 1, 2, 3, 0.
    const int last = int((image.size() + 255) / 256) - 1;
    QList<int> order;
    for (int n = 1; n <= last; ++n)
        order << n;
    order << 0;
    QByteArray padded = image;
    // Pads the final block with 0xFF up to (last + 1) * 256 bytes; 778 bytes get 246 bytes of
    // padding.
    padded.append(QByteArray((last + 1) * 256 - image.size(), char(0xFF)));
    unsigned sum = 1;
    for (int n : order) {
        // Low and high byte of the block number; the high byte stays 0 below block 256.
        sum += unsigned(n & 0xFF) + unsigned(n >> 8);
        for (char c : padded.mid(n * 256, 256))
            sum += static_cast<unsigned char>(c);
    }
    // Only the low 8 bits of the running sum are kept.
    return static_cast<unsigned char>(sum);
}

QString Hex2(unsigned value) {
    // Masks to the low byte and gives two upper-case digits. Example: 10 gives "0A", and 0x100
    // gives "00".
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}
} // namespace

// Lets TSimBootFaults be a QTest data column.
Q_DECLARE_METATYPE(TSimBootFaults)

class TestFirmwareUpdate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fullUpdate() {
        TRig rig;
        QVERIFY(rig.Connect());
        // 778 bytes: blocks 0 to 3, with block 3 holding 10 bytes; the fifth message reports this
        // size.
        const QByteArray image = RandomImage(3 * 256 + 10);
        rig.Update->ChooseFile(rig.WriteFile(image));
        QVERIFY(rig.Run());

        QCOMPARE(rig.Messages.mid(0, 5),
                 (QStringList{"Prüfe Firmwaredatei", "Firmwareaktualisierung gestartet",
                              "Kommunikation zu QT552V3 beendet", "Initialisiere QT552V3 für Aktualisierung",
                              "Aktualisierung gestartet, Dateigröße: 778"}));
        // Five fixed messages and the final one, whose duration varies and is matched by pattern.
        QCOMPARE(rig.Messages.size(), 6);
        QVERIFY(QRegularExpression(
                    QStringLiteral("^Firmwareaktualisierung nach \\d+[.,]\\d{3} Sekunden beendet$"))
                    .match(rig.Messages.last())
                    .hasMatch());
        const QColor green(0, 128, 0), blue(0, 0, 255);
        // Colours in message order: start green, the two preparation messages blue, the rest
        // green.
        QCOMPARE(rig.Colours, (QList<QColor>{green, blue, blue, green, green, green}));
        QVERIFY(rig.SentLines().contains("SAR;"));

        // Blank 0, then 1, 2, 3 and 0 again; every byte the file gives, and 0xFF beyond it.
        QCOMPARE(rig.Sim->Bootloader().Blocks(),
                 (QList<TSimBlockWrite>{{0, true}, {1, false}, {2, false}, {3, false}, {0, false}}));
        const QByteArray stored = rig.Sim->Bootloader().Image();
        QCOMPARE(stored.left(image.size()), image);
        QCOMPARE(stored.mid(image.size()).count(char(0xFF)), TSimBootloader::kImageSize - image.size());
        QCOMPARE(rig.Progress, (QList<int>{0, 33, 67, 100, 0}));
        QCOMPARE(rig.Update->BytesSent(), 3 + 2 + 258 + 4 * 258 + 3 + 2);
        QCOMPARE(rig.Update->BytesReceived(), 62 + 1 + 4 + 1);

        // The fourth call is "port <name>"; mid(5) drops the five characters "port ".
        const QString bootPort = rig.Host->Calls.value(3).mid(5);
        // The expected sequence: state shown, link dropped, bootloader port opened, offline, port
        // closed, supervisor restarted.
        QCOMPARE(rig.Host->Calls,
                 (QStringList{"update state", "disconnect", "close", "port " + bootPort, "open " + bootPort,
                              "indicator", "offline", "close", "restart"}));
        QVERIFY(!rig.Update->ControlsLocked() && !rig.Update->Transferring() && !rig.Update->CancelShown());
        // The instrument is back, and the program online with it.
        QCOMPARE(rig.Sim->Bootloader().Runs(), 1);
        QVERIFY(rig.BackOnline());
        // Only after the restart does the supervisor read the simulator's serial number again.
        QCOMPARE(rig.Session->Supervisor().Current().serialNo, QStringLiteral("552V3-0417"));
    }

    void smallImages_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<TSimBlockWrite>>("blocks");
        // 100 and 256 bytes fit block 0, so only block 0 is written, blank first and then with
        // data.
        QTest::newRow("100 bytes") << 100 << QList<TSimBlockWrite>{{0, true}, {0, false}};
        QTest::newRow("256 bytes") << 256 << QList<TSimBlockWrite>{{0, true}, {0, false}};
        // 257 bytes spill one byte into block 1.
        QTest::newRow("257 bytes") << 257 << QList<TSimBlockWrite>{{0, true}, {1, false}, {0, false}};
    }
    void smallImages() {
        QFETCH(int, size);
        // The simulator starts in its bootloader, so no Connect is needed.
        TRig rig({}, true);
        const QByteArray image = RandomImage(size);
        rig.Update->ChooseFile(rig.WriteFile(image));
        QVERIFY(rig.Run());
        QVERIFY2(rig.Messages.last().startsWith(QStringLiteral("Firmwareaktualisierung nach")),
                 qPrintable(rig.Messages.join('\n')));
        QTEST(rig.Sim->Bootloader().Blocks(), "blocks");
        // Only the first size bytes are compared; the rest of the stored image is padding.
        QCOMPARE(rig.Sim->Bootloader().Image().left(size), image);
    }

    // Offline, the update neither asks the instrument nor waits for it: the bootloader is already there.
    void offlineStartGoesToThePort() {
        TRig rig({}, true);
        const QByteArray image = RandomImage(600);
        rig.Update->ChooseFile(rig.WriteFile(image));
        QVERIFY(rig.Run());
        QCOMPARE(rig.Host->Calls.mid(0, 3), (QStringList{"update state", "disconnect", "close"}));
        QCOMPARE(rig.Messages.value(2), QStringLiteral("Initialisiere QT552V3 für Aktualisierung"));
        // Nothing at all reached the instrument's command side, so no "SAR;" was sent.
        QCOMPARE(rig.SentLines(), QByteArray());
        QCOMPARE(rig.Sim->Bootloader().Image().left(600), image);
    }

    void bootloaderFaults_data() {
        QTest::addColumn<TSimBootFaults>("faults");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<int>>("written");
        // Same size, so the same bytes as the image bootloaderFaults writes; the checksum below
        // matches that file.
        const QByteArray image = RandomImage(3 * 256 + 10);
        TSimBootFaults nak;
        nak.NakBlock = 2;
        // Block 2 is refused and never recorded, so only 0 and 1 appear.
        QTest::newRow("refused block")
            << nak << QStringLiteral("Unbekannter Fehler aufgetreten") << QList<int>{0, 1};
        TSimBootFaults checksum;
        checksum.BadChecksum = true;
        const unsigned char sum = Checksum(image);
        QTest::newRow("wrong checksum")
            << checksum << QStringLiteral("Prüfsummenfehler: %1 != %2").arg(Hex2(sum + 1u), Hex2(sum))
            << QList<int>{0, 1, 2, 3, 0};
        TSimBootFaults silent;
        silent.SilentFromBlock = 3;
        // From block 3 on there is no answer, so blocks 0 to 2 are recorded.
        QTest::newRow("no answer after block 2")
            << silent << QStringLiteral("Zeitüberschreitung beim Empfang - Abbruch") << QList<int>{0, 1, 2};
    }
    void bootloaderFaults() {
        QFETCH(TSimBootFaults, faults);
        QFETCH(QList<int>, written);
        TRig rig(faults);
        QVERIFY(rig.Connect());
        rig.Update->ChooseFile(rig.WriteFile(RandomImage(3 * 256 + 10)));
        QVERIFY(rig.Run());
        QTEST(rig.Messages.last(), "message");
        QCOMPARE(rig.Colours.last(), QColor(255, 0, 0));
        QList<int> numbers;
        for (const TSimBlockWrite& block : rig.Sim->Bootloader().Blocks())
            numbers << block.Number;
        QCOMPARE(numbers, written);
        // No run sequence: the bootloader stays, the port is handed back all the same.
        QCOMPARE(rig.Sim->Bootloader().Runs(), 0);
        QVERIFY(rig.Sim->InBootloader());
        // However the transfer ends, the last three host calls hand the port back.
        QCOMPARE(rig.Host->Calls.mid(rig.Host->Calls.size() - 3),
                 (QStringList{"offline", "close", "restart"}));
        QVERIFY(!rig.Update->ControlsLocked() && !rig.Update->Transferring());
    }

    void noBootloaderTimesOut() {
        TSimBootFaults absent;
        absent.Absent = true;
        TRig rig(absent);
        QVERIFY(rig.Connect());
        rig.Host->ClockScale = 25; // 15 s in 0.6 s
        rig.Update->ChooseFile(rig.WriteFile(RandomImage(300)));
        // With the scaled clock the bootloader deadline passes well within 10 s of real time.
        QVERIFY(rig.Run(10000));
        QCOMPARE(rig.Messages.last(), QStringLiteral("Zeitüberschreitung beim Empfang - Abbruch"));
        // No bootloader port appeared, so there is no "port" or "open" call between the two
        // closes.
        QCOMPARE(rig.Host->Calls,
                 (QStringList{"update state", "disconnect", "close", "offline", "close", "restart"}));
        // After the restart the session finds the instrument again.
        QVERIFY(rig.Connect());
    }

    // Without a reply to "SAR;" the update goes on, and stops the link's orders and polling before it closes.
    void unansweredSwitchStopsTheLinkFirst() {
        TSimBootFaults absent;
        absent.Absent = true;
        TRig rig(absent);
        // An empty handler leaves "SAR" without a reply.
        rig.Sim->SetHandler("SAR", {});
        QVERIFY(rig.Connect());
        rig.Host->ClockScale = 25;
        rig.Update->ChooseFile(rig.WriteFile(RandomImage(300)));
        rig.Update->Start();
        // Step 45 is reached with the link still suspended and the supervisor idle, which the next
        // three checks confirm.
        QVERIFY(WaitUntil([&] { return rig.Update->Step() == 45; }, 5000));
        QCOMPARE(rig.Host->Calls, (QStringList{"update state", "disconnect", "close"}));
        QVERIFY(rig.Session->Link().TrafficSuspended());
        QCOMPARE(rig.Session->Supervisor().State(), TConnectionSupervisor::ssIdle);
        QVERIFY(WaitUntil([&] { return rig.Update->Idle(); }, 5000));
    }

    void switchReply() {
        TRig rig({}, true);
        rig.Update->ChooseFile(rig.WriteFile(RandomImage(300)));
        rig.OnlineWithoutTraffic(); // the "SAR;" goes nowhere
        rig.Update->Start();
        // Step 20 is where the update waits for the reply to "SAR;".
        QVERIFY(WaitUntil([&] { return rig.Update->Step() == 20; }, 2000));
        rig.Update->RXData(10, 1, QStringLiteral("TAH;0;")); // not the update's reply
        rig.Update->RXData(10, 1, QStringLiteral("TAR;1;")); // refused: wait for the deadline
        QCOMPARE(rig.Update->Step(), 20);
        // This reply is taken as the one awaited: the message follows and the step jumps to 100.
        rig.Update->RXData(14, 1, QStringLiteral("TAR;0;"));
        QCOMPARE(rig.Messages.last(), QStringLiteral("Keine gültige Kommunikation zu QT552V3"));
        QCOMPARE(rig.Update->Step(), 100);
        QVERIFY(WaitUntil([&] { return rig.Update->Idle(); }, 2000));
        QCOMPARE(rig.Messages.last(), QStringLiteral("Zeitüberschreitung beim Empfang - Abbruch"));
        // No disconnect or close of a link here, only the hand-back after the timeout.
        QCOMPARE(rig.Host->Calls, (QStringList{"update state", "offline", "close", "restart"}));

        // A reply that comes after its step is over changes nothing.
        rig.OnlineWithoutTraffic();
        rig.Update->Start();
        // Second run: the reply arrives once the step has moved on and must not send the update to
        // step 100.
        QVERIFY(WaitUntil([&] { return rig.Update->Step() >= 45; }, 2000));
        rig.Update->RXData(14, 1, QStringLiteral("TAR;0;"));
        QVERIFY(rig.Update->Step() != 100);
        QVERIFY(WaitUntil([&] { return rig.Update->Idle(); }, 10000));
        QVERIFY2(rig.Messages.last().startsWith(QStringLiteral("Firmwareaktualisierung nach")),
                 qPrintable(rig.Messages.join('\n')));
    }

    void cancelEndsTheBlockLoop() {
        TRig rig({}, true);
        rig.Sim->SetBaudRate(115200); // slow enough to cancel in the middle
        rig.Update->ChooseFile(rig.WriteFile(RandomImage(40 * 256)));
        // Replaces the rig's recorder, so Progress stays empty; Cancel is called from the first
        // change at 10 % or more.
        rig.Update->OnChanged = [&rig] {
            if (rig.Update->Progress() >= 10)
                rig.Update->Cancel();
        };
        QVERIFY(rig.Run());
        QVERIFY2(rig.Messages.last().startsWith(QStringLiteral("Firmwareaktualisierung nach")),
                 qPrintable(rig.Messages.join('\n')));
        const QList<TSimBlockWrite> blocks = rig.Sim->Bootloader().Blocks();
        // More than blank block 0 and one data block, and fewer than the image's 40 blocks.
        QVERIFY(blocks.size() > 2 && blocks.size() < 40);
        QCOMPARE(blocks.first(), (TSimBlockWrite{0, true}));
        // Block 0 is only written again at the end, so a cancelled loop ends on another block.
        QVERIFY(blocks.last().Number != 0);
        // The run sequence went out without the comparison; with block 0 blank the bootloader stays.
        QCOMPARE(rig.Sim->Bootloader().Runs(), 1);
        QVERIFY(rig.Sim->InBootloader());
    }

    void faultyFiles_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("messages");
        // No name, so ChooseFile is never called.
        QTest::newRow("no file chosen")
            << QByteArray() << QString() << QStringList{"Es ist keine Aktualisierungsdatei ausgewählt"};
        // A name without content: the file is chosen but never created.
        QTest::newRow("missing file")
            << QByteArray() << "missing.hex" << QStringList{"Firmwaredatei nicht vorhanden"};
        QTest::newRow("type 03") << QByteArray(":0400000300001234B3\r\n") << "fw.hex"
                                 << QStringList{"Prüfe Firmwaredatei",
                                                "HEX-Datei enthält nicht unterstütztes Feld: RECTYPE",
                                                "Firmwaredatei fehlerhaft"};
        QTest::newRow("empty line") << QByteArray("\r\n:00000001FF\r\n") << "fw.hex"
                                    << QStringList{"Prüfe Firmwaredatei", "Firmwaredatei fehlerhaft"};
    }
    void faultyFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        TRig rig;
        QVERIFY(rig.Connect());
        if (!name.isEmpty()) {
            const QString path = rig.Dir.filePath(name);
            if (!content.isEmpty()) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(content);
            }
            rig.Update->ChooseFile(path);
        }
        rig.Update->Start();
        // Drives one step at once, so the file check ends before Idle is tested without waiting.
        rig.Update->TimerEvent(0);
        QVERIFY(rig.Update->Idle());
        QTEST(rig.Messages, "messages");
        QCOMPARE(rig.Colours.last(), QColor(255, 0, 0));
        // Nothing reached the instrument or the link.
        RunFor(100);
        QCOMPARE(rig.SentLines().contains("SAR"), false);
        QCOMPARE(rig.Host->Calls, QStringList());
        QVERIFY(!rig.Update->ControlsLocked());
    }

    // An order already under way when the link is suspended is not retried into the port opened next.
    void suspendedOrderStaysOffTheNextPort() {
        TRig rig({}, false);
        // A short reply timeout, so the repeated attempt falls within the 1.5 s waited below.
        rig.Session->Link().CommThread()->SetReplyTimeout(1000);
        QVERIFY(rig.Connect());
        // From here the simulator gives no replies, so the order seen next is still under way when
        // the link is dropped.
        rig.Sim->SetNoReplyEvery(1);
        rig.Sim->ClearReceived();
        QVERIFY(WaitUntil([&] { return !rig.Sim->ReceivedLines().isEmpty(); }, 3000));
        rig.Host->Disconnect();
        rig.Sim->EnterBootloader();
        QVERIFY(WaitUntil([&] { return rig.Sim->InBootloader() && rig.Sim->IsPlugged(); }, 3000));
        QVERIFY(rig.Host->OpenPort(rig.Sim->PortName()));
        RunFor(1500); // past the order's second attempt
        QCOMPARE(rig.Sim->Bootloader().StrayBytes(), 0);
    }

    void chooserStart_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("fileName");
        const QString here = QDir::currentPath();
        const QString temp = QDir::tempPath();
        // Empty and two-character fields fall back to the given folder with no file name.
        QTest::newRow("empty") << QString() << "/start" << QString();
        QTest::newRow("two characters") << "ab"
                                        << "/start" << QString();
        QTest::newRow("existing folder") << temp + "/fw 1.hex" << temp << "fw 1.hex";
        QTest::newRow("missing folder") << "/nonexistent/dir/fw.hex"
                                        << "/start" << QString();
        // A bare name resolves against the current directory.
        QTest::newRow("bare name") << "fw.hex" << here << "fw.hex";
    }
    void chooserStart() {
        QFETCH(QString, field);
        // "/start" is the fallback folder the rows expect.
        const auto start = TFirmwareUpdate::ChooserStart(field, QStringLiteral("/start"));
        QTEST(start.Folder, "folder");
        QTEST(start.FileName, "fileName");
    }
};

// Test main without a GUI application.
QTEST_GUILESS_MAIN(TestFirmwareUpdate)
#include "test_firmwareupdate.moc"
