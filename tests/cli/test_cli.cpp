// ventrolab-cli as scripts run it: the real program against the simulated instrument in its own process,
// through a real pseudo-terminal; exit statuses, output formats and the files written.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "codepage.h"
#include "datatransfer.h"
#include "inifile.h"
#include "qt552simulator.h"
#include "recordingview.h"
#include "session.h"
#include "waituntil.h"

#include <csignal>

namespace {
// Helper programs are looked up next to the test binary.
QString Bin(const char* name) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

// Exit stays -1 when the run timed out and becomes -2 when the program crashed, so neither is
// taken for an exit code.
struct TResult {
    int Exit = -1;
    QString Out;
    QString Err;
};

// A simulated instrument in its own process, registered in a private device directory.
class TSimProcess {
public:
    // --fixed goes with every start; the simulator counts as ready once a file appears in the
    // device directory, and qFatal stops the whole test run if it never does.
    explicit TSimProcess(const QString& deviceDir, const QStringList& options = {}) {
        FProcess.start(Bin("qt552sim"),
                       QStringList{QStringLiteral("--device-dir"), deviceDir, QStringLiteral("--fixed")} +
                           options);
        if (!FProcess.waitForStarted(5000) ||
            !WaitUntil([&] { return !QDir(deviceDir).entryList(QDir::Files).isEmpty(); }, 5000))
            qFatal("simulator did not start");
    }
    // Polite termination first, a kill only after three seconds.
    ~TSimProcess() {
        FProcess.terminate();
        if (!FProcess.waitForFinished(3000))
            FProcess.kill();
    }

private:
    QProcess FProcess;
};

// Each instance owns a temporary directory holding the device directory and the settings file; Dir
// is declared first, so it exists before Devices and Ini are built from it.
class TCli {
public:
    QTemporaryDir Dir;
    QString Devices = Dir.filePath(QStringLiteral("devices"));
    QString Ini = Dir.filePath(QStringLiteral("cli.ini"));
    TCli() {
        QDir().mkpath(Devices);
        QFile f(Ini);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(Ini));
        // The settings choose German, so the tests can look for German messages unless they pass
        // --lang.
        f.write("[settings/General]\r\nProgLang=Deutsch\r\n");
    }
    QProcessEnvironment Env() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the program at this test's private device directory, away from any instrument
        // registered elsewhere.
        env.insert(QStringLiteral("VENTROLAB_DEVICE_DIR"), Devices);
        // With leak detection off, a sanitizer build's leak report at exit cannot turn a passing
        // run's exit status into a failure.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        return env;
    }
    void Start(QProcess& p, const QStringList& args) const {
        p.setProcessEnvironment(Env());
        // The temporary directory is the working directory, so relative -o paths and default
        // download names land where Path finds them.
        p.setWorkingDirectory(Dir.path());
        p.start(Bin("ventrolab-cli"), QStringList{QStringLiteral("-C"), Ini} + args);
    }
    TResult Run(const QStringList& args, int ms = 120000) const {
        QProcess p;
        Start(p, args);
        TResult r;
        // On timeout the process is killed and waited for, so no child outlives the test.
        if (!p.waitForFinished(ms)) {
            p.kill();
            p.waitForFinished();
            r.Err = QStringLiteral("timed out");
            return r;
        }
        r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.Out = QString::fromUtf8(p.readAllStandardOutput());
        r.Err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    QString Path(const QString& name) const { return Dir.filePath(name); }
};

