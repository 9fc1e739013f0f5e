// The remote control's core: preset reload and selection, the summary, start with its refusals, stop, mode,
// switch-off, the sequence poll and every reply text.
#include "modulerecordinghost.h"
#include "remotecontrol.h"

#include <QTest>

namespace {
// Records every status text with its alarm flag and counts change notifications, so tests can
// check what the control reported.
struct TRecordingView : TRemoteControlView {
    QList<QPair<QString, bool>> Status;
    int PresetChanges = 0;
    int SequenceChanges = 0;
    void ShowStatus(const QString& text, bool alarm) override { Status.append({text, alarm}); }
    void PresetsChanged() override { ++PresetChanges; }
    void SequenceChanged() override { ++SequenceChanges; }
};

// Control is declared last, so Host, View and Clock already exist when it is built. Its clock
// lambda reads Clock through this, which lets a test move time by adding to Clock.
struct TFixture {
    TRecordingHost Host;
    TRecordingView View;
    qint64 Clock = 5000;
    TRemoteControl Control{Host, View, [this] { return Clock; }};

    // Each test starts from a decoded instrument status; startRefusals decodes other states on top
    // of it.
    TFixture() { Host.DecodeStatus(QStringLiteral("TIS;0001:00:00;4;0;")); }
    // The instrument's reply to "GSQ;n".
    void Preset(int n, const QString& name = {},
                const QString& values = QStringLiteral("10;300;3300;0;60;0;1;0")) {
        // Delivers a reply with status 10 and tag 1, which the control accepts as a preset reply.
        // Status 14 is what the tests use for a failed order. An empty name becomes "Pn".
        Control.RXData(10, 1,
                       QStringLiteral("TSQ;%1;%2;%3;")
                           .arg(n)
                           .arg(name.isEmpty() ? QStringLiteral("P%1").arg(n) : name, values));
    }
    void AllPresets() {
        for (int n = 1; n <= 10; ++n)
            Preset(n);
    }
    // Returns an empty string when nothing was reported, instead of calling constLast on an empty
    // list.
    QString LastStatus() const { return View.Status.isEmpty() ? QString() : View.Status.constLast().first; }
};
} // namespace

