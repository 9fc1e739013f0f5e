// The simulated instrument's service commands through the real serial link: every set changes the next get,
// the replies carry the layouts the service windows read.
#include <QDate>
#include <QTest>

#include "devicelink.h"
#include "qt552simulator.h"
#include "rs232.h"
#include "waituntil.h"

namespace {
// Holds one simulator and a serial link opened on the simulator's port; each order the link
// finishes is appended to Finished, which Exchange polls.
struct TLinkFixture {
    TQt552Simulator Sim;
    TDeviceLink Link;
    QList<TOrder> Finished;

    // A failed simulator start or port open ends the whole run with qFatal, since no row could
    // pass without them.
    TLinkFixture() : Sim(Options()) {
        if (!Sim.Start())
            qFatal("simulator: %s", qPrintable(Sim.ErrorText()));
        Link.Start([this](const TOrder& o) { Finished.append(o); }, [](const QString&) {});
        if (!Link.Port().PortOpen(Sim.PortName()))
            qFatal("cannot open %s", qPrintable(Sim.PortName()));
    }
    // Turning Varying off keeps the simulated readings fixed, so replies can be compared as exact
    // strings.
    static TSimOptions Options() {
        TSimOptions o;
        o.State.Varying = false;
        return o;
    }
    // The reply text of one command, or "<status>" when it failed.
    QString Exchange(const QString& command) {
        // The count taken before sending lets the wait spot the new order; the last finished order
        // is then taken as this command's.
        const qsizetype before = Finished.size();
        Link.SendCommand(3, command, 0);
        if (!WaitUntil([&] { return Finished.size() > before; }, 10000))
            return QStringLiteral("<timeout>");
        const TOrder& o = Finished.last();
        // An answered order gives its received bytes as Latin-1 text; any other status becomes its
        // number in angle brackets, so a failure shows up in the compared list.
        return o.Status == TOrder::stAnswered ? QString::fromLatin1(o.RXData)
                                              : QStringLiteral("<%1>").arg(o.Status);
    }
};
} // namespace

class TestServiceCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row lists commands sent in order and the reply expected for each; a get after a set
    // must show the value that was set.
    void setChangesGet_data() {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("replies");
        // Some sets are stamped with the current day, so the expected text is built in the same
        // day.month.year form.
        const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        QTest::newRow("last service")
            << QStringList{"GCL", "SCL;01.02.2026;1500", "GCL"}
            << QStringList{"TCL;05.11.2025;980;", "TCL;01.02.2026;1500;", "TCL;01.02.2026;1500;"};
        QTest::newRow("next service") << QStringList{"SCD;06/2027;2500", "GCD"}
                                      << QStringList{"TCD;06/2027;2500;", "TCD;06/2027;2500;"};
        // The set changes the first value, and the second value in the reply moves with it from 12
        // to 17.
        QTest::newRow("battery") << QStringList{"GCB", "SCB;4.000", "GCB"}
                                 << QStringList{"TCB;3.950;12;", "TCB;4.000;17;", "TCB;4.000;17;"};
        QTest::newRow("5 V") << QStringList{"SCV;5.000", "GCV"}
                             << QStringList{"TCV;5.000;-4;", "TCV;5.000;-4;"};
        QTest::newRow("current") << QStringList{"SCI;50", "GCI"} << QStringList{"TCI;50;13;", "TCI;50;13;"};
        QTest::newRow("pressure") << QStringList{"SCA;10140", "GCA"}
                                  << QStringList{"TCA;10140;4;", "TCA;10140;4;"};
        QTest::newRow("analog output")
            << QStringList{"GCE;1", "SCE;1;5.500", "GCE;1", "GCE;0"}
            << QStringList{"TCE;1;3723;", "TCE;1;2048;", "TCE;1;2048;", "TCE;0;3723;"};
        // Setting output 0 to this value leaves its reply at the earlier reading.
        QTest::newRow("analog output 12 V kept") << QStringList{"SCE;0;12.000"} << QStringList{"TCE;0;3723;"};
        QTest::newRow("set values") << QStringList{"SCC;800", "GCC", "SCO;2200", "GCO", "SCF;90", "GCF"}
                                    << QStringList{"TCC;800;",  "TCC;800;", "TCO;2200;",
                                                   "TCO;2200;", "TCF;90;",  "TCF;90;"};
        QTest::newRow("measurement adjustment")
            << QStringList{"GCM;1;0", "SCM;1;0;-40", "GCM;1;0", "GCM;0;0"}
            << QStringList{"TCM;1;0;-1;", "TCM;1;0;-40;", "TCM;1;0;-40;", "TCM;0;0;0;"};
        QTest::newRow("levels") << QStringList{"SMA;10.000;5.000"} << QStringList{"TMA;10.000;5.000;"};
        QTest::newRow("touch panel") << QStringList{"SAT"} << QStringList{"TAT;"};
        // After SAB, the last field of the GIB reply becomes today's date.
        QTest::newRow("backup check") << QStringList{"GIB", "SAB", "GIB"}
                                      << QStringList{"TIB;3.95;0;4;87;0;3.02;14.03.2026;", "TAB;",
                                                     "TIB;3.95;0;4;87;0;3.02;" + today + ";"};
        // GLS follows the new serial, while GIN keeps the earlier text.
        QTest::newRow("serial") << QStringList{"GLS", "SLS;QT5N0417", "GLS", "GIN"}
                                << QStringList{"TLS;552V3-0417;", "TLS;QT5N0417;", "TLS;QT5N0417;",
                                               "TIN;552V3-0417;"};
        QTest::newRow("mac") << QStringList{"SLM;02:00:00:00:00:07", "GLM"}
                             << QStringList{"TLM;02:00:00:00:00:07;", "TLM;02:00:00:00:00:07;"};
        QTest::newRow("hours") << QStringList{"GLO", "SLO;2000:00:01", "GLO"}
                               << QStringList{"TLO;1234:56:07;", "TLO;2000:00:01;", "TLO;2000:00:01;"};
        QTest::newRow("personalisation")
            << QStringList{"GLP;0", "SLP;3;Raum 4", "GLP;3"}
            << QStringList{"TLP;0;Ionenlabor;", "TLP;3;Raum 4;", "TLP;3;Raum 4;"};
        QTest::newRow("servo travel") << QStringList{"GLI;0;", "SLI;0;1400", "GLI;0;"}
                                      << QStringList{"TLI;0;1378;", "TLI;0;1400;", "TLI;0;1400;"};
        QTest::newRow("preamplifier") << QStringList{"SLN;815", "GLN"} << QStringList{"TLN;815;", "TLN;815;"};
        // Setting counter 3 to 0 stamps it with today; GLC;22 is answered with no value fields.
        QTest::newRow("counters") << QStringList{"GLC;3", "GLC;19", "GLC;2", "SLC;3;0", "GLC;3", "GLC;22"}
                                  << QStringList{
                                         "TLC;3;12;14.03.2026;",   "TLC;19;10;14.03.2026;",  "TLC;2;0;;",
                                         "TLC;3;0;" + today + ";", "TLC;3;0;" + today + ";", "TLC;22;"};
        QTest::newRow("events") << QStringList{"GLR;0", "SLR;11;4", "GLR;11"}
                                << QStringList{"TLR;0;5120;01.12.2026;", "TLR;11;4;" + today + ";",
                                               "TLR;11;4;" + today + ";"};
        // The write to addresses 100 to 102 lasts: reading five bytes from 99 gives the byte at 99
        // (181), the three written bytes 1, 2 and 255, then 209.
        QTest::newRow("memory") << QStringList{"GHM;1;100;3", "SHM;1;100;3;1;2;255;", "GHM;1;99;5"}
                                << QStringList{"THM;1;100;3;188;195;202;", "THM;1;100;3;1;2;255;",
                                               "THM;1;99;5;181;1;2;255;209;"};
        // A write to memory 4 is answered with count 0 and leaves its bytes 93 and 100 as they
        // were.
        QTest::newRow("flash is read-only")
            << QStringList{"SHM;4;0;1;9;", "GHM;4;0;2"} << QStringList{"THM;4;0;0;", "THM;4;0;2;93;100;"};
        // Requests past an end, or to memory 5, are answered with count 0 and no bytes.
        QTest::newRow("outside the memory") << QStringList{"GHM;3;2047;2", "GHM;2;0;21", "GHM;5;0;1"}
                                            << QStringList{"THM;3;2047;0;", "THM;2;0;0;", "THM;5;0;0;"};
    }
    void setChangesGet() {
        QFETCH(QStringList, commands);
        QFETCH(QStringList, replies);
        // A fresh fixture for each row starts it from the simulator's initial state, so sets from
        // earlier rows cannot leak in; the first GCL, for instance, still returns the initial
        // values.
        TLinkFixture f;
        QStringList got;
        for (const QString& command : commands)
            got << f.Exchange(command);
        QCOMPARE(got, replies);
    }
};

QTEST_GUILESS_MAIN(TestServiceCommands)
#include "test_servicecommands.moc"