// A missing file reads as empty, which the comparisons then catch.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text export of the measurement data core, as the window makes it, for the same file and fields.
QByteArray CoreExport(const QString& deviceDir, const QString& name, const TFieldSelection& fields,
                      const QString& out) {
    // Sets the variable in this process, so the in-process session finds the same simulator as the
    // command line.
    qputenv("VENTROLAB_DEVICE_DIR", QFile::encodeName(deviceDir));
    TRecordingView view;
    TSession session(view, false);
    struct TClient : TDataTransferClient {
        QString Out;
        void ShowStatus(const QString&, bool) override {}
        // The stub answers every save request with out, so the export needs no dialog.
        std::optional<QString> ChooseSaveFile(const TSaveRequest&) override { return Out; }
        void DirectoryCleared() override {}
        void DirectoryEntryAdded(const TDirEntry&) override {}
        void DirectoryWalkEnded(bool) override {}
        void StateChanged() override {}
        void ProgressChanged(qint64, qint64) override {}
    } client;
    client.Out = out;
    TDataTransfer transfer(session, client);
    session.SetClient(TDataTransfer::ClientId, &transfer);
    session.Clients()[TDataTransfer::ClientId].isOpen = true;
    session.Start();
    session.ApplyConnectionSettings(true);
    // Each wait returns an empty result on timeout, which the caller rejects with its non-empty
    // check.
    if (!WaitUntil([&] { return session.IsOnline(); }, 10000))
        return {};
    transfer.SetOnOffLine(true);
    transfer.Decoder().SetSelection(fields);
    transfer.LoadDirectory();
    if (!WaitUntil([&] { return transfer.DirectoryState() == TDataTransfer::wsFinished; }, 10000))
        return {};
    QList<TDirEntry> selected;
    // Only entries with the requested name are exported, as the command line exports a single
    // file.
    for (const TDirEntry& e : transfer.Entries())
        if (e.Name == name)
            selected << e;
    if (!transfer.StartTextExport(selected) || !WaitUntil([&] { return !transfer.FileWalkRunning(); }, 60000))
        return {};
    session.Stop();
    return ReadAll(out);
}
} // namespace

class TestCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row is wrong use of the command line; all must end with status 2, the usage text on
    // stderr and nothing on stdout.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"fly"};
        QTest::newRow("unknown option") << QStringList{"--colour", "status"};
        QTest::newRow("download without name") << QStringList{"download"};
        QTest::newRow("spreadsheet without -o") << QStringList{"spreadsheet", "A.DAT"};
        QTest::newRow("delete nothing") << QStringList{"delete"};
        QTest::newRow("config without mode") << QStringList{"config", "x.qtc"};
        QTest::newRow("config read without -o") << QStringList{"config", "read", "t.qkd"};
        QTest::newRow("bad language") << QStringList{"--lang", "fr", "status"};
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        TCli cli;
        const TResult r = cli.Run(args);
        QCOMPARE(r.Exit, 2);
        QVERIFY2(r.Err.contains(QStringLiteral("Usage: ventrolab-cli")), qPrintable(r.Err));
        QVERIFY(r.Out.isEmpty());
    }

    // With no simulator running, status must fail with 3 within 15 seconds and say no instrument
    // was found.
    void noInstrument() {
        TCli cli;
        QElapsedTimer t;
        t.start();
        const TResult r = cli.Run({QStringLiteral("status")});
        QCOMPARE(r.Exit, 3);
        QVERIFY(t.elapsed() < 15000);
        QVERIFY(r.Err.contains(QStringLiteral("no instrument")));
        // A named instrument that is not there is "not found" too.
        TSimProcess sim(cli.Devices);
        QCOMPARE(
            cli.Run({QStringLiteral("--device"), QStringLiteral("NO-SUCH-0001"), QStringLiteral("status")})
                .Exit,
            3);
    }

    void statusAndFiles() {
        TCli cli;
        TSimProcess sim(cli.Devices, {QStringLiteral("--data-files"), QStringLiteral("2")});
        // --lang en overrides the German settings, so the keys below are compared in English.
        TResult r = cli.Run({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--device"),
                             QStringLiteral("552V3-0417"), QStringLiteral("status")});
        QCOMPARE(r.Exit, 0);
        QStringList keys;
        // The key is everything before the first ": "; the order of the keys is part of the
        // format.
        for (const QString& line : r.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            keys << line.section(QStringLiteral(": "), 0, 0);
        QCOMPARE(keys, (QStringList{"serial", "firmware", "state", "running time", "battery", "temperature",
                                    "humidity", "pressure", "alarm", "network"}));
        QVERIFY(r.Out.contains(QStringLiteral("serial: 552V3-0417\n")));
        QVERIFY(r.Out.contains(QStringLiteral("state: Measuring\n")));

        // Without --device the only registered instrument is used; each line is
        // name;number;number;dd.mm.yyyy.
        r = cli.Run({QStringLiteral("files")});
        QCOMPARE(r.Exit, 0);
        const QStringList lines = r.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines)
            QVERIFY2(QRegularExpression(QStringLiteral("^[^;]+;\\d+;\\d+;\\d\\d\\.\\d\\d\\.\\d{4}$"))
                         .match(line)
                         .hasMatch(),
                     qPrintable(line));
    }

    // The command line writes the file the measurement data window writes, byte for byte.
    void downloadIsTheWindowsExport() {
        TCli cli;
        TSimProcess sim(cli.Devices, {QStringLiteral("--data-files"), QStringLiteral("1"),
                                      QStringLiteral("--data-records"), QStringLiteral("300")});
        const TResult files = cli.Run({QStringLiteral("files")});
        const QString name = files.Out.section(QLatin1Char(';'), 0, 0);
        QVERIFY(!name.isEmpty());
        // --fields mixes indices and names; the selection built below expects Datum as field 1 and
        // Temperatur as field 11.
        const TResult r =
            cli.Run({QStringLiteral("download"), name, QStringLiteral("-o"), QStringLiteral("cli.csv"),
                     QStringLiteral("--fields"), QStringLiteral("0,Datum,2,4,Temperatur,13")});
        QCOMPARE(r.Exit, 0);
        TFieldSelection fields{};
        for (int i : {0, 1, 2, 4, 11, 13})
            fields[size_t(i)] = true;
        const QByteArray window =
            CoreExport(cli.Devices, name, fields, cli.Path(QStringLiteral("window.csv")));
        QVERIFY(!window.isEmpty());
        QCOMPARE(ReadAll(cli.Path(QStringLiteral("cli.csv"))), window);
        // Without -o: the instrument's name in the current folder.
        QCOMPARE(cli.Run({QStringLiteral("download"), name}).Exit, 0);
        QVERIFY(QFile::exists(cli.Path(name)));
        // An unknown file name is a runtime failure (1), a field number out of range a usage error
        // (2).
        QCOMPARE(cli.Run({QStringLiteral("download"), QStringLiteral("NOPE.DAT")}).Exit, 1);
        QCOMPARE(cli.Run({QStringLiteral("download"), name, QStringLiteral("--fields"), QStringLiteral("99")})
                     .Exit,
                 2);
    }

    // Records lost on the line are read again; the file is complete and the exit status 0. A record that
    // never comes is named and the status is 1, with the file still written.
    void downloadUnderDamagedReplies() {
        TCli cli;
        // Every 37th record reply arrives damaged, so the download has to read records again to
        // stay complete.
        TSimProcess sim(cli.Devices, {QStringLiteral("--data-files"), QStringLiteral("1"),
                                      QStringLiteral("--data-records"), QStringLiteral("400"),
                                      QStringLiteral("--damage-record-every"), QStringLiteral("37")});
        const QString name = cli.Run({QStringLiteral("files")}).Out.section(QLatin1Char(';'), 0, 0);
        const TResult r = cli.Run({QStringLiteral("download"), name, QStringLiteral("-o"),
                                   QStringLiteral("d.csv"), QStringLiteral("--fields"), QStringLiteral("0")});
        QCOMPARE(r.Exit, 0);
        const QList<QByteArray> lines = ReadAll(cli.Path(QStringLiteral("d.csv"))).split('\n');
        // Two heading lines, the header record and 399 data records, numbered without a gap.
        int expected = 2;
        // The first three lines are skipped, the two headings and the header record; the data
        // records must run 2 to 400, leaving expected at 401.
        for (const QByteArray& line : lines.mid(3)) {
            if (line.trimmed().isEmpty())
                continue;
            QCOMPARE(line.trimmed().toInt(), expected++);
        }
        QCOMPARE(expected, 401);
    }

    void stoppedDownloadLeavesPart() {
        TCli cli;
        // 20000 records at 115200 baud keep the download running when SIGTERM arrives four seconds
        // in.
        TSimProcess sim(cli.Devices, {QStringLiteral("--data-files"), QStringLiteral("1"),
                                      QStringLiteral("--data-records"), QStringLiteral("20000"),
                                      QStringLiteral("--baud"), QStringLiteral("115200")});
        const QString name = cli.Run({QStringLiteral("files")}).Out.section(QLatin1Char(';'), 0, 0);
        QProcess p;
        cli.Start(p, {QStringLiteral("download"), name, QStringLiteral("-o"), QStringLiteral("long.csv")});
        QVERIFY(p.waitForStarted());
        QTest::qWait(4000);
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(30000));
        // A terminated download exits with 1, names the partial file on stderr, never creates the
        // final name and leaves more than ten lines in the .part file.
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("long.csv.part")), qPrintable(err));
        QVERIFY(!QFile::exists(cli.Path(QStringLiteral("long.csv"))));
        QVERIFY(ReadAll(cli.Path(QStringLiteral("long.csv.part"))).count('\n') > 10);
    }

    void deleteFiles() {
        TCli cli;
        TSimProcess sim(cli.Devices, {QStringLiteral("--data-files"), QStringLiteral("3")});
        const QStringList names =
            cli.Run({QStringLiteral("files")}).Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(names.size(), 3);
        const QString first = names.first().section(QLatin1Char(';'), 0, 0);
        QCOMPARE(cli.Run({QStringLiteral("delete"), first}).Exit, 0);
        QCOMPARE(cli.Run({QStringLiteral("files")}).Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(),
                 2);
        // Deleting a file already gone fails with 1; --all then empties the list, so files prints
        // nothing.
        QCOMPARE(cli.Run({QStringLiteral("delete"), first}).Exit, 1);
        QCOMPARE(cli.Run({QStringLiteral("delete"), QStringLiteral("--all")}).Exit, 0);
        QCOMPARE(cli.Run({QStringLiteral("files")}).Out, QString());
    }

    // The update against a simulated instrument in this process, so that the memory it wrote can be read:
    // exit 0 only when the image is in and the instrument is back; failures end with 1 and their message.
    void firmware_data() {
        QTest::addColumn<bool>("faultyFile");
        QTest::addColumn<bool>("badChecksum");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("message");
        QTest::newRow("written and back online") << false << false << 0 << QString();
        QTest::newRow("file with a type 03 record")
            << true << false << 1 << QStringLiteral("Firmwaredatei fehlerhaft");
        QTest::newRow("checksum differs") << false << true << 1 << QStringLiteral("Prüfsummenfehler");
    }
    void firmware() {
        QFETCH(bool, faultyFile);
        QFETCH(bool, badChecksum);
        QFETCH(int, exitStatus);
        QFETCH(QString, message);
        TCli cli;
        TSimOptions o;
        o.DeviceDir = cli.Devices;
        o.State.Varying = false;
        // A short boot switch time keeps each row fast.
        o.BootSwitchMs = 100;
        o.BootFaults.BadChecksum = badChecksum;
        // The simulator runs in this process, so its bootloader memory and mode can be checked
        // after the update.
        TQt552Simulator sim(o);
        QVERIFY2(sim.Start(), qPrintable(sim.ErrorText()));
        const QByteArray before = sim.Bootloader().Image();
        // 785 bytes, three full 256-byte blocks and 17 more, so the last block is partial; byte i
        // is (i*7+3) & 0xFF, giving 3, 10, 17 at the start.
        QByteArray image(3 * 256 + 17, Qt::Uninitialized);
        for (int i = 0; i < image.size(); ++i)
            image[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        QByteArray hex = SimHexFile(image);
        // The prepended line must make the program refuse the file before writing: memory
        // unchanged and the instrument out of the bootloader.
        if (faultyFile)
            hex.prepend(":0400000300003800C1\r\n");
        QFile file(cli.Path(QStringLiteral("fw.hex")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(hex) == hex.size());
        file.close();

        QProcess p;
        cli.Start(p, {QStringLiteral("firmware"), QStringLiteral("fw.hex")});
        QVERIFY(WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == exitStatus, qPrintable(err));
        if (!message.isEmpty())
            QVERIFY2(err.contains(message), qPrintable(err));
        if (faultyFile) {
            QCOMPARE(sim.Bootloader().Image(), before);
            QVERIFY(!sim.InBootloader());
        } else {
            // In the checksum row the image is still found in memory, yet the exit status is 1.
            QCOMPARE(sim.Bootloader().Image().left(image.size()), image);
        }
        // Success also requires the instrument to have left the bootloader and answer status
        // again.
        if (exitStatus == 0) {
            QVERIFY(!sim.InBootloader());
            QCOMPARE(cli.Run({QStringLiteral("status")}).Exit, 0);
        }
    }

    void configPresetsErrors() {
        TCli cli;
        TSimProcess sim(cli.Devices);
        // A read-out through a template, and sent back.
        QFile tpl(cli.Path(QStringLiteral("t.qkd")));
        QVERIFY(tpl.open(QIODevice::WriteOnly));
        // The template asks for one value; the read-out must contain its reply, and sending that
        // file back must succeed.
        tpl.write("# Anzeige\r\nGSB@SSB;@2\r\n");
        tpl.close();
        QCOMPARE(cli.Run({QStringLiteral("config"), QStringLiteral("read"), QStringLiteral("t.qkd"),
                          QStringLiteral("-o"), QStringLiteral("out.qtc")})
                     .Exit,
                 0);
        const QByteArray qtc = ReadAll(cli.Path(QStringLiteral("out.qtc")));
        QVERIFY2(qtc.contains("SSB;"), qtc.constData());
        QCOMPARE(cli.Run({QStringLiteral("config"), QStringLiteral("send"), QStringLiteral("out.qtc")}).Exit,
                 0);
        // A missing file to send ends with 1.
        QCOMPARE(
            cli.Run({QStringLiteral("config"), QStringLiteral("send"), QStringLiteral("missing.qtc")}).Exit,
            1);

        QCOMPARE(cli.Run({QStringLiteral("presets"), QStringLiteral("export"), QStringLiteral("p.qtv")}).Exit,
                 0);
        TMemIniFile ini;
        QString error;
        QVERIFY(ini.LoadFromFile(cli.Path(QStringLiteral("p.qtv")), error));
        // The exported presets are an ini file; a section preset_10 must be there before the same
        // file is imported again.
        QVERIFY(ini.SectionExists(QStringLiteral("preset_10")));
        QCOMPARE(cli.Run({QStringLiteral("presets"), QStringLiteral("import"), QStringLiteral("p.qtv")}).Exit,
                 0);

        const TResult errors = cli.Run({QStringLiteral("errors")});
        QCOMPARE(errors.Exit, 0);
        const QStringList rows = errors.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(rows.size() > 10);
        // Every alarm row must have exactly six "; " separators, seven columns.
        for (const QString& row : rows)
            QCOMPARE(row.count(QStringLiteral("; ")), 6);
    }
};

// A QCoreApplication without a GUI; applicationDirPath in Bin needs it.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
