// The value-field service cores without any window, in a session with the simulated instrument, as the
// command-line front end drives them: a read-modify-read cycle of one field of each core shows the states in
// order.
#include <QTest>

#include "kalib.h"
#include "language.h"
#include "memmon.h"
#include "serviceprogram.h"
#include "session.h"
#include "zaehler.h"

#include <functional>

namespace {
// Swallows all session output and answers every question with Ok, so no prompt can halt a test.
struct TQuietView : TSessionView {
    void ShowMessageLine(const QString&, const QColor&) override {}
    void ShowInfo(const QString&) override {}
    void ShowAlarmMessage(const QString&, bool) override {}
    int Ask(const TQuestion&) override { return TQuestion::Ok; }
};

// Hands the session's notifications to a core.
struct TCoreClient : TSessionClient {
    // OnOff and Tick default to doing nothing, but Reply has no default and calling an empty
    // std::function throws, so each test sets Reply before attaching.
    std::function<void(bool)> OnOff = [](bool) {};
    std::function<void()> Tick = [] {};
    std::function<void(int, int, const QString&)> Reply;
    void SetOnOffLine(bool online) override { OnOff(online); }
    void TimerEvent(int) override { Tick(); }
    void RXData(int status, int tag, const QString& data) override { Reply(status, tag, data); }
};

// View is built before Session, which takes it; Client is handed to the session only in Attach.
struct TServiceSession : TServiceInstrument {
    TQuietView View;
    TSession Session{View, true};
    TCoreClient Client;

    // Starts the session and applies the connection settings; the session need not be online until
    // Attach has waited for it.
    TServiceSession() {
        Session.Start();
        Session.ApplyConnectionSettings(true);
    }
    // Online, with the client taking the replies of id.
    bool Attach(int id) {
        // The client is registered and marked open before the wait, so once online the replies for
        // id reach it.
        Session.SetClient(id, &Client);
        Session.Clients()[id].isOpen = true;
        return WaitUntil([&] { return Session.IsOnline(); }, 8000);
    }
    // Polls the field's state for up to five seconds.
    template <class Core> bool WaitState(const Core& core, int field, TFieldState state) {
        return WaitUntil([&] { return core.Field(field).State == state; }, 5000);
    }
};
} // namespace

