// The preset record: "TSQ" replies with missing and broken fields, the "SSQ" command, the summary texts.
#include <QTest>

#include "preset.h"

// Registers TPreSet with Qt's meta-type system, which QTest::addColumn<TPreSet> and QFETCH need to
// carry whole presets as test data.
Q_DECLARE_METATYPE(TPreSet)

// Failure output names the fields.
char* toString(const TPreSet& p) {
    // QCOMPARE calls this overload to print both sides when two presets differ. The ten fields are
    // printed in the order they are set in Sample(), separated by single spaces, and the name is
    // not quoted.
    return qstrdup(qPrintable(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                                  .arg(p.ilfdNr)
                                  .arg(p.strBez)
                                  .arg(p.cycleCount)
                                  .arg(p.measuringDur)
                                  .arg(p.pauseDur)
                                  .arg(p.autoPoweroff)
                                  .arg(p.logInterval)
                                  .arg(p.logPauses)
                                  .arg(p.zeroAdjustPerCycle)
                                  .arg(p.zeroAdjustInterval)));
}

namespace {
// Reference preset for slot 3. It has a non-ASCII name, and most fields hold values away from
// zero. Its three booleans alternate true, false, true, so a field that is dropped, swapped or
// parsed wrongly shows up as a mismatch.
TPreSet Sample() {
    TPreSet p;
    p.ilfdNr = 3;
    p.strBez = QStringLiteral("Büro lang");
    p.cycleCount = 5;
    p.measuringDur = 600;
    p.pauseDur = 3000;
    p.autoPoweroff = true;
    p.logInterval = 90;
    p.logPauses = false;
    p.zeroAdjustPerCycle = true;
    p.zeroAdjustInterval = 3600;
    return p;
}
} // namespace

