// The text spin selector: user steps signal, values set from code never do, values outside the list.
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "spinselector.h"

namespace {
// Eight entries, so valid positions run from 0 to 7 and "9600" sits at position 3.
const QStringList Baud = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

// Reads the inner line edit directly, so tests check what is actually displayed rather than what
// Text() reports.
QString Shown(const TSpinSelector& s) {
    return s.findChild<QLineEdit*>()->text();
}
} // namespace

class TestSpinSelector : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The spy is attached before every call, so any emission from SetPosition, SetText or SetItems
    // would show up in the final count of zero.
    void valuesFromCodeNeverSignal() {
        TSpinSelector s(Baud);
        QSignalSpy spy(&s, &TSpinSelector::Changed);
        s.SetPosition(3);
        QCOMPARE(Shown(s), QStringLiteral("9600"));
        s.SetText(QStringLiteral("115200"));
        // Setting text finds its position: "115200" is the last entry, index 7.
        QCOMPARE(s.Position(), 7);
        s.SetItems({"a", "b"});
        s.SetPosition(1);
        QCOMPARE(spy.count(), 0);
    }

    // A start of -1 means nothing is shown; the signals column is how many Changed emissions the
    // key press must cause, 0 when a step at either end is blocked.
    void userSteps_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("signals");
        QTest::newRow("up") << 3 << int(Qt::Key_Up) << 4 << 1;
        QTest::newRow("down") << 3 << int(Qt::Key_Down) << 2 << 1;
        QTest::newRow("up at the end stays") << 7 << int(Qt::Key_Up) << 7 << 0;
        QTest::newRow("down at the start stays") << 0 << int(Qt::Key_Down) << 0 << 0;
        // Page up from 5 would go past 7, so it clamps to the last entry.
        QTest::newRow("page up stops at the end") << 5 << int(Qt::Key_PageUp) << 7 << 1;
        QTest::newRow("up from no text takes the first") << -1 << int(Qt::Key_Up) << 0 << 1;
        QTest::newRow("down from no text takes the last") << -1 << int(Qt::Key_Down) << 7 << 1;
    }
    void userSteps() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, position);
        QFETCH(int, signals);
        TSpinSelector s(Baud);
        s.SetPosition(start);
        // The spy is created after the starting position is set, so only the key press is counted.
        QSignalSpy spy(&s, &TSpinSelector::Changed);
        QTest::keyClick(&s, Qt::Key(key));
        QCOMPARE(s.Position(), position);
        QCOMPARE(Shown(s), Baud.at(position));
        QCOMPARE(spy.count(), signals);
        // The emitted value must be the new position.
        if (signals)
            QCOMPARE(spy.at(0).at(0).toInt(), position);
    }

    void valueOutsideListShowsNothing_data() {
        QTest::addColumn<int>("value");
        // Every value lies outside 0 to 7, up to the largest int.
        QTest::newRow("above") << 17;
        QTest::newRow("negative") << -5;
        QTest::newRow("huge") << 2147483647;
    }
    void valueOutsideListShowsNothing() {
        QFETCH(int, value);
        TSpinSelector s(Baud);
        // A valid position is set first, so the test shows that an out-of-range value clears the
        // selection.
        s.SetPosition(2);
        s.SetPosition(value);
        QCOMPARE(s.Position(), -1);
        QCOMPARE(s.Text(), QString());
        QCOMPARE(Shown(s), QString());
        // Text not in the list also yields -1.
        s.SetText(QStringLiteral("9601"));
        QCOMPARE(s.Position(), -1);
    }

    // Position 1 survives a longer list, but position 3 is past the end of a two-item list and
    // becomes -1.
    void newItemsKeepPositionInRange() {
        TSpinSelector s({"English", "Deutsch"});
        s.SetPosition(1);
        s.SetItems({"English", "Deutsch", "Français", "Español"});
        QCOMPARE(Shown(s), QStringLiteral("Deutsch"));
        s.SetPosition(3);
        s.SetItems({"English", "Deutsch"});
        QCOMPARE(s.Position(), -1);
        QCOMPARE(Shown(s), QString());
    }

    void emptyListIgnoresSteps() {
        // A default-constructed selector has no items, so both a direct step and a key step must
        // leave it at -1.
        TSpinSelector s;
        QSignalSpy spy(&s, &TSpinSelector::Changed);
        s.stepBy(1);
        QTest::keyClick(&s, Qt::Key_Down);
        QCOMPARE(s.Position(), -1);
        QCOMPARE(spy.count(), 0);
    }

    void typingDoesNotChangeText() {
        TSpinSelector s(Baud);
        s.SetPosition(0);
        QSignalSpy spy(&s, &TSpinSelector::Changed);
        // Typed characters must neither replace "1200" nor emit Changed.
        QTest::keyClicks(&s, QStringLiteral("99"));
        QCOMPARE(Shown(s), QStringLiteral("1200"));
        QCOMPARE(spy.count(), 0);
    }

    void hintFitsLongestText() {
        TSpinSelector s({"0", "Tag.Monat.Jahr (sehr lang)"});
        // The width hint must exceed the pixel width of the longest item.
        QVERIFY(s.sizeHint().width() >
                s.fontMetrics().horizontalAdvance(QStringLiteral("Tag.Monat.Jahr (sehr lang)")));
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestSpinSelector)
#include "test_spinselector.moc"
