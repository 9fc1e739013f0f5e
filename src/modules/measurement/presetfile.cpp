// Preset files: sections, keys and defaults, the import's range checks and the proposed file name.
#include "presetfile.h"

#include "inifile.h"
#include "textformat.h"
#include "translate.h"

namespace {
// These key strings are the file format: WritePresets and ReadPreset share them. A file that uses
// any other spelling of a key gets ReadPreset's default for that value.
const QString KeyName = QStringLiteral("name");
const QString KeyCycles = QStringLiteral("cycle_count");
const QString KeyMeasuring = QStringLiteral("measuring_dur");
const QString KeyPause = QStringLiteral("pause_dur");
const QString KeyAutoOff = QStringLiteral("auto_off");
const QString KeyLogInterval = QStringLiteral("log_interval");
const QString KeyLogPauses = QStringLiteral("log_pauses");
const QString KeyPerCycle = QStringLiteral("zero_adj_per_cycle");
const QString KeyZeroInterval = QStringLiteral("zero_adj_interval");

// One checked field per entry. Member is a pointer to a TPreSet field, so PresetRangeViolations
// can read every field in one loop. Message is marked with N_ and only translated when used, and
// its %d gets the value that was out of range.
struct TRangeCheck {
    int TPreSet::*Member;
    int Minimum;
    int Maximum;
    const char* Message;
};
using L = TPresetLimits;
// The order here is the order of the lines in an alarm text. The bool fields autoPoweroff,
// logPauses and zeroAdjustPerCycle are not checked.
const TRangeCheck RangeChecks[] = {
    {&TPreSet::cycleCount, L::MinCycles, L::MaxCycles,
     N_("  Zyklenanzahl liegt außerhalb des gültigen Bereichs (%d)")},
    {&TPreSet::measuringDur, L::MinPhase, L::MaxPhase,
     N_("  Messdauer liegt außerhalb des gültigen Bereichs (%d)")},
    {&TPreSet::pauseDur, L::MinPhase, L::MaxPhase,
     N_("  Pausendauer liegt außerhalb des gültigen Bereichs (%d)")},
    {&TPreSet::logInterval, L::MinLogInterval, L::MaxLogInterval,
     N_("  Logintervall liegt außerhalb des gültigen Bereichs (%d)")},
    {&TPreSet::zeroAdjustInterval, L::MinZeroAdjust, L::MaxZeroAdjust,
     N_("  Nullabgleichsintervall liegt außerhalb des gültigen Bereichs (%d)")},
};
} // namespace

// rightJustified pads to two characters and never truncates, so 3 gives "preset_03", 10 gives
// "preset_10" and 100 would give "preset_100".
QString PresetSection(int number) {
    return QStringLiteral("preset_") + QString::number(number).rightJustified(2, QLatin1Char('0'));
}

// The section name comes from each preset's ilfdNr. Two presets with the same number write into
// the same section, and the later one's values stay.
void WritePresets(TMemIniFile& ini, const TPreSetList& presets) {
    for (const TPreSet& p : presets) {
        const QString section = PresetSection(p.ilfdNr);
        ini.WriteString(section, KeyName, p.strBez);
        ini.WriteInteger(section, KeyCycles, p.cycleCount);
        ini.WriteInteger(section, KeyMeasuring, p.measuringDur);
        ini.WriteInteger(section, KeyPause, p.pauseDur);
        ini.WriteBool(section, KeyAutoOff, p.autoPoweroff);
        ini.WriteInteger(section, KeyLogInterval, p.logInterval);
        ini.WriteBool(section, KeyLogPauses, p.logPauses);
        ini.WriteBool(section, KeyPerCycle, p.zeroAdjustPerCycle);
        ini.WriteInteger(section, KeyZeroInterval, p.zeroAdjustInterval);
    }
    // Called once, after all sections have been written.
    ini.EndSectionsWithBlankLine();
}

// If loading fails, errMsg is set, false is returned and nothing is written or saved.
bool ExportPresetFile(const QString& fileName, const TPreSetList& presets, QString& errMsg) {
    TMemIniFile ini;
    if (!ini.LoadFromFile(fileName, errMsg))
        return false;
    WritePresets(ini, presets);
    return ini.SaveToFile(fileName, errMsg);
}

