// The live display window in the running program against the simulated instrument: polling only while it
// measures, greyed labels, the status copy, the interval edit, the keys and the painted graph.
#include "anzeigewindow.h"
#include "language.h"
#include "registermodules.h"
#include "settingsmanager.h"
#include "testprogram.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {
// The configuration most tests start from: no confirmation on exit, the display switched on and an
// update interval of 0.1, which is the smallest value the interval edit accepts (intervalEdit sees
// 0,05 refused).
const QByteArray Ini = "[settings/General]\r\nConfirmExit=0\r\n"
                       "[settings/MeasurementDisplay]\r\nEnabled=1\r\nUpdateInterval=0.1\r\n";

// Counts every line the simulator has received that begins with GMV;. The tests take this count as
// the number of polls the window sent, so a count of zero means the window polled nothing.
int Polls(const TQt552Simulator& sim) {
    int n = 0;
    for (const QByteArray& line : sim.ReceivedLines())
        n += line.startsWith("GMV;") ? 1 : 0;
    return n;
}

// Returns null when the window could not be opened online; callers QVERIFY the result. The
// window's MDI frame gets a fixed 700×520 so the graph and the pictures have the same size on
// every run.
TfAnzeige* Open(TProgram& p) {
    auto* window = p.OpenOnline<TfAnzeige>(TLiveDisplay::ClientID);
    if (window != nullptr && window->parentWidget() != nullptr)
        window->parentWidget()->resize(700, 520);
    return window;
}

// Fails as soon as one of the six value and unit labels differs from enabled, so a single label
// left greyed or active is caught.
bool LabelsEnabled(const TfAnzeige& w, bool enabled) {
    for (const QLabel* label : {w.lblNeg, w.lblPos, w.lblNegMw, w.lblPosMw, w.lblNegUnit, w.lblPosUnit})
        if (label->isEnabled() != enabled)
            return false;
    return true;
}
} // namespace

// Pictures to look at (not checked): a scrolling graph and large values, in English, with an alarm.
void Screenshots(TProgram& p, TfAnzeige& w, const QString& dir) {
    // Setting ProgLang to 1 is not enough on its own. ApplySettings has to run before the captions
    // in the pictures change language.
    p.Window->Settings().SetInt(QStringLiteral("General/ProgLang"), 1);
    p.Window->ApplySettings(false, false);
    // Varying values over six seconds of run time give the graph a line that moves and has
    // scrolled.
    p.Sims.front()->SetVarying(true);
    p.Sims.front()->SetIonValues(1850, 2600);
    RunFor(6000);
    w.ShowStatus(QStringLiteral("Value must be greater than or equal to 0.10"), true);
    p.Window->grab().save(dir + QStringLiteral("/anzeige-graph.png"));
    // Large values test how wide numbers fit. The graph page is already showing, because
    // graphPixels triggered actGraph, so this trigger switches back to the values page.
    p.Sims.front()->SetIonValues(12345678, 38765432);
    w.actGraph->trigger();
    RunFor(1000);
    p.Window->grab().save(dir + QStringLiteral("/anzeige-values.png"));
    // Shrinking the frame to its minimum size hint shows the layout at its smallest.
    w.parentWidget()->resize(w.parentWidget()->minimumSizeHint());
    RunFor(300);
    p.Window->grab().save(dir + QStringLiteral("/anzeige-small.png"));
}

class TestAnzeigeWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
        RegisterModuleWindows();
    }

    // Operating state 2 is shown as Bereitschaft and state 4 as Messen. Only in state 4 does the
    // window poll and enable its labels.
    void standbySendsNothingAndGreysTheValues() {
        TProgram p(Ini);
        TQt552Simulator& sim = p.Plug();
        sim.SetOperatingState(2);
        TfAnzeige* w = Open(p);
        QVERIFY(w);
        QVERIFY(WaitUntil([&] { return w->panStatus->text() == QStringLiteral("Bereitschaft"); }, 3000));
        // This wait gives the poll timer room to fire if it were running, so a poll count of zero
        // afterwards shows polling is off during standby.
        RunFor(700);
        QCOMPARE(Polls(sim), 0);
        QVERIFY(LabelsEnabled(*w, false));
        QCOMPARE(w->lblNegMw->text(), QStringLiteral("---"));

        sim.SetOperatingState(4);
        // The simulator's fixed 1850 is shown as 1.850, with the German thousands separator.
        QVERIFY(WaitUntil([&] { return w->lblNegMw->text() == QStringLiteral("1.850"); }, 3000));
        QCOMPARE(w->lblPosMw->text(), QStringLiteral("2.100"));
        QVERIFY(LabelsEnabled(*w, true));
        QCOMPARE(w->panStatus->text(), QStringLiteral("Messen"));
        QCOMPARE(w->panStatus->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    }

    void switchedOffSendsNothing() {
        // Enabled=0 in the configuration starts the window switched off.
        TProgram p("[settings/General]\r\nConfirmExit=0\r\n[settings/MeasurementDisplay]\r\nEnabled=0\r\n");
        TQt552Simulator& sim = p.Plug();
        TfAnzeige* w = Open(p);
        QVERIFY(w);
        QVERIFY(!w->actEnabled->isChecked());
        RunFor(1200);
        QCOMPARE(Polls(sim), 0);
        // Switching on with the button polls at once; closing stores the switch.
        w->btnEnabled->click();
        QVERIFY(w->actEnabled->isChecked());
        QVERIFY(WaitUntil([&] { return Polls(sim) > 0; }, 2000));
        w->close();
        QVERIFY(p.Window->Settings().GetBool(QStringLiteral("MeasurementDisplay/Enabled")));
    }

    // Once offline, the status copy is empty and its background has the window's own colour. This
    // shows that no status colour from the measuring state stays behind.
    void statusCopyEmptiesOffline() {
        TProgram p(Ini);
        TQt552Simulator& sim = p.Plug();
        TfAnzeige* w = Open(p);
        QVERIFY(w);
        QVERIFY(WaitUntil([&] { return w->panStatus->text() == QStringLiteral("Messen"); }, 3000));
        sim.Unplug();
        QVERIFY(p.WaitOnline(false));
        QVERIFY(WaitUntil([&] { return w->panStatus->text().isEmpty(); }, 2000));
        QCOMPARE(w->panStatus->palette().color(QPalette::Window), w->palette().color(QPalette::Window));
    }

    void intervalEdit() {
        TProgram p(Ini);
        p.Plug();
        TfAnzeige* w = Open(p);
        QVERIFY(w);
        // The stored value 0.1 is shown in German form, with a decimal comma and two decimals.
        QCOMPARE(w->eIntervall->text(), QStringLiteral("0,10"));
        w->eIntervall->setText(QStringLiteral("0,05"));
        QTest::keyClick(w->eIntervall, Qt::Key_Return);
        QCOMPARE(w->StatusText(), QStringLiteral("Wert muss größer oder gleich 0,10 sein"));
        QVERIFY(w->StatusAlarm());
        w->eIntervall->setText(QStringLiteral("zwei"));
        QTest::keyClick(w->eIntervall, Qt::Key_Enter);
        QCOMPARE(w->StatusText(), QStringLiteral("Keine gültige Zahl"));
        // The accepted value is shown again as 0,50, stored as 0.5, and the earlier alarm text is
        // cleared.
        w->eIntervall->setText(QStringLiteral("0,5"));
        QTest::keyClick(w->eIntervall, Qt::Key_Return);
        QCOMPARE(w->eIntervall->text(), QStringLiteral("0,50"));
        QCOMPARE(double(p.Window->Settings().GetFloat(QStringLiteral("MeasurementDisplay/UpdateInterval"))),
                 0.5);
        QVERIFY(w->StatusText().isEmpty());
    }

    void keysToggleDisplayAndGraph() {
        TProgram p(Ini);
        p.Plug();
        TfAnzeige* w = Open(p);
        QVERIFY(w);
        // The main window has to be active before the key clicks are sent; the focus is placed
        // inside the display window.
        p.Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.Window.get()));
        w->btnClearGraph->setFocus();
        // F9 switches to the graph page and keeps actGraph and btnGraph in step. The second F9
        // below switches back to the values page.
        QTest::keyClick(w->btnClearGraph, Qt::Key_F9);
        QVERIFY(w->actGraph->isChecked());
        QCOMPARE(w->pgMesswert->currentWidget(), w->tsGraph);
        QVERIFY(w->btnGraph->isChecked());
        // F8 switches the display off and unchecks the button together with the action.
        QTest::keyClick(w->btnClearGraph, Qt::Key_F8);
        QVERIFY(!w->actEnabled->isChecked());
        QVERIFY(!w->btnEnabled->isChecked());
        QTest::keyClick(w->btnClearGraph, Qt::Key_F9);
        QCOMPARE(w->pgMesswert->currentWidget(), w->tsMesswert);
    }

    // The series are painted in their colours where the graph's mapping puts them.
    void graphPixels() {
        TProgram p(Ini);
        p.Plug(); // fixed values: 1850 and 2100 ions/cm³, range 6 (5k)
        TfAnzeige* w = Open(p);
        QVERIFY(w);
        w->actGraph->trigger();
        // The test waits for at least twelve samples so that each x checked below, up to 10.5,
        // already has data behind it.
        QVERIFY(WaitUntil([&] { return w->Core().History().size() >= 12; }, 5000));
        const QImage image = w->GraphImage();
        // Pixel checks are valid only if the captured image has the graph's own size; otherwise
        // Map would point at the wrong pixels.
        QCOMPARE(image.size(), w->imgGraph->size());
        const TLiveGraph& graph = w->Graph();
        // Map converts a sample position and a value into the pixel where the graph draws them.
        // For example, x 5.5 and value 1850 must land on blue.
        const auto pixel = [&](double x, double y) { return QColor(image.pixel(graph.Map(x, y))); };
        for (double x : {0.5, 5.5, 10.5}) {
            QCOMPARE(pixel(x, 1850), QColor(0, 0, 255));
            QCOMPARE(pixel(x, 2100), QColor(255, 0, 0));
        }
        QCOMPARE(pixel(60, 3000), QColor(192, 192, 192)); // the grid line "3k"
        QCOMPARE(pixel(0, 2500), QColor(0, 0, 0));        // the Y axis
        QCOMPARE(pixel(80, 0), QColor(0, 0, 0));          // the X axis
        QCOMPARE(pixel(50, 3500), QColor(255, 255, 255)); // between grid lines, right of the data
        // The top-right corner stays white, so nothing is drawn outside the plotted area there.
        QCOMPARE(QColor(image.pixel(image.width() - 2, 2)), QColor(255, 255, 255));

        // Minimised and restored, the window goes on with its history.
        const qsizetype samples = w->Core().History().size();
        // Minimising and restoring the MDI frame must not clear or stop the history. The sample
        // count may only stay the same or grow.
        w->parentWidget()->showMinimized();
        RunFor(200);
        w->parentWidget()->showNormal();
        RunFor(100);
        QVERIFY(w->Core().History().size() >= samples);

        // Pictures are written only when VENTROLAB_SHOTS names a folder; otherwise the test ends
        // here.
        if (const QByteArray dir = qgetenv("VENTROLAB_SHOTS"); !dir.isEmpty())
            Screenshots(p, *w, QString::fromLocal8Bit(dir));
    }
};

QTEST_MAIN(TestAnzeigeWindow)
#include "test_anzeigewindow.moc"
