// The simulated instrument's measuring runs through the program's serial link: a started sequence runs its
// cycles through zero adjustment, measuring and pause, stops on request, the mode command changes the state
// the status reports, and the switch-off code makes the instrument vanish.
#include <QElapsedTimer>
#include <QTest>

#include "devicelink.h"
#include "qt552simulator.h"
#include "simcommands.h"
#include "waituntil.h"

namespace {
// Short phases so a test sees a whole run.
const TSimRunTiming Fast{2, 0.5, 0.6, 0.6};

struct TBench {
    TQt552Simulator Sim;
    TDeviceLink Link;
    QList<TOrder> Finished;

    TBench()
        : Sim([] {
              TSimOptions o;
              o.State.Varying = false;
              return o;
          }()) {
        RegisterRunCommands(Sim, Fast);
    }
    bool Start() {
        if (!Sim.Start())
            return false;
        Link.Start([this](const TOrder& o) { Finished.append(o); }, [](const QString&) {});
        return Link.Port().PortOpen(Sim.PortName());
    }
    ~TBench() { Link.Stop(); }
    QByteArray Ask(const QString& command) {
        Link.SendCommand(2, command, 0);
        if (!WaitUntil([&] { return !Finished.isEmpty(); }, 5000))
            return "<no order>";
        const TOrder order = Finished.takeFirst();
        return order.Status == TOrder::stAnswered ? order.RXData : "<failed>";
    }
    // Asks again every 20 ms until pred holds; pred may talk to the instrument (no nested polling timer).
    bool Until(const std::function<bool()>& pred, int ms) {
        QElapsedTimer timer;
        timer.start();
        while (!pred()) {
            if (timer.elapsed() > ms)
                return false;
            RunFor(20);
        }
        return true;
    }
    // The operating state from the status reply.
    int State() { return Ask(QStringLiteral("GIS")).split(';').value(2).toInt(); }
};
} // namespace

class TestRunCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sequenceRunsItsCycles() {
        TBench b;
        QVERIFY2(b.Start(), qPrintable(b.Sim.ErrorText()));
        QCOMPARE(b.Ask(QStringLiteral("GMP")), QByteArray("TMP;0;0;2;"));
        QCOMPARE(b.Ask(QStringLiteral("SAS;3")), QByteArray("TAS;"));
        QCOMPARE(b.State(), 8);
        QCOMPARE(b.Ask(QStringLiteral("GMP")), QByteArray("TMP;1;1;2;"));
        QVERIFY(b.Until([&] { return b.State() == 4; }, 3000));
        QVERIFY(b.Until([&] { return b.State() == 2; }, 3000));
        QVERIFY(b.Until([&] { return b.Ask(QStringLiteral("GMP")) == "TMP;1;2;2;"; }, 3000));
        // After the second pause the run is over and the instrument stands by.
        QVERIFY(b.Until([&] { return b.Ask(QStringLiteral("GMP")) == "TMP;0;0;2;"; }, 5000));
        QCOMPARE(b.State(), 2);
    }

    void stopEndsTheRun() {
        TBench b;
        QVERIFY(b.Start());
        b.Ask(QStringLiteral("SAS;1"));
        QCOMPARE(b.Ask(QStringLiteral("SAH")), QByteArray("TAH;"));
        QCOMPARE(b.Ask(QStringLiteral("GMP")), QByteArray("TMP;0;0;2;"));
        QCOMPARE(b.State(), 2);
        // A preset number outside 1..10 is answered but starts nothing.
        QCOMPARE(b.Ask(QStringLiteral("SAS;11")), QByteArray("TAS;"));
        QCOMPARE(b.Ask(QStringLiteral("GMP")), QByteArray("TMP;0;0;2;"));
    }

    void modeChangesTheReportedState() {
        TBench b;
        QVERIFY(b.Start());
        QCOMPARE(b.Ask(QStringLiteral("SAM;2")), QByteArray("TAM;"));
        QCOMPARE(b.State(), 2);
        b.Ask(QStringLiteral("SAM;5"));
        QCOMPARE(b.State(), 2);
        b.Ask(QStringLiteral("SAM;4"));
        QCOMPARE(b.State(), 4);
        // A zero adjustment by hand ends in measuring.
        b.Ask(QStringLiteral("SAM;8"));
        QCOMPARE(b.State(), 8);
        QVERIFY(b.Until([&] { return b.State() == 4; }, 3000));
    }

    void switchOffWantsTheCode() {
        TBench b;
        QVERIFY(b.Start());
        QCOMPARE(b.Ask(QStringLiteral("SAO;417;383")), QByteArray("TAO;2;"));
        QCOMPARE(b.Ask(QStringLiteral("SAO")), QByteArray("TAO;2;"));
        RunFor(400);
        QVERIFY(b.Sim.IsPlugged());
        QCOMPARE(b.Ask(QStringLiteral("SAO;417;382")), QByteArray("TAO;0;"));
        QVERIFY(WaitUntil([&] { return !b.Sim.IsPlugged(); }, 2000));
        // Plugged in again it stays, as the switch-off was a single event.
        QVERIFY(b.Sim.Replug());
        RunFor(500);
        QVERIFY(b.Sim.IsPlugged());
    }
};

QTEST_MAIN(TestRunCommands)
#include "test_runcommands.moc"
