// The error memory core: "TIF" rows, the requested entry range, the export with its colours, clearing.
#include "errormemory.h"
#include "order.h"
#include "recordinghost.h"

#include <QTest>

namespace {
// German locale for the date form and decimal commas in the expected texts.
const QLocale German(QLocale::German, QLocale::Germany);

// A "TIF" reply of entry 7 from 03.03.2025 08:15:00 with the fields from "valid" on.
QString Tif(const QString& rest) {
    // As the rows below read them, the fields after the header are valid flag, event number,
    // source, level, operating time in seconds and the parameters.
    return QStringLiteral("TIF;0;7;03.03.2025;08:15:00;") + rest;
}

// Each sent command as 'command/tag', in sending order.
QStringList Requested(const TRecordingHost& host) {
    QStringList out;
    for (const TSentCommand& c : host.Sent)
        out.append(QStringLiteral("%1/%2").arg(c.Command).arg(c.Tag));
    return out;
}
} // namespace

class TestErrorMemory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void row_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("columns");
        // Operating time in seconds is shown as hh:mm:ss: 3725 s is 1 h 2 min 5 s, '01:02:05'. The
        // voltage matches the two parameters read as high and low byte of hundredths: 1;44 gives
        // 300, so '3,00 V'.
        QTest::newRow("RTC battery 3.00 V, German")
            << Tif("1;147;2;2;3725;1;44;0;0;") << German << "7" << 2
            << QStringList{"03.03.25 08:15:00", "Geringe Spannung der RTC-Batterie (147)", "Gerät",
                           "01:02:05", "3,00 V"};
        // 255;255 gives 65535 hundredths, 655.35 V, written without grouping; date and time follow
        // the US locale.
        QTest::newRow("RTC battery, US English, no group separator")
            << Tif("1;147;2;2;3725;255;255;") << QLocale(QLocale::English, QLocale::UnitedStates) << "7" << 2
            << QStringList{"3/3/25 8:15:00 AM", "Geringe Spannung der RTC-Batterie (147)", "Gerät",
                           "01:02:05", "655.35 V"};
        // Source 0 is shown as Kanal 1, 1 as Kanal 2 and 2 as Gerät; the level becomes the icon
        // index.
        QTest::newRow("zero adjustment negative, timeout")
            << Tif("1;149;0;1;0;0;3;12;") << German << "7" << 1
            << QStringList{"03.03.25 08:15:00", "Fehler beim Nullabgleich (149)", "Kanal 1", "00:00:00",
                           "Neg. - Zeitüb. - 12"};
        QTest::newRow("zero adjustment positive, top")
            << Tif("1;149;1;1;59;5;1;0;") << German << "7" << 1
            << QStringList{"03.03.25 08:15:00", "Fehler beim Nullabgleich (149)", "Kanal 2", "00:00:59",
                           "Pos. - Oben - 0"};
        // A position with no word is shown as its number.
        QTest::newRow("zero adjustment, other position as number")
            << Tif("1;149;1;1;59;5;7;4;") << German << "7" << 1
            << QStringList{"03.03.25 08:15:00", "Fehler beim Nullabgleich (149)", "Kanal 2", "00:00:59",
                           "Pos. - 7 - 4"};
        // 400000 s is 111 h 6 min 40 s, so the hours take three digits.
        QTest::newRow("language P1, hours above 99")
            << Tif("1;132;2;0;400000;9;1;1;1;") << German << "7" << 0
            << QStringList{"03.03.25 08:15:00", "Ungültige Spracheinstellung (132)", "Gerät", "111:06:40",
                           "9"};
        QTest::newRow("no detail") << Tif("1;144;2;1;60;9;9;9;9;") << German << "7" << 1
                                   << QStringList{"03.03.25 08:15:00", "Lüfterfehler (144)", "Gerät",
                                                  "00:01:00", ""};
        // An unknown event shows 'Unbekannt' with its number and lists four parameters; the
        // non-number 'x' and the two absent ones count as 0.
        QTest::newRow("unknown type, missing parameters count as 0")
            << Tif("1;200;2;1;60;5;x;") << German << "7" << 1
            << QStringList{"03.03.25 08:15:00", "Unbekannt (200)", "Gerät", "00:01:00", "5, 0, 0, 0"};
        QTest::newRow("unreadable entry") << Tif("0;149;1;1;60;1;2;3;4;") << German << "???" << -1
                                          << QStringList{"???", "(Lesefehler)", "???", "???", ""};
        // A date and time of the right form that are no real moment are shown as received, with
        // the full year.
        QTest::newRow("no real date: shown as received")
            << QStringLiteral("TIF;0;7;31.02.2025;25:00:00;1;143;2;0;1;") << German << "7" << 0
            << QStringList{"31.02.2025 25:00:00", "Manuelles Löschen (143)", "Gerät", "00:00:01", ""};
    }
    void row() {
        QFETCH(QString, reply);
        QFETCH(QLocale, locale);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QFETCH(QStringList, columns);
        const std::optional<TErrMemRow> row = DecodeErrMemEntry(reply, locale);
        QVERIFY(row);
        QCOMPARE(row->Caption, caption);
        QCOMPARE(row->ImageIndex, icon);
        QCOMPARE(row->Columns, columns);
    }

    void noRow_data() {
        QTest::addColumn<QString>("reply");
        // Entry number 65535 gives no row; each other row lacks a field or carries one of the
        // wrong form.
        QTest::newRow("entry 65535") << "TIF;0;65535;03.03.2025;08:15:00;1;143;2;0;1;";
        QTest::newRow("operating time missing") << "TIF;0;7;03.03.2025;08:15:00;1;143;2;0;";
        QTest::newRow("date not dd.mm.yyyy") << "TIF;0;7;2025-03-03;08:15:00;1;143;2;0;1;";
        QTest::newRow("time without seconds") << "TIF;0;7;03.03.2025;08:15;1;143;2;0;1;";
        QTest::newRow("type not a number") << "TIF;0;7;03.03.2025;08:15:00;1;x;2;0;1;";
        QTest::newRow("entry number not a number") << "TIF;0;;03.03.2025;08:15:00;1;143;2;0;1;";
        QTest::newRow("negative operating time") << "TIF;0;7;03.03.2025;08:15:00;1;143;2;0;-5;";
        QTest::newRow("another reply") << "TII;7;03.03.2025;08:15:00;1;143;2;0;1;1;";
        QTest::newRow("empty") << "";
    }
    void noRow() {
        QFETCH(QString, reply);
        QVERIFY(!DecodeErrMemEntry(reply, German));
    }

    void requestedEntries_data() {
        QTest::addColumn<QString>("tii");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // At most 129 entries are requested, newest first, from the reported number down to that
        // number minus 128 but not below 0: 300 gives 300 to 172, 128 gives all 129.
        QTest::newRow("5: 5 down to 0") << "TII;5;" << 5 << 0;
        QTest::newRow("300: 300 down to 172") << "TII;300;" << 300 << 172;
        QTest::newRow("128: all 129") << "TII;128;" << 128 << 0;
        QTest::newRow("0: one entry") << "TII;0;" << 0 << 0;
        // A reply that is no number gives first -1, so the expected list holds only the GII.
        QTest::newRow("not a number: nothing") << "TII;x;" << -1 << 0;
    }
    void requestedEntries() {
        QFETCH(QString, tii);
        QFETCH(int, first);
        QFETCH(int, last);
        TRecordingHost host;
        TRecordingErrMemView view;
        TErrorMemory memory(host, view);
        memory.Read();
        // Read asks for the number of entries first, with tag 1.
        QCOMPARE(Requested(host), QStringList{"GII/1"});
        memory.RXData(TOrder::stAnswered, 1, tii);
        // 400 ticks of 50 leave the core time to send every GIF it means to.
        for (int i = 0; i < 400; ++i)
            memory.TimerEvent(50);
        QStringList expected{"GII/1"};
        for (int n = first; n >= last; --n)
            expected.append(QStringLiteral("GIF;%1/1").arg(n));
        QCOMPARE(Requested(host), expected);
    }

    void readClearsTableAndAddsRowsInOrder() {
        TRecordingHost host;
        TRecordingErrMemView view;
        TErrorMemory memory(host, view);
        memory.SetLocale(German);
        memory.RXData(TOrder::stAnswered, 1, QStringLiteral("TII;1;"));
        memory.Read(); // a second read stops what the first still had to ask for
        memory.TimerEvent(50);
        QCOMPARE(Requested(host), QStringList{"GII/1"});
        // Only the GII of this Read went out, the earlier TII led to no GIF, and the table was
        // emptied once.
        QCOMPARE(view.Cleared, 1);
        memory.RXData(TOrder::stFailed, 1, QString()); // a failed "GII": nothing requested, nothing retried
        memory.TimerEvent(50);
        QCOMPARE(host.Sent.size(), 1);
        // "TIF" rows count whatever the status; anything malformed adds none.
        memory.RXData(TOrder::stAnswered, 1, QStringLiteral("TIF;0;1;03.03.2025;08:15:00;1;144;2;1;60;"));
        memory.RXData(TOrder::stFailed, 1, QStringLiteral("TIF;0;0;03.03.2025;08:15:00;1;143;2;0;60;"));
        memory.RXData(TOrder::stAnswered, 1, QStringLiteral("TIF;0;0;03.03.2025;garbage"));
        // Rows keep arrival order, entry 1 before entry 0, and each added row is reported to the
        // view.
        QCOMPARE(memory.Rows().size(), 2);
        QCOMPARE(memory.Rows().at(0).Caption, QStringLiteral("1"));
        QCOMPARE(memory.Rows().at(1).Caption, QStringLiteral("0"));
        QCOMPARE(view.Added, 2);
    }

    void exportPostsColouredLinesBetweenMarkers() {
        TRecordingHost host;
        TRecordingErrMemView view;
        TErrorMemory memory(host, view);
        memory.SetLocale(German);
        for (const char* reply :
             {"TIF;0;3;03.03.2025;08:15:00;1;143;2;0;1;", "TIF;0;2;03.03.2025;08:15:00;1;144;0;1;2;",
              "TIF;0;1;03.03.2025;08:15:00;1;147;2;2;3;1;44;", "TIF;0;0;x.x.x;1;1;1;1;1;1;",
              "TIF;0;0;03.03.2025;08:15:00;0;0;0;0;0;", "TIF;0;9;03.03.2025;08:15:00;1;7;2;5;4;"})
            memory.RXData(TOrder::stAnswered, 1, QString::fromLatin1(reply));
        memory.Export();
        // Between begin and end markers come a heading and one line per row in table order, then
        // the done message; the TIF with 'x.x.x' gave no row.
        const QStringList expected{
            "----- Beginn Fehlerspeicher -----",
            "Nr.; Typ; Datum & Zeit; Ereignis; Quelle; Betr.zeit; Zus. Info",
            "3; 0; 03.03.25 08:15:00; Manuelles Löschen (143); Gerät; 00:00:01; ",
            "2; 1; 03.03.25 08:15:00; Lüfterfehler (144); Kanal 1; 00:00:02; ",
            "1; 2; 03.03.25 08:15:00; Geringe Spannung der RTC-Batterie (147); Gerät; 00:00:03; 3,00 V",
            "???; -1; ???; (Lesefehler); ???; ???; ",
            "9; 5; 03.03.25 08:15:00; Keine SD-Karte erkannt (7); Gerät; 00:00:04; ",
            "----- Ende Fehlerspeicher -----",
            "Fehlerspeicher exportiert"};
        QCOMPARE(host.MessageTexts(), expected);
        // Row colours follow the level: 0 green, 1 red, 2 the colour 219,168,0, others and the
        // unreadable row black, as are markers, heading and done message.
        const QList<QColor> colours{Qt::black,         Qt::black,           QColor(0, 128, 0),
                                    QColor(255, 0, 0), QColor(219, 168, 0), Qt::black,
                                    Qt::black,         Qt::black,           Qt::black};
        for (int i = 0; i < colours.size(); ++i)
            QCOMPARE(host.Messages.at(i).Colour, colours.at(i));
        // The export brings the system messages forward once.
        QCOMPARE(view.Raised, 1);
    }

    void clearingAsksFirst() {
        TRecordingHost host;
        TRecordingErrMemView view;
        TErrorMemory memory(host, view);
        // The first question is answered No, the second Yes.
        host.Answers = {TQuestion::No, TQuestion::Yes};
        memory.ClearAll();
        // A No sends nothing.
        QVERIFY(host.Sent.isEmpty());
        QCOMPARE(host.Questions.first().Text, QStringLiteral("Wirklich alle Einträge löschen?"));
        QCOMPARE(host.Questions.first().Buttons, TQuestion::Yes | TQuestion::No);
        QCOMPARE(host.Questions.first().Icon, TQuestion::Warning);
        memory.ClearAll();
        // With Yes the clear command goes out with tag 0.
        QCOMPARE(Requested(host), QStringList{"SHD;417;382/0"});
        // The instrument's answer starts a new read.
        memory.RXData(TOrder::stAnswered, 0, QStringLiteral("THD;"));
        QCOMPARE(Requested(host), (QStringList{"SHD;417;382/0", "GII/1"}));
    }
};

QTEST_GUILESS_MAIN(TestErrorMemory)
#include "test_errormemory.moc"
