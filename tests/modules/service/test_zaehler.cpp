// The counters core: the reads in order, replies and their colours, the set checks, the counter lists
// and the MAC address generator.
#include <QRegularExpression>
#include <QTest>

#include "language.h"
#include "servicehost.h"
#include "zaehler.h"

namespace {
// Host is declared before Core, so it already exists when Core{Host} binds to it. The constructor
// goes online, which already sends every read. Tests that count commands clear Host.Sent first.
struct TZaehlerFixture {
    TServiceHost Host;
    TListenerLog Log;
    TZaehler Core{Host};
    // The firmware is set before going online because the number of adjustment rows depends on it.
    explicit TZaehlerFixture(const QString& firmware = QStringLiteral("3.1.14")) {
        Core.SetListener(&Log);
        Host.SetFirmware(firmware);
        Core.SetOnOffLine(true);
    }
};
} // namespace

class TestZaehler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TLanguage::Instance().Setup(QCoreApplication::applicationDirPath()); }

    // Only firmware 3.2.x gets 22 adjustment rows; 3.1, 4.0 and 2.5 all get 20. The event list has
    // 12 rows in every case.
    void adjustmentRowsByFirmware_data() {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<int>("rows");
        QTest::newRow("3.2.x") << "3.2.0" << 22;
        QTest::newRow("3.1.x") << "3.1.14" << 20;
        QTest::newRow("4.0.x") << "4.0.3" << 20;
        QTest::newRow("2.5.x") << "2.5.1" << 20;
    }
    void adjustmentRowsByFirmware() {
        QFETCH(QString, firmware);
        QFETCH(int, rows);
        TZaehlerFixture f(firmware);
        QCOMPARE(f.Core.Rows(TZaehler::AdjustmentList).size(), rows);
        QCOMPARE(f.Core.Rows(TZaehler::EventList).size(), 12);
        QCOMPARE(f.Core.Rows(TZaehler::AdjustmentList).last().Caption,
                 rows == 22 ? "Touchscreen" : "Analogausg. pos.");
        // One GLC read goes out per adjustment row, so the read count follows the firmware.
        QCOMPARE(f.Host.SentCommands().filter(QRegularExpression(QStringLiteral("^GLC;"))).size(), rows);
    }

    // Uses its own host and core instead of the fixture, to see the lists empty before going
    // online.
    void onlineReadsEverythingInOrder() {
        TServiceHost host;
        TZaehler core(host);
        host.SetFirmware(QStringLiteral("3.1.14"));
        QVERIFY(core.Rows(TZaehler::AdjustmentList).isEmpty());
        core.SetOnOffLine(true);
        // Nine single reads come first, with the four GLP lines tagged 1 to 4. Then come 20 GLC
        // reads and 12 GLR reads, each tagged with its row index. That makes 9 + 20 + 12 = 41
        // commands, all from sender 3.
        QStringList expected{"GLS", "GLM", "GLO", "GLP;0", "GLP;1", "GLP;2", "GLP;3", "GLI;0;", "GLN"};
        QList<int> tags{0, 0, 0, 1, 2, 3, 4, 0, 0};
        for (int n = 0; n < 20; ++n)
            expected << QStringLiteral("GLC;%1").arg(n), tags << n;
        for (int n = 0; n < 12; ++n)
            expected << QStringLiteral("GLR;%1").arg(n), tags << n;
        QCOMPARE(host.SentCommands(), expected);
        QCOMPARE(host.Tags(), tags);
        QCOMPARE(host.Senders(), QList<int>(expected.size(), 3));
        for (TZaehler::TField field :
             {TZaehler::BSZ, TZaehler::SerNr, TZaehler::MACAddr, TZaehler::Perso4, TZaehler::ServoInkr})
            QCOMPARE(core.Field(field).State, TFieldState::Pending);
        // GLN is sent, yet PreAmpNo is not marked Pending.
        QCOMPARE(core.Field(TZaehler::PreAmpNo).State, TFieldState::Normal);
        // Only a change from offline reads again.
        host.Sent.clear();
        // Already online, so a second true sends nothing.
        core.SetOnOffLine(true);
        QVERIFY(host.SentCommands().isEmpty());
    }

    // Status 10 is a good reply and 14 a failed one. A failed TLM still takes the address text but
    // is marked Failed. A failed TLO is ignored entirely. TLP picks its field by tag: tag 3 gives
    // Perso3, matching tags 1 to 4 for GLP;0 to GLP;3. A missing value marks the field Failed and
    // keeps its text. A TLI for servo 1 is ignored.
    void replies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        const int valid = int(TFieldState::Valid);
        const int failed = int(TFieldState::Failed);
        const int normal = int(TFieldState::Normal);
        QTest::newRow("TLS") << 10 << 0 << "TLS;QT5N0417;" << int(TZaehler::SerNr) << "QT5N0417" << valid;
        QTest::newRow("TLS missing") << 10 << 0 << "TLS;" << int(TZaehler::SerNr) << "old" << failed;
        QTest::newRow("TLM failed") << 14 << 0 << "TLM;02:00:00:00:00:01;" << int(TZaehler::MACAddr)
                                    << "02:00:00:00:00:01" << failed;
        QTest::newRow("TLN") << 10 << 0 << "TLN;4711;" << int(TZaehler::PreAmpNo) << "4711" << valid;
        QTest::newRow("TLP by tag") << 10 << 3 << "TLP;2;Labor 3;" << int(TZaehler::Perso3) << "Labor 3"
                                    << valid;
        QTest::newRow("TLP empty line") << 10 << 1 << "TLP;0;;" << int(TZaehler::Perso1) << "" << valid;
        QTest::newRow("TLO") << 10 << 0 << "TLO;1234:56:07;" << int(TZaehler::BSZ) << "1234:56:07" << valid;
        QTest::newRow("TLO failed ignored")
            << 14 << 0 << "TLO;1:0:0;" << int(TZaehler::BSZ) << "old" << normal;
        QTest::newRow("TLI") << 10 << 0 << "TLI;0;1378;" << int(TZaehler::ServoInkr) << "1378" << valid;
        QTest::newRow("TLI missing") << 10 << 0 << "TLI;0;" << int(TZaehler::ServoInkr) << "old" << failed;
        QTest::newRow("TLI other servo")
            << 10 << 0 << "TLI;1;5;" << int(TZaehler::ServoInkr) << "old" << normal;
    }
    void replies() {
        QFETCH(int, status);
        QFETCH(int, tag);
        QFETCH(QString, reply);
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(int, state);
        TZaehlerFixture f;
        // Every field is preset to "old" in state Normal. The loop below can then prove that only
        // the one expected field changed.
        for (int i = 0; i < TZaehler::FieldCount; ++i)
            f.Core.EditField(TZaehler::TField(i), QStringLiteral("old"));
        f.Core.RXData(status, tag, reply);
        for (int i = 0; i < TZaehler::FieldCount; ++i) {
            const TServiceField& got = f.Core.Field(TZaehler::TField(i));
            QCOMPARE(got.Text, i == field ? text : QStringLiteral("old"));
            QCOMPARE(int(got.State), i == field ? state : int(TFieldState::Normal));
        }
    }

    // A TLC or TLR reply is taken only if the status is 10, the tag equals the row index in the
    // reply, a count is present, and the row exists. With 20 adjustment rows, index 20 is beyond
    // the last one.
    void counterReplies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("taken");
        QTest::newRow("TLC") << 10 << 4 << "TLC;4;11;03.02.2026;" << true;
        QTest::newRow("TLC other counter") << 10 << 5 << "TLC;4;11;03.02.2026;" << false;
        QTest::newRow("TLC failed") << 14 << 4 << "TLC;4;11;03.02.2026;" << false;
        QTest::newRow("TLC no count") << 10 << 4 << "TLC;4;" << false;
        QTest::newRow("TLC beyond rows") << 10 << 20 << "TLC;20;1;03.02.2026;" << false;
        QTest::newRow("TLR") << 10 << 4 << "TLR;4;2;" << true;
    }
    void counterReplies() {
        QFETCH(int, status);
        QFETCH(int, tag);
        QFETCH(QString, reply);
        QFETCH(bool, taken);
        TZaehlerFixture f;
        f.Core.RXData(status, tag, reply);
        const auto list =
            reply.startsWith(QLatin1String("TLC")) ? TZaehler::AdjustmentList : TZaehler::EventList;
        const TZaehler::TCounterRow& row = f.Core.Rows(list).value(4);
        // Field 2 of the reply is the count and field 3 the date. For "TLR;4;2;" the date section
        // is empty, which compares equal to QString().
        QCOMPARE(row.Count, taken ? reply.section(QLatin1Char(';'), 2, 2) : QString());
        QCOMPARE(row.Date, taken ? reply.section(QLatin1Char(';'), 3, 3) : QString());
    }

    // More than 10 is red, 1 to 10 purple, and 0 or an empty count black.
    void rowColours_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("11") << "11" << QColor(0xFF, 0, 0);
        QTest::newRow("10") << "10" << QColor(0x80, 0, 0x80);
        QTest::newRow("1") << "1" << QColor(0x80, 0, 0x80);
        QTest::newRow("0") << "0" << QColor(0, 0, 0);
        QTest::newRow("empty") << "" << QColor(0, 0, 0);
    }
    void rowColours() {
        QFETCH(QString, count);
        QFETCH(QColor, colour);
        QCOMPARE(TZaehler::RowColour(count), colour);
    }

    void listEditingAndSaving() {
        TZaehlerFixture f;
        f.Host.Sent.clear();
        // A non-numeric count is refused and leaves the row untouched. An accepted edit marks the
        // date "?" until it is saved.
        QVERIFY(f.Core.EditRowCount(TZaehler::EventList, 2, QStringLiteral("7")));
        QVERIFY(!f.Core.EditRowCount(TZaehler::EventList, 3, QStringLiteral("x")));
        QCOMPARE(f.Core.Rows(TZaehler::EventList)[2].Date, QStringLiteral("?"));
        QCOMPARE(f.Core.Rows(TZaehler::EventList)[3].Date, QString());
        f.Core.SaveList(TZaehler::EventList);
        // Saving sends only the edited row, tagged with its index.
        QCOMPARE(f.Host.SentCommands(), QStringList{"SLR;2;7"});
        QCOMPARE(f.Host.Tags(), QList<int>{2});

        f.Core.RXData(10, 0, QStringLiteral("TLR;0;5120;01.01.2026;"));
        f.Core.ClearList(TZaehler::EventList);
        // After ClearList on the event list, row 0 keeps the count 5120 read in while row 11 shows
        // "0".
        QCOMPARE(f.Core.Rows(TZaehler::EventList)[0].Count, QStringLiteral("5120"));
        QCOMPARE(f.Core.Rows(TZaehler::EventList)[11].Count, QStringLiteral("0"));
        f.Core.ClearList(TZaehler::AdjustmentList);
        QCOMPARE(f.Core.Rows(TZaehler::AdjustmentList)[0].Count, QStringLiteral("0"));
        // The one command is the earlier SLR; clearing itself sends nothing.
        QCOMPARE(f.Host.SentCommands().size(), 1); // "Nullen" sends nothing
        f.Host.Sent.clear();
        f.Core.SaveList(TZaehler::AdjustmentList);
        // After clearing, all 20 adjustment rows count as edited, so saving sends every one. Each
        // saved row's date then reads "?".
        QCOMPARE(f.Host.SentCommands().size(), 20);
        QCOMPARE(f.Host.SentCommands().last(), QStringLiteral("SLC;19;0"));
        QCOMPARE(f.Core.Rows(TZaehler::AdjustmentList)[19].Date, QStringLiteral("?"));
    }

    // sent is the expected command, or empty if none. box is the text of the message box asked,
    // and status the listener's status line. The three refusal styles appear in the rows: a short
    // serial or MAC gets a box, a semicolon or a bad hour count gets a status line, and "14x" for
    // the servo is refused with neither.
    void sets_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("status");
        QTest::newRow("serial") << int(TZaehler::SerNr) << "QT5N0417"
                                << "SLS;QT5N0417"
                                << ""
                                << "";
        QTest::newRow("serial short") << int(TZaehler::SerNr) << "QT5N0"
                                      << ""
                                      << "Seriennummer zu kurz!"
                                      << "";
        QTest::newRow("serial ;") << int(TZaehler::SerNr) << "QT5N;04"
                                  << ""
                                  << ""
                                  << "Semikolon und Steuerzeichen sind hier nicht erlaubt";
        QTest::newRow("mac") << int(TZaehler::MACAddr) << "02:00:00:00:00:01"
                             << "SLM;02:00:00:00:00:01"
                             << ""
                             << "";
        QTest::newRow("mac 16") << int(TZaehler::MACAddr) << "02:00:00:00:00:1"
                                << ""
                                << "MAC-Adresse muss genau 17 Zeichen haben!"
                                << "";
        QTest::newRow("hours") << int(TZaehler::BSZ) << "1234:59:59"
                               << "SLO;1234:59:59"
                               << ""
                               << "";
        // Single-digit parts are accepted, so "0:0:0" is sent as typed.
        QTest::newRow("hours 0") << int(TZaehler::BSZ) << "0:0:0"
                                 << "SLO;0:0:0"
                                 << ""
                                 << "";
        QTest::newRow("minutes 60") << int(TZaehler::BSZ) << "12:60:00"
                                    << ""
                                    << ""
                                    << "Stundenzahl ungültig!";
        QTest::newRow("no seconds") << int(TZaehler::BSZ) << "12:30"
                                    << ""
                                    << ""
                                    << "Stundenzahl ungültig!";
        QTest::newRow("negative") << int(TZaehler::BSZ) << "-1:00:00"
                                  << ""
                                  << ""
                                  << "Stundenzahl ungültig!";
        QTest::newRow("servo") << int(TZaehler::ServoInkr) << "1400"
                               << "SLI;0;1400"
                               << ""
                               << "";
        QTest::newRow("servo text") << int(TZaehler::ServoInkr) << "14x"
                                    << ""
                                    << ""
                                    << "";
        QTest::newRow("preamp") << int(TZaehler::PreAmpNo) << "815"
                                << "SLN;815"
                                << ""
                                << "";
    }
    // The default branch serves PreAmpNo, the only other field in the data rows.
    void sets() {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QString, box);
        QFETCH(QString, status);
        TZaehlerFixture f;
        f.Host.Sent.clear();
        f.Core.EditField(TZaehler::TField(field), typed);
        bool done = false;
        switch (field) {
        case TZaehler::SerNr:
            done = f.Core.SetSerNr();
            break;
        case TZaehler::MACAddr:
            done = f.Core.SetMACAddr();
            break;
        case TZaehler::BSZ:
            done = f.Core.SetBSZ();
            break;
        case TZaehler::ServoInkr:
            done = f.Core.SetServoInkr();
            break;
        default:
            done = f.Core.SetPreAmpNo();
            break;
        }
        QCOMPARE(done, !sent.isEmpty());
        QCOMPARE(f.Host.SentCommands(), sent.isEmpty() ? QStringList() : QStringList{sent});
        QCOMPARE(f.Host.Asked(), box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(f.Log.Status, status);
        // A sent value is Queued until its reply; any refusal marks the field Failed.
        QCOMPARE(f.Core.Field(TZaehler::TField(field)).State,
                 done ? TFieldState::Queued : TFieldState::Failed);
        // After a box or status line, focus goes to the refused field.
        if (!box.isEmpty() || !status.isEmpty())
            QCOMPARE(f.Log.Focus, field);
    }

    void personalisationSendsAllFourLines() {
        TZaehlerFixture f;
        f.Host.Sent.clear();
        f.Core.EditField(TZaehler::Perso1, QStringLiteral("Ionenlabor"));
        f.Core.EditField(TZaehler::Perso4, QStringLiteral("Raum 4"));
        // All four lines are sent even when empty, tagged 1 to 4, and untouched Perso2 also
        // becomes Queued.
        QVERIFY(f.Core.SetPerso());
        QCOMPARE(f.Host.SentCommands(),
                 (QStringList{"SLP;0;Ionenlabor", "SLP;1;", "SLP;2;", "SLP;3;Raum 4"}));
        QCOMPARE(f.Host.Tags(), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(f.Core.Field(TZaehler::Perso2).State, TFieldState::Queued);
    }

    // The running number after the N, minus 300, is added to the base address. The result is
    // written in lower case. QT5N540 gives 240 = 0xF0, and 0x10 + 0xF0 = 0x100, which carries into
    // the next byte: 00:01:00. In QN4000N7 the number between the two N is 4000. 3700 = 0xE74, and
    // 0xE84 gives 00:0e:84.
    void macFromSerial_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("300 is the base") << "QT5N300"
                                         << "0a:1b:2c:00:00:10"
                                         << "";
        QTest::newRow("301") << "QT5N301"
                             << "0a:1b:2c:00:00:11"
                             << "";
        QTest::newRow("between two N") << "QN4000N7"
                                       << "0a:1b:2c:00:0e:84"
                                       << "";
        QTest::newRow("carry into the next byte") << "QT5N540"
                                                  << "0a:1b:2c:00:01:00"
                                                  << "";
        QTest::newRow("299") << "QT5N299"
                             << ""
                             << "Laufende Nummer in Seriennummer ist zu klein";
        QTest::newRow("short") << "QN301"
                               << ""
                               << "Seriennummer zu kurz";
        QTest::newRow("no N") << "QT5-0417"
                              << ""
                              << "Seriennummer muss \"N\" enthalten";
        QTest::newRow("lower-case n") << "QT5n0417"
                                      << ""
                                      << "Seriennummer muss \"N\" enthalten";
        QTest::newRow("nothing after N") << "QT5417N"
                                         << ""
                                         << "Keine gültige laufende Nummer in Seriennummer gefunden";
        QTest::newRow("letters") << "QT5N3x1"
                                 << ""
                                 << "Keine gültige laufende Nummer in Seriennummer gefunden";
    }
    void macFromSerial() {
        QFETCH(QString, serial);
        QFETCH(QString, address);
        QFETCH(QString, refusal);
        TZaehlerFixture f;
        f.Host.Settings().SetStr(QString::fromLatin1(TZaehler::MACBaseSetting),
                                 QStringLiteral("0A:1B:2C:00:00:10"));
        f.Core.EditField(TZaehler::MACAddr, QStringLiteral("old"));
        f.Core.EditField(TZaehler::SerNr, serial);
        f.Host.Sent.clear();
        // GenerateMAC sends nothing either way. On a refusal the MAC keeps "old", the status line
        // carries the reason with the alarm set, and focus goes to the serial. On success, focus
        // stays -1.
        QCOMPARE(f.Core.GenerateMAC(), refusal.isEmpty());
        QCOMPARE(f.Core.Field(TZaehler::MACAddr).Text, refusal.isEmpty() ? address : QStringLiteral("old"));
        QCOMPARE(f.Log.Status, refusal);
        QCOMPARE(f.Log.Alarm, !refusal.isEmpty());
        QCOMPARE(f.Log.Focus, refusal.isEmpty() ? -1 : int(TZaehler::SerNr));
        QVERIFY(f.Host.SentCommands().isEmpty());
    }

    // Without a base setting, QT5N300 yields 02:00:00:00:00:00, so that is the default base. A
    // base of only three bytes is refused with an alarm.
    void macBaseDefaultIsLocallyAdministered() {
        TZaehlerFixture f;
        f.Core.EditField(TZaehler::SerNr, QStringLiteral("QT5N300"));
        QVERIFY(f.Core.GenerateMAC());
        QCOMPARE(f.Core.Field(TZaehler::MACAddr).Text, QStringLiteral("02:00:00:00:00:00"));
        f.Host.Settings().SetStr(QString::fromLatin1(TZaehler::MACBaseSetting), QStringLiteral("02:00:00"));
        QVERIFY(!f.Core.GenerateMAC());
        QVERIFY(f.Log.Alarm);
    }
};

// Only QCoreApplication: the core runs without widgets.
QTEST_GUILESS_MAIN(TestZaehler)
#include "test_zaehler.moc"
