// Records per second of a measurement file download: the file walk, the record decoder and the text export's
// lines, over the whole device link against qt552sim in its own process (its work is not counted), and the
// memory the download takes.
// Usage: bench_transfer [records] [baud] [damage-every]   (baud 0 = unpaced; prints figures, asserts nothing)
#include "datatransfer.h"
#include "discovery.h"
#include "framing.h"
#include "recordingview.h"
#include "session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

// User plus system time of this process, whole seconds plus microseconds.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Resident memory now, in MiB.
double ResidentMiB() {
    // The second field of statm is the resident size in pages; for example, 2560 pages of 4096
    // bytes are 10 MiB. It gives 0 when the file cannot be read or has fewer than two fields.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(getpagesize()) / (1024.0 * 1024.0) : 0;
}

// ru_maxrss is in KiB on Linux, so dividing by 1024 gives MiB.
double PeakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// One object serves as both the data transfer's client and the session's client; it passes the
// session's events on to Transfer, so Transfer must be set before session.Start().
class TBenchClient : public TDataTransferClient, public TSessionClient {
public:
    TDataTransfer* Transfer = nullptr;
    qint64 Exchanges = 0;
    qint64 LineBytes = 0; // request and reply frames of the file walk as they crossed the line
    void SetOnOffLine(bool online) override { Transfer->SetOnOffLine(online); }
    void TimerEvent(int interval) override { Transfer->TimerEvent(interval); }
    // Only replies beginning with "TDR" count as exchanges of the file walk; each adds its text
    // plus 5 + 2 bytes of framing, the checksum and CR LF overhead bench_link also adds.
    void RXData(int status, int tag, const QString& data) override {
        if (data.startsWith(QLatin1String("TDR"))) {
            ++Exchanges;
            LineBytes += 5 + 2 + data.size();
        }
        Transfer->RXData(status, tag, data);
    }
    QString File;
    bool DirectoryDone = false;
    QList<TDirEntry> Entries;
    QString LastStatus;
    void ShowStatus(const QString& text, bool) override { LastStatus = text; }
    // The save question is always answered with File, so the export writes there.
    std::optional<QString> ChooseSaveFile(const TSaveRequest&) override { return File; }
    void DirectoryCleared() override { Entries.clear(); }
    void DirectoryEntryAdded(const TDirEntry& entry) override { Entries.append(entry); }
    void DirectoryWalkEnded(bool) override { DirectoryDone = true; }
    void StateChanged() override {}
    void ProgressChanged(qint64, qint64) override {}
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Defaults are 100000 records, unpaced, and no damaged records.
    const int records = args.size() > 1 ? args.at(1).toInt() : 100000;
    const int baud = args.size() > 2 ? args.at(2).toInt() : 0;
    const QString damage = args.size() > 3 ? args.at(3) : QString();

