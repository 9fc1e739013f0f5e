// Command frames, reply checks and the reply text helpers.
#include <QTest>

#include "framing.h"

class TestFraming : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frame_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("frame");
        // The checksum is the byte sum of the command plus one appended ';', printed as five
        // digits. For GIS: 71 + 73 + 83 + 59 = 286.
        QTest::newRow("GIS") << "GIS" << QByteArray("GIS;00286\r\n");
        QTest::newRow("GID") << "GID" << QByteArray("GID;00271\r\n");
        QTest::newRow("GIN") << "GIN" << QByteArray("GIN;00281\r\n");
        QTest::newRow("SAH") << "SAH" << QByteArray("SAH;00279\r\n");
        // An empty command still gets its ';', so the sum is just 59.
        QTest::newRow("empty") << "" << QByteArray(";00059\r\n");
        // A ';' already ending the command is kept, and the framing adds a second one: 83 + 65 +
        // 82 + 59 + 59 = 348.
        QTest::newRow("trailing semicolon kept") << "SAR;" << QByteArray("SAR;;00")
                                                       + QByteArray::number(83 + 65 + 82 + 59 + 59) + "\r\n";
        // 1000 'z' (122) + ';' = 122059: six digits, no modulus.
        QTest::newRow("six digits") << QString(1000, QLatin1Char('z'))
                                    << QByteArray(1000, 'z') + ";122059\r\n";
        // The umlaut goes out as one Windows-1252 byte (0xE4 = 228).
        QTest::newRow("umlaut") << QString::fromUtf8("SXä") << QByteArray("SX\xE4;") + "00458\r\n";
    }
    void frame() {
        QFETCH(QString, command);
        QFETCH(QByteArray, frame);
        QCOMPARE(FrameCommand(command), frame);
    }

    // Unlike FrameCommand, ComputeChecksum adds no ';', so empty text sums to 0.
    void checksumOfEmptyText() { QCOMPARE(ComputeChecksum({}), 0); }

    void replyLine_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("isReply");
        // A reply has ';' at index 3 and at least five characters in all.
        QTest::newRow("reply") << QByteArray("TAH;00280") << true;
        QTest::newRow("five chars") << QByteArray("TAH;0") << true;
        QTest::newRow("four chars") << QByteArray("TAH;") << false;
        // TIM lines are debug output, not replies, even with a ';' at index 3.
        QTest::newRow("TIM debug") << QByteArray("TIM;hello12345") << false;
        QTest::newRow("no semicolon at 4") << QByteArray("TAHX;00280") << false;
    }
    void replyLine() {
        QFETCH(QByteArray, line);
        QFETCH(bool, isReply);
        QCOMPARE(IsReplyLine(line), isReply);
    }

    void verify_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        // On success, Text is the line without its checksum digits. Here T84 + A65 + H72 + ;59 =
        // 280 matches the received 00280.
        QTest::newRow("good") << QByteArray("TAH;00280") << int(TReplyCheck::Good) << QByteArray("TAH;")
                              << QString();
        // The message puts the received digits (281) as expected and the computed sum (280) as
        // got. Text stays empty on every failed check.
        QTest::newRow("mismatch") << QByteArray("TAH;00281") << int(TReplyCheck::Mismatch) << QByteArray()
                                  << "Checksum Mismatch! Expected: 281 - Got: 280";
        QTest::newRow("not numeric") << QByteArray("TAH;12a45") << int(TReplyCheck::NotNumeric)
                                     << QByteArray() << "Checksum is not numeric: 12a45";
        // A line too short to hold a checksum fails without any error text.
        QTest::newRow("too short") << QByteArray("TAH;") << int(TReplyCheck::TooShort) << QByteArray()
                                   << QString();
        // A password echoed by the instrument: the sums would give it back.
        QTest::newRow("password reply mismatch")
            << QByteArray("TSK;7;00001") << int(TReplyCheck::Mismatch) << QByteArray()
            << "Checksum Mismatch! Expected: ***** - Got: *****";
        QTest::newRow("password reply not numeric")
            << QByteArray("TSF;geheim7") << int(TReplyCheck::NotNumeric) << QByteArray()
            << "Checksum is not numeric: *****";
        // Only a good password reply is shown in full: 84 + 83 + 75 + 59 + 48 + 59 = 408.
        QTest::newRow("good password reply")
            << QByteArray("TSK;0;00408") << int(TReplyCheck::Good) << QByteArray("TSK;0;") << QString();
    }
    void verify() {
        QFETCH(QByteArray, line);
        QFETCH(int, result);
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        const TReplyCheck check = VerifyReply(line);
        QCOMPARE(int(check.Result), result);
        QCOMPARE(check.Text, text);
        QCOMPARE(check.ErrorText(), error);
    }

    void getField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separators");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("indexAfter");
        const QString keep = QStringLiteral("previous");
        // Fields are counted from 1. On success the index comes back unchanged and out receives
        // the field.
        QTest::newRow("letters") << "TIS;5;;7" << ";" << 1 << true << "TIS" << 1;
        QTest::newRow("second") << "TIS;5;;7" << ";" << 2 << true << "5" << 2;
        QTest::newRow("empty field") << "TIS;5;;7" << ";" << 3 << true << "" << 3;
        QTest::newRow("last") << "TIS;5;;7" << ";" << 4 << true << "7" << 4;
        // An index past the last field returns false and leaves out as it was.
        QTest::newRow("beyond") << "TIS;5;;7" << ";" << 5 << false << keep << 5;
        // Index 0 asks for the number of fields: "TIS;5;;7" has four. The count is written back
        // into index, and out is not touched.
        QTest::newRow("count") << "TIS;5;;7" << ";" << 0 << true << keep << 4;
        // A negative index returns everything from field 2 on, separators included.
        QTest::newRow("rest") << "TIS;5;;7" << ";" << -2 << true << "5;;7" << 2;
        QTest::newRow("rest beyond") << "TIS;5;;7" << ";" << -9 << false << keep << -9;
        QTest::newRow("version minor") << "3.1.14" << "." << 2 << true << "1" << 2;
        // Every character of separators splits, so ";." cuts "a;b.c" into a, b, c.
        QTest::newRow("several separators") << "a;b.c" << ";." << 3 << true << "c" << 3;
        QTest::newRow("empty text") << "" << ";" << 1 << false << keep << 1;
        QTest::newRow("empty separators") << "a;b" << "" << 1 << false << keep << 1;
        // A separator at the end gives one more, empty field.
        QTest::newRow("trailing separator") << "TAH;" << ";" << 2 << true << "" << 2;
    }
    void getField() {
        QFETCH(QString, text);
        QFETCH(QString, separators);
        QFETCH(int, index);
        QFETCH(bool, ok);
        QFETCH(QString, field);
        QFETCH(int, indexAfter);
        QString out = QStringLiteral("previous");
        QCOMPARE(GetField(text, separators, out, index), ok);
        QCOMPARE(out, field);
        QCOMPARE(index, indexAfter);
    }

    void escape() {
        // Bytes below 32 and from 127 upward are written as their decimal value in angle brackets.
        // For example, CR becomes <13> and 0xE4 becomes <228>.
        QCOMPARE(EscapeControlChars(QByteArray("TIM;a\rb\x7f\xe4")), QStringLiteral("TIM;a<13>b<127><228>"));
    }

    void duration_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("hoursAlways");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << false << "00:00 m:s";
        // Below an hour the text is minutes:seconds: 125 s gives 02:05.
        QTest::newRow("minutes") << 125 << false << "02:05 m:s";
        QTest::newRow("just below an hour") << 3599 << false << "59:59 m:s";
        // From 3600 s on it switches to hours:minutes and the seconds are dropped.
        QTest::newRow("one hour") << 3600 << false << "01:00 h:m";
        // Forced hours apply even below an hour: 125 s is 0 h 2 min.
        QTest::newRow("forced hours") << 125 << true << "00:02 h:m";
        // 363660 s is 101 h 1 min. Hours are neither wrapped nor limited to two digits.
        QTest::newRow("many hours") << 360000 + 61 * 60 << false << "101:01 h:m";
    }
    void duration() {
        QFETCH(int, seconds);
        QFETCH(bool, hoursAlways);
        QFETCH(QString, text);
        QCOMPARE(FormatDuration(seconds, hoursAlways), text);
    }

    void flags() {
        QCOMPARE(FlagText(true), QStringLiteral("1"));
        QCOMPARE(FlagText(false), QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TestFraming)
#include "test_framing.moc"