class TestRemoteControl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Showing the control reloads: it sends ten "GSQ;n" queries in slot order, each from sender 2
    // with tag 1. Until replies arrive, the summary shows "---".
    void reloadAsksForTenPresets() {
        TFixture f;
        f.Control.Show();
        QCOMPARE(f.Host.SentCommands(), QStringList({"GSQ;1", "GSQ;2", "GSQ;3", "GSQ;4", "GSQ;5", "GSQ;6",
                                                     "GSQ;7", "GSQ;8", "GSQ;9", "GSQ;10"}));
        for (const TSentCommand& sent : f.Host.Sent) {
            QCOMPARE(sent.Sender, 2);
            QCOMPARE(sent.Tag, 1);
        }
        QCOMPARE(f.Control.Summary().Cycles, QStringLiteral("---"));
        QCOMPARE(f.Control.Summary().AutoZeroAdjust, QStringLiteral("---"));
    }

    // Control/LastPreset holds a zero-based item index. The selection is applied only when the
    // reply for slot 10 arrives. Items show the slot number padded to two characters, then ": "
    // and the name.
    void tenRepliesFillTheListAndSelectTheLastStarted() {
        TFixture f;
        f.Host.Settings().SetInt(QStringLiteral("Control/LastPreset"), 3);
        f.Control.Show();
        for (int n = 1; n <= 9; ++n)
            f.Preset(n, n == 4 ? QStringLiteral("Büro") : QString());
        QCOMPARE(f.Control.Selected(), -1); // not before the tenth
        f.Preset(10, QStringLiteral("Programm 10"));
        QCOMPARE(f.Control.Items().size(), 10);
        QCOMPARE(f.Control.Items().first(), QStringLiteral(" 1: P1"));
        QCOMPARE(f.Control.Items().at(3), QStringLiteral(" 4: Büro"));
        QCOMPARE(f.Control.Items().last(), QStringLiteral("10: Programm 10"));
        QCOMPARE(f.Control.Selected(), 3);
        // A reload selects the current item again, whatever the setting says.
        f.Control.Select(6);
        f.Control.ReloadPresets();
        QVERIFY(f.Control.Items().isEmpty());
        QCOMPARE(f.Control.Selected(), -1);
        f.AllPresets();
        QCOMPARE(f.Control.Selected(), 6);
    }

    // Items hold only the presets that replied, in slot order, so item index and slot number drift
    // apart.
    void missingRepliesKeepItemsAndPresetsAligned() {
        TFixture f;
        f.Host.Settings().SetInt(QStringLiteral("Control/LastPreset"), 5);
        f.Control.Show();
        // Cycles are set to n*10, so the summary shows which preset is selected: item 2 is slot 4,
        // giving "40".
        for (int n : {1, 2, 4, 5, 6, 7, 8, 9, 10})
            f.Preset(n, {}, QStringLiteral("%1;300;3300;0;60;0;1;0").arg(n * 10));
        QCOMPARE(f.Control.Items().size(), 9);
        QCOMPARE(f.Control.Items().at(2), QStringLiteral(" 4: P4"));
        // The sixth preset is selected again although it is the fifth item.
        QCOMPARE(f.Control.Selected(), 4);
        QCOMPARE(f.Control.SelectedPreset()->ilfdNr, 6);
        f.Control.Select(2);
        QCOMPARE(f.Control.Summary().Cycles, QStringLiteral("40"));
        // A late reply goes to its place; the selection stays on the same preset.
        f.Preset(3);
        QCOMPARE(f.Control.Items().at(2), QStringLiteral(" 3: P3"));
        QCOMPARE(f.Control.SelectedPreset()->ilfdNr, 4);
        // A second reply for a preset updates its item instead of adding one.
        f.Preset(4, QStringLiteral("Neu"));
        QCOMPARE(f.Control.Items().size(), 10);
        QCOMPARE(f.Control.Items().at(3), QStringLiteral(" 4: Neu"));
        // Replies that name no preset 1..10, or failed, change nothing.
        f.Control.RXData(10, 1, QStringLiteral("TSQ;11;Zu viel;1;60;60;0;0;0;0;0;"));
        f.Control.RXData(10, 1, QStringLiteral("TSQ;x;"));
        f.Control.RXData(14, 1, QStringLiteral("TSQ;5;Kaputt;1;60;60;0;0;0;0;0;"));
        QCOMPARE(f.Control.Items().size(), 10);
        QCOMPARE(f.Control.Items().at(4), QStringLiteral(" 5: P5"));
    }

    // The values after the name are: cycles, measuring, pause, auto-off, log interval, log pauses,
    // per-cycle, interval. 3540 s becomes "00:59 h:m". The log interval shows 90 s as "01:30 m:s"
    // but 3600 s as "01:00 h:m".
    void summary_data() {
        QTest::addColumn<QString>("values");
        QTest::addColumn<QStringList>("summary");
        QTest::newRow("unlimited, zero adjust every hour")
            << "0;600;3000;1;90;1;0;3600" << QStringList{"unbegrenzt",
                                                         "00:10 h:m",
                                                         "00:50 h:m",
                                                         "an",
                                                         "01:30 m:s",
                                                         "an",
                                                         "aus\r\n + alle 01:00 h:m"};
        QTest::newRow("cycles, per cycle")
            << "24;3540;60;0;3600;0;1;0"
            << QStringList{"24", "00:59 h:m", "00:01 h:m", "aus", "01:00 h:m", "aus", "pro Zyklus"};
        QTest::newRow("both zero adjustments")
            << "1;86400;86400;0;0;0;1;604800" << QStringList{"1",
                                                             "24:00 h:m",
                                                             "24:00 h:m",
                                                             "aus",
                                                             "00:00 m:s",
                                                             "aus",
                                                             "pro Zyklus\r\n + alle 168:00 h:m"};
    }
    void summary() {
        QFETCH(QString, values);
        QFETCH(QStringList, summary);
        TFixture f;
        f.Control.Show();
        f.Preset(1, QStringLiteral("Test"), values);
        f.Control.Select(0);
        const TPresetSummaryTexts s = f.Control.Summary();
        QCOMPARE(QStringList({s.Cycles, s.MeasuringDur, s.PauseDur, s.AutoOff, s.LogInterval, s.LogPauses,
                              s.AutoZeroAdjust}),
                 summary);
    }

    // Each refusal sends nothing and reports its alarm text with the alarm flag set.
    void startRefusals_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("select");
        QTest::addColumn<QString>("alarm");
        QTest::newRow("offline") << false << 4 << true << "Start nur online möglich";
        QTest::newRow("zero adjustment") << true << 8 << true << "Kein zweiter Start möglich";
        QTest::newRow("nothing selected") << true << 2 << false << "Keine Voreinstellung ausgewählt";
    }
    void startRefusals() {
        QFETCH(bool, online);
        QFETCH(int, state);
        QFETCH(bool, select);
        QFETCH(QString, alarm);
        TFixture f;
        f.Control.Show();
        f.AllPresets();
        // Select(-1) leaves nothing selected.
        f.Control.Select(select ? 2 : -1);
        f.Host.DecodeStatus(QStringLiteral("TIS;0001:00:00;%1;0;").arg(state));
        f.Host.Online = online;
        // The reload queries are cleared, so any command from Start would be visible.
        f.Host.Sent.clear();
        f.Control.Start();
        QVERIFY(f.Host.Sent.isEmpty());
        QCOMPARE(f.View.Status.constLast(), qMakePair(alarm, true));
    }

    // Start sends "SAS;" with the slot number (item 4 is slot 5) under tag 1 and stores the item
    // index as the last preset. The first TimerEvent polls at once, and after Start the next poll
    // comes only 50 ms later.
    void startStoresThePresetAndPollsSoon() {
        TFixture f;
        f.Control.Show();
        f.AllPresets();
        f.Control.TimerEvent(50);
        f.Control.Select(4);
        f.Host.Sent.clear();
        f.Control.Start();
        QCOMPARE(f.Host.SentCommands(), QStringList{"SAS;5"});
        QCOMPARE(f.Host.Sent.first().Tag, 1);
        QCOMPARE(f.Host.Settings().GetInt(QStringLiteral("Control/LastPreset")), 4);
        f.Clock += 50;
        f.Control.TimerEvent(50);
        QCOMPARE(f.Host.SentCommands().last(), QStringLiteral("GMP"));
        // "TAS" on tag 1 reports the start as plain status, without the alarm flag.
        f.Control.RXData(10, 1, QStringLiteral("TAS;"));
        QCOMPARE(f.View.Status.constLast(), qMakePair(QStringLiteral("Probenahme gestartet"), false));
    }

    // The "GMP" poll goes out with tag 9 only once more than 1000 ms have passed since the last
    // one: +1000 is not enough, one more millisecond is. While offline, no poll is sent.
    void sequencePollOncePerSecondWhileOnline() {
        TFixture f;
        f.Control.Show();
        f.Host.Sent.clear();
        f.Control.TimerEvent(50);
        QCOMPARE(f.Host.SentCommands(), QStringList{"GMP"});
        QCOMPARE(f.Host.Sent.first().Tag, 9);
        f.Clock += 1000;
        f.Control.TimerEvent(50);
        QCOMPARE(f.Host.Sent.size(), 1);
        f.Clock += 1;
        f.Control.TimerEvent(50);
        QCOMPARE(f.Host.Sent.size(), 2);
        f.Host.Online = false;
        f.Clock += 1001;
        f.Control.TimerEvent(50);
        QCOMPARE(f.Host.Sent.size(), 2);
    }

    // The "TMP" fields are state, cycle and cycle count. While the state is 1, modes are disabled
    // and the counters are shown. Failed replies and an unparsable state change nothing. State 0
    // resets both counters to "---" and enables modes again.
    void sequenceReplies() {
        TFixture f;
        QCOMPARE(f.Control.SequenceStateText(), QStringLiteral("---"));
        f.Control.RXData(10, 9, QStringLiteral("TMP;1;2;5;"));
        QCOMPARE(f.Control.SequenceStateText(), QStringLiteral("aktiv"));
        QCOMPARE(f.Control.SequenceCycleText(), QStringLiteral("2"));
        QCOMPARE(f.Control.SequenceCountText(), QStringLiteral("5"));
        QVERIFY(!f.Control.ModesEnabled());
        QVERIFY(f.Control.ControlsEnabled());
        // A field that is no integer keeps its label.
        f.Control.RXData(10, 9, QStringLiteral("TMP;1;x;5;"));
        QCOMPARE(f.Control.SequenceCycleText(), QStringLiteral("2"));
        f.Control.RXData(14, 9, QStringLiteral("TMP;0;0;0;"));
        QCOMPARE(f.Control.SequenceStateText(), QStringLiteral("aktiv"));
        f.Control.RXData(10, 9, QStringLiteral("TMP;?;"));
        QCOMPARE(f.Control.SequenceStateText(), QStringLiteral("aktiv"));
        f.Control.RXData(10, 9, QStringLiteral("TMP;0;0;3;"));
        QCOMPARE(f.Control.SequenceStateText(), QStringLiteral("inaktiv"));
        QCOMPARE(f.Control.SequenceCycleText(), QStringLiteral("---"));
        QCOMPARE(f.Control.SequenceCountText(), QStringLiteral("---"));
        QVERIFY(f.Control.ModesEnabled());
    }

    // A "TAO" result of 0 reports switching off, any other code reports an alarm with that code,
    // and an empty result reports nothing. "TAM" is silent too.
    void replyTexts_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("alarm");
        QTest::newRow("stopped") << 10 << "TAH;"
                                 << "Probenahme gestoppt" << false;
        QTest::newRow("switching off") << 10 << "TAO;0;"
                                       << "QT552V3 wird ausgeschaltet" << false;
        QTest::newRow("switch-off refused") << 10 << "TAO;3;"
                                            << "Fehler 3 beim Ausschalten von QT552V3" << true;
        QTest::newRow("switch-off reply without result") << 10 << "TAO;;"
                                                         << "" << false;
        QTest::newRow("mode reply") << 10 << "TAM;"
                                    << "" << false;
    }
    void replyTexts() {
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(QString, text);
        QFETCH(bool, alarm);
        TFixture f;
        f.Control.RXData(status, 1, reply);
        if (text.isEmpty()) {
            QVERIFY(f.View.Status.isEmpty());
        } else {
            QCOMPARE(f.View.Status.constLast(), qMakePair(text, alarm));
        }
    }

    // A failed order has no reply text; a start or stop still waiting for its answer is reported failed.
    void failedStartAndStop() {
        TFixture f;
        f.Control.Show();
        f.AllPresets();
        f.Control.Select(0);
        f.Control.Start();
        // A failure on tag 1 while a start is pending reports the start as failed.
        f.Control.RXData(14, 1, QString());
        QCOMPARE(f.View.Status.constLast(),
                 qMakePair(QStringLiteral("Fehler beim Starten der Probenahme"), true));
        // Stop uses tag 2, so a failure on tag 2 reports the stop as failed rather than the start.
        f.Control.Stop();
        QCOMPARE(f.Host.SentCommands().last(), QStringLiteral("SAH"));
        QCOMPARE(f.Host.Sent.last().Tag, 2);
        f.Control.RXData(14, 2, QString());
        QCOMPARE(f.View.Status.constLast(),
                 qMakePair(QStringLiteral("Fehler beim Stoppen der Probenahme"), true));
        // A failed poll with nothing pending says nothing.
        const qsizetype before = f.View.Status.size();
        // The earlier failure already cleared the pending start, so a second failure on tag 1
        // stays silent.
        f.Control.RXData(14, 9, QString());
        f.Control.RXData(14, 1, QString());
        QCOMPARE(f.View.Status.size(), before);
    }

    void modeAndSwitchOff() {
        TFixture f;
        // The mode command goes out at once with tag 0, without asking.
        f.Control.SetMode(TRemoteControl::ModeZeroAdjust);
        QCOMPARE(f.Host.SentCommands(), QStringList{"SAM;8"});
        QCOMPARE(f.Host.Sent.last().Tag, 0);
        // Answers are used in order: the first switch-off is declined and sends nothing, and the
        // second is confirmed and sends "SAO" with tag 1.
        f.Host.Answers = {TQuestion::No, TQuestion::Yes};
        f.Control.SwitchOff();
        QCOMPARE(f.Host.Sent.size(), 1);
        QCOMPARE(f.Host.Questions.last().Text, QStringLiteral("QT552V3 wirklich ausschalten?"));
        f.Control.SwitchOff();
        QCOMPARE(f.Host.SentCommands().last(), QStringLiteral("SAO;417;382"));
        QCOMPARE(f.Host.Sent.last().Tag, 1);
    }

    void linkComingUpReloads() {
        TFixture f;
        f.Control.Show();
        // Coming online while shown sends ten reload queries. Going offline disables controls and
        // modes without sending anything, and coming online again reloads once more.
        f.Control.SetOnOffLine(true);
        QCOMPARE(f.Host.Sent.size(), 10);
        f.Control.SetOnOffLine(false);
        QVERIFY(!f.Control.ControlsEnabled());
        QVERIFY(!f.Control.ModesEnabled());
        QCOMPARE(f.Host.Sent.size(), 10);
        f.Control.SetOnOffLine(true);
        QCOMPARE(f.Host.Sent.size(), 20);
        QVERIFY(f.Control.ControlsEnabled());
    }
};

QTEST_GUILESS_MAIN(TestRemoteControl)
#include "test_remotecontrol.moc"
