// The device link end to end: SendCommand, serial link, pseudo-terminal, simulated instrument and back.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

#include "devicelink.h"
#include "framing.h"
#include "qt552simulator.h"
#include "waituntil.h"

namespace {
struct TLogLine {
    QString Sender;
    QByteArray Data;
};

// A link connected to a fresh simulator, recording everything the link reports.
struct TFixture {
    QTemporaryDir Dir;
    TQt552Simulator Sim;
    TDeviceLink Link;
    QList<TOrder> Finished;
    QStringList Debug;
    QList<TLogLine> Log;
    // Each throwing callback counts this down by one, and the callbacks stop throwing when it
    // reaches zero.
    int ThrowFromFinished = 0; // so many finished-order callbacks throw
    int ThrowFromDebug = 0;

    // The simulator is started first, because its PortName only exists once it runs. The logger is
    // set before Start so no entry is missed.
    explicit TFixture(bool logging = true) : Sim(Options()) {
        if (!Sim.Start())
            qFatal("simulator: %s", qPrintable(Sim.ErrorText()));
        Link.SetLogger([this](const QString& s, const QByteArray& d) { Log.append({s, d}); });
        Link.SetLogging(logging);
        Link.Start(
            [this](const TOrder& o) {
                Finished.append(o);
                // Throws while the counter is positive, decrementing it each time.
                if (ThrowFromFinished > 0 && ThrowFromFinished--)
                    throw std::runtime_error("window gone");
            },
            [this](const QString& m) {
                Debug.append(m);
                if (ThrowFromDebug > 0 && ThrowFromDebug--)
                    throw std::logic_error("no sink");
            });
        if (!Link.Port().PortOpen(Sim.PortName()))
            qFatal("cannot open %s", qPrintable(Sim.PortName()));
    }
    static TSimOptions Options() {
        TSimOptions o;
        o.State.Varying = false;
        return o;
    }
    // Polls until n orders have finished, up to ms milliseconds.
    bool WaitFinished(int n, int ms = 10000) {
        return WaitUntil([&] { return Finished.size() >= n; }, ms);
    }
    // Returns the data of every log entry from one sender, in arrival order, as Latin-1 text.
    QStringList LogOf(const QString& sender) const {
        QStringList out;
        for (const auto& l : Log)
            if (l.Sender == sender)
                out << QString::fromLatin1(l.Data);
        return out;
    }
};
} // namespace

class TestDeviceLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusExchange() {
        TFixture f;
        f.Link.SendCommand(0, QStringLiteral("GIN"), 7);
        QVERIFY(f.WaitFinished(1));
        const TOrder& o = f.Finished.first();
        QCOMPARE(o.Status, int(TOrder::stAnswered));
        // TXTag comes back as given to SendCommand, and TXCount 1 means the frame went out once.
        QCOMPARE(o.TXTag, 7);
        QCOMPARE(o.TXCount, 1);
        QCOMPARE(o.TXData, QByteArray("GIN;00281\r\n"));
        // RXData is the reply with its checksum digits removed.
        QCOMPARE(o.RXData, QByteArray("TIN;552V3-0417;"));
        QVERIFY(!f.Link.ComError());
        // The frame goes to the log as sent, the reply with its checksum digits.
        QCOMPARE(f.LogOf("PC"), QStringList{"GIN;00281\r\n"});
        QCOMPARE(f.LogOf("DEVICE").size(), 1);
        QVERIFY(f.LogOf("DEVICE").first().startsWith("TIN;552V3-0417;"));
    }

    void secondOrderWaitsForFirst() {
        TFixture f;
        f.Sim.SetReplyDelayMs(150);
        // Records how many frames the simulator had received when the first order finished. A
        // value of 1 proves the second frame was held back until the reply arrived.
        int linesAtFirstReply = -1;
        f.Link.Stop();
        f.Link.Start(
            [&](const TOrder& o) {
                if (f.Finished.isEmpty())
                    linesAtFirstReply = f.Sim.ReceivedLines().size();
                f.Finished.append(o);
            },
            {});
        f.Link.SendCommand(11, QStringLiteral("GIS"), 1);
        f.Link.SendCommand(11, QStringLiteral("GID"), 2);
        QVERIFY(f.WaitFinished(2));
        QCOMPARE(linesAtFirstReply, 1);
        QCOMPARE(f.Finished.at(0).TXTag, 1);
        QCOMPARE(f.Finished.at(1).TXTag, 2);
        QVERIFY(f.Finished.at(0).RXData.startsWith("TIS;"));
        QVERIFY(f.Finished.at(1).RXData.startsWith("TID;"));
    }

    void wrongThenGoodChecksum() {
        TFixture f;
        // With a bad checksum, the frame is sent a second time, one ERROR entry is logged, and the
        // order still ends answered.
        f.Sim.SetBadChecksumEvery(2, 1); // the first reply only, then the third, ...
        f.Link.SendCommand(2, QStringLiteral("GIS"), 0);
        QVERIFY(f.WaitFinished(1));
        QCOMPARE(f.Finished.first().Status, int(TOrder::stAnswered));
        QCOMPARE(f.Finished.first().TXCount, 2);
        QCOMPARE(f.LogOf("ERROR").size(), 1);
        QVERIFY(f.LogOf("ERROR").first().startsWith("Checksum Mismatch! Expected: "));
        QVERIFY(!f.Link.ComError());
    }

    void noReplyFailsAndClearsQueue() {
        TFixture f;
        // With no reply at all, the order fails after two sends with one "Timeout" each. The error
        // flag is set and the queued GIB and GIE are dropped.
        f.Sim.SetNoReplyEvery(1);
        f.Link.SendCommand(2, QStringLiteral("GIS"), 1);
        f.Link.SendCommand(2, QStringLiteral("GIB"), 2);
        f.Link.SendCommand(2, QStringLiteral("GIE"), 3);
        QVERIFY(f.WaitFinished(1, 8000));
        QCOMPARE(f.Finished.first().Status, int(TOrder::stFailed));
        QCOMPARE(f.Finished.first().TXCount, 2);
        QVERIFY(f.Link.ComError());
        QCOMPARE(f.LogOf("DEBUG"), (QStringList{"Timeout", "Timeout"}));
        QCOMPARE(f.Link.OrderCount(), 0);
        // Waiting 300 ms shows that no late callback arrives for the dropped orders.
        QTest::qWait(300);
        QCOMPARE(f.Finished.size(), 1); // the orders behind it were dropped without a callback
        // The link works again for the next order, and the error flag is reset by it.
        f.Sim.SetNoReplyEvery(0);
        f.Link.SendCommand(2, QStringLiteral("GIS"), 4);
        QVERIFY(f.WaitFinished(2));
        QCOMPARE(f.Finished.last().Status, int(TOrder::stAnswered));
        QVERIFY(!f.Link.ComError());
    }

    void debugLineDuringWait() {
        TFixture f;
        // A TIM line while the order waits goes to the debug callback. It neither answers the
        // order nor causes a resend.
        f.Sim.SetDebugLineEvery(1);
        f.Link.SendCommand(1, QStringLiteral("GIS"), 0);
        QVERIFY(f.WaitFinished(1));
        QCOMPARE(f.Finished.first().Status, int(TOrder::stAnswered));
        QCOMPARE(f.Finished.first().TXCount, 1);
        QCOMPARE(f.Debug, QStringList{"TIM;Batterie ok"});
    }

    // Lines that arrive in one burst are all kept: the first reply answers the order, whatever follows it.
    void linesInOneBurstKeepTheirOrder() {
        TFixture f;
        f.Sim.SetDebugLineEvery(1, 0, "TIM;vorher\r\nTAH;00280\r\nTIM;danach");
        f.Link.SendCommand(1, QStringLiteral("GIS"), 0);
        QVERIFY(f.WaitFinished(1));
        QCOMPARE(f.Finished.first().Status, int(TOrder::stAnswered));
        // "TAH;" is the in-burst reply with its checksum removed; 280 is the sum of "TAH;".
        QCOMPARE(f.Finished.first().RXData, QByteArray("TAH;"));
        // The debug line behind the reply arrives while no order waits; it is shown all the same, once.
        QVERIFY(WaitUntil([&] { return f.Debug.size() == 2; }, 2000));
        QCOMPARE(f.Debug, (QStringList{"TIM;vorher", "TIM;danach"}));
        // The second order gets the same burst again. Exactly two more debug lines follow, so no
        // line is delivered twice.
        f.Link.SendCommand(1, QStringLiteral("GIS"), 1);
        QVERIFY(f.WaitFinished(2));
        QVERIFY(WaitUntil([&] { return f.Debug.size() >= 4; }, 2000));
        QCOMPARE(f.Debug.size(), 4);
        QCOMPARE(f.Debug.mid(2), (QStringList{"TIM;vorher", "TIM;danach"}));
    }

    // An exception thrown by a callback on the main thread is logged and the link goes on.
    void callbackExceptionsAreLogged() {
        TFixture f;
        f.ThrowFromFinished = 1;
        f.ThrowFromDebug = 1;
        f.Sim.SetDebugLineEvery(1, 0, "TIM;erste");
        f.Link.SendCommand(1, QStringLiteral("GIS"), 0);
        QVERIFY(f.WaitFinished(1));
        f.Link.SendCommand(1, QStringLiteral("GIS"), 1);
        QVERIFY(f.WaitFinished(2));
        QCOMPARE(f.Finished.last().Status, int(TOrder::stAnswered));
        QCOMPARE(f.Debug.size(), 2);
        // Each exception is logged as an ERROR entry holding its type and its message.
        QVERIFY(WaitUntil([&] { return f.LogOf("ERROR").size() == 2; }, 2000));
        QVERIFY(f.LogOf("ERROR").contains("std::logic_error: no sink"));
        QVERIFY(f.LogOf("ERROR").contains("std::runtime_error: window gone"));
    }

    // A finished-order callback that runs a nested event loop (a modal question) while the link is stopped
    // and freed finishes on its own copy of the order (AddressSanitizer checks the rest).
    void stopWhileCallbackRunsNestedLoop() {
        TQt552Simulator sim(TFixture::Options());
        QVERIFY(sim.Start());
        auto link = std::make_unique<TDeviceLink>();
        QByteArray seen;
        bool returned = false;
        link->Start(
            [&](const TOrder& o) {
                QEventLoop loop;
                // The zero-delay timer fires inside the nested loop. It stops and destroys the
                // link while the callback is still running.
                QTimer::singleShot(0, [&] {
                    link->Stop();
                    link.reset();
                    loop.quit();
                });
                loop.exec();
                // o is read after the link is gone, so it must refer to a copy that outlives the
                // link.
                seen = o.RXData;
                returned = true;
            },
            {});
        QVERIFY(link->Port().PortOpen(sim.PortName()));
        link->SendCommand(1, QStringLiteral("GIN"), 0);
        QVERIFY(WaitUntil([&] { return returned; }, 5000));
        QVERIFY(!link);
        QCOMPARE(seen, QByteArray("TIN;552V3-0417;"));
    }

    void noiseBeforeReply() {
        TFixture f;
        // "ab" is shorter than five characters, so the receiver's silence discards it and logs it
        // before the reply arrives.
        f.Sim.SetNoiseEvery(1, 0, "ab", 200); // a printable fragment, then silence, then the reply
        f.Link.SendCommand(1, QStringLiteral("GIS"), 0);
        QVERIFY(f.WaitFinished(1));
        QCOMPARE(f.Finished.first().Status, int(TOrder::stAnswered));
        QVERIFY(f.Finished.first().RXData.startsWith("TIS;"));
        QCOMPARE(f.LogOf("Gerät TimeOut:"), QStringList{"ab"});
    }

    void purgeLogsAndKeepsTheRest() {
        TFixture f;
        // Six characters arm no silence countdown, so the fragment stays in the receive buffer.
        f.Sim.SetNoiseEvery(1, 0, "abcdef", 3000); // a fragment that sits in the buffer
        f.Link.SendCommand(1, QStringLiteral("GIS"), 0);
        QVERIFY(WaitUntil([&] { return f.Link.Port().Receiver().Buffer() == "abcdef"; }, 2000));
        // PortPurge logs the buffered text under "Gerät Rest:" but leaves the buffer and the line
        // state as they were.
        f.Link.Port().PortPurge();
        QCOMPARE(f.LogOf("Gerät Rest:"), QStringList{"abcdef"});
        QCOMPARE(f.Link.Port().Receiver().Buffer(), QByteArray("abcdef"));
        QVERIFY(!f.Link.Port().Receiver().LineComplete());
        // A pseudo-terminal has no modem lines; the request fails without harm to the open port.
        f.Link.Port().PortSetRTS(true);
        QVERIFY(f.Link.Port().PortIsConnected());
    }

    void portClosedWhileQueued() {
        TFixture f;
        // A blank name is accepted and returns true, but it leaves the port unconnected. The
        // orders then fail with TXCount 0, and nothing reaches the simulator.
        QVERIFY(f.Link.Port().PortOpen(QStringLiteral("  ")));
        QVERIFY(!f.Link.Port().PortIsConnected());
        f.Link.SendCommand(1, QStringLiteral("GIS"), 1);
        f.Link.SendCommand(1, QStringLiteral("GIB"), 2);
        QVERIFY(f.WaitFinished(1, 2000));
        QCOMPARE(f.Finished.first().Status, int(TOrder::stFailed));
        QCOMPARE(f.Finished.first().TXCount, 0);
        QVERIFY(f.Link.ComError());
        QTest::qWait(100);
        // The second queued order ends without any callback.
        QCOMPARE(f.Finished.size(), 1);
        QVERIFY(f.Sim.ReceivedLines().isEmpty());
    }

    void clearOrdersDuringWait() {
        TFixture f;
        f.Sim.SetReplyDelayMs(400);
        f.Link.SendCommand(1, QStringLiteral("GIS"), 0);
        QVERIFY(WaitUntil([&] { return f.Sim.ReceivedLines().size() == 1; }, 2000));
        // ClearOrders does not remove the order already sent. It still ends answered, and the link
        // logs "Not enough data received" once.
        f.Link.ClearOrders();
        QVERIFY(f.WaitFinished(1));
        QCOMPARE(f.Finished.first().Status, int(TOrder::stAnswered));
        QCOMPARE(f.LogOf("DEBUG"), QStringList{"Not enough data received"});
    }

    void loggingOff() {
        TFixture f(false);
        // With logging off, even the ERROR entry for the bad checksum is left out of the log.
        f.Sim.SetBadChecksumEvery(2, 1);
        f.Link.SendCommand(1, QStringLiteral("GIS"), 0);
        QVERIFY(f.WaitFinished(1));
        QCOMPARE(f.Finished.first().Status, int(TOrder::stAnswered));
        QVERIFY(f.Log.isEmpty());
    }

    void suspendedTrafficQueuesNothing() {
        TFixture f;
        // While traffic is suspended, SendCommand queues nothing and sends nothing.
        f.Link.SetTrafficSuspended(true);
        f.Link.SendCommand(1, QStringLiteral("GIS"), 0);
        QCOMPARE(f.Link.OrderCount(), 0);
        QTest::qWait(100);
        QVERIFY(f.Finished.isEmpty());
        QVERIFY(f.Sim.ReceivedLines().isEmpty());
    }

    void unplugClosesPort() {
        TFixture f;
        QSignalSpy lost(&f.Link.Port(), &TfRS232::portLost);
        f.Sim.Unplug();
        // The signal may already have been emitted before wait starts, so a count of one is
        // accepted as well.
        QVERIFY(lost.wait(2000) || lost.size() == 1);
        QVERIFY(!f.Link.Port().PortIsConnected());
        // Orders now fail at once instead of waiting for a reply.
        f.Link.SendCommand(1, QStringLiteral("GIS"), 0);
        QVERIFY(f.WaitFinished(1, 2000));
        QCOMPARE(f.Finished.first().Status, int(TOrder::stFailed));
    }

    void openFailures() {
        TfRS232 port;
        // A blank name returns true without connecting. A missing device returns false and arms no
        // receive tick.
        QVERIFY(port.PortOpen(QStringLiteral("   ")));
        QVERIFY(!port.PortOpen(QStringLiteral("/dev/does-not-exist-ventrolab")));
        QVERIFY(!port.ReceiveTickArmed());
        QVERIFY(!port.PortIsConnected());
        // Sending and setting RTS both fail on an unconnected port.
        QVERIFY(!port.PortSend("GIS;00286\r\n"));
        QVERIFY(!port.PortSetRTS(true));
    }

    void stopWhileWaiting() {
        TFixture f;
        f.Sim.SetNoReplyEvery(1);
        f.Link.SendCommand(1, QStringLiteral("GIS"), 0);
        QVERIFY(WaitUntil([&] { return f.Sim.ReceivedLines().size() == 1; }, 2000));
        // The simulator never replies, so Stop must return while the order is still waiting.
        f.Link.Stop(); // returns without waiting out the reply window, and no callback follows
        QTest::qWait(50);
        QVERIFY(f.Finished.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDeviceLink)
#include "test_devicelink.moc"
