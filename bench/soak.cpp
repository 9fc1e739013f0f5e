// The soak: a long day with a flaky cable. First the whole desktop program, offscreen, with the live display,
// remote control, device settings and measurement data windows open, against the simulated instrument with
// every fault switch on (no reply every 11th command, damaged reply every 13th, noise every 17th, debug line
// every 5th) and unplugged and replugged every 30 s; then the command-line program downloading a measurement
// file in a loop under the same faults. Prints crashes, hangs (main thread silent longer than the limit),
// reconnects seen versus caused, downloads completed versus started, records lost, resident memory after 1
// minute and at the end, and the traffic log's line counts versus the simulator's. Exit status 0 when nothing
// failed.
//
// Under every fault switch no download of that size can end (see RecordFaults), so the command-line program
// then also downloads under damaged record replies only, where downloads do end and their records are
// counted.
//
// Usage: soak [--seconds N] [--hang-ms N] [--records N] [--record-seconds N] [--no-gui] [--no-cli]
//   --seconds N          length of each half [1800]
//   --hang-ms N          main thread silence that counts as a hang [1000]
//   --records N          records of the downloaded file [10000]
//   --record-seconds N   length of the downloads under damaged records only [300]
// soak --program INI is the desktop program with a heartbeat, started by the soak itself.
#include "benchutil.h"
#include "language.h"
#include "mainwindow.h"
#include "registermodules.h"
#include "signalwatcher.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {
// The windows of a measuring day: live display, remote control, device settings, measurement data.
constexpr int SoakWindows[] = {11, 2, 1, 9};
constexpr int BeatMs = 100;
constexpr int UnplugAfterS = 28; // plugged 28 s, unplugged 2 s: a replug every 30 s
constexpr int ReplugAfterS = 2;

// Every fault switch: no reply every 11th command, damaged reply every 13th, noise every 17th, debug line
// every 5th.
const QStringList EveryFault = {QStringLiteral("--no-reply-every"),     QStringLiteral("11"),
                                QStringLiteral("--bad-checksum-every"), QStringLiteral("13"),
                                QStringLiteral("--noise-every"),        QStringLiteral("17"),
                                QStringLiteral("--debug-line-every"),   QStringLiteral("5")};
// The faults a download can get through: every 13th record reply damaged on the line, noise, debug lines. A
// reply missing or damaged twice in a row fails its command and takes the instrument offline, and each silent
// command costs the 3 s reply timeout: under every fault switch a 10,000-record download never ends.
const QStringList RecordFaults = {QStringLiteral("--damage-record-every"), QStringLiteral("13"),
                                  QStringLiteral("--noise-every"),         QStringLiteral("17"),
                                  QStringLiteral("--debug-line-every"),    QStringLiteral("5")};

// ---- the desktop program, as main() builds it, plus a heartbeat on the main thread

int RunProgram(QApplication& app, const QString& ini) {
    TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
    RegisterModuleWindows();
    TForm1 window({QStringLiteral("-C"), ini});
    TSignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &TSignalWatcher::terminateRequested, &window,
                     &TForm1::CloseWithoutConfirmation);
    window.show();
    for (const int id : SoakWindows) {
        window.OpenWindow(id);
        if (!window.ClientWindow(id))
            std::printf("missing %d\n", id);
    }
    // One line per beat, written from the main thread: a gap in them is the main thread not answering.
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&window] {
        std::printf("beat %d\n", window.IsOnline() ? 1 : 0);
        std::fflush(stdout);
    });
    beat.start(BeatMs);
    return app.exec();
}

// ---- the soak