class TestServiceCores : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TLanguage::Instance().Setup(QCoreApplication::applicationDirPath()); }

    void adjustmentCycle() {
        TServiceSession s;
        TKalib core(s.Session);
        // Replies and timer ticks are routed into the core before attaching, so none are lost.
        s.Client.Reply = [&](int status, int tag, const QString& data) { core.RXData(status, tag, data); };
        s.Client.Tick = [&] { core.TimerEvent(); };
        QVERIFY(s.Attach(TKalib::ClientID));
        // A read marks the field Pending at once, and Valid follows when the reply arrives.
        core.ReadAkku();
        QCOMPARE(core.Field(TKalib::Akku).State, TFieldState::Pending);
        QVERIFY(s.WaitState(core, TKalib::Akku, TFieldState::Valid));
        QCOMPARE(core.Field(TKalib::Akku).Text, ScreenDecimal(3.95, 1));
        // The edit uses a comma decimal; the edited field goes back to Normal until it is sent.
        core.EditField(TKalib::Akku, QStringLiteral("3,80"));
        QCOMPARE(core.Field(TKalib::Akku).State, TFieldState::Normal);
        // A set marks the field Queued; the wait for its answer is on AkkuOffset becoming Valid.
        QVERIFY(core.SetAkku());
        QCOMPARE(core.Field(TKalib::Akku).State, TFieldState::Queued);
        QVERIFY(s.WaitState(core, TKalib::AkkuOffset, TFieldState::Valid));
        core.ReadAkku();
        QCOMPARE(core.Field(TKalib::Akku).State, TFieldState::Pending);
        QVERIFY(s.WaitState(core, TKalib::Akku, TFieldState::Valid));
        // The re-read shows the new value, and the offset now reads -3.
        QCOMPARE(core.Field(TKalib::Akku).Text, ScreenDecimal(3.8, 1));
        QCOMPARE(core.Field(TKalib::AkkuOffset).Text, QStringLiteral("-3"));
        // The check date of the backup battery comes back by itself three seconds after "Prüfen".
        core.StartRTCCheck();
        // Waits up to eight seconds, longer than the three-second delay before the check date
        // comes back.
        QVERIFY(WaitUntil([&] { return core.Verdict() == TKalib::BatteryOk; }, 8000));
        // The date is compared in the locale's short format.
        QCOMPARE(core.Field(TKalib::RTCDatum).Text,
                 QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    }

    void countersCycle() {
        TServiceSession s;
        TZaehler core(s.Session);
        s.Client.Reply = [&](int status, int tag, const QString& data) { core.RXData(status, tag, data); };
        QVERIFY(s.Attach(TZaehler::ClientID));
        // Told of the link only now: had it heard of it while attaching, the reads could be answered already.
        s.Client.OnOff = [&](bool online) { core.SetOnOffLine(online); };
        // Going online starts the reads, so the serial field is Pending at once.
        core.SetOnOffLine(true);
        QCOMPARE(core.Field(TZaehler::SerNr).State, TFieldState::Pending);
        QVERIFY(s.WaitState(core, TZaehler::SerNr, TFieldState::Valid));
        core.EditField(TZaehler::SerNr, QStringLiteral("QT5N0417"));
        QVERIFY(core.SetSerNr());
        QCOMPARE(core.Field(TZaehler::SerNr).State, TFieldState::Queued);
        QVERIFY(s.WaitState(core, TZaehler::SerNr, TFieldState::Valid));
        // A fresh read after the set shows the serial the instrument kept.
        core.ReadCounters();
        QCOMPARE(core.Field(TZaehler::SerNr).State, TFieldState::Pending);
        QVERIFY(s.WaitState(core, TZaehler::SerNr, TFieldState::Valid));
        QCOMPARE(core.Field(TZaehler::SerNr).Text, QStringLiteral("QT5N0417"));
        // The event list fills after the serial field, so its last row's count of "0" has its own
        // wait.
        QVERIFY(WaitUntil([&] { return core.Rows(TZaehler::EventList).last().Count == QLatin1String("0"); },
                          8000));
        QCOMPARE(core.Rows(TZaehler::AdjustmentList).size(), 20);
    }

    void memoryCycle() {
        TServiceSession s;
        TMemMon core(s.Session);
        s.Client.Reply = [&](int status, int tag, const QString& data) { core.RXData(status, tag, data); };
        QVERIFY(s.Attach(TMemMon::ClientID));
        // The address "$10" is hexadecimal 16, and the three values "1;2;$FF" make a three-byte
        // write.
        core.SetTargetPosition(1);
        core.EditField(TMemMon::Adr, QStringLiteral("$10"));
        core.EditField(TMemMon::WriteVal, QStringLiteral("1;2;$FF"));
        QVERIFY(core.Write());
        QCOMPARE(core.Field(TMemMon::WriteVal).State, TFieldState::Queued);
        // value(0) returns an empty row while none exists yet, so the check can run before the
        // reply arrives.
        QVERIFY(WaitUntil([&] { return core.Rows().value(0).Data.size() == 3; }, 5000));
        core.EditField(TMemMon::Anz, QStringLiteral("4"));
        // With hex on, the four bytes read from the same address show as the three written ones
        // plus the next, each as "$" and two hex digits.
        core.SetHex(true);
        QVERIFY(core.Read());
        QVERIFY(WaitUntil([&] { return core.Rows().value(1).Data.size() == 4; }, 5000));
        QCOMPARE(core.Rows()[1].Data, (QStringList{"$01", "$02", "$FF", "$A4"}));
    }
};

QTEST_GUILESS_MAIN(TestServiceCores)
#include "test_servicecores.moc"
