// The simulated instrument's ten measuring presets: "GSQ" reads one, "SSQ" stores one; both answer "TSQ".
#include "qt552simulator.h"
#include "simcommands.h"

#include <array>
#include <memory>

namespace {

// One stored preset; its fields follow the order of SSQ request fields 2 to 10 and of the TSQ
// reply after the number.
struct TSimPreset {
    QByteArray Name;
    int Cycles = 0, Measuring = 0, Pause = 0;
    bool AutoOff = false;
    int LogInterval = 0;
    bool LogPauses = false, PerCycle = false;
    int ZeroInterval = 0;
};

using TPresets = std::array<TSimPreset, 10>;

// Slots 1 to 10 in order; names are raw bytes, sent unchanged in replies.
TPresets DefaultPresets() {
    return {{
        {"Standard", 0, 600, 3000, false, 60, false, true, 0},
        {"Kurzmessung", 1, 300, 60, true, 10, false, false, 0},
        {"Langzeit 24h", 24, 3540, 60, false, 300, true, false, 21600},
        {"B\xFCro", 8, 1800, 1800, false, 120, false, true, 3600},
        {"Reinraum", 100, 60, 60, false, 0, false, false, 0},
        {"Au\xDF"
         "enluft",
         12, 1200, 2400, true, 600, true, true, 86400},
        {"Nacht", 0, 86400, 86400, false, 43200, false, false, 604800},
        {"Programm 8", 10, 300, 3300, false, 0, false, false, 0},
        {"Programm 9", 10, 300, 3300, false, 0, false, false, 0},
        {"Programm 10", 10, 300, 3300, false, 0, false, false, 0},
    }};
}

QByteArray Num(int v) {
    return QByteArray::number(v);
}

QByteArray Bit(bool b) {
    return b ? "1" : "0";
}

// Fields joined with ';' plus a trailing one, e.g. default preset 2 gives
// TSQ;2;Kurzmessung;1;300;60;1;10;0;0;0;
QByteArray Reply(int number, const TSimPreset& p) {
    return QByteArrayList{"TSQ",           Num(number),        p.Name,
                          Num(p.Cycles),   Num(p.Measuring),   Num(p.Pause),
                          Bit(p.AutoOff),  Num(p.LogInterval), Bit(p.LogPauses),
                          Bit(p.PerCycle), Num(p.ZeroInterval)}
               .join(';') +
           ';';
}

// The field as an integer within min..max.
bool InRange(const QByteArray& field, int min, int max, int& value) {
    // Surrounding whitespace is ignored; value is left untouched on failure.
    bool ok = false;
    const int v = field.trimmed().toInt(&ok);
    if (!ok || v < min || v > max)
        return false;
    value = v;
    return true;
}

bool IsBit(const QByteArray& field, bool& value) {
    int v = 0;
    if (!InRange(field, 0, 1, v))
        return false;
    value = v == 1;
    return true;
}

// A preset as the instrument accepts it: every field present and in range, whole minutes where required.
bool ParsePreset(const QByteArrayList& f, TSimPreset& p) {
    // Index 0 holds the command letters and 1 the slot number; fields past index 10 are ignored
    // and names over 20 bytes are refused.
    if (f.size() < 11 || f.at(2).size() > 20)
        return false;
    p.Name = f.at(2);
    // Fields are stored into p as they parse, so a false result can leave p half filled; a
    // Measuring of 90 passes its range but fails the whole-minute rule.
    return InRange(f.at(3), 0, 100, p.Cycles) && InRange(f.at(4), 60, 86400, p.Measuring) &&
           InRange(f.at(5), 60, 86400, p.Pause) && IsBit(f.at(6), p.AutoOff) &&
           InRange(f.at(7), 0, 43200, p.LogInterval) && IsBit(f.at(8), p.LogPauses) &&
           IsBit(f.at(9), p.PerCycle) && InRange(f.at(10), 0, 604800, p.ZeroInterval) &&
           p.Measuring % 60 == 0 && p.Pause % 60 == 0 && p.ZeroInterval % 60 == 0;
}

} // namespace

void RegisterPresetCommands(TQt552Simulator& sim) {
    // Handlers run on the simulator's thread only, so the presets need no lock.
    const auto presets = std::make_shared<TPresets>(DefaultPresets());

    // A missing or out-of-range slot number yields TSQ;0; instead of a preset.
    sim.SetHandler("GSQ", [presets](const TSimRequest& r) -> std::optional<QByteArray> {
        int number = 0;
        if (r.Fields.size() < 2 || !InRange(r.Fields.at(1), 1, 10, number))
            return QByteArray("TSQ;0;");
        return Reply(number, presets->at(number - 1));
    });

    // A refused preset leaves the stored one; the reply always shows what is stored.
    sim.SetHandler("SSQ", [presets](const TSimRequest& r) -> std::optional<QByteArray> {
        // Same slot check as GSQ, before anything is parsed.
        int number = 0;
        if (r.Fields.size() < 2 || !InRange(r.Fields.at(1), 1, 10, number))
            return QByteArray("TSQ;0;");
        // Parsed into a fresh copy, so a refused preset never overwrites part of the stored slot.
        TSimPreset p;
        if (ParsePreset(r.Fields, p))
            presets->at(number - 1) = p;
        return Reply(number, presets->at(number - 1));
    });
}
