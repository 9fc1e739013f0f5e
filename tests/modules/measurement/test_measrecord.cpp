// The record decoder's field types, gates and separators, and the running-number bookkeeping of a walk.
#include <QTest>

#include "measrecord.h"
#include "recordsequence.h"

namespace {

// Fields 2 to 18 of a data record: number, date, time, six ion values, active, status, climate flag,
// temperature (tenths of a kelvin), unit, humidity (tenths of a percent), pressure flag, pressure.
const QString Record = QStringLiteral("TDR;5;01.12.2026;08:00:00;1;2;3;4;5;6;1;0;1;2952;0;456;1;1013;");
// A header record with the same field layout as Record but names in every field, so the decoder
// must pass it through as text.
const QString Header =
    QStringLiteral("TDR;1;Date;Time;NegMin;NegAvg;NegMax;PosMin;PosAvg;PosMax;Enabled;State;"
                   "ClimateOk;Temp;TempUnit;Hum;PressureOk;Pressure;");

// Field numbers count from 1 with "TDR" as field 1, so 13 is the climate flag, 14 the temperature,
// 15 the unit, 16 the humidity, 17 the pressure flag and 18 the pressure. The empty piece after
// the trailing ';' is kept, so join restores that separator.
QString WithField(QString reply, int field, const QString& value) {
    QStringList fields = reply.split(u';');
    fields[field - 1] = value;
    return fields.join(u';');
}

// Selection entries are output column indexes: 0 number, 1 date, 2 time, 3 to 8 the ion values, 9
// active, 10 status, 11 temperature, 12 humidity and 13 pressure; the unit and the two flags are
// never columns.
TFieldSelection Select(const QList<int>& entries) {
    TFieldSelection s{};
    for (int e : entries)
        s[size_t(e)] = true;
    return s;
}

QList<int> All() {
    QList<int> all;
    for (int i = 0; i < MeasureFieldCount; ++i)
        all.append(i);
    return all;
}

} // namespace

class TestMeasRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The temperature is tenths of a kelvin less 273.2: 2952 gives 295.2 - 273.2 = 22.0. Humidity
    // 456 gives 45.6, and pressure 1013 gives 101.3 and, in the second column, 10.13. A closed
    // gate writes an empty column after a value, but nothing while no value has been written yet.
    // A closed pressure gate leaves one empty column, not two.
    void decode_data() {
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("secondPressure");
        QTest::addColumn<QString>("line");
        const QList<int> dateTimeTemp{1, 2, 11};
        QTest::newRow("date, time, temperature")
            << dateTimeTemp << Record << false << "01.12.2026;08:00:00;22.0";
        QTest::newRow("closed gate leaves an empty column")
            << dateTimeTemp << WithField(Record, 13, "0") << false << "01.12.2026;08:00:00;";
        QTest::newRow("closed gates at the start write nothing")
            << QList<int>{11, 12} << WithField(Record, 13, "0") << false << "";
        QTest::newRow("no separator for a closed gate at the start")
            << QList<int>{11, 13} << WithField(Record, 13, "0") << false << "101.3";
        QTest::newRow("every column")
            << All() << Record << false << "5;01.12.2026;08:00:00;1;2;3;4;5;6;1;0;22.0;45.6;101.3";
        QTest::newRow("header copied verbatim")
            << All() << Header << false
            << "1;Date;Time;NegMin;NegAvg;NegMax;PosMin;PosAvg;PosMax;Enabled;State;Temp;Hum;Pressure";
        QTest::newRow("header keeps its pressure column single")
            << QList<int>{13} << Header << true << "Pressure";
        QTest::newRow("pressure in a text export") << QList<int>{13} << Record << false << "101.3";
        QTest::newRow("pressure while a spreadsheet is open")
            << QList<int>{13} << Record << true << "101.3;10.13";
        QTest::newRow("pressure gate closed")
            << QList<int>{12, 13} << WithField(Record, 17, "0") << true << "45.6;";
        QTest::newRow("Fahrenheit unit is never written")
            << All() << WithField(Record, 15, "1") << false
            << "5;01.12.2026;08:00:00;1;2;3;4;5;6;1;0;22.0;45.6;101.3";
        // Without the final ';' the pressure field has no terminator and is left out; humidity is
        // still written.
        QTest::newRow("missing last separator leaves the last field out")
            << QList<int>{12, 13} << Record.chopped(1) << false << "45.6";
        // Fields missing from a short record produce neither a column nor a separator.
        QTest::newRow("no field after the number") << QList<int>{0, 1} << "TDR;5;" << false << "5";
        QTest::newRow("numbers that are not whole numbers pass unchanged")
            << QList<int>{11, 12, 13}
            << WithField(WithField(WithField(Record, 14, "n/a"), 16, "45.6"), 18, "99999999999") << false
            << "n/a;45.6;99999999999";
        QTest::newRow("negative tenths")
            << QList<int>{11, 12, 13} << WithField(WithField(WithField(Record, 14, "0"), 16, "-5"), 18, "-1")
            << true << "-273.2;-0.5;-0.1;-0.01";
        // -2147483648 tenths is -214748364.8, less 273.2 gives -214748638.0; the largest int as
        // humidity becomes 214748364.7 without overflow.
        QTest::newRow("extreme values")
            << QList<int>{11, 12} << WithField(WithField(Record, 14, "-2147483648"), 16, "2147483647")
            << false << "-214748638.0;214748364.7";
        QTest::newRow("ion values stay text")
            << QList<int>{3, 8} << WithField(Record, 5, "1,5e3") << false << "1,5e3;6";
    }
    // Each row uses a fresh decoder with its own selection and second-pressure setting.
    void decode() {
        QFETCH(QList<int>, selection);
        QFETCH(QString, reply);
        QFETCH(bool, secondPressure);
        QFETCH(QString, line);
        TRecordDecoder decoder;
        decoder.SetSelection(Select(selection));
        decoder.SetSecondPressureColumn(secondPressure);
        QCOMPARE(decoder.Decode(reply), line);
    }

    // The flags and the temperature unit come from the record itself; a header record between two records
    // changes nothing.
    void flagsFollowTheRecord() {
        TRecordDecoder decoder;
        decoder.SetSelection(Select({11}));
        // With both gates closed and only the temperature selected, the line is empty and both
        // flags read false.
        QCOMPARE(decoder.Decode(WithField(WithField(Record, 13, "0"), 17, "0")), QString());
        QVERIFY(!decoder.ClimateFlag());
        QVERIFY(!decoder.PressureFlag());
        bool header = false;
        // A header record sets the out flag and is copied by name, while the flags keep the values
        // left by the previous record.
        QCOMPARE(decoder.Decode(Header, &header), QStringLiteral("Temp"));
        QVERIFY(header);
        QVERIFY(!decoder.ClimateFlag());
        QCOMPARE(decoder.Decode(Record, &header), QStringLiteral("22.0"));
        QVERIFY(!header);
        QVERIFY(decoder.ClimateFlag());
        QVERIFY(decoder.PressureFlag());
        QCOMPARE(decoder.TemperatureUnit(), QStringLiteral("\u00B0C"));
        decoder.Decode(WithField(Record, 15, "1"));
        QCOMPARE(decoder.TemperatureUnit(), QStringLiteral("\u00B0F"));
        // Rebuild clears both flags and the temperature unit, as if no record had been decoded.
        decoder.Rebuild();
        QVERIFY(!decoder.ClimateFlag());
        QVERIFY(!decoder.PressureFlag());
        QVERIFY(decoder.TemperatureUnit().isEmpty());
    }

    // Arrivals: running numbers in order; "r" in front marks a number of a later pass over the file.
    void sequence_data() {
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<QString>("arrivals");
        QTest::addColumn<QString>("handedOn");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("recovered");
        // The missing, repeated and recovered columns are written as ranges, for example "2, 5-6,
        // 8". Numbers after a gap are handed on in ascending order, and records of a later pass
        // that were already had are dropped without counting as repeats. A second arrival of the
        // same number in a normal pass is a repeat and is handed on once.
        QTest::newRow("in order") << 5LL << "1 2 3 4 5"
                                  << "1 2 3 4 5"
                                  << ""
                                  << ""
                                  << "";
        QTest::newRow("gap left open") << 5LL << "1 2 4 5"
                                       << "1 2 4 5"
                                       << "3"
                                       << ""
                                       << "";
        QTest::newRow("gap filled by a second pass") << 5LL << "1 2 4 5 r1 r2 r3"
                                                     << "1 2 3 4 5"
                                                     << ""
                                                     << ""
                                                     << "3";
        QTest::newRow("several gaps, one pass") << 9LL << "1 3 4 7 9 r1 r2 r3 r4 r5 r6 r7 r8"
                                                << "1 2 3 4 5 6 7 8 9"
                                                << ""
                                                << ""
                                                << "2, 5-6, 8";
        QTest::newRow("tail lost") << 5LL << "1 2 3"
                                   << "1 2 3"
                                   << "4-5"
                                   << ""
                                   << "";
        QTest::newRow("tail recovered") << 5LL << "1 2 3 r1 r2 r3 r4 r5"
                                        << "1 2 3 4 5"
                                        << ""
                                        << ""
                                        << "4-5";
        QTest::newRow("repeat handed on once") << 4LL << "1 2 2 3 4"
                                               << "1 2 3 4"
                                               << ""
                                               << "2"
                                               << "";
        // Numbers beyond the announced count are accepted and handed on, and nothing is reported
        // about them.
        QTest::newRow("more records than announced") << 3LL << "1 2 3 4 5"
                                                     << "1 2 3 4 5"
                                                     << ""
                                                     << ""
                                                     << "";
        // Numbers 2 and 3 are held back until 1 arrives from the second pass, so all three are
        // handed on in order.
        QTest::newRow("first record lost") << 3LL << "2 3 r1"
                                           << "1 2 3"
                                           << ""
                                           << ""
                                           << "1";
        // A jump from 1 to 2000000000 with nothing announced is reported as one missing range.
        QTest::newRow("far jump") << 0LL << "1 2000000000"
                                  << "1 2000000000"
                                  << "2-1999999999"
                                  << ""
                                  << "";
        QTest::newRow("nothing announced, nothing came") << 0LL << ""
                                                         << ""
                                                         << ""
                                                         << ""
                                                         << "";
        // An announced count with no arrivals reports the whole announced range as missing.
        QTest::newRow("announced but empty") << 2LL << ""
                                             << ""
                                             << "1-2"
                                             << ""
                                             << "";
    }
    void sequence() {
        QFETCH(qint64, announced);
        QFETCH(QString, arrivals);
        TRecordSequence s;
        s.Reset(announced);
        QStringList handedOn;
        for (QString a : arrivals.split(u' ', Qt::SkipEmptyParts)) {
            const bool recovering = a.startsWith(u'r');
            if (recovering)
                a.remove(0, 1);
            // Each arrival becomes a minimal record "TDR;<n>;", so the number handed on can be
            // read back from its second field.
            s.Take(a.toLongLong(), QStringLiteral("TDR;") + a + QLatin1Char(';'), recovering);
            for (const QString& reply : s.TakeReady())
                handedOn.append(reply.section(u';', 1, 1));
        }
        for (const QString& reply : s.TakeRest())
            handedOn.append(reply.section(u';', 1, 1));
        QTEST(handedOn.join(u' '), "handedOn");
        QTEST(RangesText(s.Missing()), "missing");
        QTEST(RangesText(s.Repeats()), "repeated");
        QTEST(RangesText(s.Recovered()), "recovered");
        // For every row, Complete is true exactly when nothing is reported missing.
        QCOMPARE(s.Complete(), s.Missing().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMeasRecord)
#include "test_measrecord.moc"
