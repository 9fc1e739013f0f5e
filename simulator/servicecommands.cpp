// Service commands of the simulated instrument with stored state, so a set changes the next get: adjustment
// data ("GCx"/"SCx" → "TCx", "SMA", "SAB", "SAT"), production data and counters ("GLx"/"SLx" → "TLx") and
// the four memories of the memory monitor ("GHM"/"SHM" → "THM", FLASH read-only).
#include "qt552simulator.h"
#include "simcommands.h"

#include <QDate>

#include <array>
#include <cmath>
#include <memory>

namespace {

// One counter row: how often, and the "dd.mm.yyyy" date of its last set, which stays empty until a
// row with a count is seeded or a set reaches it.
struct TCounter {
    int Count = 0;
    QByteArray Date;
};

// ReadOnly makes every write request to this memory answer with count 0 in MemoryReply;
// FillMemories sets it only for the fourth.
struct TMemory {
    QByteArray Bytes;
    bool ReadOnly = false;
};

// Handlers run on the simulator's thread only, so this needs no lock.
struct TServiceState {
    QByteArray LastService = "05.11.2025";
    int LastServiceHours = 980;
    QByteArray NextService = "11/2026";
    int NextServiceHours = 1980;
    double Battery = 3.95; // the volts the adjustment was made to, and its offset in increments
    int BatteryOffset = 12;
    double Internal5V = 5.012;
    int Internal5VOffset = -3;
    int Current = 42; // mA
    int CurrentOffset = 5;
    int Pressure = 10132; // 0.1 mbar
    int PressureOffset = -4;
    // Kept in volts per output 0 and 1; "TCE" reports them as 12-bit increments through
    // OutputIncrements.
    std::array<double, 2> OutputVolts{10.0, 10.0};
    std::array<double, 2> Levels{0, 0};
    int ServoClosed = 812;
    int ServoOpen = 2190;
    int Fan = 180;
    // Only "SCM" writes here, and only for indices 0 or 1 and values from -40 to 40.
    int Adjust[2][2] = {{0, 2}, {-1, 3}}; // [polarity][range], %

