// The remote control window in the running program against the simulated instrument: the presets in the
// selection list and their summary, start with its refusals, the sequence state, stop, mode, switch-off.
#include "bedienwindow.h"
#include "language.h"
#include "registermodules.h"
#include "settingsmanager.h"
#include "testprogram.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// LastPreset=3 is an index into the list, so the fourth entry, " 4: Büro", is preselected.
// Starting it sends preset number 4 (SAS;4;), while the stored index stays 3.
const QByteArray Ini = "[settings/General]\r\nConfirmExit=0\r\n[settings/Control]\r\nLastPreset=3\r\n";

// The first command the instrument received that starts with letters.
QByteArray First(const TQt552Simulator& sim, const QByteArray& letters) {
    // Returns an empty array when no such line arrived, so a left() comparison on it fails with a
    // visible difference.
    for (const QByteArray& line : sim.ReceivedLines())
        if (line.startsWith(letters))
            return line;
    return {};
}

// Counts every received line with the prefix. Together with ClearReceived, it measures only what
// was sent after the clear.
int Received(const TQt552Simulator& sim, const QByteArray& letters) {
    int n = 0;
    for (const QByteArray& line : sim.ReceivedLines())
        n += line.startsWith(letters) ? 1 : 0;
    return n;
}

// Starts online and opens the window; waits for the ten presets.
TfBedien* Open(TProgram& p) {
    // Returns null when the window did not open or the list did not reach ten presets within 5000
    // ms.
    auto* w = p.OpenOnline<TfBedien>(TRemoteControl::ClientID);
    if (w == nullptr || !WaitUntil([&] { return w->cbPreset->count() == 10; }, 5000))
        return nullptr;
    return w;
}

// Answers the next message box with button.
void Answer(QMessageBox::StandardButton button) {
    // Must be called before the action that shows the box. The action blocks in the box's modal
    // loop, and the 50 ms timer fires inside that loop. If no message box is active at that
    // moment, nothing is clicked.
    QTimer::singleShot(50, [button] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(button)->click();
    });
}
} // namespace

class TestBedienWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
        RegisterModuleWindows();
    }

    void presetsFillTheListAndTheSummary() {
        TProgram p(Ini);
        p.Plug();
        TfBedien* w = Open(p);
        QVERIFY(w);
        // Numbers below ten are padded with a space, so " 1" and "10" line up in the list.
        QCOMPARE(w->cbPreset->itemText(0), QStringLiteral(" 1: Standard"));
        QCOMPARE(w->cbPreset->itemText(9), QStringLiteral("10: Programm 10"));
        // The last started preset is selected again, with its two-line zero-adjust summary.
        QCOMPARE(w->cbPreset->currentIndex(), 3);
        QCOMPARE(w->cbPreset->currentText(), QStringLiteral(" 4: Büro"));
        QCOMPARE(w->lblPresCycles->text(), QStringLiteral("8"));
        QCOMPARE(w->lblPresMeasuringDur->text(), QStringLiteral("00:30 h:m"));
        QCOMPARE(w->lblPresLogInterval->text(), QStringLiteral("02:00 m:s"));
        QCOMPARE(w->lblPresAutoZeroAdjust->text(), QStringLiteral("pro Zyklus\n + alle 01:00 h:m"));
        // The core keeps the summary with \r\n, and the label shows it with \n.
        QCOMPARE(w->Core().Summary().AutoZeroAdjust, QStringLiteral("pro Zyklus\r\n + alle 01:00 h:m"));
        w->cbPreset->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, because Qt emits it only for user choices. The
        // test emits it itself so that the summary is updated.
        Q_EMIT w->cbPreset->activated(0);
        QCOMPARE(w->lblPresCycles->text(), QStringLiteral("unbegrenzt"));
        QCOMPARE(w->lblPresAutoZeroAdjust->text(), QStringLiteral("pro Zyklus"));
        // Reloading keeps the selection.
        w->btnAktPresets->click();
        QVERIFY(
            WaitUntil([&] { return w->cbPreset->count() == 10 && w->cbPreset->currentIndex() == 0; }, 5000));
    }

    void startRefusals() {
        TProgram p(Ini);
        TQt552Simulator& sim = p.Plug();
        TfBedien* w = Open(p);
        QVERIFY(w);
        // Clearing the received lines here means that the SAS count at the end covers all three
        // refused starts.
        sim.ClearReceived();
        w->Core().Select(-1);
        QCOMPARE(w->cbPreset->currentIndex(), -1);
        w->actStart->trigger();
        QCOMPARE(w->StatusText(), QStringLiteral("Keine Voreinstellung ausgewählt"));
        QVERIFY(w->StatusAlarm());

        w->Core().Select(1);
        // State 8 is shown as Nullabgleich. The test starts again while this state is showing and
        // must get the second-start refusal.
        sim.SetOperatingState(8);
        QVERIFY(WaitUntil([&] { return p.Panel("panDevStatus") == QStringLiteral("Nullabgleich"); }, 3000));
        w->actStart->trigger();
        QCOMPARE(w->StatusText(), QStringLiteral("Kein zweiter Start möglich"));

        sim.Unplug();
        QVERIFY(p.WaitOnline(false));
        QVERIFY(!w->actStart->isEnabled());
        QVERIFY(!w->btnAktPresets->isEnabled());
        // Calling Start on the core directly bypasses the disabled action, so the online check in
        // Start itself is tested.
        w->Core().Start(); // the action is disabled; the check still holds
        QCOMPARE(w->StatusText(), QStringLiteral("Start nur online möglich"));
        QCOMPARE(Received(sim, "SAS"), 0);
    }

    void startRunsStopEnds() {
        TProgram p(Ini);
        TQt552Simulator& sim = p.Plug();
        TfBedien* w = Open(p);
        QVERIFY(w);
        QVERIFY(WaitUntil([&] { return w->lblSeqState->text() == QStringLiteral("inaktiv"); }, 3000));
        // F4 starts although the main window opens this window with it.
        p.Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.Window.get()));
        w->cbPreset->setFocus();
        // F4 reaches this window's start even though the main window also uses F4 to open it.
        QTest::keyClick(w->cbPreset, Qt::Key_F4);
        QVERIFY(WaitUntil([&] { return w->StatusText() == QStringLiteral("Probenahme gestartet"); }, 3000));
        QVERIFY(!w->StatusAlarm());
        QCOMPARE(First(sim, "SAS;").left(6), QByteArray("SAS;4;"));
        QCOMPARE(p.Window->Settings().GetInt(QStringLiteral("Control/LastPreset")), 3);
        QVERIFY(WaitUntil([&] { return w->lblSeqState->text() == QStringLiteral("aktiv"); }, 3000));
        QCOMPARE(w->lblSeqCurrentCycle->text(), QStringLiteral("1"));
        QCOMPARE(w->lblSeqCycleCount->text(), QStringLiteral("3"));
        // While a sequence runs, Messen and Nullabgleich are disabled and only Stop is available.
        // After stopping, Messen is enabled again.
        QVERIFY(!w->actMessen->isEnabled());
        QVERIFY(!w->actNullabgleich->isEnabled());
        QVERIFY(w->actStop->isEnabled());

        QTest::keyClick(w->cbPreset, Qt::Key_F5);
        QVERIFY(WaitUntil([&] { return w->StatusText() == QStringLiteral("Probenahme gestoppt"); }, 3000));
        QVERIFY(WaitUntil([&] { return w->lblSeqState->text() == QStringLiteral("inaktiv"); }, 3000));
        QCOMPARE(w->lblSeqCurrentCycle->text(), QStringLiteral("---"));
        QVERIFY(w->actMessen->isEnabled());

        w->actStandby->trigger();
        QVERIFY(WaitUntil([&] { return sim.State().OperatingState == 2; }, 3000));
        w->actMessen->trigger();
        QVERIFY(WaitUntil([&] { return sim.State().OperatingState == 4; }, 3000));
        // The window polls the sequence once a second, not more.
        sim.ClearReceived();
        RunFor(2500);
        // Polling once a second gives two polls in 2.5 s, or three depending on where the timer's
        // phase falls. More than three would mean faster polling.
        QVERIFY(Received(sim, "GMP") >= 2 && Received(sim, "GMP") <= 3);
    }

    void switchOff() {
        TProgram p(Ini);
        TQt552Simulator& sim = p.Plug();
        TfBedien* w = Open(p);
        QVERIFY(w);
        // The answer is armed before the trigger. Answering No must send no switch-off command at
        // all.
        Answer(QMessageBox::No);
        w->actAusschalten->trigger();
        RunFor(300);
        QCOMPARE(Received(sim, "SAO"), 0);
        Answer(QMessageBox::Yes);
        w->actAusschalten->trigger();
        QVERIFY(
            WaitUntil([&] { return w->StatusText() == QStringLiteral("QT552V3 wird ausgeschaltet"); }, 3000));
        // After Yes, the switch-off command goes out, and the simulator then unplugs itself, which
        // takes the program offline.
        QCOMPARE(First(sim, "SAO;").left(12), QByteArray("SAO;417;382;"));
        QVERIFY(WaitUntil([&] { return !sim.IsPlugged(); }, 3000));
        QVERIFY(p.WaitOnline(false));
        // A refusal carries the instrument's result code.
        w->RXData(10, 1, QStringLiteral("TAO;3;"));
        QCOMPARE(w->StatusText(), QStringLiteral("Fehler 3 beim Ausschalten von QT552V3"));
        QVERIFY(w->StatusAlarm());

        // For the picture, the instrument is replugged and the program switched to English. The
        // test then waits until the presets are reloaded with index 3, starts a sequence and shows
        // the refusal alarm beside it.
        if (const QByteArray dir = qgetenv("VENTROLAB_SHOTS"); !dir.isEmpty()) {
            sim.Replug();
            QVERIFY(p.WaitOnline());
            p.Window->Settings().SetInt(QStringLiteral("General/ProgLang"), 1);
            p.Window->ApplySettings(false, false);
            QVERIFY(p.WaitOnline());
            QVERIFY(WaitUntil([&] { return w->cbPreset->count() == 10 && w->cbPreset->currentIndex() == 3; },
                              8000));
            w->actStart->trigger();
            QVERIFY(WaitUntil([&] { return w->lblSeqCurrentCycle->text() == QStringLiteral("1"); }, 5000));
            w->RXData(10, 1, QStringLiteral("TAO;3;"));
            QVERIFY(WaitUntil([&] { return !p.Panel("panGesamt").isEmpty(); }, 5000));
            p.Window->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/bedien.png"));
        }
    }
};

QTEST_MAIN(TestBedienWindow)
#include "test_bedienwindow.moc"
