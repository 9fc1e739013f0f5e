// ParseDuration: both forms, the colon state, letters, every message and numbers too long for an int.
#include <QTest>

#include "duration.h"

// Lets TDurationForm serve as a column type in the data table.
Q_DECLARE_METATYPE(TDurationForm)

class TestDuration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Covers both forms. Minutes form reads a:b as hours:minutes and a bare number as minutes;
    // seconds form reads a:b as minutes:seconds. Bounds are in seconds, and range alarms show them
    // as h:m or m:s.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TDurationForm>("form");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("alarm");
        const auto M = TDurationForm::Minutes;
        const auto S = TDurationForm::Seconds;
        const QString none;
        const QString noSeconds = QStringLiteral("Zeitangabe darf keinen Sekundenanteil beinhalten");
        const QString invalid = QStringLiteral("Kein gültiger Zeitwert");
        QTest::newRow("min a:b is hours:minutes") << "1:30" << M << 0 << 604800 << true << 5400 << none;
        QTest::newRow("min bare number counts minutes") << "90" << M << 0 << 604800 << true << 5400 << none;
        QTest::newRow("min letters") << "1h 30m" << M << 0 << 604800 << true << 5400 << none;
        QTest::newRow("min s is ignored") << "90s" << M << 0 << 604800 << true << 5400 << none;
        QTest::newRow("min capitals and blanks") << " 1H 30M " << M << 0 << 604800 << true << 5400 << none;
        // A trailing m after a colon means minutes:seconds, so "1:30m" gives 90 seconds, which
        // minutes form refuses.
        QTest::newRow("min a:b m is minutes:seconds")
            << "1:30m" << M << 0 << 604800 << false << 90 << noSeconds;
        // An invalid character still leaves the parsed seconds in the result: "x5" gives 5
        // minutes, 300.
        QTest::newRow("min other character") << "x5" << M << 0 << 604800 << false << 300 << invalid;
        // 99999 minutes is 5999940 seconds, far above 60, yet only the character alarm is given.
        QTest::newRow("min other character skips range")
            << "99999x" << M << 0 << 60 << false << 5999940 << invalid;
        QTest::newRow("min half hour accepted") << "0:30" << M << 60 << 86400 << true << 1800 << none;
        QTest::newRow("min zero below minimum")
            << "0:00" << M << 60 << 86400 << false << 0
            << QStringLiteral("Wert muss größer oder gleich 00:01 h:m sein");
        QTest::newRow("min above maximum") << "24:01" << M << 60 << 86400 << false << 86460
                                           << QStringLiteral("Wert muss kleiner oder gleich 24:00 h:m sein");
        // 90 seconds is below the minimum of 120, and that range alarm replaces the one about
        // seconds.
        QTest::newRow("min later alarm replaces earlier")
            << "1:30m" << M << 120 << 86400 << false << 90
            << QStringLiteral("Wert muss größer oder gleich 00:02 h:m sein");
        // 169 h is 608400 seconds; the maximum of 604800 is shown as 168:00 h:m.
        QTest::newRow("min week is hours form")
            << "169h" << M << 0 << 604800 << false << 608400
            << QStringLiteral("Wert muss kleiner oder gleich 168:00 h:m sein");
        QTest::newRow("sec a:b is minutes:seconds") << "1:30" << S << 0 << 43200 << true << 90 << none;
        QTest::newRow("sec m counts minutes") << "5m" << S << 0 << 43200 << true << 300 << none;
        // The colon makes the later m count seconds: 1:30h is 5400, and 5m adds 5, giving 5405.
        QTest::newRow("sec colon state stays set") << "1:30h 5m" << S << 0 << 43200 << true << 5405 << none;
        QTest::newRow("sec bare number") << "45" << S << 1 << 43200 << true << 45 << none;
        QTest::newRow("sec minimum in automatic form")
            << "0" << S << 1 << 43200 << false << 0
            << QStringLiteral("Wert muss größer oder gleich 00:01 m:s sein");
        QTest::newRow("sec maximum in automatic form")
            << "43201" << S << 1 << 43200 << false << 43201
            << QStringLiteral("Wert muss kleiner oder gleich 12:00 h:m sein");
        // Numbers too long for an int stop at 2147483647, with the maximum alarm.
        QTest::newRow("sec too long for an int")
            << "999999999999999999999999" << S << 0 << 43200 << false << 2147483647
            << QStringLiteral("Wert muss kleiner oder gleich 12:00 h:m sein");
        QTest::newRow("sec too long with letters")
            << "99999999999999h99999999999999m" << S << 0 << 43200 << false << 2147483647
            << QStringLiteral("Wert muss kleiner oder gleich 12:00 h:m sein");
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(TDurationForm, form);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(bool, valid);
        QFETCH(int, seconds);
        QFETCH(QString, alarm);
        // The arguments come in the order text, minimum, form, maximum, not in the order of the
        // data columns.
        const TDurationResult r = ParseDuration(text, minimum, form, maximum);
        QCOMPARE(r.Valid, valid);
        QCOMPARE(r.Seconds, seconds);
        QCOMPARE(r.Alarm, alarm);
    }
};

QTEST_GUILESS_MAIN(TestDuration)
#include "test_duration.moc"
