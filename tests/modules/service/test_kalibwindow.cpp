// The adjustment data window in the running program against the simulated instrument: a read-modify-read
// cycle shows the field colours in order, refused keys, the backup-battery check, the service-mode tab.
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include "kalibwindow.h"
#include "language.h"
#include "serviceprogram.h"

namespace {
// Looks up a button by object name and aborts the whole run with qFatal if it is missing. A
// renamed button therefore stops the tests at once instead of causing a null dereference later.
QPushButton* ButtonOf(QWidget* w, const char* name) {
    auto* b = w->findChild<QPushButton*>(QLatin1String(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

} // namespace

class TestKalibWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TLanguage::Instance().Setup(QCoreApplication::applicationDirPath()); }

    // Drives the real window against the simulator. A read turns the field Pending, then Valid;
    // typing makes it Normal; a write makes it Queued, then Valid.
    void readModifyReadShowsColoursInOrder() {
        TServiceProgram p;
        auto* w = p.Open<TfKalib>(TKalib::ClientID);
        QVERIFY(w);
        QLineEdit* baro = w->Edit(TKalib::BaroIst);
        QCOMPARE(ShownState(baro), TFieldState::Normal);

        ButtonOf(w, "btnReadBaro")->click();
        QCOMPARE(ShownState(baro), TFieldState::Pending);
        QVERIFY(WaitUntil([&] { return ShownState(baro) == TFieldState::Valid; }, 5000));
        QCOMPARE(baro->text(), ScreenDecimal(1013.2, 1));
        QCOMPARE(w->Edit(TKalib::BaroOffset)->text(), QStringLiteral("-4"));

        // 1014,05 is sent as SCA;10140, because 10140.5 rounds half to even, and it comes back
        // shown as 1014,0.
        Retype(baro, QStringLiteral("1014,05"));
        QCOMPARE(baro->text(), QStringLiteral("1014") + ScreenDecimalPoint() + QStringLiteral("05"));
        QCOMPARE(ShownState(baro), TFieldState::Normal);
        ButtonOf(w, "btnSetBaro")->click();
        QCOMPARE(ShownState(baro), TFieldState::Queued);
        QVERIFY(WaitUntil([&] { return ShownState(baro) == TFieldState::Valid; }, 5000));
        QCOMPARE(baro->text(), ScreenDecimal(1014.0, 1));
        QVERIFY(p.Sim->ReceivedLines().join('\n').contains("SCA;10140;"));

        // The offset read after the write is 4, where the first read gave -4.
        ButtonOf(w, "btnReadBaro")->click();
        QCOMPARE(ShownState(baro), TFieldState::Pending);
        QVERIFY(WaitUntil([&] { return ShownState(baro) == TFieldState::Valid; }, 5000));
        QCOMPARE(baro->text(), ScreenDecimal(1014.0, 1));
        QCOMPARE(w->Edit(TKalib::BaroOffset)->text(), QStringLiteral("4"));
    }

    // The key filter drops the x and posts its refusal as an alarm. A typed comma shows as the
    // screen decimal point, and the core holds the same text as the edit.
    void refusedKeyAndInputReachTheStatusLine() {
        TServiceProgram p;
        auto* w = p.Open<TfKalib>(TKalib::ClientID);
        QVERIFY(w);
        QLineEdit* volts = w->Edit(TKalib::AnaOutPosVoltage);
        Retype(volts, QStringLiteral("5x"));
        QCOMPARE(volts->text(), QStringLiteral("5"));
        QCOMPARE(w->StatusText(), QStringLiteral("Nur Zeichen \"0123456789.,\" möglich!"));
        QVERIFY(w->StatusAlarm());
        Retype(volts, QStringLiteral("4,"));
        QCOMPARE(volts->text(), QStringLiteral("4") + ScreenDecimalPoint());
        QCOMPARE(w->Core().Field(TKalib::AnaOutPosVoltage).Text, volts->text());
        // 11,5 is above the 11 V limit, so the write is refused and focus goes to the field.
        // Counting the simulator's lines before the click lets the check cover only what arrived
        // in the next 200 ms.
        Retype(volts, QStringLiteral("11,5"));
        const int before = p.Sim->ReceivedLines().size();
        ButtonOf(w, "btnAnaOutPosWrite")->click();
        QCOMPARE(w->StatusText(), QStringLiteral("Analogausgangsspannung ist ungültig"));
        QCOMPARE(ShownState(volts), TFieldState::Failed);
        QVERIFY(volts->hasFocus());
        RunFor(200);
        QVERIFY(!p.Sim->ReceivedLines().mid(before).join('\n').contains("SCE"));
    }

    void backupBatteryCheckReReadsAndJudges() {
        TServiceProgram p;
        auto* w = p.Open<TfKalib>(TKalib::ClientID);
        QVERIFY(w);
        // The verdict label stays hidden from the click until the check's re-read, due 3 s after
        // SAB, has been judged, so the wait allows 8 s. The status text names today's date in
        // short locale form.
        ButtonOf(w, "btnStartRTCPruefung")->click();
        QVERIFY(!!w->lblRTCCheck->isHidden());
        QVERIFY(WaitUntil([&] { return !w->lblRTCCheck->isHidden(); }, 8000));
        QCOMPARE(w->lblRTCCheck->text(), QStringLiteral("Batterie ist ok"));
        const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
        QCOMPARE(w->StatusText(), QStringLiteral("Backupbatterie ist ok - Prüfung am ") + today);
        QVERIFY(!w->StatusAlarm());

        // Setting the simulated backup voltage to 2.5 V, at the renewal limit, makes the next read
        // report renewal and raise the alarm.
        p.Sim->ModifyState([](TSimState& s) { s.BackupVoltage = 2.5; });
        ButtonOf(w, "btnReadRTC")->click();
        QVERIFY(!!w->lblRTCCheck->isHidden());
        QVERIFY(WaitUntil([&] { return !w->lblRTCCheck->isHidden(); }, 5000));
        QCOMPARE(w->lblRTCCheck->text(), QStringLiteral("Batterie erneuern"));
        QVERIFY(w->StatusAlarm());
        QCOMPARE(w->Edit(TKalib::RTCVoltage)->text(), ScreenDecimal(2.5, 2));
    }

    void internalVoltagesOnlyInServiceMode() {
        // Built with false, the program hides tab 2 and opens on tab 0.
        TServiceProgram p(false);
        auto* w = p.Open<TfKalib>(TKalib::ClientID);
        QVERIFY(w);
        QVERIFY(!w->tabs->isTabVisible(2));
        QCOMPARE(w->tabs->currentIndex(), 0);
    }

    // Switches to language 1 to check the English tab text, where && shows as a single ampersand.
    // It then saves screenshots of the first open, of tab 1 after a full read with a refused key
    // in the battery field, and of tabs 0, 2 and 3. It ends back on language 0.
    void englishLayoutWithServiceTab() {
        TServiceProgram p;
        auto* w = p.Open<TfKalib>(TKalib::ClientID);
        QVERIFY(w);
        QVERIFY(w->tabs->isTabVisible(2));
        QCOMPARE(w->tabs->currentIndex(), 0);
        SwitchProgramLanguage(*p.Window, 1);
        QCOMPARE(w->tabs->tabText(1), QStringLiteral("Voltages && Sensors"));
        w->parentWidget()->showNormal();
        RunFor(50);
        SaveShot(*p.Window, QStringLiteral("kalib-first-open"));
        w->parentWidget()->showMaximized();
        ButtonOf(w, "btnReadData")->click();
        QVERIFY(WaitUntil([&] { return !w->lblRTCCheck->isHidden(); }, 8000));
        w->tabs->setCurrentIndex(1);
        QVERIFY(WaitUntil([&] { return ShownState(w->Edit(TKalib::AnaOutPosIncr)) == TFieldState::Valid; },
                          5000));
        Retype(w->Edit(TKalib::Akku), QStringLiteral("x"));
        RunFor(100);
        SaveShot(*p.Window, QStringLiteral("kalib-voltages"));
        for (int tab : {0, 2, 3}) {
            w->tabs->setCurrentIndex(tab);
            RunFor(50);
            SaveShot(*p.Window, QStringLiteral("kalib-tab%1").arg(tab));
        }
        SwitchProgramLanguage(*p.Window, 0);
    }
};

QTEST_MAIN(TestKalibWindow)
#include "test_kalibwindow.moc"