// Every key is read separately, so a section that lacks some keys still gives a preset, with the
// default for each missing one.
std::optional<TPreSet> ReadPreset(const TMemIniFile& ini, int number) {
    const QString section = PresetSection(number);
    if (!ini.SectionExists(section))
        return std::nullopt;
    TPreSet p;
    p.ilfdNr = number;
    // For number 7 the default name is "Import P 7", cut to PresetNameLength characters if longer.
    p.strBez = ini.ReadString(section, KeyName,
                              (QStringLiteral("Import P ") + QString::number(number)).left(PresetNameLength));
    p.cycleCount = ini.ReadInteger(section, KeyCycles, 10);
    p.measuringDur = ini.ReadInteger(section, KeyMeasuring, 300);
    p.pauseDur = ini.ReadInteger(section, KeyPause, 3300);
    p.autoPoweroff = ini.ReadBool(section, KeyAutoOff, false);
    p.logInterval = ini.ReadInteger(section, KeyLogInterval, 0);
    p.logPauses = ini.ReadBool(section, KeyLogPauses, false);
    p.zeroAdjustPerCycle = ini.ReadBool(section, KeyPerCycle, false);
    p.zeroAdjustInterval = ini.ReadInteger(section, KeyZeroInterval, 0);
    return p;
}

// Returns an empty string when every checked value lies in its range; PlanPresetImport treats
// exactly that as acceptance. Two values out of range give two "\r\n"-led lines in RangeChecks
// order.
QString PresetRangeViolations(const TPreSet& p) {
    QString lines;
    for (const TRangeCheck& check : RangeChecks) {
        // Reads whichever TPreSet field this entry points to.
        const int value = p.*check.Member;
        if (value < check.Minimum || value > check.Maximum)
            lines += QStringLiteral("\r\n") + FormatText(_(check.Message), {QString::number(value)});
    }
    return lines;
}

// The loaded list decides what is imported, not the file. Sections for presets the window has not
// received are ignored. Each preset lands either in Commands or in Alarms. Its alarm is the
// heading line followed directly by its violation lines, which already begin with "\r\n".
TPresetImport PlanPresetImport(const TMemIniFile& ini, const TPreSetList& loaded) {
    TPresetImport plan;
    for (const TPreSet& entry : loaded) {
        // Numbers outside 1..PresetCount have no section the file could carry and are skipped.
        if (entry.ilfdNr < 1 || entry.ilfdNr > PresetCount)
            continue;
        const std::optional<TPreSet> p = ReadPreset(ini, entry.ilfdNr);
        // A missing section skips the preset silently, with no alarm.
        if (!p)
            continue;
        const QString violations = PresetRangeViolations(*p);
        if (violations.isEmpty())
            plan.Commands << BuildPresetCommand(*p);
        else
            plan.Alarms << FormatText(_("Voreinstellprogramm Nummer %d konnte nicht importiert werden:"),
                                      {QString::number(p->ilfdNr)}) +
                               violations;
    }
    return plan;
}

// Cleared first so sections of a previously read file do not mix with this one's.
bool ReadPresetFile(const QString& fileName, TMemIniFile& ini, QString& errMsg) {
    ini.Clear();
    return ini.LoadFromFile(fileName, errMsg);
}

// For example, serial "AB/1:2" becomes "AB_1_2" followed by the formatted time.
QString ProposedPresetFileName(const QString& serialNumber, const QDateTime& now) {
    QString name = serialNumber;
    // Each control character and each of the listed characters is replaced by one "_", so the
    // length stays the same.
    for (QChar& c : name)
        if (c < QLatin1Char(' ') || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // Only the first character is changed: "..x" becomes "_.x".
    if (name.startsWith(QLatin1Char('.'))) // never a hidden file or a way up
        name[0] = QLatin1Char('_');
    // HH gives the hour on a 24-hour clock.
    return name + now.toString(QStringLiteral("_yyyyMMdd_HHmmss"));
}

// Only the labels go through translation; the patterns "*.qtv" and "*" are fixed.
QString PresetFileFilter() {
    return _("QT552V3-Voreinstellungen") + QStringLiteral(" (*.qtv);;") + _("Alle Dateien") +
           QStringLiteral(" (*)");
}
