// The counters window in the running program against the simulated instrument: the first online state
// fills both lists and reads everything, a read-modify-read cycle shows the colours in order, the row
// colours and the input query of a row.
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

#include "language.h"
#include "serviceprogram.h"
#include "zaehlerwindow.h"

namespace {
// Answers the next modal dialog: an input query gets text, a message box is closed. What it showed (title
// and prompt of a query, the text of a box) goes into seen.
void Answer(const QString& text, const std::shared_ptr<QString>& seen, int tries) {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* input = qobject_cast<QInputDialog*>(modal)) {
        *seen = input->windowTitle() + QLatin1Char('|') + input->labelText();
        input->setTextValue(text);
        input->accept();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        *seen = box->text();
        box->accept();
    } else if (tries > 0) {
        QTimer::singleShot(10, [text, seen, tries] { Answer(text, seen, tries - 1); });
    }
}

// Must be called before the click that opens the dialog, because the click blocks until the dialog
// closes. The caller reads the shared string after the click returns. The 300 tries allow about 3
// seconds.
std::shared_ptr<QString> AnswerNextDialog(const QString& text) {
    auto seen = std::make_shared<QString>();
    QTimer::singleShot(10, [text, seen] { Answer(text, seen, 300); });
    return seen;
}
} // namespace

class TestZaehlerWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TLanguage::Instance().Setup(QCoreApplication::applicationDirPath()); }

    void onlineFillsListsAndAReadModifyReadShowsColours() {
        TServiceProgram p;
        auto* w = p.Open<TfZaehler>(TZaehler::ClientID);
        QVERIFY(w);
        QLineEdit* hours = w->Edit(TZaehler::BSZ);
        QCOMPARE(w->lvJC->topLevelItemCount(), 20);
        QCOMPARE(w->lvEC->topLevelItemCount(), 12);
        // The reads end with the GLR rows, so row 11 of the event list showing "0" marks the first
        // online read as complete.
        QVERIFY(WaitUntil([&] { return w->lvEC->topLevelItem(11)->text(1) == QLatin1String("0"); }, 8000));
        QCOMPARE(ShownState(hours), TFieldState::Valid);
        QCOMPARE(hours->text(), QStringLiteral("1234:56:07"));
        QCOMPARE(w->Edit(TZaehler::Perso1)->text(), QStringLiteral("Ionenlabor"));
        // Counts above 10 red, 1 to 10 purple, 0 black.
        QCOMPARE(w->lvJC->topLevelItem(3)->foreground(0).color(), QColor(0xFF, 0, 0));
        QCOMPARE(w->lvJC->topLevelItem(19)->foreground(2).color(), QColor(0x80, 0, 0x80));
        QCOMPARE(w->lvJC->topLevelItem(2)->foreground(1).color(), QColor(0, 0, 0));

        // Retyping puts the field back to Normal. Set makes it Queued until the reply and then
        // Valid. Read makes it Pending, and the value read back shows that the simulator kept it.
        Retype(hours, QStringLiteral("2000:00:01"));
        QCOMPARE(ShownState(hours), TFieldState::Normal);
        w->findChild<QPushButton*>(QStringLiteral("btnBSZ"))->click();
        QCOMPARE(ShownState(hours), TFieldState::Queued);
        QVERIFY(WaitUntil([&] { return ShownState(hours) == TFieldState::Valid; }, 5000));
        w->findChild<QPushButton*>(QStringLiteral("btnReadCounter"))->click();
        QCOMPARE(ShownState(hours), TFieldState::Pending);
        QVERIFY(WaitUntil([&] { return ShownState(hours) == TFieldState::Valid; }, 5000));
        QCOMPARE(hours->text(), QStringLiteral("2000:00:01"));
    }

    void rowQuerySavedAndConfirmed() {
        TServiceProgram p;
        auto* w = p.Open<TfZaehler>(TZaehler::ClientID);
        QVERIFY(w);
        QVERIFY(WaitUntil([&] { return w->lvEC->topLevelItem(11)->text(1) == QLatin1String("0"); }, 8000));
        // The answer is armed before the click on row 10 opens its input query.
        const auto query = AnswerNextDialog(QStringLiteral("11"));
        QTreeWidgetItem* row = w->lvEC->topLevelItem(10);
        const QRect cell = w->lvEC->visualItemRect(row);
        QTest::mouseClick(w->lvEC->viewport(), Qt::LeftButton, {}, cell.center());
        // The query's title and prompt, joined by "|".
        QCOMPARE(*query, QStringLiteral("Zählerwert |Lüfterfehler eingeben"));
        QCOMPARE(row->text(1), QStringLiteral("11"));
        // Count 11 turns the row red, and its date stays "?" until saved. After saving, the date
        // becomes today's date in dd.MM.yyyy form, and the simulator receives the SLR line.
        QCOMPARE(row->text(2), QStringLiteral("?"));
        QCOMPARE(row->foreground(0).color(), QColor(0xFF, 0, 0));
        w->findChild<QPushButton*>(QStringLiteral("btnEventzaehlerSpeichern"))->click();
        const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        QVERIFY(WaitUntil([&] { return row->text(2) == today; }, 8000));
        QVERIFY(p.Sim->ReceivedLines().join('\n').contains("SLR;10;11;"));
    }

    void shortSerialAsksAndSendsNothing() {
        TServiceProgram p;
        auto* w = p.Open<TfZaehler>(TZaehler::ClientID);
        QVERIFY(w);
        // The first read of the serial must land before retyping.
        QVERIFY(WaitUntil([&] { return ShownState(w->Edit(TZaehler::SerNr)) == TFieldState::Valid; }, 8000));
        Retype(w->Edit(TZaehler::SerNr), QStringLiteral("QT5"));
        // Empty text: the message box is just closed and its text recorded.
        const auto box = AnswerNextDialog(QString());
        w->findChild<QPushButton*>(QStringLiteral("btnSetSerNr"))->click();
        QCOMPARE(*box, QStringLiteral("Seriennummer zu kurz!"));
        QCOMPARE(ShownState(w->Edit(TZaehler::SerNr)), TFieldState::Failed);
    }

    void englishLayout() {
        TServiceProgram p;
        auto* w = p.Open<TfZaehler>(TZaehler::ClientID);
        QVERIFY(w);
        // Language 1 shows English captions; language 0 at the end switches back to German.
        SwitchProgramLanguage(*p.Window, 1);
        w->parentWidget()->showNormal();
        RunFor(50);
        SaveShot(*p.Window, QStringLiteral("zaehler-first-open"));
        w->parentWidget()->showMaximized();
        QVERIFY(WaitUntil([&] { return w->lvEC->topLevelItem(11)->text(1) == QLatin1String("0"); }, 8000));
        QCOMPARE(w->lvEC->topLevelItem(0)->text(0), QStringLiteral("Shutter openings"));
        // 0299 is below 300, so generating a MAC is refused with the "too small" status.
        Retype(w->Edit(TZaehler::SerNr), QStringLiteral("QT5N0299"));
        w->findChild<QPushButton*>(QStringLiteral("btnMACAddrGenerate"))->click();
        QCOMPARE(w->StatusText(), QStringLiteral("Running number in the serial number is too small"));
        RunFor(100);
        SaveShot(*p.Window, QStringLiteral("zaehler"));
        SwitchProgramLanguage(*p.Window, 0);
    }
};

// QTEST_MAIN, because the window, its dialogs and the screenshots need a full QApplication.
QTEST_MAIN(TestZaehlerWindow)
#include "test_zaehlerwindow.moc"
