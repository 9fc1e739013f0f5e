// The memory monitor window in the running program against the simulated instrument: reads and writes
// logged as rows with the returned bytes, hexadecimal display, the FLASH refusal, recalling a row.
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "language.h"
#include "memwindow.h"
#include "serviceprogram.h"
#include "spinselector.h"

namespace {
// Collects the texts of one table row, with an empty string for a cell without an item, then drops
// trailing empty cells, so the size counts the columns filled so far: five fixed columns plus
// three bytes give 8.
QStringList RowTexts(QTableWidget* table, int row) {
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << (table->item(row, c) ? table->item(row, c)->text() : QString());
    // Without this trimming, a row with fewer bytes than the table has columns would never reach
    // the expected size.
    while (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    return texts;
}
} // namespace

class TestMemWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sets the language up from the test binary's directory before any window builds its texts.
    void initTestCase() { TLanguage::Instance().Setup(QCoreApplication::applicationDirPath()); }

    void readWriteReadLogsRows() {
        TServiceProgram p;
        auto* w = p.Open<TfMem>(TMemMon::ClientID);
        QVERIFY(w);
        QCOMPARE(w->tsTarget->Text(), QStringLiteral("RAM"));
        // "$64" is hexadecimal for 100, which the row shows right-justified to width five as "
        // 100"; the count 3 appears right-justified to width two as " 3".
        Retype(w->Edit(TMemMon::Adr), QStringLiteral("$64"));
        Retype(w->Edit(TMemMon::Anz), QStringLiteral("3"));
        w->btnRead->click();
        // Right after the click, before any reply has come, the address field shows Queued.
        QCOMPARE(ShownState(w->Edit(TMemMon::Adr)), TFieldState::Queued);
        // Read after the click, this is the number of the read's row; each later click takes the
        // next number, so the third row shows first + 2.
        const int first = TMemMon::OrderCounter();
        // Five fixed columns plus three bytes give 8 filled cells once the reply arrives.
        QVERIFY(WaitUntil([&] { return RowTexts(w->lvMem, 0).size() == 8; }, 5000));
        QCOMPARE(RowTexts(w->lvMem, 0), (QStringList{QString::number(first).rightJustified(3), "R", "RAM",
                                                     "  100", " 3", "188", "195", "202"}));
        QCOMPARE(w->lvMem->item(0, 0)->foreground().color(), QColor(0, 0, 0x80));

        // "$FF" is 255, and the three values make the count 3, as the sent command line checked
        // below shows.
        Retype(w->Edit(TMemMon::WriteVal), QStringLiteral("1;2;$FF"));
        w->btnWrite->click();
        QVERIFY(WaitUntil([&] { return RowTexts(w->lvMem, 1).size() == 8; }, 5000));
        QCOMPARE(RowTexts(w->lvMem, 1).mid(1, 4), (QStringList{"W", "RAM", "  100", " 3"}));
        QVERIFY(
            p.Sim->ReceivedLines().join('\n').contains(QStringLiteral("SHM;1;100;3;1;2;255;;").toLatin1()));

        // With hexadecimal on, reading back the three bytes just written shows "$01", "$02" and
        // "$FF".
        w->cbHex->setChecked(true);
        w->btnRead->click();
        QVERIFY(WaitUntil([&] { return RowTexts(w->lvMem, 2).size() == 8; }, 5000));
        QCOMPARE(RowTexts(w->lvMem, 2).mid(5), (QStringList{"$01", "$02", "$FF"}));
        QCOMPARE(RowTexts(w->lvMem, 2).first(), QString::number(first + 2).rightJustified(3));
    }