QString Program(const QString& name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Hands complete lines of a process's output channel to a function.
void OnLines(QProcess& process, QProcess::ProcessChannel channel, std::function<void(const QByteArray&)> f) {
    const auto signal = channel == QProcess::StandardOutput ? &QProcess::readyReadStandardOutput
                                                            : &QProcess::readyReadStandardError;
    QObject::connect(&process, signal, &process, [&process, channel, f] {
        process.setReadChannel(channel);
        while (process.canReadLine())
            f(process.readLine().chopped(1));
    });
}

// The simulated instrument as a process with every fault switch on, unplugged and replugged every 30 s;
// counts its plug events and the lines it received and sent.
class TSimulator {
public:
    TSimulator(const QString& devices, const QStringList& faults, const QElapsedTimer& clock) {
        FArgs = QStringList{QStringLiteral("--device-dir"),    devices,
                            QStringLiteral("--unplug-after"),  QString::number(UnplugAfterS),
                            QStringLiteral("--replug-after"),  QString::number(ReplugAfterS),
                            QStringLiteral("--unplug-repeat"), QStringLiteral("--verbose")} +
                faults;
        OnLines(FProcess, QProcess::StandardOutput, [this, &clock](const QByteArray& line) {
            (line == "unplugged" ? Unplugs : Plugs).append(clock.elapsed());
        });
        OnLines(FProcess, QProcess::StandardError, [this](const QByteArray& line) {
            if (line.startsWith("<- "))
                ++Received;
            else if (line.startsWith("-> T"))
                ++SentLines;
        });
    }
    ~TSimulator() { Stop(); }
    bool Start() {
        FProcess.start(Program(QStringLiteral("qt552sim")), FArgs);
        return FProcess.waitForStarted(5000);
    }
    void Stop() {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate();
        FProcess.waitForFinished(5000);
    }

    QList<qint64> Plugs, Unplugs; // ms since the soak's clock started
    qint64 Received = 0;          // lines from the program
    qint64 SentLines = 0;         // replies and debug lines (noise is no line)

private:
    QStringList FArgs;
    QProcess FProcess;
};

// A half's folder: the device directory, the communication logs and a configuration file that logs there
// (empty when it could not be written).
struct TSoakFolder {
    QTemporaryDir Dir;
    QString Devices = Dir.filePath(QStringLiteral("devices"));
    QString Logs = Dir.filePath(QStringLiteral("logs"));
    QString Ini;
    TSoakFolder() {
        QDir().mkpath(Devices);
        QDir().mkpath(Logs);
        QFile f(Dir.filePath(QStringLiteral("Ventrolab.ini")));
        if (f.open(QIODevice::WriteOnly) &&
            f.write("[settings/General]\r\nLogging=1\r\n[settings/Paths]\r\nLog=" + QFile::encodeName(Logs) +
                    "\r\n") > 0)
            Ini = f.fileName();
    }
};

struct TFigures {
    bool Failed = false;
    void Fail(const QString& why) {
        Failed = true;
        std::printf("FAILED: %s\n", qPrintable(why));
    }
};

QProcessEnvironment Environment(const QString& devices) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VENTROLAB_DEVICE_DIR"), devices);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The lines of the program's communication logs by sender.
QMap<QByteArray, qint64> LogLines(const QString& folder) {
    QMap<QByteArray, qint64> count;
    for (const QFileInfo& info :
         QDir(folder).entryInfoList({QStringLiteral("Ventrolab_*.txt")}, QDir::Files)) {
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine();
            const qsizetype tab = line.indexOf('\t');
            if (tab > 0)
                ++count[line.left(tab)];
        }
    }
    return count;
}

