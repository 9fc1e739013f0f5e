// TPreSet, one of the instrument's ten measuring presets: its "TSQ"/"SSQ" text form and its summary texts.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct TPreSet {
    int ilfdNr = 0;            // 1..10
    QString strBez;            // at most 20 characters, never ";"
    int cycleCount = 0;        // 0..100; below 1 means unlimited
    int measuringDur = 0;      // seconds, 60..86400, whole minutes
    int pauseDur = 0;          // seconds, 60..86400, whole minutes
    bool autoPoweroff = false; // switch off when the sequence ends
    int logInterval = 0;       // seconds, 0..43200
    bool logPauses = false;    // log during pauses too
    bool zeroAdjustPerCycle = false;
    int zeroAdjustInterval = 0; // seconds, 0..604800, whole minutes; 0: none
    int iError = 0;
    bool bGeaendert = false;

    bool operator==(const TPreSet&) const = default;
};

// Entry k is preset k + 1 (entries for presets whose reply is missing stay zeroed, number 0).
using TPreSetList = QList<TPreSet>;

inline constexpr int PresetCount = 10;
inline constexpr int PresetNameLength = 20;

// The preset's value ranges, shared by the editor and the import checks.
struct TPresetLimits {
    static constexpr int MinCycles = 0, MaxCycles = 100;
    static constexpr int MinPhase = 60, MaxPhase = 86400;
    static constexpr int MinLogInterval = 0, MaxLogInterval = 43200;
    static constexpr int MinZeroAdjust = 0, MaxZeroAdjust = 604800;
};

// Applies a "TSQ" reply (fields: code, number, name, cycles, measuring, pause, switch-off, log interval,
// pause logging, zero adjust per cycle, zero adjust interval) to presets. Returns the preset number, or 0
// when field 2 is no number 1..10 and the reply was ignored. The list grows to that number; a field that is
// missing or no integer leaves its member as it was.
int ApplyPresetReply(const QString& reply, TPreSetList& presets);

// The name as it may go to the instrument: without ";" (the field separator) and at most 20 characters.
QString PresetNameForInstrument(const QString& name);

// "SSQ;nr;name;cycles;measuring;pause;off;log;pauses;percycle;interval" (booleans as 1/0); the name
// passes PresetNameForInstrument, so no name can add or shift fields.
QString BuildPresetCommand(const TPreSet& preset);
// "GSQ;n".
QString PresetRequest(int number);

// Summary texts, translated when called. The list view says "unbegr." for unlimited cycles, the remote
// control "unbegrenzt"; the zero-adjust summary joins its two parts with the joiner of the place.
enum class TPresetSummary { ListView, RemoteControl };
QString CyclesText(const TPreSet& preset, TPresetSummary where);
QString OnOffText(bool on);
QString ZeroAdjustText(const TPreSet& preset, TPresetSummary where);
// " + " in the list view, "\r\n + " in the remote control window.
QString ZeroAdjustJoiner(TPresetSummary where);

// The cells of a list row after the number: name, cycles, measuring and pause duration (hours form),
// switch-off, log interval (automatic form), pause logging, zero-adjust summary.
QStringList PresetRowTexts(const TPreSet& preset);
// The column headers of the preset list: "Nr." and the eight above, translated.
QStringList PresetColumnTitles();
