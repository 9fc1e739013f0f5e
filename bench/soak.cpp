// The soak: a long day with a flaky cable. First the whole desktop program, offscreen, with the live display,
// remote control, device settings and measurement data windows open, against the simulated instrument with
// every fault switch on (no reply every 11th command, damaged reply every 13th, noise every 17th, debug line
// every 5th) and unplugged and replugged every 30 s; then the command-line program downloading a measurement
// file in a loop under the same faults. Prints crashes, hangs (main thread silent longer than the limit),
// reconnects seen versus caused, downloads completed versus started, records lost, resident memory after 1
// minute and at the end, and the traffic log's line counts versus the simulator's. Exit status 0 when nothing
// failed.
//
// Usage: soak [--seconds N] [--hang-ms N] [--records N] [--no-gui] [--no-cli]
//   --seconds N   length of each half [1800]        --hang-ms N  main thread silence that counts as a hang
//   [1000]
//   --records N   records of the downloaded file [10000]
// soak --program INI is the desktop program with a heartbeat, started by the soak itself.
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

long RssKiB(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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
    TSimulator(const QString& devices, const QStringList& extra, const QElapsedTimer& clock) {
        FArgs = QStringList{QStringLiteral("--device-dir"),         devices,
                            QStringLiteral("--no-reply-every"),     QStringLiteral("11"),
                            QStringLiteral("--bad-checksum-every"), QStringLiteral("13"),
                            QStringLiteral("--noise-every"),        QStringLiteral("17"),
                            QStringLiteral("--debug-line-every"),   QStringLiteral("5"),
                            QStringLiteral("--unplug-after"),       QString::number(UnplugAfterS),
                            QStringLiteral("--replug-after"),       QString::number(ReplugAfterS),
                            QStringLiteral("--unplug-repeat"),      QStringLiteral("--verbose")} +
                extra;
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
    QTemporaryDir dir;
    const QString devices = dir.filePath(QStringLiteral("devices"));
    const QString logs = dir.filePath(QStringLiteral("logs"));
    QDir().mkpath(devices);
    QDir().mkpath(logs);
    const QString ini = dir.filePath(QStringLiteral("Ventrolab.ini"));
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly))
            return result.Fail(QStringLiteral("cannot write ") + ini);
        f.write("[settings/General]\r\nLogging=1\r\n[settings/Paths]\r\nLog=" + QFile::encodeName(logs) +
                "\r\n");
    }
    TSimulator sim(devices, {}, clock);
    if (!sim.Start())
        return result.Fail(QStringLiteral("qt552sim did not start"));

    QProcess program;
    program.setProcessEnvironment(Environment(devices));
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
    program.start(Program(QStringLiteral("soak")), {QStringLiteral("--program"), ini});
    if (!program.waitForStarted(10000))
        return result.Fail(QStringLiteral("the program did not start"));
    const qint64 pid = program.processId();

    long rss1 = -1;
    const qint64 end = clock.elapsed() + seconds * 1000LL;
    while (clock.elapsed() < end && program.state() == QProcess::Running) {
        RunFor(BeatMs);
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
    RunFor(100);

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
    const QMap<QByteArray, qint64> log = LogLines(logs);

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

// The records in a text export: the lines that begin with a running number (the header lines do not).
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
void SoakCli(int seconds, int records, TFigures& result) {
    QElapsedTimer clock;
    clock.start();
    QTemporaryDir dir;
    const QString devices = dir.filePath(QStringLiteral("devices"));
    const QString logs = dir.filePath(QStringLiteral("logs"));
    QDir().mkpath(devices);
    QDir().mkpath(logs);
    const QString ini = dir.filePath(QStringLiteral("Ventrolab.ini"));
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly))
            return result.Fail(QStringLiteral("cannot write ") + ini);
        f.write("[settings/General]\r\nLogging=1\r\n[settings/Paths]\r\nLog=" + QFile::encodeName(logs) +
                "\r\n");
    }
    // One file of `records` data records plus its header record.
    TSimulator sim(devices,
                   {QStringLiteral("--data-files"), QStringLiteral("1"), QStringLiteral("--data-records"),
                    QString::number(records + 1)},
                   clock);
    if (!sim.Start())
        return result.Fail(QStringLiteral("qt552sim did not start"));

    const auto cli = [&](const QStringList& args, QByteArray* out, QByteArray* err, qint64* rss,
                         bool* crashed) {
        QProcess p;
        p.setProcessEnvironment(Environment(devices));
        p.setWorkingDirectory(dir.path());
        p.start(Program(QStringLiteral("ventrolab-cli")), QStringList{QStringLiteral("-C"), ini} + args);
        if (!p.waitForStarted(10000))
            return -1;
        while (!p.waitForFinished(200))
            if (rss)
                *rss = std::max<qint64>(*rss, RssKiB(p.processId()));
        if (out)
            *out = p.readAllStandardOutput();
        if (err)
            *err = p.readAllStandardError();
        if (crashed)
            *crashed = p.exitStatus() == QProcess::CrashExit;
        return p.exitStatus() == QProcess::CrashExit ? -1 : p.exitCode();
    };

    // The file's name, as the instrument reports it ("name;records;size;date").
    QString name;
    while (name.isEmpty() && clock.elapsed() < 120000) {
        QByteArray out;
        if (cli({QStringLiteral("files")}, &out, nullptr, nullptr, nullptr) == 0 && !out.isEmpty())
            name = QString::fromUtf8(out.split('\n').first().split(';').first());
    }
    if (name.isEmpty())
        return result.Fail(QStringLiteral("ventrolab-cli found no measurement file"));

    const QString output = dir.filePath(QStringLiteral("download.csv"));
    int started = 0, completed = 0, crashes = 0, missingReported = 0, brokenOff = 0, notFound = 0;
    qint64 recordsLost = 0, fastest = -1, rss1 = -1, rssEnd = -1;
    const qint64 end = clock.elapsed() + seconds * 1000LL;
    while (clock.elapsed() < end) {
        QFile::remove(output);
        QFile::remove(output + QStringLiteral(".part"));
        ++started;
        const qint64 begun = clock.elapsed();
        QByteArray err;
        qint64 rss = -1;
        bool crashed = false;
        const int code = cli({QStringLiteral("download"), name, QStringLiteral("-o"), output}, nullptr, &err,
                             &rss, &crashed);
        const qint64 took = clock.elapsed() - begun;
        if (rss1 < 0 && clock.elapsed() >= 60000)
            rss1 = rss;
        rssEnd = rss;
        if (crashed || code < 0) {
            ++crashes;
            std::printf("crash: download %d, %s\n", started, err.trimmed().constData());
        } else if (code == 0) {
            const qint64 got = RecordLines(output);
            if (got != records) {
                recordsLost += records - got;
                std::printf("records lost: download %d wrote %lld of %d records\n", started, got, records);
            }
            ++completed;
            fastest = fastest < 0 ? took : std::min(fastest, took);
        } else if (code == 3) {
            ++notFound;
        } else if (err.contains("missing") || err.contains("fehlend")) {
            ++missingReported;
        } else {
            ++brokenOff; // the instrument went away during the walk
        }
    }
    sim.Stop();
    RunFor(100);
    const QMap<QByteArray, qint64> log = LogLines(logs);

    std::printf("command-line program: %d s, downloads of a %d-record file\n", seconds, records);
    std::printf("  crashes: %d\n", crashes);
    std::printf("  downloads: started %d, completed %d (fastest %.1f s), broken off by an unplug %d, "
                "ended with missing records named %d, no instrument within 5 s %d\n",
                started, completed, fastest / 1000.0, brokenOff, missingReported, notFound);
    std::printf("  records lost in completed downloads: %lld\n", recordsLost);
    std::printf("  replugs caused: %lld\n", qint64(std::max<qsizetype>(0, sim.Plugs.size() - 1)));
    std::printf("  resident memory of a download: %lld KiB at 1 min, %lld KiB at the end (%+.1f%%)\n", rss1,
                rssEnd, rss1 > 0 ? 100.0 * double(rssEnd - rss1) / double(rss1) : 0.0);
    std::printf("  traffic: log PC %lld vs simulator received %lld; log DEVICE %lld vs simulator sent %lld; "
                "log DEBUG %lld, ERROR %lld\n",
                log.value("PC"), sim.Received, log.value("DEVICE"), sim.SentLines, log.value("DEBUG"),
                log.value("ERROR"));
    if (crashes > 0)
        result.Fail(QStringLiteral("ventrolab-cli crashed"));
    if (recordsLost != 0)
        result.Fail(QStringLiteral("a completed download lost records"));
    if (completed == 0)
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
    if (!args.contains(QStringLiteral("--no-cli")))
        SoakCli(seconds, value("--records", 10000), result);
    std::printf("%s\n", result.Failed ? "soak FAILED" : "soak passed");
    return result.Failed ? 1 : 0;
}