    // Empty until RegisterServiceCommands copies the simulator's serial number in; after that
    // "SLS" changes only this copy.
    QByteArray Serial;
    QByteArray Mac = "02:00:00:00:01:2c";
    QByteArray Hours = "1234:56:07";
    std::array<QByteArray, 4> Perso{"Ionenlabor", "", "", ""};
    int ServoTravel = 1378;
    int PreAmp = 4711;
    // The array sizes, 22 and 12, are the index bounds CounterReply checks, and the tables in
    // SetCounters have exactly that many entries.
    std::array<TCounter, 22> Adjustments;
    std::array<TCounter, 12> Events;
    std::array<TMemory, 4> Memories;
};

// Every field is followed by ";", an empty one included: {"TLP", "1", ""} gives "TLP;1;;".
QByteArray Join(const QByteArrayList& fields) {
    return fields.join(';') + ';';
}

QByteArray Num(qint64 value) {
    return QByteArray::number(value);
}

// Always the given number of decimals: (3.95, 3) gives "3.950".
QByteArray Fixed(double value, int decimals) {
    return QByteArray::number(value, 'f', decimals);
}

QByteArray Field(const TSimRequest& r, int index) {
    // A missing field reads as empty, so IntField and DecimalField fall back for it just as for
    // text that is no number.
    return index < r.Fields.size() ? r.Fields[index] : QByteArray();
}

// The field as a number; fallback when it is missing or no number (the instrument keeps its value).
int IntField(const TSimRequest& r, int index, int fallback) {
    bool ok = false;
    const int value = Field(r, index).toInt(&ok);
    return ok ? value : fallback;
}

double DecimalField(const TSimRequest& r, int index, double fallback) {
    bool ok = false;
    const double value = Field(r, index).toDouble(&ok);
    // Non-finite results also take the fallback, so no NaN or infinity is stored and echoed back.
    return ok && std::isfinite(value) ? value : fallback;
}

QByteArray Today() {
    // Local date in the same "dd.MM.yyyy" form that "SCL" accepts.
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
}

// Increments of an analog output at a voltage: 12 bits over 0 to 11 V.
int OutputIncrements(double volts) {
    // 10 V gives 10 * 4095 / 11 = 3722.7, rounded to 3723; 11 V gives 4095 and 0 V gives 0.
    return int(std::lround(volts * 4095 / 11.0));
}

void FillMemories(TServiceState& s) {
    // Sizes of targets 1 to 4 in order, in bytes.
    const int sizes[4] = {8192, 4096, 2048, 65536};
    for (int t = 0; t < 4; ++t) {
        QByteArray& bytes = s.Memories[t].Bytes;
        bytes.resize(sizes[t]);
        for (int a = 0; a < sizes[t]; ++a)
            bytes[a] = char((a * 7 + t * 31) & 0xFF);
    }
    s.Memories[3].ReadOnly = true;
}

void SetCounters(TServiceState& s) {
    // Above 10, between 1 and 10, and untouched ones, so every row colour shows.
    const int adjustments[] = {3, 1, 0, 12, 0, 2, 0, 0, 0, 0, 1, 1, 0, 5, 0, 0, 0, 0, 11, 10, 0, 1};
    for (size_t i = 0; i < s.Adjustments.size(); ++i)
        s.Adjustments[i] = {adjustments[i], adjustments[i] ? QByteArray("14.03.2026") : QByteArray()};
    const int events[] = {5120, 5118, 37, 412, 3, 0, 11, 1, 0, 0, 2, 0};
    for (size_t i = 0; i < s.Events.size(); ++i)
        s.Events[i] = {events[i], events[i] ? QByteArray("01.12.2026") : QByteArray()};
}

template <size_t N>
QByteArray CounterReply(const char* code, std::array<TCounter, N>& counters, const TSimRequest& r, bool set) {
    // A missing or non-numeric index becomes -1 and is refused; the reply then only echoes the raw
    // field, so "GLC;30" answers "TLC;30;".
    const int n = IntField(r, 1, -1);
    if (n < 0 || n >= int(N))
        return Join({code, Field(r, 1)});
    if (set) {
        // The count keeps its value when field 2 is missing, but the date becomes today on every
        // set.
        counters[n].Count = IntField(r, 2, counters[n].Count);
        counters[n].Date = Today();
    }
    return Join({code, Num(n), Num(counters[n].Count), counters[n].Date});
}

void RegisterAdjustment(TQt552Simulator& sim, const std::shared_ptr<TServiceState>& state) {
    // Wraps a reply that takes the service state into a simulator handler; each handler holds the
    // shared state, so it lives as long as any handler does.
    const auto handle = [&sim, state](const char* letters, auto reply) {
        sim.SetHandler(letters, [state, reply](const TSimRequest& r) -> std::optional<QByteArray> {
            return reply(*state, r);
        });
    };
    // The set handler applies its fields and then answers with the same reply as the get, so a set
    // returns what is now stored.
    const auto pair = [&](const char* get, const char* set, auto apply, auto reply) {
        handle(get, reply);
        handle(set, [apply, reply](TServiceState& s, const TSimRequest& r) {
            apply(s, r);
            return reply(s, r);
        });
    };

    pair(
        "GCL", "SCL",
        [](TServiceState& s, const TSimRequest& r) {
            // The date is taken only when it parses as "dd.MM.yyyy"; the hours are taken on their
            // own, so a bad date still lets a good hour count through.
            if (QDate::fromString(QString::fromLatin1(Field(r, 1)), QStringLiteral("dd.MM.yyyy")).isValid())
                s.LastService = Field(r, 1);
            s.LastServiceHours = IntField(r, 2, s.LastServiceHours);
        },
        [](TServiceState& s, const TSimRequest&) {
            return Join({"TCL", s.LastService, Num(s.LastServiceHours)});
        });
    pair(
        "GCD", "SCD",
        [](TServiceState& s, const TSimRequest& r) {
            // Free text such as "11/2026" is taken as it stands; only an empty field is refused.
            if (!Field(r, 1).isEmpty())
                s.NextService = Field(r, 1);
            s.NextServiceHours = IntField(r, 2, s.NextServiceHours);
        },
        [](TServiceState& s, const TSimRequest&) {
            return Join({"TCD", s.NextService, Num(s.NextServiceHours)});
        });
    // An adjustment to a reference value moves the offset by the difference, in 10 mV increments.
    pair(
        "GCB", "SCB",
        [](TServiceState& s, const TSimRequest& r) {
            const double volts = DecimalField(r, 1, s.Battery);
            // SCB;4.00 from 3.95 with offset 12 moves the offset by lround(0.05 * 100) = 5 to 17;
            // a missing value gives a difference of 0 and changes nothing.
            s.BatteryOffset += int(std::lround((volts - s.Battery) * 100));
            s.Battery = volts;
        },
        [](TServiceState& s, const TSimRequest&) {
            return Join({"TCB", Fixed(s.Battery, 3), Num(s.BatteryOffset)});
        });
    pair(
        "GCV", "SCV",
        [](TServiceState& s, const TSimRequest& r) {
            const double volts = DecimalField(r, 1, s.Internal5V);
            s.Internal5VOffset += int(std::lround((volts - s.Internal5V) * 100));
            s.Internal5V = volts;
        },
        [](TServiceState& s, const TSimRequest&) {
            return Join({"TCV", Fixed(s.Internal5V, 3), Num(s.Internal5VOffset)});
        });
    pair(
        "GCI", "SCI",
        [](TServiceState& s, const TSimRequest& r) {
            const int mA = IntField(r, 1, s.Current);
            // 42 mA set to 45 moves the offset from 5 to 8; "SCA" below works the same in 0.1
            // mbar.
            s.CurrentOffset += mA - s.Current;
            s.Current = mA;
        },
        [](TServiceState& s, const TSimRequest&) {
            return Join({"TCI", Num(s.Current), Num(s.CurrentOffset)});
        });
    pair(
        "GCA", "SCA",
        [](TServiceState& s, const TSimRequest& r) {
            const int tenths = IntField(r, 1, s.Pressure);
            s.PressureOffset += tenths - s.Pressure;
            s.Pressure = tenths;
        },
        [](TServiceState& s, const TSimRequest&) {
            return Join({"TCA", Num(s.Pressure), Num(s.PressureOffset)});
        });
    pair(
        "GCE", "SCE",
        [](TServiceState& s, const TSimRequest& r) {
            const int output = IntField(r, 1, -1);
            const double volts = DecimalField(r, 2, -1);
            // A missing or non-numeric voltage reads as -1 and is refused, as is anything above 11
            // V, leaving the stored value.
            if ((output == 0 || output == 1) && volts >= 0 && volts <= 11)
                s.OutputVolts[output] = volts;
        },
        [](TServiceState& s, const TSimRequest& r) {
            const int output = IntField(r, 1, -1);
            // A bad output number answers with only the echoed field, for the get and the refused
            // set alike.
            if (output != 0 && output != 1)
                return Join({"TCE", Field(r, 1)});
            return Join({"TCE", Num(output), Num(OutputIncrements(s.OutputVolts[output]))});
        });
    pair(
        "GCC", "SCC",
        [](TServiceState& s, const TSimRequest& r) { s.ServoClosed = IntField(r, 1, s.ServoClosed); },
        [](TServiceState& s, const TSimRequest&) {
            return Join({"TCC", Num(s.ServoClosed)});
        });
    pair(
        "GCO", "SCO",
        [](TServiceState& s, const TSimRequest& r) { s.ServoOpen = IntField(r, 1, s.ServoOpen); },
        [](TServiceState& s, const TSimRequest&) {
            return Join({"TCO", Num(s.ServoOpen)});
        });
    pair(
        "GCF", "SCF", [](TServiceState& s, const TSimRequest& r) { s.Fan = IntField(r, 1, s.Fan); },
        [](TServiceState& s, const TSimRequest&) {
            return Join({"TCF", Num(s.Fan)});
        });
    pair(
        "GCM", "SCM",
        [](TServiceState& s, const TSimRequest& r) {
            const int polarity = IntField(r, 1, -1);
            const int range = IntField(r, 2, -1);
            // The fallback 1000 lies outside -40 to 40, so a missing value stores nothing.
            const int value = IntField(r, 3, 1000);
            if ((polarity == 0 || polarity == 1) && (range == 0 || range == 1) && value >= -40 && value <= 40)
                s.Adjust[polarity][range] = value;
        },
        [](TServiceState& s, const TSimRequest& r) {
            const int polarity = IntField(r, 1, -1);
            const int range = IntField(r, 2, -1);
            if ((polarity != 0 && polarity != 1) || (range != 0 && range != 1))
                return Join({"TCM", Field(r, 1), Field(r, 2)});
            return Join({"TCM", Num(polarity), Num(range), Num(s.Adjust[polarity][range])});
        });
    handle("SMA", [](TServiceState& s, const TSimRequest& r) {
        // A missing or non-numeric level keeps the one before; the reply gives both with 3
        // decimals.
        for (int output = 0; output < 2; ++output)
            s.Levels[output] = DecimalField(r, output + 1, s.Levels[output]);
        return Join({"TMA", Fixed(s.Levels[0], 3), Fixed(s.Levels[1], 3)});
    });
    handle("SAT", [](TServiceState&, const TSimRequest&) { return Join({"TAT"}); });
    sim.SetHandler("SAB", [&sim](const TSimRequest&) -> std::optional<QByteArray> {
        // Writes the backup check date into the simulator's own instrument state, so whatever
        // reports TSimState.BackupCheckDate shows today after this.
        sim.ModifyState([](TSimState& s) { s.BackupCheckDate = Today(); });
        return Join({"TAB"});
    });
}

void RegisterCounters(TQt552Simulator& sim, const std::shared_ptr<TServiceState>& state) {
    const auto handle = [&sim, state](const char* letters, auto reply) {
        sim.SetHandler(letters, [state, reply](const TSimRequest& r) -> std::optional<QByteArray> {
            return reply(*state, r);
        });
    };
    // The production serial number is kept apart from the USB identity, so setting it does not look like
    // another instrument to the device search.
    handle("GLS", [](TServiceState& s, const TSimRequest&) { return Join({"TLS", s.Serial}); });
    handle("SLS", [](TServiceState& s, const TSimRequest& r) {
        // Stored as it stands, an empty field included, unlike "SCD".
        s.Serial = Field(r, 1);
        return Join({"TLS", s.Serial});
    });
    handle("GLM", [](TServiceState& s, const TSimRequest&) { return Join({"TLM", s.Mac}); });
    handle("SLM", [](TServiceState& s, const TSimRequest& r) {
        s.Mac = Field(r, 1);
        return Join({"TLM", s.Mac});
    });
    handle("GLO", [](TServiceState& s, const TSimRequest&) { return Join({"TLO", s.Hours}); });
    handle("SLO", [](TServiceState& s, const TSimRequest& r) {
        s.Hours = Field(r, 1);
        return Join({"TLO", s.Hours});
    });
    const auto perso = [](TServiceState& s, const TSimRequest& r, bool set) {
        const int line = IntField(r, 1, -1);
        if (line < 0 || line > 3)
            return Join({"TLP", Field(r, 1)});
        if (set)
            s.Perso[line] = Field(r, 2);
        return Join({"TLP", Num(line), s.Perso[line]});
    };
    handle("GLP", [perso](TServiceState& s, const TSimRequest& r) { return perso(s, r, false); });
    handle("SLP", [perso](TServiceState& s, const TSimRequest& r) { return perso(s, r, true); });
    handle("GLI", [](TServiceState& s, const TSimRequest&) {
        return Join({"TLI", "0", Num(s.ServoTravel)});
    });
    handle("SLI", [](TServiceState& s, const TSimRequest& r) {
        // The new travel comes from field 2; field 1 is not read, and the reply always carries "0"
        // there.
        s.ServoTravel = IntField(r, 2, s.ServoTravel);
        return Join({"TLI", "0", Num(s.ServoTravel)});
    });
    handle("GLN", [](TServiceState& s, const TSimRequest&) { return Join({"TLN", Num(s.PreAmp)}); });
    handle("SLN", [](TServiceState& s, const TSimRequest& r) {
        s.PreAmp = IntField(r, 1, s.PreAmp);
        return Join({"TLN", Num(s.PreAmp)});
    });
    handle("GLC", [](TServiceState& s, const TSimRequest& r) {
        return CounterReply("TLC", s.Adjustments, r, false);
    });
    handle("SLC", [](TServiceState& s, const TSimRequest& r) {
        return CounterReply("TLC", s.Adjustments, r, true);
    });
    handle("GLR",
           [](TServiceState& s, const TSimRequest& r) { return CounterReply("TLR", s.Events, r, false); });
    handle("SLR",
           [](TServiceState& s, const TSimRequest& r) { return CounterReply("TLR", s.Events, r, true); });
}

// "THM;target;address;count;bytes...": a request outside the memory, or a write into FLASH, gets count 0.
QByteArray MemoryReply(TServiceState& s, const TSimRequest& r, bool write) {
    const int target = IntField(r, 1, 0);
    const int address = IntField(r, 2, -1);
    const int count = IntField(r, 3, 0);
    const QByteArrayList head{"THM", Field(r, 1), Field(r, 2)};
    // Targets 1 to 4 map to Memories[0] to [3], and at most 20 bytes go in one request; the head
    // echoes the raw fields 1 and 2, so a refused request still shows what was asked.
    if (target < 1 || target > 4 || address < 0 || count < 1 || count > 20)
        return Join(head + QByteArrayList{"0"});
    TMemory& memory = s.Memories[target - 1];
    // The whole range must lie inside the memory: 4 bytes at address 2046 of the 2048-byte third
    // memory are refused, 2 are answered.
    if (address + count > memory.Bytes.size() || (write && memory.ReadOnly))
        return Join(head + QByteArrayList{"0"});
    QByteArrayList bytes;
    for (int i = 0; i < count; ++i) {
        if (write)
            memory.Bytes[address + i] = char(IntField(r, 4 + i, uchar(memory.Bytes[address + i])) & 0xFF);
        // The reply lists the bytes as they are after any write, as decimals 0 to 255: "GHM;1;2;3"
        // answers "THM;1;2;3;14;21;28;".
        bytes << Num(uchar(memory.Bytes[address + i]));
    }
    return Join(head + QByteArrayList{Num(count)} + bytes);
}

} // namespace

void RegisterServiceCommands(TQt552Simulator& sim) {
    const auto state = std::make_shared<TServiceState>();
    // The serial number is read from the simulator once, here; later changes to the simulator's
    // serial number do not reach "GLS".
    state->Serial = sim.State().SerialNo;
    // Counters and memories are filled before any handler is set, so the first command already
    // sees them.
    SetCounters(*state);
    FillMemories(*state);
    RegisterAdjustment(sim, state);
    RegisterCounters(sim, state);
    sim.SetHandler("GHM", [state](const TSimRequest& r) -> std::optional<QByteArray> {
        return MemoryReply(*state, r, false);
    });
    sim.SetHandler("SHM", [state](const TSimRequest& r) -> std::optional<QByteArray> {
        return MemoryReply(*state, r, true);
    });
}
