// The simulated instrument's device settings and presets through the program's serial link: a set stores
// what is valid and answers with the stored values, the next get returns them, invalid sets change nothing.
#include <QTest>

#include "devicelink.h"
#include "qt552simulator.h"
#include "waituntil.h"

using TExchange = QList<QPair<QString, QByteArray>>;
// Registers the list of command and reply pairs as a metatype so it can be a data column.
Q_DECLARE_METATYPE(TExchange)

class TestSettingsCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each pair is a command sent through the link and the exact reply expected. An invalid set is
    // still answered, with the values that remain stored, as the refused rows show.
    void setThenGet_data() {
        QTest::addColumn<TExchange>("exchange");
        // A reply ending in "*" is compared up to the star (clock values move on).
        QTest::newRow("brightness") << TExchange{{"GSB", "TSB;7;"},
                                                 {"SSB;3", "TSB;3;"},
                                                 {"GSB", "TSB;3;"},
                                                 {"SSB;11", "TSB;3;"},
                                                 {"SSB;x", "TSB;3;"}};
        // 99 leaves a field unchanged: "SSV;2;99" sets only the first volume.
        QTest::newRow("volumes, 99 unchanged") << TExchange{
            {"GSV", "TSV;5;8;"}, {"SSV;2;99", "TSV;2;8;"}, {"SSV;99;0", "TSV;2;0;"}, {"GSV", "TSV;2;0;"}};
        QTest::newRow("tone and formats")
            << TExchange{{"SSS;0", "TSS;0;"}, {"GSS", "TSS;0;"},      {"SSY;0;99", "TSY;0;"},
                         {"GSY", "TSY;0;"},   {"SSZ;0;99", "TSZ;0;"}, {"GSZ", "TSZ;0;"}};
        // An interval of 0 is refused, and 300 stays.
        QTest::newRow("logging interval") << TExchange{
            {"GSI", "TSI;60;"}, {"SSI;300", "TSI;300;"}, {"SSI;0", "TSI;300;"}, {"GSI", "TSI;300;"}};
        // With four languages reported, 3 is accepted and 4 refused. Index 4 also reads back an
        // empty name.
        QTest::newRow("language within the reported count")
            << TExchange{{"GSL", "TSL;1;"}, {"SSL;3", "TSL;3;"}, {"SSL;4", "TSL;3;"}, {"GSL", "TSL;3;"}};
        QTest::newRow("language names") << TExchange{{"GIL;0", "TIL;0;English;"},
                                                     {"GIL;2", "TIL;2;Fran\xE7"
                                                               "ais;"},
                                                     {"GIL;3", "TIL;3;Espa\xF1"
                                                               "ol;"},
                                                     {"GIL;4", "TIL;4;;"}};
        // Only rates from the list are taken; 1234 leaves 115200 in place.
        QTest::newRow("baud rate from the list")
            << TExchange{{"GSC", "TSC;9600;"}, {"SSC;115200", "TSC;115200;"}, {"SSC;1234", "TSC;115200;"}};
        // A set network shows up in the GIO status too. An octet of 256 or a prefix of 33 refuses
        // the whole set.
        QTest::newRow("network also in the status")
            << TExchange{{"GSN", "TSN;1;192.168.1.57;24;192.168.1.1;"},
                         {"SSN;0;10.0.0.5;16;10.0.0.1", "TSN;0;10.0.0.5;16;10.0.0.1;"},
                         {"GIO", "TIO;1;0;10.0.0.5;16;10.0.0.1;"},
                         {"SSN;1;10.0.0.256;16;10.0.0.1", "TSN;0;10.0.0.5;16;10.0.0.1;"},
                         {"SSN;1;10.0.0.6;33;10.0.0.1", "TSN;0;10.0.0.5;16;10.0.0.1;"}};
        // Port 1024 is refused and 1025 accepted.
        QTest::newRow("host name and port") << TExchange{
            {"GSH", "TSH;QT552V3-0417;"}, {"SSH;Labor-3", "TSH;Labor-3;"}, {"GSH", "TSH;Labor-3;"},
            {"GSP", "TSP;5025;"},         {"SSP;1024", "TSP;5025;"},       {"SSP;1025", "TSP;1025;"}};
        // Password sets answer with the bare tag and never echo the value.
        QTest::newRow("passwords never read back") << TExchange{{"SSK;", "TSK;"}, {"SSF;geheim", "TSF;"}};
        // On channel 1, 40001 is above the 40000 that channel reports, so the set is refused.
        QTest::newRow("analog output") << TExchange{{"GSA;0", "TSA;0;0;0;"},
                                                    {"GSA;1", "TSA;1;40000;10000;"},
                                                    {"SSA;0;1000;500", "TSA;0;1000;500;"},
                                                    {"GSA;0", "TSA;0;1000;500;"},
                                                    {"SSA;1;40001;500", "TSA;1;40000;10000;"}};
        // 31 February is refused. The time reply is compared only up to the star, since the
        // seconds keep running.
        QTest::newRow("clock") << TExchange{{"SSD;24.12.2030", "TSD;24.12.2030;"},
                                            {"SST;12:00:00", "TST;12:00:0*"},
                                            {"GSD", "TSD;24.12.2030;"},
                                            {"SSD;31.02.2030", "TSD;24.12.2030;"}};
        // A third field of 150, or 610 in place of 600, refuses the whole preset and leaves the
        // stored one.
        QTest::newRow("presets") << TExchange{
            {"GSQ;1", "TSQ;1;Standard;0;600;3000;0;60;0;1;0;"},
            {"SSQ;3;Neu;5;600;3000;1;90;0;1;3600", "TSQ;3;Neu;5;600;3000;1;90;0;1;3600;"},
            {"GSQ;3", "TSQ;3;Neu;5;600;3000;1;90;0;1;3600;"},
            {"SSQ;3;Falsch;150;600;3000;1;90;0;1;3600", "TSQ;3;Neu;5;600;3000;1;90;0;1;3600;"},
            {"SSQ;3;Sekunden;1;610;3000;1;90;0;1;3600", "TSQ;3;Neu;5;600;3000;1;90;0;1;3600;"}};
        // What a configuration file read out from the instrument sends back: the get reply's fields as
        // they stand, with their closing ";".
        QTest::newRow("read-out lines")
            << TExchange{{"SSB;4;", "TSB;4;"},
                         {"SSV;1;2;", "TSV;1;2;"},
                         {"SSQ;2;Kurz;1;300;60;1;10;0;0;0;", "TSQ;2;Kurz;1;300;60;1;10;0;0;0;"},
                         {"SSA;1;30000;8000;", "TSA;1;30000;8000;"}};
    }
    // Each row gets its own simulator and link. Every command waits for its order to finish before
    // the next is sent, so finished holds one order at a time.
    void setThenGet() {
        QFETCH(TExchange, exchange);
        TSimOptions options;
        options.State.Varying = false;
        TQt552Simulator sim(options);
        QVERIFY2(sim.Start(), qPrintable(sim.ErrorText()));
        TDeviceLink link;
        QList<TOrder> finished;
        link.Start([&](const TOrder& o) { finished.append(o); }, [](const QString&) {});
        QVERIFY(link.Port().PortOpen(sim.PortName()));
        for (const auto& [command, reply] : exchange) {
            link.SendCommand(1, command, 0);
            QVERIFY(WaitUntil([&] { return !finished.isEmpty(); }, 10000));
            const TOrder order = finished.takeFirst();
            QCOMPARE(order.Status, int(TOrder::stAnswered));
            if (reply.endsWith('*'))
                QVERIFY2(order.RXData.startsWith(reply.chopped(1)), order.RXData.constData());
            else
                QCOMPARE(order.RXData, reply);
        }
        // The link is stopped while the simulator it talks to still exists.
        link.Stop();
    }
};

QTEST_MAIN(TestSettingsCommands)
#include "test_settingscommands.moc"
