// Preset files on disk: export layout and round trip, foreign content kept, import defaults, range checks,
// missing sections, names with ";", Windows-1252 files and the proposed file name.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "inifile.h"
#include "presetfile.h"

namespace {
// Builds slots 1..PresetCount with values scaled by the slot number, so no two slots match. Slot
// 4, for example, gets cycles 4, measuring 240, pause 480, log 40, auto-off false and interval 0
// (4 % 4). Slot 1's name mixes ß, ½ and € to exercise encoding. Later counts assume ten slots.
TPreSetList TenPresets() {
    TPreSetList list;
    for (int n = 1; n <= PresetCount; ++n) {
        TPreSet p;
        p.ilfdNr = n;
        p.strBez = QStringLiteral("Programm %1").arg(n);
        p.cycleCount = n;
        p.measuringDur = 60 * n;
        p.pauseDur = 120 * n;
        p.autoPoweroff = n % 2;
        p.logInterval = 10 * n;
        p.logPauses = n % 3 == 0;
        p.zeroAdjustPerCycle = n > 5;
        p.zeroAdjustInterval = 3600 * (n % 4);
        list << p;
    }
    list[0].strBez = QStringLiteral("Außen ½ €");
    return list;
}

// Returns empty bytes when the file can't be opened, so comparisons fail rather than abort.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when every byte was written.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Parses INI text from memory, with no file involved.
TMemIniFile Ini(const QByteArray& bytes) {
    TMemIniFile ini;
    ini.LoadFromBytes(bytes);
    return ini;
}
} // namespace

class TestPresetFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only slots 1 and 2 are exported. Each gets a section "preset_NN" with a two-digit slot
    // number, keys in a fixed order, booleans as 1/0, CRLF line ends and a blank line after every
    // section.
    void exportLayout() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.qtv"));
        QString err;
        QVERIFY(ExportPresetFile(path, TenPresets().mid(0, 2), err));
        QCOMPARE(ReadAll(path),
                 QByteArray("[preset_01]\r\nname=Außen ½ €\r\ncycle_count=1\r\nmeasuring_dur=60\r\n"
                            "pause_dur=120\r\nauto_off=1\r\nlog_interval=10\r\nlog_pauses=0\r\n"
                            "zero_adj_per_cycle=0\r\nzero_adj_interval=3600\r\n\r\n"
                            "[preset_02]\r\nname=Programm 2\r\ncycle_count=2\r\nmeasuring_dur=120\r\n"
                            "pause_dur=240\r\nauto_off=0\r\nlog_interval=20\r\nlog_pauses=0\r\n"
                            "zero_adj_per_cycle=0\r\nzero_adj_interval=7200\r\n\r\n"));
    }

    // Exporting into an existing file merges. The comment line, the unrelated [meta] section, the
    // extra key in preset_03 and the section preset_11 (beyond the ten slots) all survive, while
    // preset_03's name is overwritten.
    void roundTripKeepsForeignContent() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("b.qtv"));
        QVERIFY(WriteAll(
            path, "; notes of the user\r\n[meta]\r\nowner=Lab 2\r\n\r\n[preset_03]\r\ncomment=keep me\r\n"
                  "name=alt\r\n\r\n[preset_11]\r\nname=elf\r\n"));
        QString err;
        QVERIFY(ExportPresetFile(path, TenPresets(), err));
        TMemIniFile ini;
        QVERIFY(ReadPresetFile(path, ini, err));
        QCOMPARE(ini.ReadString(QStringLiteral("meta"), QStringLiteral("owner"), {}),
                 QStringLiteral("Lab 2"));
        QCOMPARE(ini.ReadString(QStringLiteral("preset_03"), QStringLiteral("comment"), {}),
                 QStringLiteral("keep me"));
        QCOMPARE(ini.ReadString(QStringLiteral("preset_11"), QStringLiteral("name"), {}),
                 QStringLiteral("elf"));
        QVERIFY(ReadAll(path).startsWith("; notes of the user\r\n"));
        for (const TPreSet& p : TenPresets())
            QCOMPARE(ReadPreset(ini, p.ilfdNr), std::optional<TPreSet>(p));
        // Ten exported sections plus the kept preset_11 give eleven.
        QCOMPARE(ini.Sections().filter(QStringLiteral("preset_")).size(), 11);
    }

    // The directory does not exist, so opening fails; the call must return false and leave a
    // reason in err.
    void exportToUnwritablePlaceFails() {
        QString err;
        QVERIFY(!ExportPresetFile(QStringLiteral("/nonexistent-dir/x.qtv"), TenPresets(), err));
        QVERIFY(!err.isEmpty());
    }

    // A section that exists but is empty yields defaults: name "Import P n", 10 cycles, 300 s
    // measuring, 3300 s pause, everything else zero or false. The unparsable "zwölf" also falls
    // back to 10. A missing section yields no preset at all.
    void missingKeysTakeDefaults() {
        const TMemIniFile ini = Ini("[preset_07]\r\n[preset_10]\r\ncycle_count=zwölf\r\n");
        const std::optional<TPreSet> p = ReadPreset(ini, 7);
        QVERIFY(p);
        QCOMPARE(p->strBez, QStringLiteral("Import P 7"));
        QCOMPARE(p->cycleCount, 10);
        QCOMPARE(p->measuringDur, 300);
        QCOMPARE(p->pauseDur, 3300);
        QCOMPARE(p->logInterval, 0);
        QCOMPARE(p->zeroAdjustInterval, 0);
        QVERIFY(!p->autoPoweroff && !p->logPauses && !p->zeroAdjustPerCycle);
        QCOMPARE(ReadPreset(ini, 10)->strBez, QStringLiteral("Import P 10"));
        QCOMPARE(ReadPreset(ini, 10)->cycleCount, 10);
        QVERIFY(!ReadPreset(ini, 4));
    }

    // The plan checks each file preset on its own. The erased slot 4 is skipped silently. Slots 2
    // and 9 each get one alarm that lists every violation, and no command. The remaining seven
    // become SSQ commands.
    void importChecksEachPreset() {
        TMemIniFile ini;
        WritePresets(ini, TenPresets());
        ini.EraseSection(QStringLiteral("preset_04"));
        ini.WriteInteger(QStringLiteral("preset_02"), QStringLiteral("cycle_count"), 150);
        ini.WriteInteger(QStringLiteral("preset_09"), QStringLiteral("measuring_dur"), 59);
        ini.WriteInteger(QStringLiteral("preset_09"), QStringLiteral("zero_adj_interval"), 604801);
        ini.WriteString(QStringLiteral("preset_05"), QStringLiteral("name"), QStringLiteral("a;b;c"));
        const TPresetImport plan = PlanPresetImport(ini, TenPresets());
        QCOMPARE(plan.Alarms, QStringList({
                                  "Voreinstellprogramm Nummer 2 konnte nicht importiert werden:\r\n"
                                  "  Zyklenanzahl liegt außerhalb des gültigen Bereichs (150)",
                                  "Voreinstellprogramm Nummer 9 konnte nicht importiert werden:\r\n"
                                  "  Messdauer liegt außerhalb des gültigen Bereichs (59)\r\n"
                                  "  Nullabgleichsintervall liegt außerhalb des gültigen Bereichs (604801)",
                              }));
        QCOMPARE(plan.Commands.size(), 7);
        for (const QString& c : plan.Commands)
            QVERIFY2(!c.startsWith(QLatin1String("SSQ;2;")) && !c.startsWith(QLatin1String("SSQ;4;")) &&
                         !c.startsWith(QLatin1String("SSQ;9;")),
                     qPrintable(c));
        // Commands follow slot order, so index 0 is slot 1 and index 2 is slot 5, after slots 1
        // and 3.
        QCOMPARE(plan.Commands.at(0), QStringLiteral("SSQ;1;Außen ½ €;1;60;120;1;10;0;0;3600"));
        // The name "a;b;c" goes out as "abc", the same way BuildPresetCommand cleans names.
        QCOMPARE(plan.Commands.at(2), QStringLiteral("SSQ;5;abc;5;300;600;1;50;0;0;3600"));
    }

    // Every limit is inclusive: cycles 0..100, measuring and pause 60..86400, log interval
    // 0..43200, zero-adjust interval 0..604800. Each violation adds one "\r\n"-prefixed line, so
    // all five fields out of range give five lines.
    void rangeLimitsThemselvesPass_data() {
        QTest::addColumn<int>("cycles");
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("log");
        QTest::addColumn<int>("zero");
        QTest::addColumn<int>("lines");
        QTest::newRow("lowest") << 0 << 60 << 0 << 0 << 0;
        QTest::newRow("highest") << 100 << 86400 << 43200 << 604800 << 0;
        QTest::newRow("all below") << -1 << 59 << -1 << -1 << 5;
        QTest::newRow("all above") << 101 << 86401 << 43201 << 604801 << 5;
    }
    void rangeLimitsThemselvesPass() {
        QFETCH(int, cycles);
        QFETCH(int, phase);
        QFETCH(int, log);
        QFETCH(int, zero);
        TPreSet p;
        p.cycleCount = cycles;
        p.measuringDur = p.pauseDur = phase;
        p.logInterval = log;
        p.zeroAdjustInterval = zero;
        // Counting "\r\n" counts the violations without depending on the wording.
        QTEST(int(PresetRangeViolations(p).count(QStringLiteral("\r\n"))), "lines");
    }

    // Only slots whose reply arrived, shown by a nonzero ilfdNr in the loaded list, are sent.
    // Index 1 keeps number 0, so slot 2 is skipped, and slots 4..10 lie beyond the list.
    void onlyLoadedPresetsImported() {
        TMemIniFile ini;
        WritePresets(ini, TenPresets());
        TPreSetList loaded(3); // replies for 1 and 3 only
        loaded[0].ilfdNr = 1;
        loaded[2].ilfdNr = 3;
        const TPresetImport plan = PlanPresetImport(ini, loaded);
        QCOMPARE(plan.Commands.size(), 2);
        QVERIFY(plan.Commands.at(0).startsWith(QLatin1String("SSQ;1;")));
        QVERIFY(plan.Commands.at(1).startsWith(QLatin1String("SSQ;3;")));
    }

    // The name bytes are not valid UTF-8. ReadPresetFile must read them as Windows-1252 to produce
    // the expected name.
    void windows1252FileIsRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.qtv"));
        QVERIFY(WriteAll(path, "[preset_01]\r\nname=Au\xdf"
                               "en \x80\r\ncycle_count=3\r\n"));
        TMemIniFile ini;
        QString err;
        QVERIFY(ReadPresetFile(path, ini, err));
        QCOMPARE(ReadPreset(ini, 1)->strBez, QStringLiteral("Außen €"));
    }

    // Path separators and ':' in the serial become '_', so the result is a single file name
    // without a leading dot. The fixed timestamp follows as digits for the date, then '_' and the
    // time.
    void proposedName_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "552V3-0417"
                               << "552V3-0417_20261213_090507";
        QTest::newRow("separators") << "../a/b\\c:d"
                                    << "_._a_b_c_d_20261213_090507";
        QTest::newRow("empty") << ""
                               << "_20261213_090507";
    }
    void proposedName() {
        QFETCH(QString, serial);
        QTEST(ProposedPresetFileName(serial, QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7))), "name");
    }
};

QTEST_GUILESS_MAIN(TestPresetFile)
#include "test_presetfile.moc"
