// The measurement data core against the simulated instrument over the real link: the directory walk,
// deletion, the file walk into the text export, the deadline question, aborting, and records lost on the
// line.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "datacommands.h"
#include "datatransfer.h"
#include "forwardinghost.h"
#include "qt552simulator.h"
#include "recordingview.h"
#include "session.h"
#include "settingsmanager.h"
#include "waituntil.h"

#include <memory>

namespace {

using TClock = TDataTransfer::TClock;
// Only a guard against a hanging test; no test asserts how long anything takes.
constexpr int Patience = 30000;

// Points the simulator and the session's discovery (in the rig) at the same private directory, and
// turns off State.Varying in the simulated state.
TSimOptions Options(const QString& deviceDir) {
    TSimOptions o;
    o.DeviceDir = deviceDir;
    o.State.Varying = false;
    return o;
}

// Builds a file that the directory lists with the given name and record count; every such file
// gets the same fixed date.
TSimDataFile File(const QByteArray& name, int records) {
    TSimDataFile f;
    f.Name = name;
    f.Records = records;
    f.Date = "01.12.2026";
    return f;
}

// The session as the core's host, with what the core sends on its way recorded.
class TSendRecorder : public TForwardingHost {
public:
    using TForwardingHost::TForwardingHost;
    // Every command the core hands to its host, in the order it was handed over. Tests compare the
    // whole list or count prefixes through SentCount, and clear it to watch only what follows.
    QStringList Sent;
    // Records first and then forwards, so the command still reaches the session and the simulator
    // answers it.
    void SendCommand(int sender, const QString& command, int tag) override {
        Sent.append(command);
        TForwardingHost::SendCommand(sender, command, tag);
    }
};

// The core as the session's client 9, over a simulated instrument found in a private device directory.
class TRig : public TDataTransferClient, public TSessionClient {
public:
    // Members are built in declaration order, so Dir exists before Sim reads its path. The
    // constructor returns only once the session is online and has read a serial number, because
    // the text export writes that number into its second heading line. A simulator that cannot
    // start, or a session that stays offline past Patience, ends the test run.
    TRig() : Sim(Options(Dir.path())) {
        Discovery.SetDeviceDir(Dir.path());
        if (!Sim.Start())
            qFatal("simulator: %s", qPrintable(Sim.ErrorText()));
        // The store behind the simulator's data commands; tests choose the instrument's files
        // through it before any walk starts.
        Store = RegisterDataCommands(Sim);
        Session.SetClient(TDataTransfer::ClientId, this);
        Session.Clients()[TDataTransfer::ClientId].isOpen = true;
        Session.Start();
        Session.ApplyConnectionSettings(true);
        if (!WaitUntil([&] { return Session.IsOnline() && !Session.Status().SerialNumber().isEmpty(); },
                       Patience))
            qFatal("the session did not go online");
        // Drops the messages from connecting, so tests that expect no messages see only what their
        // own calls caused.
        View.Messages.clear();
    }
    // Runs before any member is destroyed, so the session stops while the core, the host and the
    // view it uses still exist.
    ~TRig() override { Session.Stop(); }

    // The order of these members matters: Options reads Dir, the session needs View and Discovery,
    // the host needs the session, and the core needs the host and Now.
    QTemporaryDir Dir;
    TDeviceDiscovery Discovery;
    TQt552Simulator Sim;
    std::shared_ptr<TSimDataStore> Store;
    TRecordingView View;
    TSession Session{View, false, Discovery};
    TSendRecorder Host{Session};
    TClock::time_point Now = TClock::now(); // the core's clock: deadlines pass only when a test says so
    // The core reads the time only through this lambda, so its deadlines and reload times move
    // only when a test adds to Now.
    TDataTransfer Transfer{Host, *this, [this] { return Now; }};
    // Counts every reply handed to the core, directory and record replies alike; tests wait on it
    // relative to a count taken beforehand.
    int Replies = 0;
    // Called with the running reply count after the core has handled that reply, so a test can act
    // at an exact point of the exchange and read the core's state after it.
    std::function<void(int)> AfterReply;

    // TSessionClient
    void SetOnOffLine(bool online) override { Transfer.SetOnOffLine(online); }
    // Session ticks are what let the core notice, against Now, that a deadline or a reload time
    // has passed.
    void TimerEvent(int interval) override { Transfer.TimerEvent(interval); }
    // The core handles the reply before the count rises and AfterReply runs, so the callback sees
    // the state that this reply left.
    void RXData(int status, int tag, const QString& data) override {
        Transfer.RXData(status, tag, data);
        ++Replies;
        if (AfterReply)
            AfterReply(Replies);
    }