// The desktop half.
void SoakProgram(int seconds, int hangMs, TFigures& result) {
    QElapsedTimer clock;
    clock.start();
    const TSoakFolder dir;
    if (dir.Ini.isEmpty())
        return result.Fail(QStringLiteral("cannot write the configuration file"));
    TSimulator sim(dir.Devices, EveryFault, clock);
    if (!sim.Start())
        return result.Fail(QStringLiteral("qt552sim did not start"));

    QProcess program;
    program.setProcessEnvironment(Environment(dir.Devices));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    qint64 lastBeat = -1;
    qint64 maxGap = 0;
    int hangs = 0;
    bool inHang = false;
    bool online = false;
    QList<qint64> onlineAt, offlineAt;
    OnLines(program, QProcess::StandardOutput, [&](const QByteArray& line) {
        const qint64 now = clock.elapsed();
        if (line.startsWith("beat ")) {
            if (lastBeat >= 0)
                maxGap = std::max(maxGap, now - lastBeat);
            lastBeat = now;
            inHang = false;
            const bool on = line.endsWith('1');
            if (on != online)
                (on ? onlineAt : offlineAt).append(now);
            online = on;
        } else if (line.startsWith("missing ")) {
            std::printf("note: the program has no window %s yet\n", line.mid(8).constData());
        }
    });
    program.start(Program(QStringLiteral("soak")), {QStringLiteral("--program"), dir.Ini});
    if (!program.waitForStarted(10000))
        return result.Fail(QStringLiteral("the program did not start"));
    const qint64 pid = program.processId();

    long rss1 = -1;
    const qint64 end = clock.elapsed() + seconds * 1000LL;
    while (clock.elapsed() < end && program.state() == QProcess::Running) {
        Run(BeatMs);
        const qint64 now = clock.elapsed();
        // Start-up counts from the start; after that from the last beat.
        const qint64 gap = now - (lastBeat >= 0 ? lastBeat : 0);
        if (gap > hangMs && (lastBeat >= 0 || gap > 30000) && !inHang) {
            inHang = true;
            ++hangs;
            std::printf("hang: no answer from the main thread for %lld ms at %.1f s\n", gap, now / 1000.0);
        }
        if (rss1 < 0 && now >= 60000)
            rss1 = RssKiB(pid);
    }
    const long rssEnd = RssKiB(pid);
    const bool ranThrough = program.state() == QProcess::Running;
    program.terminate();
    const bool ended = program.waitForFinished(30000);
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    const qint64 endedAt = clock.elapsed();
    sim.Stop();
    Run(100);

    // Reconnects: each replug (a plug after the first) is seen when the program is online again before the
    // next unplug; a replug in the last 10 s may not have had its chance yet and is not counted.
    int caused = 0, seen = 0;
    for (int i = 1; i < sim.Plugs.size(); ++i) {
        const qint64 plug = sim.Plugs[i];
        if (plug > endedAt - 10000)
            continue;
        ++caused;
        qint64 next = endedAt;
        for (qint64 u : sim.Unplugs)
            if (u > plug) {
                next = u;
                break;
            }
        for (qint64 t : onlineAt)
            if (t > plug && t <= next) {
                ++seen;
                break;
            }
    }
    int offlineAfterUnplug = 0;
    for (qint64 t : offlineAt)
        for (qint64 u : sim.Unplugs)
            if (t >= u && t - u < 3000) {
                ++offlineAfterUnplug;
                break;
            }
    const QMap<QByteArray, qint64> log = LogLines(dir.Logs);

    std::printf("desktop program: %d s, windows 11, 2, 1, 9 open\n", seconds);
    const bool crashed =
        !ranThrough || program.exitStatus() == QProcess::CrashExit || program.exitCode() != 0;
    std::printf("  crashes: %d%s\n", crashed ? 1 : 0,
                crashed ? qPrintable(QStringLiteral(" (%1, exit code %2)")
                                         .arg(ranThrough ? QStringLiteral("at the end")
                                                         : QStringLiteral("during the run"))
                                         .arg(program.exitCode()))
                        : "");
    std::printf("  hangs (main thread silent > %d ms): %d; longest silence %lld ms; ended in order after "
                "SIGTERM: %s\n",
                hangMs, hangs, maxGap, ended ? "yes" : "no");
    std::printf(
        "  reconnects: caused %d (replugs), seen %d; offline episodes %lld, %d of them at an unplug\n",
        caused, seen, qint64(offlineAt.size()), offlineAfterUnplug);
    std::printf("  resident memory: %ld KiB at 1 min, %ld KiB at the end (%+.1f%%)\n", rss1, rssEnd,
                rss1 > 0 ? 100.0 * double(rssEnd - rss1) / double(rss1) : 0.0);
    std::printf("  traffic: log PC %lld vs simulator received %lld; log DEVICE %lld vs simulator sent %lld; "
                "log DEBUG "
                "%lld, ERROR %lld\n",
                log.value("PC"), sim.Received, log.value("DEVICE"), sim.SentLines, log.value("DEBUG"),
                log.value("ERROR"));
    if (crashed)
        result.Fail(QStringLiteral("the desktop program crashed"));
    if (!ended)
        result.Fail(QStringLiteral("the desktop program did not end after SIGTERM"));
    if (hangs > 0)
        result.Fail(QStringLiteral("the desktop program's main thread hung"));
    if (seen < caused)
        result.Fail(QStringLiteral("a replug was not followed by a reconnect"));
    if (rss1 > 0 && seconds >= 600 && double(rssEnd - rss1) > 0.05 * double(rss1))
        result.Fail(QStringLiteral("resident memory grew by more than 5%"));
}

