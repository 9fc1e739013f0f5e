// The adjustment data core: commands of reads and writes, the input checks with their texts, the reply
// table, the backup-battery verdict and its automatic re-read, the analog-output levels.
#include <QTest>

#include "kalib.h"
#include "language.h"
#include "servicehost.h"

namespace {
// Builds a TKalib core over a recording TServiceHost and a TListenerLog, with a clock the test
// sets by hand. Core is declared after Host, Log and Clock, so those three are constructed first
// and exist when Core's constructor runs. The lambda captures this and reads Clock on each call,
// so raising f.Clock later moves the core's time forward from 1000.
struct TKalibFixture {
    TServiceHost Host;
    TListenerLog Log;
    qint64 Clock = 1000;
    TKalib Core{Host, [this] { return Clock; }};
    // Hooks the log in as listener, so each test can read the status text, the alarm flag and the
    // focused field that the core reported.
    TKalibFixture() { Core.SetListener(&Log); }
};
} // namespace

class TestKalib : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all slots. The expected texts below are German and the typed decimals use a
    // comma; both rest on the language setup and the German default locale set here.
    void initTestCase() {
        TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    // Each row gives the field typed into, the text typed, the single command the write must send,
    // and the refusal status text. A row with an empty command expects the write to be refused
    // with nothing sent.
    void writes_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // empty: refused
        QTest::addColumn<QString>("refusal");
        const QString volts = QStringLiteral("Analogausgangsspannung ist ungültig");
        // Analog output voltages are accepted from 0 to 11 inclusive: 11 and 0 pass, while 11.001
        // and -0,5 are refused. The command is SCE, then channel 0 for the negative or 1 for the
        // positive output, then the value with three decimals.
        QTest::newRow("analog 11 V") << int(TKalib::AnaOutNegVoltage) << "11"
                                     << "SCE;0;11.000"
                                     << "";
        QTest::newRow("analog 0 V pos") << int(TKalib::AnaOutPosVoltage) << "0"
                                        << "SCE;1;0.000"
                                        << "";
        QTest::newRow("analog 11.001") << int(TKalib::AnaOutNegVoltage) << "11.001"
                                       << "" << volts;
        QTest::newRow("analog -0.5") << int(TKalib::AnaOutPosVoltage) << "-0,5"
                                     << "" << volts;
        // Air pressure is sent in tenths and rounded half to even. 1013,25 gives 10132.5, which
        // goes down to the even 10132. 1013,35 gives 10133.5, which goes up to 10134. 1013,2501
        // lies just above the half, so it becomes 10133.
        QTest::newRow("baro half to even") << int(TKalib::BaroIst) << "1013,25"
                                           << "SCA;10132"
                                           << "";
        QTest::newRow("baro odd half up") << int(TKalib::BaroIst) << "1013,35"
                                          << "SCA;10134"
                                          << "";
        QTest::newRow("baro above half") << int(TKalib::BaroIst) << "1013,2501"
                                         << "SCA;10133"
                                         << "";
        QTest::newRow("baro text") << int(TKalib::BaroIst) << "10a3"
                                   << ""
                                   << "Luftdruckwert ist ungültig";
        // Battery and 5 V values accept a comma or a point when typed. They are sent with a point
        // and three decimals, so 3,9 becomes 3.900 and 5.0123 becomes 5.012.
        QTest::newRow("akku") << int(TKalib::Akku) << "3,9"
                              << "SCB;3.900"
                              << "";
        QTest::newRow("akku empty") << int(TKalib::Akku) << ""
                                    << ""
                                    << "Spannungswert ist ungültig";
        QTest::newRow("5 V") << int(TKalib::V5) << "5.0123"
                             << "SCV;5.012"
                             << "";
        // Current must be a whole number and is sent without its sign, so -120 becomes 120. The
        // lowest int is refused, because its magnitude has no int value, and any decimal is
        // refused too.
        QTest::newRow("current negative") << int(TKalib::Strom) << "-120"
                                          << "SCI;120"
                                          << "";
        QTest::newRow("current lowest int") << int(TKalib::Strom) << "-2147483648"
                                            << ""
                                            << "Stromwert ist ungültig";
        QTest::newRow("current decimal") << int(TKalib::Strom) << "1,5"
                                         << ""
                                         << "Stromwert ist ungültig";
        // Fan and servo-open values both go through SaveStellwert in writes(). A non-numeric value
        // there is refused.
        QTest::newRow("fan") << int(TKalib::Fan) << "180"
                             << "SCF;180"
                             << "";
        QTest::newRow("servo open text") << int(TKalib::ServoOpen) << "x"
                                         << ""
                                         << "Stellwert is ungültig";
        // Adjustment values go out as SCM with the side (0 negative, 1 positive) and the level (0
        // low, 1 high) before the value. The range is -40 to 40 inclusive, so 41 gets the range
        // text and 4,5 gets the invalid text.
        QTest::newRow("adjust -40") << int(TKalib::MessJustNegLow) << "-40"
                                    << "SCM;0;0;-40"
                                    << "";
        QTest::newRow("adjust 40") << int(TKalib::MessJustPosHigh) << "40"
                                   << "SCM;1;1;40"
                                   << "";
        QTest::newRow("adjust neg high") << int(TKalib::MessJustNegHigh) << "7"
                                         << "SCM;0;1;7"
                                         << "";
        QTest::newRow("adjust 41") << int(TKalib::MessJustPosLow) << "41"
                                   << ""
                                   << "Justagewert muss zwischen -40 und 40 liegen";
        QTest::newRow("adjust text") << int(TKalib::MessJustPosLow) << "4,5"
                                     << ""
                                     << "Justagewert ist ungültig";
        // The next-service command carries the month/year preset in writes() before the hours.
        // Hours containing a semicolon, the character that separates the command fields, are
        // refused.
        QTest::newRow("next service") << int(TKalib::NextWartungStunden) << "1500"
                                      << "SCD;06/2027;1500"
                                      << "";
        QTest::newRow("next service ;") << int(TKalib::NextWartungStunden) << "15;0"
                                        << ""
                                        << "Service-Stundenangabe ist ungültig";
        // The last-service command carries the date preset by EditLastServiceDate in writes(),
        // written as day.month.year, before the hours. Empty hours are refused.
        QTest::newRow("last service") << int(TKalib::LastWartungStunden) << "1200"
                                      << "SCL;05.11.2026;1200"
                                      << "";
        QTest::newRow("last service empty") << int(TKalib::LastWartungStunden) << ""
                                            << ""
                                            << "Service-Stundenangabe ist ungültig";
    }
    void writes() {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QString, refusal);
        TKalibFixture f;
        // Presets both service dates so the SCD and SCL rows have a valid date. The other rows
        // never read them.
        f.Core.EditField(TKalib::NextWartungDatum, QStringLiteral("06/2027"));
        f.Core.EditLastServiceDate(QDate(2026, 11, 5));
        f.Core.EditField(TKalib::TField(field), typed);
        bool done = false;
        // Routes each field to its own setter. SaveStellwert takes the field itself, and the
        // default branch covers the four adjustment fields, passing their offset from
        // MessJustNegLow as the index.
        switch (field) {
        case TKalib::AnaOutNegVoltage:
            done = f.Core.SetAnaOut(0);
            break;
        case TKalib::AnaOutPosVoltage:
            done = f.Core.SetAnaOut(1);
            break;
        case TKalib::BaroIst:
            done = f.Core.SetBaro();
            break;
        case TKalib::Akku:
            done = f.Core.SetAkku();
            break;
        case TKalib::V5:
            done = f.Core.Set5V();
            break;
        case TKalib::Strom:
            done = f.Core.SetStrom();
            break;
        case TKalib::Fan:
        case TKalib::ServoOpen:
            done = f.Core.SaveStellwert(TKalib::TField(field));
            break;
        case TKalib::NextWartungStunden:
            done = f.Core.SetNextWartung();
            break;
        case TKalib::LastWartungStunden:
            done = f.Core.SetLastWartung();
            break;
        default:
            done = f.Core.SetMessJust(field - TKalib::MessJustNegLow);
            break;
        }
        // A write succeeds exactly when a command is expected, and it sends that one command and
        // nothing else. It sets the status text and the alarm flag only on refusal; on success the
        // status stays empty.
        QCOMPARE(done, !sent.isEmpty());
        QCOMPARE(f.Host.SentCommands(), sent.isEmpty() ? QStringList() : QStringList{sent});
        QCOMPARE(f.Log.Status, refusal);
        QCOMPARE(f.Log.Alarm, !refusal.isEmpty());
        // A refused field turns Failed, and the listener is told to focus it.
        if (!done) {
            QCOMPARE(f.Core.Field(TKalib::TField(field)).State, TFieldState::Failed);
            QCOMPARE(f.Log.Focus, field);
        } else {
            // Every accepted write here comes from sender 8. Adjustment writes use tag 0 and leave
            // the field Normal; the others use tag 6 and leave it Queued for the reply.
            QCOMPARE(f.Host.Senders().first(), 8);
            // Relies on the four adjustment fields being numbered above every other field used in
            // the rows.
            const bool adjustment = field >= TKalib::MessJustNegLow;
            QCOMPARE(f.Host.Tags().first(), adjustment ? 0 : 6);
            QCOMPARE(f.Core.Field(TKalib::TField(field)).State,
                     adjustment ? TFieldState::Normal : TFieldState::Queued);
        }
    }

    // Valid hours combined with an empty date, or a date holding a semicolon, are refused with the
    // date text. Only the date field turns Failed, the hours stay Normal, and neither attempt
    // sends anything.
    void nextServiceDateChecked() {
        TKalibFixture f;
        f.Core.EditField(TKalib::NextWartungStunden, QStringLiteral("1500"));
        for (const char* date : {"", "06;2027"}) {
            f.Core.EditField(TKalib::NextWartungDatum, QString::fromUtf8(date));
            QVERIFY(!f.Core.SetNextWartung());
            QCOMPARE(f.Log.Status, QStringLiteral("Service-Datum ist ungültig"));
            QCOMPARE(f.Core.Field(TKalib::NextWartungDatum).State, TFieldState::Failed);
            QCOMPARE(f.Core.Field(TKalib::NextWartungStunden).State, TFieldState::Normal);
        }
        QVERIFY(f.Host.SentCommands().isEmpty());
    }

    // SetOutputLevel sends SMA with the levels of both channels, so each command also repeats the
    // other channel's last level. Item 1 on channel 1 gives 0.000;5.000, then item 2 on channel 0
    // gives 10.000;5.000. After the link drops and returns, channel 1 is back at 0.000 while
    // channel 0's choice still yields 10.000. Item -1 means nothing is chosen, which is refused
    // with a status text.
    void outputLevelsTravelTogetherAndResetWithTheLink() {
        TKalibFixture f;
        f.Core.ChooseOutputItem(1, 1);
        QVERIFY(f.Core.SetOutputLevel(1));
        f.Core.ChooseOutputItem(0, 2);
        QVERIFY(f.Core.SetOutputLevel(0));
        QCOMPARE(f.Host.SentCommands(), (QStringList{"SMA;0.000;5.000", "SMA;10.000;5.000"}));
        f.Core.SetOnOffLine(false);
        f.Core.SetOnOffLine(true);
        // Clears the recorded commands so the comparison sees only the one sent after the
        // reconnect.
        f.Host.Sent.clear();
        QVERIFY(f.Core.SetOutputLevel(0));
        QCOMPARE(f.Host.SentCommands(), QStringList{"SMA;10.000;0.000"});
        f.Core.ChooseOutputItem(1, -1);
        QVERIFY(!f.Core.SetOutputLevel(1));
        QCOMPARE(f.Log.Status, QStringLiteral("Keine Spannung ausgewählt"));
    }

    // Each row feeds one reply and lists the fields it should fill, with their expected texts. An
    // empty text list means every listed field turns Failed. An empty entry means that field turns
    // Valid but keeps its old text.
    void replies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QList<int>>("fields");
        QTest::addColumn<QStringList>("texts"); // empty: the fields turn red and keep their text
        // Reply numbers come out in screen format: 3.95 shows as 4,0 with one decimal, 5.0123 as
        // 5,012, 42 right-aligned to three characters, and pressure 10132 in tenths as 1013,2.
        QTest::newRow("TCB") << 10 << "TCB;3.95;-12;" << QList<int>{TKalib::Akku, TKalib::AkkuOffset}
                             << QStringList{"4,0", "-12"};
        QTest::newRow("TCV") << 10 << "TCV;5.0123;3;" << QList<int>{TKalib::V5, TKalib::V5Offset}
                             << QStringList{"5,012", "3"};
        QTest::newRow("TCI") << 10 << "TCI;42;7;" << QList<int>{TKalib::Strom, TKalib::StromOffset}
                             << QStringList{" 42", "7"};
        QTest::newRow("TCA") << 10 << "TCA;10132;-4;" << QList<int>{TKalib::BaroIst, TKalib::BaroOffset}
                             << QStringList{"1013,2", "-4"};
        QTest::newRow("TCD") << 10 << "TCD;06/2027;1500;"
                             << QList<int>{TKalib::NextWartungDatum, TKalib::NextWartungStunden}
                             << QStringList{"06/2027", "1500"};
        // TCM gives the side and level before the value, so 1;1 fills only the positive high
        // adjustment. TCE with channel 1 fills the positive voltage and its increment.
        QTest::newRow("TCC") << 10 << "TCC;812;" << QList<int>{TKalib::ServoClosed} << QStringList{"812"};
        QTest::newRow("TCM pos high")
            << 10 << "TCM;1;1;-3;" << QList<int>{TKalib::MessJustPosHigh} << QStringList{"-3"};
        QTest::newRow("TCE pos") << 10 << "TCE;1;2048;"
                                 << QList<int>{TKalib::AnaOutPosVoltage, TKalib::AnaOutPosIncr}
                                 << QStringList{"", "2048"};
        // These rows all turn the listed fields Failed: a missing offset, a comma inside a reply
        // number, a day that does not exist, and the row whose status is 14 rather than 10.
        QTest::newRow("TCB offset missing")
            << 10 << "TCB;3.95;" << QList<int>{TKalib::Akku, TKalib::AkkuOffset} << QStringList{};
        QTest::newRow("TCA comma") << 10 << "TCA;1013,2;0;" << QList<int>{TKalib::BaroIst, TKalib::BaroOffset}
                                   << QStringList{};
        QTest::newRow("TCF failed") << 14 << "TCF;100;" << QList<int>{TKalib::Fan} << QStringList{};
        QTest::newRow("TCL bad day") << 10 << "TCL;31.02.2026;1200;"
                                     << QList<int>{TKalib::LastWartungDatum, TKalib::LastWartungStunden}
                                     << QStringList{};
    }
    void replies() {
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(QList<int>, fields);
        QFETCH(QStringList, texts);
        TKalibFixture f;
        // Every field is preset to "old" so that a reply touching the wrong field shows up: fields
        // outside the list must still be Normal with "old".
        for (int i = 0; i < TKalib::FieldCount; ++i)
            f.Core.EditField(TKalib::TField(i), QStringLiteral("old"));
        // Tag 4 is the tag ReadAll gives to most of its reads.
        f.Core.RXData(status, 4, reply);
        for (int i = 0; i < TKalib::FieldCount; ++i) {
            const TServiceField& field = f.Core.Field(TKalib::TField(i));
            const qsizetype at = fields.indexOf(i);
            if (at < 0) {
                QCOMPARE(field.State, TFieldState::Normal);
                QCOMPARE(field.Text, QStringLiteral("old"));
                continue;
            }
            QCOMPARE(field.State, texts.isEmpty() ? TFieldState::Failed : TFieldState::Valid);
            const QString expected =
                texts.isEmpty() || texts[at].isEmpty() ? QStringLiteral("old") : texts[at];
            // The last-service date is not compared as text here; its value goes to the date
            // picker, which lastServiceDateGoesToThePicker checks.
            if (i != TKalib::LastWartungDatum)
                QCOMPARE(field.Text, expected);
        }
    }

    // The day.month.year date of a TCL reply is parsed into LastServiceDate and the date field
    // turns Valid, while the hours still land in their own field.
    void lastServiceDateGoesToThePicker() {
        TKalibFixture f;
        f.Core.RXData(10, 4, QStringLiteral("TCL;14.03.2026;1200;"));
        QCOMPARE(f.Core.LastServiceDate(), QDate(2026, 3, 14));
        QCOMPARE(f.Core.Field(TKalib::LastWartungDatum).State, TFieldState::Valid);
        QCOMPARE(f.Core.Field(TKalib::LastWartungStunden).Text, QStringLiteral("1200"));
    }

    // The backup voltage is judged at 2.5 V: 2.5 and 2.49 call for renewal, and 2.51 is ok. The
    // status text adds the check date from the reply, in short German form.
    void backupBatteryVerdict_data() {
        QTest::addColumn<QString>("volts");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("status");
        QTest::newRow("2.5 V") << "2.5" << int(TKalib::BatteryRenew)
                               << "Backupbatterie erneuern - Prüfung am 14.03.26";
        QTest::newRow("2.49 V") << "2.49" << int(TKalib::BatteryRenew)
                                << "Backupbatterie erneuern - Prüfung am 14.03.26";
        QTest::newRow("2.51 V") << "2.51" << int(TKalib::BatteryOk)
                                << "Backupbatterie ist ok - Prüfung am 14.03.26";
    }
    void backupBatteryVerdict() {
        QFETCH(QString, volts);
        QFETCH(int, verdict);
        QFETCH(QString, status);
        TKalibFixture f;
        // ReadRTC keeps the verdict hidden until the TIB reply arrives. In that reply, the sixth
        // and seventh values after TIB are the backup voltage and the check date.
        f.Core.ReadRTC();
        QCOMPARE(f.Core.Verdict(), TKalib::VerdictHidden);
        f.Core.RXData(10, 4, QStringLiteral("TIB;3.95;0;4;87;0;%1;14.03.2026;").arg(volts));
        QCOMPARE(int(f.Core.Verdict()), verdict);
        QCOMPARE(f.Log.Status, status);
        // Only a renew verdict sets the alarm. The voltage field shows the value with two decimals
        // in screen format.
        QCOMPARE(f.Log.Alarm, verdict == TKalib::BatteryRenew);
        QCOMPARE(f.Core.Field(TKalib::RTCDatum).Text, QStringLiteral("14.03.26"));
        QCOMPARE(f.Core.Field(TKalib::RTCVoltage).Text, ScreenDecimal(volts.toDouble(), 2));
    }

    void statusOnlyTibWithoutBackupFieldsIsRed() {
        TKalibFixture f;
        f.Core.ReadRTC();
        // This TIB reply ends after its first four values and so lacks the backup fields. The
        // voltage field turns Failed and no verdict is shown.
        f.Core.RXData(10, 4, QStringLiteral("TIB;3.95;0;4;87;"));
        QCOMPARE(f.Core.Field(TKalib::RTCVoltage).State, TFieldState::Failed);
        QCOMPARE(f.Core.Verdict(), TKalib::VerdictHidden);
    }

    // StartRTCCheck sends SAB at once and marks the voltage Pending; the follow-up GIB is due 3000
    // ms later. At 2999 ms nothing is sent. At 3000 ms the link is down, so still nothing goes
    // out, yet the re-read stays due and is sent on the first tick once the link is back. The
    // second tick sends nothing more, and the schedule is cleared.
    void checkReReadsThreeSecondsLaterWhileOnline() {
        TKalibFixture f;
        f.Core.StartRTCCheck();
        QCOMPARE(f.Host.SentCommands(), QStringList{"SAB"});
        QCOMPARE(f.Core.Field(TKalib::RTCVoltage).State, TFieldState::Pending);
        f.Clock += 2999;
        f.Core.TimerEvent();
        QCOMPARE(f.Host.SentCommands().size(), 1);
        f.Clock += 1;
        f.Host.Online = false;
        f.Core.TimerEvent();
        QCOMPARE(f.Host.SentCommands().size(), 1);
        f.Host.Online = true;
        f.Core.TimerEvent();
        f.Core.TimerEvent();
        QCOMPARE(f.Host.SentCommands(), (QStringList{"SAB", "GIB"}));
        QVERIFY(!f.Core.ReReadScheduled());
    }

    // ReadAll sends its fourteen reads in this fixed order, with tag 0 for GCC, GCO and GCF and
    // tag 4 for the rest, and it clears the status line. BaroOffset waits as Pending, while the
    // first adjustment field and V5 stay Normal.
    void updateReadsInOrder() {
        TKalibFixture f;
        f.Log.Status = QStringLiteral("old");
        f.Core.ReadAll();
        QCOMPARE(f.Host.SentCommands(),
                 (QStringList{"GCD", "GCL", "GCB", "GCA", "GIB", "GCC", "GCO", "GCF", "GCE;0", "GCE;1",
                              "GCM;0;0", "GCM;0;1", "GCM;1;0", "GCM;1;1"}));
        QCOMPARE(f.Host.Tags(), (QList<int>{4, 4, 4, 4, 4, 0, 0, 0, 4, 4, 4, 4, 4, 4}));
        QCOMPARE(f.Log.Status, QString());
        QCOMPARE(f.Core.Field(TKalib::BaroOffset).State, TFieldState::Pending);
        QCOMPARE(f.Core.Field(TKalib::MessJustNegLow).State, TFieldState::Normal);
        QCOMPARE(f.Core.Field(TKalib::V5).State, TFieldState::Normal);
    }

    // A read still waiting for its reply turns Failed when the link goes down.
    void pendingFieldsTurnRedWhenTheLinkGoes() {
        TKalibFixture f;
        f.Core.ReadBaro();
        f.Core.SetOnOffLine(false);
        QCOMPARE(f.Core.Field(TKalib::BaroIst).State, TFieldState::Failed);
    }

    // Each row feeds one key to CheckKey under an input rule. The insert column is the character
    // to put in the key's place, empty for none. The refusal column is the status text, empty for
    // a silent refusal.
    void keys_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("refusal");
        const int decimal = int(TInputRule::Decimal);
        const int monthYear = int(TInputRule::MonthYear);
        // In decimal fields, digits, minus, backspace and comma pass. A point passes but is
        // replaced by the screen's comma. Letters are refused with a text naming the allowed
        // characters.
        QTest::newRow("digit") << decimal << "7" << true << ""
                               << "";
        QTest::newRow("point to comma") << decimal << "." << true << ","
                                        << "";
        QTest::newRow("comma stays") << decimal << "," << true << ","
                                     << "";
        QTest::newRow("minus") << decimal << "-" << true << ""
                               << "";
        QTest::newRow("backspace") << decimal << "\b" << true << ""
                                   << "";
        QTest::newRow("letter") << decimal << "e" << false << ""
                                << "Nur Zeichen \"0123456789.,\" möglich!";
        // Month/year fields take the slash but refuse a minus. The digits rule refuses a minus and
        // a non-ASCII digit, both without any text.
        QTest::newRow("slash") << monthYear << "/" << true << ""
                               << "";
        QTest::newRow("minus in date") << monthYear << "-" << false << ""
                                       << "Nur Zeichen \"0123456789/\" möglich!";
        QTest::newRow("digits only") << int(TInputRule::Digits) << "-" << false << ""
                                     << "";
        QTest::newRow("arabic digit") << int(TInputRule::Digits) << "\u0663" << false << ""
                                      << "";
    }
    void keys() {
        QFETCH(int, rule);
        QFETCH(QString, key);
        QFETCH(bool, accept);
        QFETCH(QString, insert);
        QFETCH(QString, refusal);
        // Only the first character of the key is checked, against the screen decimal point set by
        // the German locale.
        const TKeyVerdict v = CheckKey(TInputRule(rule), key.front(), ScreenDecimalPoint());
        QCOMPARE(v.Accept, accept);
        // A null replacement and a null refusal pointer both count as none and are compared as
        // empty strings.
        QCOMPARE(v.Replacement.isNull() ? QString() : QString(v.Replacement), insert);
        QCOMPARE(v.Refusal ? QString::fromUtf8(v.Refusal) : QString(), refusal);
    }
};

QTEST_GUILESS_MAIN(TestKalib)
#include "test_kalib.moc"
