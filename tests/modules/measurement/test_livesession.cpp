// The live display's and the remote control's cores without any window, as a headless front end runs them:
// clients of the session, against the simulated instrument.
#include "livedisplay.h"
#include "recordingview.h"
#include "remotecontrol.h"
#include "settingsmanager.h"
#include "testprogram.h"

#include <QTest>

namespace {
// Collects every status text the remote control shows, so a test can look for a message after the
// fact; preset and sequence notifications are ignored.
struct TStatusView : TRemoteControlView {
    QStringList Status;
    void ShowStatus(const QString& text, bool) override { Status.append(text); }
    void PresetsChanged() override {}
    void SequenceChanged() override {}
};

// Counts the lines the simulator received that begin with letters, which is how often that command
// was sent.
int Received(const TQt552Simulator& sim, const QByteArray& letters) {
    int n = 0;
    for (const QByteArray& line : sim.ReceivedLines())
        n += line.startsWith(letters) ? 1 : 0;
    return n;
}

// Members are constructed in declaration order, so View exists before Session takes it by
// reference. The destructor stops the session before any member goes away.
struct THeadless {
    TProgram Program; // the private device directory
    TRecordingView View;
    TStatusView Control;
    TSession Session{View, false};

    // Returns false if the session is not online within 8 seconds, so each test can stop at
    // QVERIFY.
    bool Start() {
        Program.Plug();
        Session.Start();
        Session.ApplyConnectionSettings(true);
        return WaitUntil([&] { return Session.IsOnline(); }, 8000);
    }
    // The client is registered, marked open, and polling is then woken for it.
    void Open(int id, TSessionClient& client) {
        Session.SetClient(id, &client);
        Session.Clients()[id].isOpen = true;
        Session.WakePolling();
    }
    ~THeadless() { Session.Stop(); }
};
} // namespace

class TestLiveSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // While the instrument is in operating state 2, no GMV request is sent within 600 ms, even
    // with the display shown and enabled. Live values only start once the state changes to 4.
    void liveValuesOnlyWhileMeasuring() {
        THeadless h;
        QVERIFY(h.Start());
        TQt552Simulator& sim = *h.Program.Sims.front();
        sim.SetOperatingState(2);
        QVERIFY(WaitUntil([&] { return h.Session.Status().OperatingState() == 2; }, 3000));
        h.Session.Settings().SetFloat(QStringLiteral("MeasurementDisplay/UpdateInterval"), 0.1L);
        TLiveDisplay display(h.Session);
        display.Show();
        display.SetEnabled(true);
        h.Open(TLiveDisplay::ClientID, display);
        RunFor(600);
        QCOMPARE(Received(sim, "GMV"), 0);
        sim.SetOperatingState(4);
        QVERIFY(WaitUntil([&] { return display.History().size() >= 5; }, 5000));
        QCOMPARE(display.History().last().negMW, 1850);
        QCOMPARE(display.History().last().posMB, 6);
        // The display is a local declared after h, so it is destroyed before the session; the
        // client pointer is cleared first so the session does not keep a pointer to it.
        h.Session.SetClient(TLiveDisplay::ClientID, nullptr);
    }

    void sequenceStartedAndStopped() {
        THeadless h;
        QVERIFY(h.Start());
        TRemoteControl control(h.Session, h.Control);
        h.Open(TRemoteControl::ClientID, control);
        control.Show();
        // Waits until the ten sequence items have been read and the first one is selected.
        QVERIFY(WaitUntil([&] { return control.Items().size() == 10 && control.Selected() == 0; }, 5000));
        control.Select(5);
        control.Start();
        QVERIFY(WaitUntil([&] { return control.SequenceStateText() == QStringLiteral("aktiv"); }, 5000));
        QCOMPARE(control.SequenceCountText(), QStringLiteral("3"));
        QVERIFY(h.Control.Status.contains(QStringLiteral("Probenahme gestartet")));
        control.Stop();
        QVERIFY(WaitUntil([&] { return control.SequenceStateText() == QStringLiteral("inaktiv"); }, 5000));
        QVERIFY(h.Control.Status.contains(QStringLiteral("Probenahme gestoppt")));
        // The first SAS command carries the selected index 5 as 6.
        QCOMPARE(First(*h.Program.Sims.front()), QByteArray("SAS;6;"));
        h.Session.SetClient(TRemoteControl::ClientID, nullptr);
    }

private:
    // Returns the first six characters of the first SAS line the simulator received, or an empty
    // array if none came.
    static QByteArray First(const TQt552Simulator& sim) {
        for (const QByteArray& line : sim.ReceivedLines())
            if (line.startsWith("SAS;"))
                return line.left(6);
        return {};
    }
};

QTEST_MAIN(TestLiveSession)
#include "test_livesession.moc"