    void flashRefusedAndRowRecalled() {
        TServiceProgram p;
        auto* w = p.Open<TfMem>(TMemMon::ClientID);
        QVERIFY(w);
        // The selector needs focus to take the key clicks; three Up steps move it from position 0,
        // RAM, to position 3, FLASH.
        w->tsTarget->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w->tsTarget, Qt::Key_Up);
        QCOMPARE(w->tsTarget->Text(), QStringLiteral("FLASH"));
        QCOMPARE(w->Core().TargetPosition(), 3);
        QCOMPARE(w->tsTarget->palette().color(QPalette::Text), QColor(0, 0x80, 0));
        Retype(w->Edit(TMemMon::Adr), QStringLiteral("16"));
        Retype(w->Edit(TMemMon::WriteVal), QStringLiteral("7"));
        QString box;
        // The write click blocks inside the modal box, so this zero-delay timer runs in that box's
        // event loop, records its text and accepts it; without it the click would not return.
        QTimer::singleShot(0, [&] {
            if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box = b->text();
                b->accept();
            }
        });
        w->btnWrite->click();
        QCOMPARE(box, QStringLiteral("FLASH kann nicht beschrieben werden!"));
        // The refused write logs no row.
        QCOMPARE(w->lvMem->rowCount(), 0);

        Retype(w->Edit(TMemMon::Anz), QStringLiteral("2"));
        w->btnRead->click();
        // Reading FLASH is allowed: five fixed columns plus two bytes give 7 cells.
        QVERIFY(WaitUntil([&] { return RowTexts(w->lvMem, 0).size() == 7; }, 5000));
        // Target and address are moved away first, so the recall below shows as a change back to
        // FLASH and 16.
        w->tsTarget->SetPosition(0);
        Retype(w->Edit(TMemMon::Adr), QStringLiteral("0"));
        // A double click as the platform delivers it: press and release, then the second press as a double
        // click.
        const QPoint cell = w->lvMem->visualItemRect(w->lvMem->item(0, 1)).center();
        // The first click selects the cell; the double click then recalls that row's target and
        // address into the fields.
        QTest::mouseClick(w->lvMem->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(w->lvMem->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(w->tsTarget->Text(), QStringLiteral("FLASH"));
        QCOMPARE(w->Edit(TMemMon::Adr)->text(), QStringLiteral("16"));
        QCOMPARE(w->focusWidget(), w->btnRead); // the window may be inactive after the message box
        w->close();
        // Closing the window stores the target position, 3 for FLASH, in the settings.
        QCOMPARE(p.Window->Settings().GetInt(QStringLiteral("MemoryMon/Target")), 3);
    }

    void englishLayout() {
        TServiceProgram p;
        auto* w = p.Open<TfMem>(TMemMon::ClientID);
        QVERIFY(w);
        // Switches the program to language 1, whose header text for column 2 is "Memory".
        SwitchProgramLanguage(*p.Window, 1);
        w->parentWidget()->showNormal();
        RunFor(50);
        SaveShot(*p.Window, QStringLiteral("mem-first-open"));
        w->parentWidget()->showMaximized();
        Retype(w->Edit(TMemMon::Anz), QStringLiteral("20"));
        // Each pass reads 20 bytes from another target at address 100 * position + 200, that is
        // 200, 300, 400 and 500; its row appears at index position with 5 + 20 = 25 cells.
        for (int position : {0, 1, 2, 3}) {
            // Both the selector and the core are set, so the shown target and the one the read
            // uses agree.
            w->tsTarget->SetPosition(position);
            w->Core().SetTargetPosition(position);
            Retype(w->Edit(TMemMon::Adr), QString::number(100 * position + 200));
            w->btnRead->click();
            QVERIFY(WaitUntil([&] { return RowTexts(w->lvMem, position).size() == 25; }, 5000));
        }
        QCOMPARE(w->lvMem->horizontalHeaderItem(2)->text(), QStringLiteral("Memory"));
        RunFor(100);
        SaveShot(*p.Window, QStringLiteral("mem"));
        // Returns the program to language 0 before the test ends.
        SwitchProgramLanguage(*p.Window, 0);
    }
};

QTEST_MAIN(TestMemWindow)
#include "test_memwindow.moc"