class TestPreset : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fullReplyFillsEveryField() {
        TPreSetList list;
        // The reply names slot 3, so the empty list grows to three entries and the parsed record
        // lands at index 2 (slot minus one). The return value is that slot number. The trailing
        // ";" must not add a bogus field.
        QCOMPARE(ApplyPresetReply(QStringLiteral("TSQ;3;Büro lang;5;600;3000;1;90;0;1;3600;"), list), 3);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(2), Sample());
        QCOMPARE(list.at(0), TPreSet()); // grown entries stay zeroed
    }

    // Each row parses a reply into a list whose third entry already holds Sample(). Any field that
    // is absent or not parsable must leave the earlier value untouched, while the name is taken as
    // given.
    void brokenFieldsKeepOldValues_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("number");
        QTest::addColumn<TPreSet>("expected");
        TPreSet p = Sample();
        QTest::newRow("same again") << "TSQ;3;Büro lang;5;600;3000;1;90;0;1;3600" << 3 << p;
        // The lambda mutates its own copy of p, so every later row still starts from the unchanged
        // Sample().
        QTest::newRow("only number and name") << "TSQ;3;Neu" << 3 << [p]() mutable {
            p.strBez = QStringLiteral("Neu");
            return p;
        }();
        QTest::newRow("only the number") << "TSQ;3" << 3 << p;
        // "zehn", "6O0" (letter O), "ja", "x" and "1h" fail the integer parse and keep Sample's
        // values. 3000 and 90 equal the old values anyway, so only the name and logPauses ("1"
        // gives true) change.
        QTest::newRow("non-integers skipped") << "TSQ;3;X;zehn;6O0;3000;ja;90;1;x;1h" << 3 << [p]() mutable {
            p.strBez = QStringLiteral("X");
            p.logPauses = true;
            return p;
        }();
        // A boolean is true only for the exact text "1". "2" and "-1" parse as integers and count
        // as false rather than being skipped, so autoPoweroff and zeroAdjustPerCycle turn false.
        QTest::newRow("boolean is 1 exactly")
            << "TSQ;3;Büro lang;5;600;3000;2;90;-1;0;3600" << 3 << [p]() mutable {
                   p.autoPoweroff = false;
                   p.zeroAdjustPerCycle = false;
                   return p;
               }();
        // Slot numbers outside 1..10 make the call return 0 and leave the list unchanged in size
        // and content.
        QTest::newRow("number 0 ignored") << "TSQ;0;X;1;1;1;1;1;1;1;1" << 0 << p;
        QTest::newRow("number 11 ignored") << "TSQ;11;X;1;1;1;1;1;1;1;1" << 0 << p;
        QTest::newRow("number missing") << "TSQ" << 0 << p;
        // "3a" fails the integer parse of the slot number, so the whole reply is dropped although
        // the name field is readable.
        QTest::newRow("number no integer") << "TSQ;3a;X" << 0 << p;
    }
    void brokenFieldsKeepOldValues() {
        QFETCH(QString, reply);
        QFETCH(int, number);
        QFETCH(TPreSet, expected);
        // The list is pre-sized to three default entries. Checking the size after each call proves
        // that rejected replies never resize it.
        TPreSetList list(3);
        list[2] = Sample();
        QCOMPARE(ApplyPresetReply(reply, list), number);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(2), expected);
    }

    // Slot 10 is the upper bound. Only index 9 gets filled, and index 8 keeps ilfdNr 0, which
    // marks a slot no reply arrived for.
    void tenthReplyGrowsList() {
        TPreSetList list;
        QCOMPARE(ApplyPresetReply(QStringLiteral("TSQ;10;Z;1;60;60;0;0;0;0;0;"), list), 10);
        QCOMPARE(list.size(), 10);
        QCOMPARE(list.at(9).ilfdNr, 10);
        QCOMPARE(list.at(8).ilfdNr, 0);
    }

    // The command repeats the reply's field order under the "SSQ" prefix, without a trailing ";".
    // The name is adjusted before sending.
    void command_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("command");
        QTest::newRow("plain") << "Büro lang"
                               << "SSQ;3;Büro lang;5;600;3000;1;90;0;1;3600";
        // Semicolons would split the name into extra fields, so they are removed, not replaced:
        // "a;b;;c" becomes "abc".
        QTest::newRow("semicolons dropped") << "a;b;;c"
                                            << "SSQ;3;abc;5;600;3000;1;90;0;1;3600";
        // Longer names keep only their first 20 characters.
        QTest::newRow("cut to 20") << "123456789012345678901234"
                                   << "SSQ;3;12345678901234567890;5;600;3000;1;90;0;1;3600";
        QTest::newRow("empty") << ""
                               << "SSQ;3;;5;600;3000;1;90;0;1;3600";
    }
    void command() {
        QFETCH(QString, name);
        QFETCH(QString, command);
        TPreSet p = Sample();
        p.strBez = name;
        QCOMPARE(BuildPresetCommand(p), command);
        // What the instrument echoes reads back as the same preset.
        TPreSetList list;
        // Swapping the prefix for "TSQ" turns the sent command into a reply. Parsing it must
        // return the same preset, except that the name is the adjusted one PresetNameForInstrument
        // yields.
        QCOMPARE(ApplyPresetReply(QStringLiteral("TSQ") + command.mid(3), list), 3);
        p.strBez = PresetNameForInstrument(name);
        QCOMPARE(list.at(2), p);
    }

    // ListView texts fit one table cell and abbreviate "unbegrenzt" to "unbegr.". RemoteControl
    // texts put the interval part after a "\r\n".
    void summaries_data() {
        QTest::addColumn<int>("cycles");
        QTest::addColumn<bool>("perCycle");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("listCycles");
        QTest::addColumn<QString>("remoteCycles");
        QTest::addColumn<QString>("listZero");
        QTest::addColumn<QString>("remoteZero");
        QTest::newRow("unlimited, off") << 0 << false << 0 << "unbegr."
                                        << "unbegrenzt"
                                        << "aus"
                                        << "aus";
        // Every cycle count of zero or below means unlimited. With interval 0, the zero-adjust
        // text is just the per-cycle part.
        QTest::newRow("negative is unlimited") << -3 << true << 0 << "unbegr."
                                               << "unbegrenzt"
                                               << "pro Zyklus"
                                               << "pro Zyklus";
        // The interval in seconds is shown as hours:minutes, so 3600 s becomes "01:00".
        QTest::newRow("interval only") << 1 << false << 3600 << "1"
                                       << "1"
                                       << "aus + alle 01:00 h:m"
                                       << "aus\r\n + alle 01:00 h:m";
        // Hours do not wrap at 24: 604800 s = 168 h becomes "168:00".
        QTest::newRow("both") << 100 << true << 604800 << "100"
                              << "100"
                              << "pro Zyklus + alle 168:00 h:m"
                              << "pro Zyklus\r\n + alle 168:00 h:m";
    }
    void summaries() {
        QFETCH(int, cycles);
        QFETCH(bool, perCycle);
        QFETCH(int, interval);
        TPreSet p;
        p.cycleCount = cycles;
        p.zeroAdjustPerCycle = perCycle;
        p.zeroAdjustInterval = interval;
        QTEST(CyclesText(p, TPresetSummary::ListView), "listCycles");
        QTEST(CyclesText(p, TPresetSummary::RemoteControl), "remoteCycles");
        QTEST(ZeroAdjustText(p, TPresetSummary::ListView), "listZero");
        QTEST(ZeroAdjustText(p, TPresetSummary::RemoteControl), "remoteZero");
    }

    // Sample gives 600 s → "00:10 h:m", 3000 s → "00:50 h:m" and log interval 90 s → "01:30 m:s".
    // The test expects nine column titles against eight row texts.
    void listRow() {
        QCOMPARE(PresetRowTexts(Sample()), QStringList({"Büro lang", "5", "00:10 h:m", "00:50 h:m", "an",
                                                        "01:30 m:s", "aus", "pro Zyklus + alle 01:00 h:m"}));
        QCOMPARE(PresetColumnTitles().size(), 9);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPreset)
#include "test_preset.moc"