    // Every status text with its alarm flag, in the order shown.
    QList<QPair<QString, bool>> Status;
    // Mirrors the core's directory list: cleared when the core clears it and extended once for
    // each entry.
    QList<TDirEntry> Rows;
    // LoadDirectory waits for this count to rise; the directory tests read it to tell a finished
    // walk from one still reading.
    int WalksEnded = 0;
    bool LastWalkHadEntries = false;
    qint64 Progress = 0;
    qint64 ProgressMax = 0;
    // The answer to every save question; tests read the saved file from here, or check that it was
    // not created.
    std::optional<QString> SaveAs = Dir.filePath(QStringLiteral("out.csv"));

    void ShowStatus(const QString& text, bool alarm) override { Status.append({text, alarm}); }
    // Ignores the request and returns the same path each time.
    std::optional<QString> ChooseSaveFile(const TSaveRequest&) override { return SaveAs; }
    void DirectoryCleared() override { Rows.clear(); }
    void DirectoryEntryAdded(const TDirEntry& entry) override { Rows.append(entry); }
    void DirectoryWalkEnded(bool anyEntry) override {
        ++WalksEnded;
        LastWalkHadEntries = anyEntry;
    }
    void StateChanged() override {}
    void ProgressChanged(qint64 value, qint64 maximum) override {
        Progress = value;
        ProgressMax = maximum;
    }

    // An empty text when nothing has been shown yet, which the exportStart rows with an empty
    // status rely on; LastAlarm is then false.
    QString LastStatus() const { return Status.isEmpty() ? QString() : Status.last().first; }
    bool LastAlarm() const { return !Status.isEmpty() && Status.last().second; }
    // Counts recorded commands that start with prefix; for example, "GDR;1;" counts how many times
    // a file walk started from its first record, that is, its passes.
    int SentCount(const QString& prefix) const {
        int n = 0;
        for (const QString& c : Host.Sent)
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }

    // Takes the count before starting, so a walk that ended earlier does not count; returns false
    // if no walk ends within Patience.
    bool LoadDirectory() {
        const int before = WalksEnded;
        Transfer.LoadDirectory();
        return WaitUntil([&] { return WalksEnded > before; }, Patience);
    }
    bool WaitWalkEnd() {
        return WaitUntil([&] { return !Transfer.FileWalkRunning(); }, Patience);
    }
    // Lists the files and exports the one named name into a text file.
    bool ExportText(const QString& name) {
        // Fails if the directory walk times out, if no listed name matches exactly, if the core
        // refuses the export, or if the walk does not finish within Patience.
        if (!LoadDirectory())
            return false;
        for (const TDirEntry& e : Rows)
            if (e.Name == name)
                return Transfer.StartTextExport({e}) && WaitWalkEnd();
        return false;
    }
    QStringList SavedLines() const {
        // A missing or unreadable file gives an empty list, so a comparison against expected lines
        // then fails.
        QFile f(*SaveAs);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // A file ending in CR LF splits into one empty string too many, for example "a\r\nb\r\n"
        // into "a", "b" and "".
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        lines.removeLast(); // after the last CR LF
        return lines;
    }
    // The running numbers of the saved file (its first column, after the two heading lines).
    QList<int> SavedNumbers() const {
        QList<int> numbers;
        const QStringList lines = SavedLines();
        for (qsizetype i = 2; i < lines.size(); ++i)
            numbers.append(lines.at(i).section(u';', 0, 0).toInt());
        return numbers;
    }
};

// Both ends are included, so Numbers(1, 3) is {1, 2, 3}; a range with from above to gives an empty
// list.
QList<int> Numbers(int from, int to) {
    QList<int> n;
    for (int i = from; i <= to; ++i)
        n.append(i);
    return n;
}

// Record 'lost' of every walk is damaged on the line after the instrument has moved on: no pass ever
// brings it.
void LoseRecordAlways(TRig& rig, int lost) {
    // Replaces the simulator's record handler. Replies are still built by the store, and each time
    // the reply for record lost is built, including on every recovery pass, the simulator is told
    // to damage that outgoing reply.
    TQt552Simulator* sim = &rig.Sim;
    const std::shared_ptr<TSimDataStore> store = rig.Store;
    rig.Sim.SetHandler("GDR", [sim, store, lost](const TSimRequest& r) -> std::optional<QByteArray> {
        bool record = false;
        const QByteArray reply = store->RecordReply(r.Command, record);
        // The ';' after the number keeps record 17 from also matching 170 to 179, since "TDR;17;"
        // is not a prefix of "TDR;170;".
        if (record && reply.startsWith("TDR;" + QByteArray::number(lost) + ';'))
            sim->DamageNextReply();
        return reply;
    });
}

} // namespace

