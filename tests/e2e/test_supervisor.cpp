// The connection supervisor over the real link, discovery and simulated instruments: what it reports, which
// port it opens, and the once-only advice when the port may not be opened.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "connectionsupervisor.h"
#include "devicelink.h"
#include "qt552simulator.h"
#include "unprivileged.h"
#include "waituntil.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Each host callback is recorded as one string in Events, so a test can compare the whole sequence
// at once. Online only reports IsOnline, which the tests set by hand.
struct THost : TSupervisorHost {
    bool IsOnline = false;
    QStringList Events;
    bool Online() const override { return IsOnline; }
    void GoOffline() override {
        IsOnline = false;
        Events << QStringLiteral("offline");
    }
    // ShowPort with an empty name records "port ", which is how the loss of a port shows up in
    // connectsAndReportsLoss.
    void ShowPort(const QString& port) override { Events << QStringLiteral("port ") + port; }
    void Info(const QString& text) override { Events << text; }
    void PermissionProblem(const QString& port, const QString& advice) override {
        Events << QStringLiteral("permission ") + port;
        // Advice holds only the latest advice text. Repeats are caught by counting the permission
        // events, not by looking at Advice.
        Advice = advice;
    }
    QString Advice;
};

// Members are built in declaration order, so Host, Link and Discovery exist before Supervisor
// takes them. Sims is declared last, so the simulators are destroyed before the supervisor.
struct TRig {
    QTemporaryDir Dir;
    THost Host;
    TDeviceLink Link;
    // The sysfs path does not exist. Devices reach the discovery through the temporary device
    // folder that the constructor sets.
    TDeviceDiscovery Discovery{QStringLiteral("/nonexistent-sysfs")};
    TConnectionSupervisor Supervisor{Host, Link, Discovery};
    std::list<std::unique_ptr<TQt552Simulator>> Sims;

    TRig() { Discovery.SetDeviceDir(Dir.path()); }
    // Plug starts a simulator that writes its device file into Dir. If the simulator fails to
    // start, qFatal aborts the whole test run. Sims is a list of unique_ptr, so the references
    // returned by earlier calls stay valid when more simulators are added.
    TQt552Simulator& Plug(const QByteArray& serial, const QString& file) {
        TSimOptions o;
        o.DeviceDir = Dir.path();
        o.DeviceFileName = file;
        o.State.SerialNo = serial;
        Sims.push_back(std::make_unique<TQt552Simulator>(o));
        if (!Sims.back()->Start())
            qFatal("simulator: %s", qPrintable(Sims.back()->ErrorText()));
        return *Sims.back();
    }
    // Runs the supervisor as the main window does: each step when it asks for it.
    void RunUntil(const std::function<bool()>& done, int ms) {
        QElapsedTimer t;
        t.start();
        // Tick returns the delay in ms before its next step; -1 means idle. When idle, the loop
        // polls every 10 ms. A delay of 0 becomes RunFor(1), so time always passes. On timeout the
        // loop just returns, and the caller checks the outcome.
        while (!done() && t.elapsed() < ms) {
            const int next = Supervisor.Tick();
            RunFor(next < 0 ? 10 : std::max(next, 1));
        }
    }
};
} // namespace

class TestSupervisor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectsAndReportsLoss() {
        TRig rig;
        TQt552Simulator& sim = rig.Plug("552V3-0417", QStringLiteral("a.device"));
        // Before Resume, the supervisor asks for no steps at all.
        QCOMPARE(rig.Supervisor.Tick(), -1); // idle until resumed
        rig.Supervisor.Resume();
        rig.RunUntil([&] { return rig.Supervisor.State() == TConnectionSupervisor::ssConnected; }, 3000);
        QCOMPARE(rig.Host.Events,
                 (QStringList{"port " + sim.PortName(), "Verbunden mit QT552V3 an " + sim.PortName()}));
        QVERIFY(rig.Link.Port().PortIsConnected());
        // The host is made to look online before the unplug, so the loss is followed by a
        // GoOffline call, recorded as "offline".
        rig.Host.IsOnline = true;
        rig.Host.Events.clear();
        sim.Unplug();
        rig.RunUntil([&] { return rig.Supervisor.State() == TConnectionSupervisor::ssSearching; }, 3000);
        QCOMPARE(rig.Host.Events, (QStringList{"port ", "Geräte-Verbindung unterbrochen. Versuche erneut zu verbinden...",
                                                "offline"}));
        // After the loss, the current connection no longer names a port.
        QVERIFY(rig.Supervisor.Current().comPort.isEmpty());
        // Nothing attached: searching goes on without a word.
        rig.Host.Events.clear();
        // This predicate never holds, so the supervisor runs for the full 1200 ms with no
        // simulator present.
        rig.RunUntil([] { return false; }, 1200);
        QVERIFY(rig.Host.Events.isEmpty());
    }

    void unopenablePortIsSkipped() {
        TRig rig;
        TQt552Simulator& first = rig.Plug("AAA-1", QStringLiteral("a.device"));
        TQt552Simulator& second = rig.Plug("BBB-2", QStringLiteral("b.device"));
        // The first port cannot be opened. After the waits described below, the supervisor moves
        // on to the second simulator.
        first.SetPortLocked(true);
        rig.Supervisor.Resume();
        QElapsedTimer t;
        t.start();
        rig.RunUntil([&] { return rig.Supervisor.State() == TConnectionSupervisor::ssConnected; }, 5000);
        // 200 ms before the first open, 1 s waiting for it, 200 ms before the second.
        QVERIFY(t.elapsed() >= 1350);
        QCOMPARE(rig.Supervisor.Current().serialNo, QStringLiteral("BBB-2"));
        // Both ports are shown in order, but only the second gets a connected message.
        QCOMPARE(rig.Host.Events, (QStringList{"port " + first.PortName(), "port " + second.PortName(),
                                                "Verbunden mit QT552V3 an " + second.PortName()}));
    }

    // Root opens any port, so the check runs in a child process that has given root up.
    void permissionProblemReportedOnce() {
        if (geteuid() != 0)
            QSKIP("needs root to create a port another user may not open");
        TRig rig;
        TQt552Simulator& sim = rig.Plug("552V3-0417", QStringLiteral("a.device"));
        // With the folder at 0755, the unprivileged child can reach the port. With the port at
        // 0600 and owned by root, the child cannot open it.
        QVERIFY(::chmod(QFile::encodeName(rig.Dir.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(sim.PortName()).constData(), 0600) == 0);
        // The lambda runs in a child process. Its result is the events, one per line, then "--",
        // then the advice. An empty optional means the child failed, which the QVERIFY below
        // catches.
        const std::optional<QByteArray> out = RunUnprivileged([&] {
            rig.Supervisor.Resume();
            rig.RunUntil([] { return false; }, 3500); // three rounds of trying
            return rig.Host.Events.join(QLatin1Char('\n')).toUtf8() + "\n--\n" + rig.Host.Advice.toUtf8();
        });
        QVERIFY(out);
        const QString text = QString::fromUtf8(*out);
        // Across all rounds, the permission problem is reported exactly once, even though the port
        // keeps being retried.
        QCOMPARE(text.count(QStringLiteral("permission ") + sim.PortName()), 1);
        QVERIFY(text.count(QStringLiteral("port ") + sim.PortName()) >= 2); // it kept trying
        QVERIFY(text.contains(QStringLiteral("60-ventrolab.rules")));
    }
};

QTEST_GUILESS_MAIN(TestSupervisor)
#include "test_supervisor.moc"
