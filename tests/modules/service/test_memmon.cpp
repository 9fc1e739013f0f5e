// The memory monitor core: read and write requests with their checks, the request log, THM replies and the
// stored settings.
#include <QTest>

#include "language.h"
#include "memmon.h"
#include "servicehost.h"

namespace {
// Builds a TMemMon core over a recording host, with the log as listener. Next() reads the static
// order counter, so it must be taken before the request it predicts, and the counter keeps
// counting across fixtures and tests.
struct TMemFixture {
    TServiceHost Host;
    TListenerLog Log;
    TMemMon Core{Host};
    TMemFixture() { Core.SetListener(&Log); }
    // The order counter of the next request.
    static QString Next() { return QString::number(TMemMon::OrderCounter() + 1); }
};
} // namespace

class TestMemMon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TLanguage::Instance().Setup(QCoreApplication::applicationDirPath()); }

    // Each row sets the target position, the address and count texts, the GHM command expected,
    // and the field that should turn red. The command sends the position plus one, then the
    // address and count in decimal, so $1F0 becomes 496. Counts are clamped to 1..20: 0 and -3
    // become 1, and 25 becomes 20. A letter in the address, or a hex count, marks that field
    // Failed.
    void reads_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("red"); // -1 none
        QTest::newRow("plain") << 0 << "100"
                               << "4"
                               << "GHM;1;100;4" << -1;
        QTest::newRow("hex address") << 3 << "$1F0"
                                     << "20"
                                     << "GHM;4;496;20" << -1;
        QTest::newRow("count 0") << 1 << "5"
                                 << "0"
                                 << "GHM;2;5;1" << -1;
        QTest::newRow("count negative") << 1 << "5"
                                        << "-3"
                                        << "GHM;2;5;1" << -1;
        QTest::newRow("count 25") << 2 << "5"
                                  << "25"
                                  << "GHM;3;5;20" << -1;
        QTest::newRow("address text") << 0 << "x1"
                                      << "4"
                                      << "" << int(TMemMon::Adr);
        QTest::newRow("count hex") << 0 << "1"
                                   << "$4"
                                   << "" << int(TMemMon::Anz);
    }
    void reads() {
        QFETCH(int, position);
        QFETCH(QString, address);
        QFETCH(QString, count);
        QFETCH(QString, sent);
        QFETCH(int, red);
        TMemFixture f;
        f.Core.SetTargetPosition(position);
        f.Core.EditField(TMemMon::Adr, address);
        f.Core.EditField(TMemMon::Anz, count);
        const QString nr = f.Next();
        QCOMPARE(f.Core.Read(), red < 0);
        // The target position reaches the settings even when the read is refused. A refused read
        // sends nothing and logs no row.
        QCOMPARE(f.Host.Settings().GetInt(QStringLiteral("MemoryMon/Target")), position);
        if (red >= 0) {
            QVERIFY(f.Host.SentCommands().isEmpty());
            QCOMPARE(f.Core.Field(TMemMon::TField(red)).State, TFieldState::Failed);
            QVERIFY(f.Core.Rows().isEmpty());
            return;
        }
        // An accepted read goes out from sender 7, tagged with its order number, and leaves both
        // fields Queued. It stores the address and count as sent: decimal and clamped. Its log row
        // holds the number right-aligned to 3, then R, the target name, the address right-aligned
        // to 5 and the count to 2.
        QCOMPARE(f.Host.SentCommands(), QStringList{sent});
        QCOMPARE(f.Host.Tags().first(), nr.toInt());
        QCOMPARE(f.Host.Senders().first(), 7);
        QCOMPARE(f.Core.Field(TMemMon::Adr).State, TFieldState::Queued);
        QCOMPARE(f.Core.Field(TMemMon::Anz).State, TFieldState::Queued);
        const QStringList fields = sent.split(QLatin1Char(';'));
        QCOMPARE(f.Host.Settings().GetInt(QStringLiteral("MemoryMon/Address")), fields[2].toInt());
        QCOMPARE(f.Host.Settings().GetInt(QStringLiteral("MemoryMon/Len")), fields[3].toInt());
        QCOMPARE(
            f.Core.Rows().last().Columns(),
            (QStringList{nr.rightJustified(3), "R", QString::fromLatin1(TMemMon::Targets()[position].Name),
                         fields[2].rightJustified(5), fields[3].rightJustified(2)}));
    }

    // Writes send SHM with the position plus one, the address $10 as 16, the byte count and the
    // bytes, each followed by a semicolon. Bytes may be hex with a $ prefix. An empty byte,
    // including one after a trailing semicolon, is named by its 1-based number. Values outside
    // 0..255 are refused, and position 3 cannot be written at all.
    void writes_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("box");
        QTest::newRow("hex value") << 0 << "1;2;$FF"
                                   << "SHM;1;16;3;1;2;255;"
                                   << "";
        QTest::newRow("one value") << 2 << "0"
                                   << "SHM;3;16;1;0;"
                                   << "";
        QTest::newRow("empty second") << 0 << "1;;3"
                                      << ""
                                      << "Fehler im Byte Nr. 2";
        QTest::newRow("trailing ;") << 0 << "1;2;"
                                    << ""
                                    << "Fehler im Byte Nr. 3";
        QTest::newRow("256") << 1 << "1;256"
                             << ""
                             << "Byte Nr. 2 liegt nicht zwischen 0 und 255";
        QTest::newRow("negative") << 1 << "-1"
                                  << ""
                                  << "Byte Nr. 1 liegt nicht zwischen 0 und 255";
        QTest::newRow("flash") << 3 << "1"
                               << ""
                               << "FLASH kann nicht beschrieben werden!";
    }
    void writes() {
        QFETCH(int, position);
        QFETCH(QString, values);
        QFETCH(QString, sent);
        QFETCH(QString, box);
        TMemFixture f;
        f.Core.SetTargetPosition(position);
        f.Core.EditField(TMemMon::Adr, QStringLiteral("$10"));
        f.Core.EditField(TMemMon::WriteVal, values);
        const QString nr = f.Next();
        QCOMPARE(f.Core.Write(), box.isEmpty());
        // Refusals go to the host as a question box, not to the status line.
        QCOMPARE(f.Host.Asked(), box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(f.Host.SentCommands(), sent.isEmpty() ? QStringList() : QStringList{sent});
        // A refused write uses no order number and adds no row. An accepted one stores the values
        // text as typed and logs a row marked W.
        if (sent.isEmpty()) {
            QCOMPARE(TMemMon::OrderCounter() + 1, nr.toInt());
            QVERIFY(f.Core.Rows().isEmpty());
            return;
        }
        QCOMPARE(f.Host.Tags().first(), nr.toInt());
        QCOMPARE(f.Host.Settings().GetStr(QStringLiteral("MemoryMon/WriteVal")), values);
        QCOMPARE(f.Core.Rows().last().Columns().mid(1, 1), QStringList{"W"});
    }

    // An empty write field turns Failed, and nothing is sent.
    void emptyWriteFieldTurnsRed() {
        TMemFixture f;
        f.Core.EditField(TMemMon::Adr, QStringLiteral("1"));
        f.Core.EditField(TMemMon::WriteVal, QString());
        QVERIFY(!f.Core.Write());
        QCOMPARE(f.Core.Field(TMemMon::WriteVal).State, TFieldState::Failed);
        QVERIFY(f.Host.SentCommands().isEmpty());
    }

    void replies_data() {
        QTest::addColumn<bool>("hex");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("data");
        QTest::addColumn<int>("red"); // -1 none
        QTest::newRow("decimal") << false << 10 << "THM;1;100;3;10;0;255;" << QStringList{" 10", "  0", "255"}
                                 << -1;
        QTest::newRow("hex") << true << 10 << "THM;1;100;2;10;255;" << QStringList{"$0A", "$FF"} << -1;
        QTest::newRow("not a number") << false << 10 << "THM;1;100;2;7;x;" << QStringList{"  7", "??"} << -1;
        QTest::newRow("fewer bytes than count")
            << false << 10 << "THM;1;100;3;7;" << QStringList{"  7", "??", "??"} << -1;
        QTest::newRow("count 0") << false << 10 << "THM;1;100;0;" << QStringList{} << int(TMemMon::Adr);
        QTest::newRow("bad address") << false << 10 << "THM;1;x;1;7;" << QStringList{} << int(TMemMon::Adr);
        QTest::newRow("huge count") << false << 10 << "THM;1;0;100000;1;"
                                    << QStringList{"  1"} + QStringList(19, "??") << -1;
        QTest::newRow("failed") << false << 14 << "" << QStringList{} << int(TMemMon::WriteVal);
        QTest::newRow("other reply") << false << 10 << "TIS;1:00:00;4;0;" << QStringList{} << -1;
    }
    void replies() {
        QFETCH(bool, hex);
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(QStringList, data);
        QFETCH(int, red);
        TMemFixture f;
        f.Core.SetHex(hex);
        f.Core.EditField(TMemMon::Adr, QStringLiteral("100"));
        f.Core.EditField(TMemMon::Anz, QStringLiteral("3"));
        // A read comes first, so the log has a row and the counter holds the reply's tag. Where no
        // field should turn red, the address stays Queued.
        QVERIFY(f.Core.Read());
        f.Core.RXData(status, TMemMon::OrderCounter(), reply);
        QCOMPARE(f.Core.Rows().last().Data, data);
        if (red >= 0)
            QCOMPARE(f.Core.Field(TMemMon::TField(red)).State, TFieldState::Failed);
        else
            QCOMPARE(f.Core.Field(TMemMon::Adr).State, TFieldState::Queued);
    }

    // A reply tagged with the older order number still fills the newest row, leaving the first
    // row's data empty.
    void lateReplyFillsTheNewestRow() {
        TMemFixture f;
        f.Core.EditField(TMemMon::Adr, QStringLiteral("1"));
        QVERIFY(f.Core.Read());
        const int first = TMemMon::OrderCounter();
        QVERIFY(f.Core.Read());
        QCOMPARE(TMemMon::OrderCounter(), first + 1);
        f.Core.RXData(10, first, QStringLiteral("THM;1;1;1;42;"));
        QVERIFY(f.Core.Rows()[0].Data.isEmpty());
        QCOMPARE(f.Core.Rows()[1].Data, QStringList{" 42"});
    }

    // The order counter is static, so a second core's first tag follows the first core's last tag.
    void counterLivesOnAcrossWindows() {
        int last = 0;
        {
            TMemFixture f;
            f.Core.EditField(TMemMon::Adr, QStringLiteral("1"));
            QVERIFY(f.Core.Read());
            last = TMemMon::OrderCounter();
        }
        TMemFixture f;
        f.Core.EditField(TMemMon::Adr, QStringLiteral("1"));
        QVERIFY(f.Core.Read());
        QCOMPARE(f.Host.Tags().first(), last + 1);
    }

    // RecallRow puts a logged request back into the fields and reports whether it was a write or a
    // read. The write row restores position 2, address 32 (from $20), count 3 and its bytes. The
    // read row restores position 0 and count 5. An index past the last row gives RecallNone.
    void doubleClickRecallsTheRequest() {
        TMemFixture f;
        f.Core.SetTargetPosition(2);
        f.Core.EditField(TMemMon::Adr, QStringLiteral("$20"));
        f.Core.EditField(TMemMon::WriteVal, QStringLiteral("7;8;9"));
        QVERIFY(f.Core.Write());
        f.Core.RXData(10, TMemMon::OrderCounter(), QStringLiteral("THM;3;32;3;7;8;9;"));
        f.Core.SetTargetPosition(0);
        f.Core.EditField(TMemMon::Anz, QStringLiteral("5"));
        QVERIFY(f.Core.Read());
        f.Core.EditField(TMemMon::WriteVal, QString());
        QCOMPARE(f.Core.RecallRow(0), TMemMon::RecallWrite);
        QCOMPARE(f.Core.TargetPosition(), 2);
        QCOMPARE(f.Core.Field(TMemMon::Adr).Text, QStringLiteral("32"));
        QCOMPARE(f.Core.Field(TMemMon::Anz).Text, QStringLiteral("3"));
        QCOMPARE(f.Core.Field(TMemMon::WriteVal).Text, QStringLiteral("7;8;9"));
        QCOMPARE(f.Core.RecallRow(1), TMemMon::RecallRead);
        QCOMPARE(f.Core.TargetPosition(), 0);
        QCOMPARE(f.Core.Field(TMemMon::Anz).Text, QStringLiteral("5"));
        QCOMPARE(f.Core.RecallRow(2), TMemMon::RecallNone);
    }

    // Stored positions outside 0..3 fall back to 0, so 7 and -1 load as 0 while 1 and 3 stay as
    // stored.
    void settings_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("position");
        QTest::newRow("EEPROM") << 1 << 1;
        QTest::newRow("FLASH") << 3 << 3;
        QTest::newRow("7 is RAM") << 7 << 0;
        QTest::newRow("-1 is RAM") << -1 << 0;
    }
    // LoadSettings fills the fields as decimal text and sets the hex flag from the MemoryMon keys.
    // StoreSettings writes back the corrected position and the new hex flag.
    void settings() {
        QFETCH(int, stored);
        QFETCH(int, position);
        TMemFixture f;
        TSettingsManager& s = f.Host.Settings();
        s.SetInt(QStringLiteral("MemoryMon/Target"), stored);
        s.SetInt(QStringLiteral("MemoryMon/Address"), 4096);
        s.SetInt(QStringLiteral("MemoryMon/Len"), 8);
        s.SetStr(QStringLiteral("MemoryMon/WriteVal"), QStringLiteral("1;2"));
        s.SetBool(QStringLiteral("MemoryMon/Hex"), true);
        f.Core.LoadSettings();
        QCOMPARE(f.Core.TargetPosition(), position);
        QCOMPARE(f.Core.Field(TMemMon::Adr).Text, QStringLiteral("4096"));
        QCOMPARE(f.Core.Field(TMemMon::Anz).Text, QStringLiteral("8"));
        QCOMPARE(f.Core.Field(TMemMon::WriteVal).Text, QStringLiteral("1;2"));
        QVERIFY(f.Core.Hex());
        f.Core.SetHex(false);
        f.Core.StoreSettings();
        QCOMPARE(s.GetInt(QStringLiteral("MemoryMon/Target")), position);
        QVERIFY(!s.GetBool(QStringLiteral("MemoryMon/Hex")));
    }
};

QTEST_GUILESS_MAIN(TestMemMon)
#include "test_memmon.moc"
