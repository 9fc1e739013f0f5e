// The live display's core: when "GMV" is sent, what a "TMV" reply adds, the interval entry, the switch.
#include "livedisplay.h"
#include "modulerecordinghost.h"

#include <QLocale>
#include <QTest>

namespace {
// Host and Clock are declared before Display, so both exist when Display is built with them;
// Display reads the time through the lambda, so changing Clock moves its time.
struct TFixture {
    TRecordingHost Host;
    // Milliseconds: pollsAtTheInterval shows that an interval of 0.5 polls again 500 later.
    qint64 Clock = 1000;
    TLiveDisplay Display{Host, [this] { return Clock; }};

    TFixture() {
        // State 4 has the measuring bit set, so a new fixture polls unless a test changes that.
        Host.DecodeStatus(QStringLiteral("TIS;0001:00:00;4;0;"));
        // Set before Show because Show reads the switch from the settings.
        Host.Settings().SetBool(QStringLiteral("MeasurementDisplay/Enabled"), true);
        Display.Show();
    }
    // Counts only GMV commands among everything sent.
    int Polls() const { return int(Host.SentCommands().count(QStringLiteral("GMV"))); }
    void Reply(qint32 neg, int negRange, qint32 pos, int posRange) {
        // Status 10 and tag 0 with fields TMV;0;negative value;negative range;0;positive
        // value;positive range.
        Display.TakeReply(
            10, 0, QStringLiteral("TMV;0;%1;%2;0;%3;%4;").arg(neg).arg(negRange).arg(pos).arg(posRange));
    }
};
} // namespace

class TestLiveDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Several tests switch the default locale; every test starts from English (US), which the
    // expected "1,100" and "0.50" rely on.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Polls only when online, switched on and with bit 4 of the state set: 12 and 0x104 contain
    // it, 2 and 8 do not.
    void pollsOnlyWhileOnlineEnabledAndMeasuring_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("polls");
        QTest::newRow("measuring") << true << true << 4 << true;
        QTest::newRow("measuring and zeroing") << true << true << 12 << true;
        QTest::newRow("measuring bit in the low byte") << true << true << 0x104 << true;
        QTest::newRow("standby") << true << true << 2 << false;
        QTest::newRow("zero adjustment") << true << true << 8 << false;
        QTest::newRow("offline") << false << true << 4 << false;
        QTest::newRow("switched off") << true << false << 4 << false;
    }
    void pollsOnlyWhileOnlineEnabledAndMeasuring() {
        QFETCH(bool, online);
        QFETCH(bool, enabled);
        QFETCH(int, state);
        QFETCH(bool, polls);
        TFixture f;
        f.Host.DecodeStatus(QStringLiteral("TIS;0001:00:00;%1;0;").arg(state));
        f.Host.Online = online;
        f.Display.SetEnabled(enabled);
        // One timer tick, with a tick length of 0.
        f.Display.TimerEvent(0);
        QCOMPARE(f.Polls(), polls ? 1 : 0);
        // Measuring follows bit 4 of the state alone, whether online and switched on or not.
        QCOMPARE(f.Display.Measuring(), (state & 4) != 0);
        if (polls) {
            const TSentCommand& sent = f.Host.Sent.constLast();
            // Sender 11 and tag 0, as every GMV poll goes out.
            QCOMPARE(sent.Sender, 11);
            QCOMPARE(sent.Tag, 0);
        }
    }

    void pollsAtTheInterval() {
        TFixture f;
        // 0.5 s: polls are due 500 ms apart.
        QVERIFY(f.Host.Settings().SetFloat(QStringLiteral("MeasurementDisplay/UpdateInterval"), 0.5L));
        f.Display.TimerEvent(0);
        QCOMPARE(f.Polls(), 1);
        f.Clock += 450;
        f.Display.TimerEvent(0);
        QCOMPARE(f.Polls(), 1);
        f.Clock += 50;
        f.Display.TimerEvent(0);
        // From 1000, 1450 is still early and 1500 is due.
        QCOMPARE(f.Polls(), 2);
        // Clearing the graph polls at the next tick.
        f.Clock += 100;
        f.Display.ClearGraph();
        f.Display.TimerEvent(0);
        QCOMPARE(f.Polls(), 3);
        // Ticks of 50 ms: a poll due within the next 25 ms goes out now.
        f.Clock += 470;
        f.Display.TimerEvent(50);
        QCOMPARE(f.Polls(), 3);
        f.Clock += 5;
        f.Display.TimerEvent(50);
        QCOMPARE(f.Polls(), 4);
    }

    void repliesBuildTheHistory() {
        TFixture f;
        for (int i = 0; i < 101; ++i)
            f.Reply(1000 + i, 7, 2000 + i, 6);
        // The history holds 100 samples; the 101st reply pushed out the first, so the oldest is
        // now 1001.
        QCOMPARE(f.Display.History().size(), 100);
        QCOMPARE(f.Display.History().first().negMW, 1001);
        QCOMPARE(f.Display.History().last().posMW, 2100);
        QCOMPARE(f.Display.History().last().posMB, 6);
        // The newest negative value, 1100, with the locale's thousands separator.
        QCOMPARE(f.Display.NegText(), QStringLiteral("1,100"));
    }

    void repliesThatAreNotUsed_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        // The "failed order" status, a reply that is not TMV and an empty reply all return false,
        // add nothing and leave the "---" shown before any value.
        QTest::newRow("failed order") << 14 << "TMV;0;1;7;0;2;7;";
        QTest::newRow("other reply") << 10 << "TIS;0001:00:00;4;0;";
        QTest::newRow("empty") << 10 << "";
    }
    void repliesThatAreNotUsed() {
        QFETCH(int, status);
        QFETCH(QString, reply);
        TFixture f;
        QVERIFY(!f.Display.TakeReply(status, 0, reply));
        QVERIFY(f.Display.History().isEmpty());
        QCOMPARE(f.Display.NegText(), QStringLiteral("---"));
    }

    void fieldThatIsNoIntegerKeepsTheValueShown() {
        TFixture f;
        f.Reply(1850, 6, 2100, 6);
        // Each field that is no integer keeps the previous sample's value: "x" keeps 1850, the
        // empty range and "abc" keep 6, while 2300 is taken.
        QVERIFY(f.Display.TakeReply(10, 0, QStringLiteral("TMV;0;x;;0;2300;abc;")));
        QCOMPARE(f.Display.History().size(), 2);
        const TMesswert& last = f.Display.History().last();
        QCOMPARE(last.negMW, 1850);
        QCOMPARE(last.negMB, 6);
        QCOMPARE(last.posMW, 2300);
        QCOMPARE(last.posMB, 6);
        QCOMPARE(f.Display.NegText(), QStringLiteral("1,850"));
        // A reply cut short still adds a sample with what it has.
        QVERIFY(f.Display.TakeReply(10, 0, QStringLiteral("TMV;0;1900;")));
        QCOMPARE(f.Display.History().last().negMW, 1900);
        QCOMPARE(f.Display.History().last().posMW, 2300);
    }

    void valuesUseTheLocalesThousandsSeparator() {
        TFixture f;
        f.Reply(12345678, 1, 950, 7);
        // The text is formatted when read, not when the reply came, so switching the locale
        // changes the separators of a value already taken.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(f.Display.NegText(), QStringLiteral("12.345.678"));
        QCOMPARE(f.Display.PosText(), QStringLiteral("950"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(f.Display.NegText(), QStringLiteral("12,345,678"));
    }

    void intervalEntry_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("alarm");
        QTest::addColumn<double>("stored");
        // A comma or a point is accepted as decimal separator and blanks are trimmed; values below
        // 0.1, nan, inf and a text with both separators are refused, leaving the interval at 1.0.
        QTest::newRow("decimal comma") << "0,5" << true << "" << 0.5;
        QTest::newRow("decimal point, blanks") << " 2.25 " << true << "" << 2.25;
        QTest::newRow("smallest") << "0.1" << true << "" << 0.1;
        QTest::newRow("below the minimum")
            << "0.05" << false << "Wert muss größer oder gleich 0.10 sein" << 1.0;
        QTest::newRow("negative") << "-3" << false << "Wert muss größer oder gleich 0.10 sein" << 1.0;
        QTest::newRow("no number") << "schnell" << false << "Keine gültige Zahl" << 1.0;
        QTest::newRow("empty") << "" << false << "Keine gültige Zahl" << 1.0;
        QTest::newRow("not a number") << "nan" << false << "Keine gültige Zahl" << 1.0;
        QTest::newRow("infinite") << "inf" << false << "Keine gültige Zahl" << 1.0;
        QTest::newRow("two separators") << "1,000.5" << false << "Keine gültige Zahl" << 1.0;
    }
    void intervalEntry() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, alarm);
        QFETCH(double, stored);
        TFixture f;
        // One sample exists first, so the check below can see whether an accepted interval cleared
        // it.
        f.Reply(1, 7, 2, 7);
        const TLiveDisplay::TEntry entry = f.Display.EnterInterval(typed);
        QCOMPARE(entry.Accepted, accepted);
        QCOMPARE(entry.Alarm, alarm);
        QCOMPARE(f.Display.Interval(), stored);
        // An accepted interval starts the graph afresh.
        QCOMPARE(f.Display.History().isEmpty(), accepted);
    }

    void intervalAboveTheSettingsLimitIsRefusedWithItsReason() {
        TFixture f;
        // 61 is refused by the settings' own limit; only that an alarm text comes back is checked,
        // not its wording.
        const TLiveDisplay::TEntry entry = f.Display.EnterInterval(QStringLiteral("61"));
        QVERIFY(!entry.Accepted);
        QVERIFY(!entry.Alarm.isEmpty());
        QCOMPARE(f.Display.Interval(), 1.0);
    }

    void intervalTextFollowsTheLocale() {
        TFixture f;
        QVERIFY(f.Display.EnterInterval(QStringLiteral("0,5")).Accepted);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Two decimals in the current locale.
        QCOMPARE(f.Display.IntervalText(), QStringLiteral("0,50"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(f.Display.IntervalText(), QStringLiteral("0.50"));
    }

    void switchIsReadAtShowAndStoredAtClose() {
        TFixture f;
        QVERIFY(f.Display.Enabled());
        // Switching off keeps the graph; switching on clears it.
        f.Reply(1, 7, 2, 7);
        f.Display.SetEnabled(false);
        QCOMPARE(f.Display.History().size(), 1);
        f.Display.Close();
        // Close stores the switch in the settings; Show reads it back.
        QCOMPARE(f.Host.Settings().GetBool(QStringLiteral("MeasurementDisplay/Enabled")), false);
        f.Display.SetEnabled(true);
        QVERIFY(f.Display.History().isEmpty());
        f.Display.Close();
        f.Reply(1, 7, 2, 7);
        f.Display.Show();
        QVERIFY(f.Display.Enabled());
        // The second Close stored the switch as on, which Show reads back; the history is empty
        // after Show although a reply came in while closed.
        QVERIFY(f.Display.History().isEmpty());
    }

    // The value panel's font size: the text fits at every size up to "largest".
    void fontFitting_data() {
        // Sizes start at 84, go down by 4 while above 60, by 2 while above 40, then by 1, and stop
        // at 9 when nothing down to 10 fits: with largest 59 the sizes 84 down to 60 fail and 56
        // fits.
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("points");
        QTest::newRow("fits at the start") << 200 << 84;
        QTest::newRow("steps of 4") << 83 << 80;
        QTest::newRow("last step of 4 passes 60") << 59 << 56;
        QTest::newRow("steps of 2 below 60") << 55 << 54;
        QTest::newRow("last step of 2 passes 40") << 39 << 38;
        QTest::newRow("steps of 1 below 40") << 37 << 37;
        QTest::newRow("fits at 10") << 10 << 10;
        QTest::newRow("never fits: stops below 10") << 0 << 9;
    }
    void fontFitting() {
        QFETCH(int, largest);
        QFETCH(int, points);
        QList<int> tried;
        // The check records each size tried; the result must be the last size tried, the first one
        // that fits or 9.
        QCOMPARE(FitPoints([&](int p) {
                     tried.append(p);
                     return p <= largest;
                 }),
                 points);
        QCOMPARE(tried.last(), points);
    }
};

QTEST_GUILESS_MAIN(TestLiveDisplay)
#include "test_livedisplay.moc"