// The records in a text export: the lines that begin with a running number (the lines above the file's header
// record do not; the header record does).
qint64 RecordLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qint64 n = 0;
    while (!f.atEnd()) {
        bool number = false;
        f.readLine().split(';').first().trimmed().toLongLong(&number);
        n += number ? 1 : 0;
    }
    return n;
}

// The command-line half: ventrolab-cli downloading one file of `records` records again and again.
enum class TCliRun { Done, Failed, NotFound, Crashed, Hung };

// faults: the simulator's fault switches, named in the figures by what; mustEnd: downloads can end under
// them.
void SoakCli(int seconds, int records, const QStringList& faults, const char* what, bool mustEnd,
             TFigures& result) {
    QElapsedTimer clock;
    clock.start();
    const TSoakFolder dir;
    if (dir.Ini.isEmpty())
        return result.Fail(QStringLiteral("cannot write the configuration file"));
    // One file of `records` data records plus its header record.
    TSimulator sim(dir.Devices,
                   faults + QStringList{QStringLiteral("--data-files"), QStringLiteral("1"),
                                        QStringLiteral("--data-records"), QString::number(records + 1)},
                   clock);
    if (!sim.Start())
        return result.Fail(QStringLiteral("qt552sim did not start"));

    // One run of ventrolab-cli; a run longer than three plug cycles is a hang: every unplug ends a walk.
    constexpr int HangS = 3 * (UnplugAfterS + ReplugAfterS);
    const auto cli = [&](const QStringList& args, QByteArray* out, QByteArray* err, long* rss) {
        QProcess p;
        p.setProcessEnvironment(Environment(dir.Devices));
        p.setWorkingDirectory(dir.Dir.path());
        p.start(Program(QStringLiteral("ventrolab-cli")), QStringList{QStringLiteral("-C"), dir.Ini} + args);
        if (!p.waitForStarted(10000))
            return TCliRun::Crashed;
        QElapsedTimer runs;
        runs.start();
        // The event loop runs meanwhile: the simulator's output must be read, or its pipe fills and it stops.
        while (p.state() != QProcess::NotRunning) {
            Run(100);
            if (rss)
                *rss = std::max(*rss, RssKiB(p.processId()));
            if (runs.elapsed() > HangS * 1000) {
                p.kill();
                p.waitForFinished(5000);
                return TCliRun::Hung;
            }
        }
        if (out)
            *out = p.readAllStandardOutput();
        if (err)
            *err = p.readAllStandardError();
        if (p.exitStatus() == QProcess::CrashExit)
            return TCliRun::Crashed;
        return p.exitCode() == 0 ? TCliRun::Done : p.exitCode() == 3 ? TCliRun::NotFound : TCliRun::Failed;
    };

    // The file's name, as the instrument reports it ("name;records;size;date").
    QString name;
    while (name.isEmpty() && clock.elapsed() < 120000) {
        QByteArray out;
        if (cli({QStringLiteral("files")}, &out, nullptr, nullptr) == TCliRun::Done && !out.isEmpty())
            name = QString::fromUtf8(out.split('\n').first().split(';').first());
    }
    if (name.isEmpty())
        return result.Fail(QStringLiteral("ventrolab-cli found no measurement file"));

    const QString output = dir.Dir.filePath(QStringLiteral("download.csv"));
    int started = 0, completed = 0, crashes = 0, hangs = 0, missingNamed = 0, brokenOff = 0, notFound = 0;
    qint64 recordsLost = 0, recordsNamed = 0, fastest = -1, slowest = -1;
    long rss1 = -1, rssEnd = -1;
    const qint64 end = clock.elapsed() + seconds * 1000LL;
    while (clock.elapsed() < end) {
        QFile::remove(output);
        ++started;
        const qint64 begun = clock.elapsed();
        QByteArray err;
        long rss = -1;
        const TCliRun run =
            cli({QStringLiteral("download"), name, QStringLiteral("-o"), output}, nullptr, &err, &rss);
        const qint64 took = clock.elapsed() - begun;
        if (rss1 < 0 && clock.elapsed() >= 60000)
            rss1 = rss;
        rssEnd = rss > 0 ? rss : rssEnd;
        switch (run) {
        case TCliRun::Crashed:
            ++crashes;
            std::printf("crash: download %d: %s\n", started, err.trimmed().constData());
            break;
        case TCliRun::Hung:
            ++hangs;
            std::printf("hang: download %d still ran after %d s\n", started, HangS);
            break;
        case TCliRun::Done: {
            // A download that says it is complete holds every record, after the file's header record.
            const qint64 got = RecordLines(output) - 1;
            if (got != records) {
                recordsLost += records - got;
                std::printf("records lost: download %d wrote %lld of %d records\n", started, got, records);
            }
            ++completed;
            fastest = fastest < 0 ? took : std::min(fastest, took);
            slowest = std::max(slowest, took);
            break;
        }
        case TCliRun::NotFound:
            ++notFound;
            break;
        case TCliRun::Failed:
            // The file is written with the records that came and the missing ones named; or nothing is
            // written because the instrument went away during the walk.
            if (QFileInfo::exists(output)) {
                ++missingNamed;
                recordsNamed += records - (RecordLines(output) - 1);
            } else {
                ++brokenOff;
            }
            break;
        }
    }
    sim.Stop();
    Run(100);
    const QMap<QByteArray, qint64> log = LogLines(dir.Logs);

    std::printf("command-line program, %s: %d s, downloads of a %d-record file\n", what, seconds, records);
    std::printf("  crashes: %d; hangs (a run longer than %d s): %d\n", crashes, HangS, hangs);
    std::printf(
        "  downloads: started %d, completed %d (%.1f to %.1f s), broken off when the instrument went "
        "away %d, written with missing records named %d (%lld records), no instrument within 5 s %d\n",
        started, completed, fastest / 1000.0, slowest / 1000.0, brokenOff, missingNamed, recordsNamed,
        notFound);
    std::printf("  records lost (a completed download short of records): %lld\n", recordsLost);
    std::printf("  replugs caused: %lld\n", qint64(std::max<qsizetype>(0, sim.Plugs.size() - 1)));
    std::printf("  resident memory of a download: %ld KiB at 1 min, %ld KiB at the end (%+.1f%%)\n", rss1,
                rssEnd, rss1 > 0 ? 100.0 * double(rssEnd - rss1) / double(rss1) : 0.0);
    std::printf("  traffic: log PC %lld vs simulator received %lld; log DEVICE %lld vs simulator sent %lld; "
                "log DEBUG %lld, ERROR %lld\n",
                log.value("PC"), sim.Received, log.value("DEVICE"), sim.SentLines, log.value("DEBUG"),
                log.value("ERROR"));
    if (crashes > 0)
        result.Fail(QStringLiteral("ventrolab-cli crashed"));
    if (hangs > 0)
        result.Fail(QStringLiteral("ventrolab-cli hung"));
    if (recordsLost != 0)
        result.Fail(QStringLiteral("a completed download lost records"));
    if (mustEnd && completed == 0)
        result.Fail(QStringLiteral("no download completed"));
    if (rss1 > 0 && seconds >= 600 && double(rssEnd - rss1) > 0.05 * double(rss1))
        result.Fail(QStringLiteral("resident memory grew by more than 5%"));
}
} // namespace

int main(int argc, char** argv) {
    const bool program = argc >= 3 && QByteArray(argv[1]) == "--program";
    if (program) {
        QApplication app(argc, argv);
        return RunProgram(app, QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    // Each figure as soon as it is known, also into a file: a long soak is looked at while it runs.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    const auto value = [&args](const char* name, int fallback) {
        const int i = args.indexOf(QLatin1String(name));
        return i > 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : fallback;
    };
    const int seconds = value("--seconds", 1800);
    const int hangMs = value("--hang-ms", 1000);
    TFigures result;
    if (!args.contains(QStringLiteral("--no-gui")))
        SoakProgram(seconds, hangMs, result);
    const int records = value("--records", 10000);
    if (!args.contains(QStringLiteral("--no-cli"))) {
        SoakCli(seconds, records, EveryFault, "every fault switch", false, result);
        SoakCli(value("--record-seconds", 300), records, RecordFaults, "damaged records", true, result);
    }
    std::printf("%s\n", result.Failed ? "soak FAILED" : "soak passed");
    return result.Failed ? 1 : 0;
}