class TestDataTransfer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With no files, the first request is the only one: its end marker ends the walk without an
    // alarm, Load stays available and Files does not.
    void emptyInstrument() {
        TRig rig;
        rig.Store->SetFiles({});
        QVERIFY(rig.LoadDirectory());
        QCOMPARE(rig.Host.Sent, QStringList{"GDF;1"});
        QCOMPARE(rig.LastStatus(), QStringLiteral("Keine Messwertdateien vorhanden"));
        QVERIFY(rig.Rows.isEmpty());
        QVERIFY(!rig.LastWalkHadEntries);
        QVERIFY(rig.Transfer.Controls().Load);
        QVERIFY(!rig.Transfer.Controls().Files);
    }

    // Each request brings one entry or the end marker, so three files take four requests: one
    // GDF;1 and three GDF;0. The first row listed is MW000003.DAT, with the fields exactly as the
    // instrument gave them.
    void threeFiles() {
        TRig rig;
        rig.Store->SetFiles(DefaultDataFiles(3, 250));
        QVERIFY(rig.LoadDirectory());
        QCOMPARE(rig.Host.Sent, (QStringList{"GDF;1", "GDF;0", "GDF;0", "GDF;0"}));
        QCOMPARE(rig.LastStatus(), QStringLiteral("Messwertverzeichnis wurde eingelesen"));
        QCOMPARE(rig.Rows.size(), 3);
        QCOMPARE(rig.Rows.first().Name, QStringLiteral("MW000003.DAT"));
        QCOMPARE(rig.Rows.first().Records, QStringLiteral("250"));
        QCOMPARE(rig.Rows.first().Size, QStringLiteral("18024"));
        QCOMPARE(rig.Rows.first().Date, QStringLiteral("04.11.2026"));
        QVERIFY(rig.LastWalkHadEntries);
        QVERIFY(rig.Transfer.Controls().Files);
    }

    // How a directory walk ends when the instrument answers the first request with reply.
    void directoryEnd_data() {
        QTest::addColumn<QByteArray>("reply"); // empty: no valid reply at all
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("alarm");
        QTest::newRow("end marker") << QByteArray("TDF;0;") << "Keine Messwertdateien vorhanden" << false;
        QTest::newRow("negative marker")
            << QByteArray("TDF;-1;") << "Messwertverzeichnis konnte nicht gelesen werden" << true;
        QTest::newRow("marker not a number")
            << QByteArray("TDF;x;") << "Messwertverzeichnis konnte nicht gelesen werden" << true;
        QTest::newRow("no marker") << QByteArray("TDF") << "Messwertverzeichnis konnte nicht gelesen werden"
                                   << true;
        QTest::newRow("another reply, then the deadline")
            << QByteArray("TXX;1;") << "Messwertverzeichnis konnte nicht gelesen werden" << true;
    }
    // The walk ends either on the reply itself or, if it is still reading, only once Now passes
    // ReplyDeadline, which is why the test moves the clock just in that case.
    void directoryEnd() {
        QFETCH(QByteArray, reply);
        TRig rig;
        rig.Sim.SetHandler("GDF", [reply](const TSimRequest&) -> std::optional<QByteArray> { return reply; });
        rig.Transfer.LoadDirectory();
        QVERIFY(WaitUntil([&] { return rig.Replies == 1; }, Patience));
        // Lets 60 ms of events pass, so the core has acted on the reply before the test decides
        // whether the deadline is needed.
        RunFor(60);
        if (rig.WalksEnded == 0) {
            QCOMPARE(rig.Transfer.DirectoryState(), int(TDataTransfer::wsReading));
            // The extra millisecond puts Now strictly past the deadline.
            rig.Now += TDataTransfer::ReplyDeadline + std::chrono::milliseconds(1);
        }
        QVERIFY(WaitUntil([&] { return rig.WalksEnded == 1; }, Patience));
        QTEST(rig.LastStatus(), "status");
        QTEST(rig.LastAlarm(), "alarm");
        QCOMPARE(rig.Transfer.DirectoryState(), int(TDataTransfer::wsIdle));
    }

    // A walk started again while the first one's request is on its way lists every file once.
    void directoryRestart() {
        // The first walk is started without waiting; the rig's LoadDirectory starts a second one
        // while the first one's GDF;1 may still be on its way. Waiting for an empty link and
        // another 100 ms gives any late reply time to arrive, and three rows with two GDF;1 sent
        // show that the first walk's reply added nothing.
        TRig rig;
        rig.Store->SetFiles(DefaultDataFiles(3, 10));
        rig.Transfer.LoadDirectory();
        QVERIFY(rig.LoadDirectory());
        QVERIFY(WaitUntil([&] { return rig.Session.Link().OrderCount() == 0; }, Patience));
        RunFor(100);
        QCOMPARE(rig.Rows.size(), 3);
        QCOMPARE(rig.SentCount(QStringLiteral("GDF;1")), 2);
    }

    void deleteTwoFiles() {
        TRig rig;
        rig.Store->SetFiles(DefaultDataFiles(3, 10));
        QVERIFY(rig.LoadDirectory());
        // AfterReply records, after each reply, how far the scheduled reload lies ahead of Now:
        // 2000 ms after the first deletion's reply, 600 ms after the last.
        QList<qint64> reloadAfter; // ms after the reply
        rig.AfterReply = [&](int) {
            if (rig.Transfer.ReloadScheduled())
                reloadAfter.append(
                    std::chrono::duration_cast<std::chrono::milliseconds>(rig.Transfer.ReloadTime() - rig.Now)
                        .count());
        };
        rig.View.Answer = [](const TQuestion&) { return int(TQuestion::Yes); };
        rig.Host.Sent.clear();
        rig.Transfer.DeleteFiles({QStringLiteral("MW000001.DAT"), QStringLiteral("MW000003.DAT")});
        QCOMPARE(rig.View.Questions.size(), 1);
        QCOMPARE(
            rig.View.Questions.first().Text,
            QStringLiteral(
                "Wollen Sie die Messwertdateien\nMW000001.DAT\nMW000003.DAT\nim QT552V3 wirklich löschen?"));
        // After the Yes, one SDU command per name goes out in the given order within DeleteFiles,
        // before any reply.
        QCOMPARE(rig.Host.Sent, (QStringList{"SDU;MW000001.DAT", "SDU;MW000003.DAT"}));
        QVERIFY(WaitUntil([&] { return reloadAfter.size() == 2; }, Patience));
        QCOMPARE(reloadAfter, (QList<qint64>{2000, 600}));
        QCOMPARE(rig.LastStatus(), QStringLiteral("Eine Datei wurde gelöscht"));
        // The reload comes when its time has passed, and the list follows the instrument.
        RunFor(60);
        QCOMPARE(rig.SentCount(QStringLiteral("GDF")), 0);
        // Moving Now by ReloadAfterLast reaches the reload time; the second walk then lists only
        // the file that was not deleted.
        rig.Now += TDataTransfer::ReloadAfterLast;
        QVERIFY(WaitUntil([&] { return rig.WalksEnded == 2; }, Patience));
        QCOMPARE(rig.Rows.size(), 1);
        QCOMPARE(rig.Rows.first().Name, QStringLiteral("MW000002.DAT"));
    }

    // An empty names list stands for DeleteAllFiles, which sends SDA;255. One name gets the
    // singular question, and a No sends nothing.
    void deleteQuestions_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("one, yes") << QStringList{"MW000002.DAT"} << int(TQuestion::Yes)
                                  << "Wollen Sie die Messwertdatei MW000002.DAT im QT552V3 wirklich löschen?"
                                  << QStringList{"SDU;MW000002.DAT"};
        QTest::newRow("one, no") << QStringList{"MW000002.DAT"} << int(TQuestion::No)
                                 << "Wollen Sie die Messwertdatei MW000002.DAT im QT552V3 wirklich löschen?"
                                 << QStringList{};
        QTest::newRow("all, yes") << QStringList{} << int(TQuestion::Yes)
                                  << "Wollen Sie wirklich alle Messwertdateien im QT552V3 löschen?"
                                  << QStringList{"SDA;255"};
        QTest::newRow("all, no") << QStringList{} << int(TQuestion::No)
                                 << "Wollen Sie wirklich alle Messwertdateien im QT552V3 löschen?"
                                 << QStringList{};
    }
    // When something was sent, the status is checked only once a reload is scheduled, that is,
    // after the instrument's reply has been handled.
    void deleteQuestions() {
        QFETCH(QStringList, names);
        QFETCH(int, answer);
        QFETCH(QStringList, sent);
        TRig rig;
        rig.View.Answer = [answer](const TQuestion&) { return answer; };
        if (names.isEmpty())
            rig.Transfer.DeleteAllFiles();
        else
            rig.Transfer.DeleteFiles(names);
        QCOMPARE(rig.View.Questions.size(), 1);
        QTEST(rig.View.Questions.first().Text, "question");
        QCOMPARE(rig.Host.Sent, sent);
        if (sent.isEmpty())
            return;
        QVERIFY(WaitUntil([&] { return rig.Transfer.ReloadScheduled(); }, Patience));
        QCOMPARE(rig.LastStatus(), names.isEmpty() ? QStringLiteral("3 Dateien wurden gelöscht")
                                                   : QStringLiteral("Eine Datei wurde gelöscht"));
    }

    // A name that would carry a line end into a command is never sent back to the instrument.
    void controlCharacterNames() {
        // The name carries CR LF followed by a second command. Neither deletion nor export sends
        // anything or asks a question, and the status shows the control characters as <13><10>
        // with an alarm.
        TRig rig;
        rig.View.Answer = [](const TQuestion&) { return int(TQuestion::Yes); };
        const QString name = QStringLiteral("X\r\nSDA;255");
        rig.Transfer.DeleteFiles({name});
        QVERIFY(!rig.Transfer.StartTextExport({TDirEntry{name, QStringLiteral("5"), {}, {}}}));
        QVERIFY(rig.Host.Sent.isEmpty());
        QVERIFY(rig.View.Questions.isEmpty());
        QCOMPARE(rig.Status.last(),
                 qMakePair(QStringLiteral("Ungültiger Dateiname im QT552V3: X<13><10>SDA;255"), true));
    }

    // Each row is refused: no field selected, several files, no file, a record count that is not a
    // number, or a blank name. The last two are refused without any status text.
    void exportStart_data() {
        QTest::addColumn<bool>("fields");
        QTest::addColumn<QStringList>("rows"); // "name|records"
        QTest::addColumn<QString>("status");   // empty: nothing shown, nothing started
        QTest::newRow("no field") << false << QStringList{"A|5"}
                                  << "Keine Felder ausgewählt - Auslesen nicht möglich";
        QTest::newRow("two files") << true << QStringList{"A|5", "B|5"}
                                   << "Die Mehrfachselektion von Dateien zum Exportieren ist nicht möglich";
        QTest::newRow("no file") << true << QStringList{} << "Keine Datei zum Auslesen ausgewählt";
        QTest::newRow("count not a number") << true << QStringList{"A|many"} << "";
        QTest::newRow("blank name") << true << QStringList{"  |5"} << "";
    }
    void exportStart() {
        QFETCH(bool, fields);
        QFETCH(QStringList, rows);
        TRig rig;
        // fill sets every field to the same value, so false leaves none selected.
        TFieldSelection selection{};
        selection.fill(fields);
        rig.Transfer.Decoder().SetSelection(selection);
        QList<TDirEntry> selected;
        for (const QString& row : rows)
            selected.append({row.section(u'|', 0, 0), row.section(u'|', 1, 1), {}, {}});
        QVERIFY(!rig.Transfer.StartTextExport(selected));
        QVERIFY(rig.Host.Sent.isEmpty());
        QVERIFY(!rig.Transfer.FileWalkRunning());
        QTEST(rig.LastStatus(), "status");
        // Whatever status a refusal shows is an alarm; a silent refusal shows none.
        QCOMPARE(rig.LastAlarm(), !rig.LastStatus().isEmpty());
    }

    void textExport() {
        // One GDR;1 and 250 GDR;0 requests for 250 records, one request more than there are
        // records. The progress ends at 250 of 250.
        TRig rig;
        rig.Store->SetFiles(DefaultDataFiles(2, 250));
        QVERIFY(rig.ExportText(QStringLiteral("MW000002.DAT")));
        QCOMPARE(rig.LastStatus(), QStringLiteral("Daten gespeichert"));
        QCOMPARE(rig.SentCount(QStringLiteral("GDR;1;MW000002.DAT")), 1);
        QCOMPARE(rig.SentCount(QStringLiteral("GDR;0;MW000002.DAT")), 250);
        QCOMPARE(rig.Progress, 250);
        QCOMPARE(rig.ProgressMax, 250);
        const QStringList lines = rig.SavedLines();
        // Two heading lines and one line per record: 2 + 250 = 252.
        QCOMPARE(lines.size(), 252);
        QCOMPARE(lines.at(0), QStringLiteral("QT552V3-Steuersoftware Ventrolab Version 0.1.0"));
        QCOMPARE(lines.at(1), QStringLiteral("QT552V3-Seriennr.: 552V3-0417"));
        QCOMPARE(lines.at(2),
                 QStringLiteral("1;Date;Time;NegMin;NegAvg;NegMax;PosMin;PosAvg;PosMax;Enabled;State;"
                                "Temp;Hum;Pressure"));
        QVERIFY(lines.at(3).startsWith(QStringLiteral("2;03.11.2026;08:00:00;")));
        QCOMPARE(rig.SavedNumbers(), Numbers(1, 250));
        // A clean export writes no messages.
        QVERIFY(rig.View.Messages.isEmpty());
    }

    // Records whose reply was damaged after the instrument had moved on are fetched again; the file holds
    // every record in order, and the messages say what happened.
    void damagedReplies_data() {
        // Each row passes every and first to DamagedRecord. A period of 100000 damages only the
        // record at first within a 250-record file, while 7 and 0 damage a record at regular
        // intervals. Where recovered holds, the test expects a second pass and a message about the
        // lost record; the header row expects neither.
        QTest::addColumn<int>("every");
        QTest::addColumn<int>("first");
        QTest::addColumn<bool>("recovered");
        QTest::newRow("every 7th record") << 7 << 0 << true;
        QTest::newRow("the first data record") << 100000 << 2 << true;
        QTest::newRow("the last record") << 100000 << 250 << true;
        // Its retry is "GDR;1;" again, which starts the file over: nothing is lost.
        QTest::newRow("the header record") << 100000 << 1 << false;
    }
    void damagedReplies() {
        QFETCH(int, every);
        QFETCH(int, first);
        QFETCH(bool, recovered);
        TRig rig;
        rig.Store->SetFiles(DefaultDataFiles(1, 250));
        TSimFaults faults = rig.Sim.Faults();
        faults.DamagedRecord = {every, first};
        rig.Sim.SetFaults(faults);
        QVERIFY(rig.ExportText(QStringLiteral("MW000001.DAT")));
        QCOMPARE(rig.SavedNumbers(), Numbers(1, 250));
        QCOMPARE(rig.LastStatus(), QStringLiteral("Daten gespeichert"));
        // More than one "GDR;1;" means the file was walked again to fetch what was lost.
        QCOMPARE(rig.SentCount(QStringLiteral("GDR;1;")) > 1, recovered);
        const QString told = rig.View.Messages.join(u'\n');
        QCOMPARE(told.contains(QStringLiteral("bei der Übertragung verloren")), recovered);
        QVERIFY(!told.contains(QStringLiteral("ALARM")));
        // A lost last record gives exactly one message, naming record 250.
        if (first == 250)
            QCOMPARE(rig.View.Messages,
                     QStringList{"Datei MW000001.DAT: Datensatz 250 ging bei der Übertragung "
                                 "verloren und wurde erneut gelesen"});
    }

    // A record that no pass brings is named, in the status line and the system messages, and the file is
    // saved without it, never as if nothing had happened.
    void unrecoverableRecord() {
        // Record 17 fails on the first pass and on each of MaxRecoveryPasses further passes. The
        // file is saved with 249 records, the gap is reported as the range 17 to 17, and neither
        // the status nor the messages ever claim a complete save.
        TRig rig;
        rig.Store->SetFiles(DefaultDataFiles(1, 250));
        LoseRecordAlways(rig, 17);
        QVERIFY(rig.ExportText(QStringLiteral("MW000001.DAT")));
        QList<int> expected = Numbers(1, 250);
        expected.removeOne(17);
        QCOMPARE(rig.SavedNumbers(), expected);
        QCOMPARE(rig.SentCount(QStringLiteral("GDR;1;")), 1 + TDataTransfer::MaxRecoveryPasses);
        const QString missing = QStringLiteral("Datei MW000001.DAT: Datensatz 17 fehlt und konnte auch durch "
                                               "erneutes Lesen nicht geholt werden");
        QVERIFY(rig.View.Messages.contains(QStringLiteral("ALARM: ") + missing));
        QVERIFY(rig.Status.contains(qMakePair(missing, true)));
        QVERIFY(rig.Transfer.LastWalkResult());
        QCOMPARE(rig.Transfer.LastWalkResult()->Missing, (QList<TNumberRange>{{17, 17}}));
        QCOMPARE(rig.Transfer.LastWalkResult()->Records, 249);
        QCOMPARE(rig.Status.last(),
                 qMakePair(QStringLiteral("Daten unvollständig gespeichert: Datensatz 17 fehlt"), true));
        for (const auto& s : rig.Status)
            QVERIFY(s.first != QStringLiteral("Daten gespeichert"));
    }

    // The directory's count differs from what the file holds. Fewer records: one more pass shows that the
    // file has no more, and the numbers are named. More: the instrument went on recording, nothing is lost.
    void announcedCount_data() {
        // Fewer: the file ends at 20 while the directory says 23, so one extra pass (two in all)
        // finds no more and names 21 to 23 as one range. More: 12 records against an announced 10
        // take a single pass and give only a note without an alarm.
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("announced");
        QTest::addColumn<int>("passes");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<QString>("message");
        QTest::newRow("fewer")
            << 20 << 23 << 2 << "Daten unvollständig gespeichert: Datensätze 21-23 fehlen" << true
            << "ALARM: Datei F.DAT: Datensätze 21-23 fehlen und konnten auch durch erneutes Lesen "
               "nicht geholt werden";
        QTest::newRow("more") << 12 << 10 << 1 << "Daten gespeichert" << false
                              << "Datei F.DAT: 12 Datensätze gelesen, das Verzeichnis nannte 10";
    }
    void announcedCount() {
        QFETCH(int, records);
        QFETCH(int, announced);
        TRig rig;
        // Announced changes only the count the directory shows; the saved numbers still run from 1
        // to records.
        TSimDataFile file = File("F.DAT", records);
        file.Announced = announced;
        rig.Store->SetFiles({file});
        QVERIFY(rig.ExportText(QStringLiteral("F.DAT")));
        QCOMPARE(rig.SavedNumbers(), Numbers(1, records));
        QTEST(rig.SentCount(QStringLiteral("GDR;1;")), "passes");
        QTEST(rig.LastStatus(), "status");
        QTEST(rig.LastAlarm(), "alarm");
        QTEST(rig.View.Messages.join(u'\n'), "message");
    }

    // A repeated record is taken once and said.
    void repeatedRecord() {
        TRig rig;
        rig.Store->SetFiles({File("REP.DAT", 6)});
        // The handler is not mutable, so its state lives behind shared pointers that every call
        // and every copy of the handler share.
        const std::shared_ptr<TSimDataStore> store = rig.Store;
        // Record 3 goes out a second time in place of record 4, which the next request brings.
        auto again = std::make_shared<QByteArray>();
        // Once record 3 has been built, it is kept and state becomes 1. The next request then gets
        // the copy without calling the store, and state 2 returns the handler to the store for
        // every later request.
        auto state = std::make_shared<int>(0); // 0 before record 3, 1 repeat it next, 2 done
        rig.Sim.SetHandler("GDR", [store, again, state](const TSimRequest& r) -> std::optional<QByteArray> {
            if (*state == 1) {
                *state = 2;
                return *again;
            }
            bool record = false;
            const QByteArray reply = store->RecordReply(r.Command, record);
            if (*state == 0 && reply.startsWith("TDR;3;")) {
                *again = reply;
                *state = 1;
            }
            return reply;
        });
        QVERIFY(rig.ExportText(QStringLiteral("REP.DAT")));
        QCOMPARE(rig.SavedNumbers(), Numbers(1, 6));
        QVERIFY(rig.View.Messages.contains(
            QStringLiteral("Datei REP.DAT: Datensatz 3 kam doppelt und wurde einmal übernommen")));
    }

    // No reply in time: the question comes once however many ticks pass while it is open; Retry asks for
    // the next record of the same file, Abort ends the export.
    void deadline_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("retry") << int(TQuestion::Retry);
        QTest::newRow("abort") << int(TQuestion::Abort);
    }
    void deadline() {
        QFETCH(int, answer);
        TRig rig;
        // The first request after the export starts is GDR;1 and the next two are GDR;0; the
        // fourth gets "TDR;?;", an answer the walk cannot use, so the core keeps waiting on that
        // record.
        rig.Store->SetFiles({File("SLOW.DAT", 8)});
        const std::shared_ptr<TSimDataStore> store = rig.Store;
        auto requests = std::make_shared<int>(0);
        // The fourth request gets a reply the walk cannot use; the instrument has not moved on.
        rig.Sim.SetHandler("GDR", [store, requests](const TSimRequest& r) -> std::optional<QByteArray> {
            if (++*requests == 4)
                return QByteArray("TDR;?;");
            bool record = false;
            return store->RecordReply(r.Command, record);
        });
        // While the question is open, three ticks and 60 ms of events run, to show they raise no
        // second question. The answer counts only if its button is offered; otherwise 0 is
        // returned.
        rig.View.Answer = [&](const TQuestion& q) {
            for (int i = 0; i < 3; ++i)
                rig.Transfer.TimerEvent(0);
            RunFor(60);
            return q.Buttons & answer ? answer : 0;
        };
        QVERIFY(rig.LoadDirectory());
        const int before = rig.Replies;
        QVERIFY(rig.Transfer.StartTextExport({rig.Rows.first()}));
        QVERIFY(WaitUntil([&] { return rig.Replies == before + 4; }, Patience));
        RunFor(60);
        // No question comes while Now stays before the deadline.
        QVERIFY(rig.View.Questions.isEmpty());
        QCOMPARE(rig.Host.Sent.last(), QStringLiteral("GDR;0;SLOW.DAT"));
        // The index of the first command sent after the question.
        const int sent = int(rig.Host.Sent.size());
        rig.Now += TDataTransfer::ReplyDeadline + std::chrono::milliseconds(1);
        QVERIFY(rig.WaitWalkEnd());
        QCOMPARE(rig.View.Questions.size(), 1);
        QCOMPARE(rig.View.Questions.first().Text,
                 QStringLiteral("QT552V3 antwortet nicht.\nDaten erneut anfordern?"));
        QCOMPARE(rig.View.Questions.first().Buttons, TQuestion::Abort | TQuestion::Retry);
        if (answer == TQuestion::Retry) {
            // Retry asks again for the record that got no usable answer, then goes on to a
            // complete file of 8 records.
            QCOMPARE(rig.Host.Sent.at(sent), QStringLiteral("GDR;0;SLOW.DAT"));
            QVERIFY(rig.Status.contains(
                qMakePair(QStringLiteral("Auslesen der Messwerte wird fortgesetzt"), false)));
            QCOMPARE(rig.SavedNumbers(), Numbers(1, 8));
            QCOMPARE(rig.LastStatus(), QStringLiteral("Daten gespeichert"));
        } else {
            // Abort sends nothing more and saves no file.
            QCOMPARE(rig.Host.Sent.size(), sent);
            QCOMPARE(rig.Status.last(), qMakePair(QStringLiteral("Exportfunktion abgebrochen"), true));
            QVERIFY(!QFile::exists(*rig.SaveAs));
        }
    }

    // The abort button stops the walk at the next record; losing the link stops it at once.
    void abort_data() {
        QTest::addColumn<bool>("linkLost");
        QTest::newRow("abort button") << false;
        QTest::newRow("link lost") << true;
    }
    void abort() {
        QFETCH(bool, linkLost);
        TRig rig;
        rig.Store->SetFiles({File("LONG.DAT", 200)});
        QVERIFY(rig.LoadDirectory());
        const int start = rig.Replies;
        // At the export's fifth reply, the test either presses abort or takes the link away, from
        // inside the reply handling.
        rig.AfterReply = [&](int replies) {
            if (replies != start + 5)
                return;
            if (linkLost)
                rig.Transfer.SetOnOffLine(false);
            else
                rig.Transfer.Abort();
        };
        QVERIFY(rig.Transfer.StartTextExport({rig.Rows.first()}));
        QVERIFY(rig.WaitWalkEnd());
        QCOMPARE(rig.Status.last(), qMakePair(QStringLiteral("Exportfunktion abgebrochen"), true));
        // Six GDR requests in both cases: the sixth had already gone out.
        QCOMPARE(rig.SentCount(QStringLiteral("GDR;")), 6);
        // Abort still takes the sixth reply before stopping, giving 6 lines; a lost link stops at
        // once at 5. Only the abort case leaves Files enabled.
        QCOMPARE(rig.Transfer.LineCounter(), linkLost ? 5 : 6);
        QVERIFY(!QFile::exists(*rig.SaveAs));
        QCOMPARE(rig.Transfer.Controls().Files, !linkLost);
    }

    // A walk started while the previous one's request is still on its way takes none of its replies.
    void staleRecordReply() {
        // The export of A starts, and the link then goes down and up with one tick between, while
        // A's request may still be on its way. B's export must then take none of A's replies: 30
        // requests for B, no messages, and a file of 2 heading lines and 30 records.
        TRig rig;
        TSimDataFile a = File("A.DAT", 30), b = File("B.DAT", 30);
        rig.Store->SetFiles({a, b});
        QVERIFY(rig.LoadDirectory());
        QVERIFY(rig.Transfer.StartTextExport({rig.Rows.at(0)}));
        rig.Transfer.SetOnOffLine(false);
        rig.Transfer.TimerEvent(0);
        rig.Transfer.SetOnOffLine(true);
        QVERIFY(rig.Transfer.StartTextExport({rig.Rows.at(1)}));
        QVERIFY(rig.WaitWalkEnd());
        QCOMPARE(rig.LastStatus(), QStringLiteral("Daten gespeichert"));
        QCOMPARE(rig.SentCount(QStringLiteral("GDR;0;B.DAT")), 30);
        QVERIFY(rig.View.Messages.isEmpty());
        const QStringList lines = rig.SavedLines();
        QCOMPARE(lines.size(), 32);
        TRecordDecoder decoder;
        for (int n = 1; n <= 30; ++n)
            QCOMPARE(lines.at(n + 1), decoder.Decode(QString::fromLatin1(SimRecordText(b, n))));
    }
};

QTEST_GUILESS_MAIN(TestDataTransfer)
#include "test_datatransfer.moc"