    QTemporaryDir dir;
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The simulator holds one data file of `records` records.
    QStringList simArgs{QStringLiteral("--device-dir"),
                        dir.path(),
                        QStringLiteral("--fixed"),
                        QStringLiteral("--baud"),
                        QString::number(baud),
                        QStringLiteral("--data-files"),
                        QStringLiteral("1"),
                        QStringLiteral("--data-records"),
                        QString::number(records)};
    if (!damage.isEmpty())
        simArgs << QStringLiteral("--damage-record-every") << damage;
    sim.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("qt552sim")), simArgs);
    if (!sim.waitForStarted(5000)) {
        std::fprintf(stderr, "qt552sim did not start\n");
        return 1;
    }
    TDeviceDiscovery discovery;
    discovery.SetDeviceDir(dir.path());
    TRecordingView view;
    TSession session(view, false, discovery);
    TBenchClient client;
    client.File = dir.filePath(QStringLiteral("out.csv"));
    TDataTransfer transfer(session, client);
    client.Transfer = &transfer;
    session.SetClient(TDataTransfer::ClientId, &client);
    // Marks the data transfer's client entry as open in the session.
    session.Clients()[TDataTransfer::ClientId].isOpen = true;
    session.Start();
    session.ApplyConnectionSettings(true);
    QElapsedTimer connecting;
    connecting.start();
    // Waits until the session is online and has the instrument's serial number, blocking for at
    // most 50 ms per round and giving up after 10 s.
    while (!(session.IsOnline() && !session.Status().SerialNumber().isEmpty()) &&
           connecting.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Afterwards only online is checked, so the run goes on even if the serial number never came.
    if (!session.IsOnline()) {
        std::fprintf(stderr, "the simulated instrument did not come online\n");
        return 1;
    }

    QElapsedTimer wall;
    double cpu0 = 0;
    double resident0 = 0;
    double seconds = 0;
    double residentAfter = 0;
    // The directory is requested once the event loop runs.
    QTimer::singleShot(0, [&] { transfer.LoadDirectory(); });
    QTimer watch;
    // Checked every millisecond in two stages: while the clock is not started it waits for the
    // directory walk, quits with 1 on an empty listing, and otherwise takes the memory and CPU
    // baselines and exports the first file; after that it waits for the file walk to end.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!wall.isValid()) {
            if (!client.DirectoryDone)
                return;
            if (client.Entries.isEmpty()) {
                app.exit(1);
                return;
            }
            resident0 = ResidentMiB();
            cpu0 = CpuSeconds();
            wall.start();
            transfer.StartTextExport({client.Entries.first()});
        } else if (!transfer.FileWalkRunning()) {
            // The walk is over and the file written; the export lines are still held.
            seconds = wall.nsecsElapsed() / 1e9;
            residentAfter = ResidentMiB();
            app.quit();
        }
    });
    watch.start(1);
    const int rc = app.exec();
    // cpu0 is set when the export starts, so the directory walk is not counted.
    const double cpu = CpuSeconds() - cpu0;
    session.Stop();
    sim.terminate();
    sim.waitForFinished(3000);
    if (rc != 0) {
        std::fprintf(stderr, "no file listed\n");
        return 1;
    }

    // Every exchange of the walk sends "GDR;1;" or "GDR;0;" with the name.
    const QString name = client.Entries.first().Name;
    // The line bytes count only replies so far, so the requests are added: one "GDR;1;" frame and
    // "GDR;0;" frames for the rest; for example, 1000 exchanges add 999 "GDR;0;" frames and one
    // "GDR;1;".
    qint64 lineBytes = client.LineBytes +
                       (client.Exchanges - 1) * FrameCommand(QStringLiteral("GDR;0;") + name).size() +
                       FrameCommand(QStringLiteral("GDR;1;") + name).size();
    const qint64 exchanges = client.Exchanges;
    // The record count is the text export's line counter.
    const qint64 lines = transfer.LineCounter();
    std::printf("records: %d, baud: %d, damage: %s\n", records, baud,
                damage.isEmpty() ? "none" : qPrintable(damage));
    std::printf("records exported: %lld, exchanges: %lld, status: %s\n", lines, exchanges,
                qPrintable(client.LastStatus));
    std::printf("wall: %.3f s, %.0f records/s, %.1f us/record\n", seconds, lines / seconds,
                1e6 * seconds / lines);
    std::printf("program CPU: %.3f s, %.1f us/record (walk, decoder, export, link)\n", cpu,
                1e6 * cpu / lines);
    std::printf(
        "memory: resident %.1f MiB before, %.1f MiB with every record held (%+.1f MiB, %.0f bytes/record), "
        "peak %.1f MiB\n",
        resident0, residentAfter, residentAfter - resident0,
        (residentAfter - resident0) * 1024 * 1024 / double(lines), PeakMiB());
    if (baud > 0) {
        // Seconds the line needs at ten bits per byte; for example, 5,000,000 bytes at 115200 Bd
        // give about 434 s, and the percentage is that time divided by the time measured.
        const double bound = double(lineBytes) * 10.0 / baud;
        std::printf("line-rate bound: %.3f s for %lld bytes; achieved %.1f%%\n", bound, lineBytes,
                    100.0 * bound / seconds);
    }
    return 0;
}
