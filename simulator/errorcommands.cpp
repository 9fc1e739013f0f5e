// The simulated error memory: "GII" (highest entry number), "GIF;n" (one entry) and "SHD;417;382" (clear),
// seeded with every event type, a few unreadable entries and unknown types.
#include "qt552simulator.h"
#include "simcommands.h"

#include <QDateTime>

#include <memory>
#include <random>

namespace {

// One entry of the error memory, its fields in the order EntryReply sends them; P holds the four
// type-dependent parameters.
struct TSimErrEntry {
    QDateTime When;
    bool Valid = true;
    int Type = 0;
    int Source = 2;
    int Class = 0;
    qint64 Seconds = 0;
    int P[4] = {0, 0, 0, 0};
};

// Every event type the program knows, then two it does not.
constexpr int SeedTypes[] = {1,   3,   5,   6,   7,   128, 130, 131, 132, 133, 141, 142,
                             143, 144, 145, 146, 147, 148, 149, 150, 151, 17,  200};
constexpr int SeedTypeCount = int(std::size(SeedTypes));
constexpr int UnreadableEvery = 17; // entries 5, 22, 39, ... could not be read
const QByteArray ClearCode = "SHD;417;382";

// Types 143 and 148 are class 0, 7, 128 and 147 class 2, every other type class 1.
int ClassOf(int type) {
    switch (type) {
    case 143:
    case 148:
        return 0;
    case 7:
    case 128:
    case 147:
        return 2;
    default:
        return 1;
    }
}

QList<TSimErrEntry> SeedEntries(int count, quint32 seed) {
    // The same seed and count give the same memory. Every pick draws from this one generator in a
    // fixed order, so adding or moving a pick changes all later entries.
    std::mt19937 random(seed);
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    QList<TSimErrEntry> entries;
    QDateTime when(QDate(2025, 3, 3), QTime(8, 15, 0));
    qint64 seconds = 3725;
    for (int i = 0; i < count; ++i) {
        TSimErrEntry e;
        e.Type = SeedTypes[i % SeedTypeCount];
        e.When = when;
        e.Seconds = seconds;
        e.Valid = i % UnreadableEvery != 5;
        // Entries 0, 3, 6 and so on have source 2, the others 0 or 1 at random.
        e.Source = i % 3 == 0 ? 2 : pick(0, 1);
        e.Class = ClassOf(e.Type);
        switch (e.Type) {
        case 132:
            e.P[0] = pick(4, 9);
            break;
        case 147: // 1 * 256 + 44 = 300: 3.00 V the first time
            // Within the first round of types the parameters are fixed; later rounds draw them.
            e.P[0] = i < SeedTypeCount ? 1 : pick(0, 1);
            e.P[1] = i < SeedTypeCount ? 44 : pick(0, 255);
            break;
        case 149:
            e.P[0] = pick(0, 1);
            e.P[1] = i < SeedTypeCount ? 3 : pick(1, 4);
            e.P[2] = pick(0, 40);
            break;
        case 150:
        case 151:
            e.P[0] = pick(1, 12);
            break;
        case 17:
        case 200:
            for (int& p : e.P)
                p = pick(0, 999);
            break;
        default:
            break;
        }
        entries.append(e);
        // Time only moves forward: one hour to five days between entries, the seconds counter 10
        // minutes to 40 hours.
        when = when.addSecs(pick(3600, 5 * 86400));
        seconds += pick(600, 40 * 3600);
    }
    return entries;
}

// A missing entry (e null) gets number 65535, zeroed date and time, the invalid flag and the rest
// of a default entry: type 0, source 2, class 0, zeros.
QByteArray EntryReply(int number, const TSimErrEntry* e) {
    static const TSimErrEntry none;
    const TSimErrEntry& entry = e ? *e : none;
    QByteArrayList f{"TIF", "0", QByteArray::number(e ? number : 65535)};
    f << (e ? entry.When.date().toString(QStringLiteral("dd.MM.yyyy")).toLatin1() : QByteArray("00.00.0000"));
    f << (e ? entry.When.time().toString(QStringLiteral("HH:mm:ss")).toLatin1() : QByteArray("00:00:00"));
    f << (entry.Valid && e ? "1" : "0") << QByteArray::number(entry.Type) << QByteArray::number(entry.Source)
      << QByteArray::number(entry.Class) << QByteArray::number(entry.Seconds);
    for (int p : entry.P)
        f << QByteArray::number(p);
    return f.join(';') + ';';
}

} // namespace

void RegisterErrorCommands(TQt552Simulator& sim, quint32 seed) {
    // Handlers run on the simulator's thread only, so the memory needs no lock.
    const auto memory = std::make_shared<QList<TSimErrEntry>>(SeedEntries(sim.State().ErrorEntries, seed));
    TQt552Simulator* const instrument = &sim;

    sim.SetHandler("GII", [memory](const TSimRequest&) -> std::optional<QByteArray> {
        // The highest entry number is size - 1; an empty memory and one with a single entry both
        // answer 0.
        return "TII;" + QByteArray::number(std::max<qsizetype>(memory->size() - 1, 0)) + ';';
    });

    sim.SetHandler("GIF", [memory](const TSimRequest& request) -> std::optional<QByteArray> {
        bool ok = request.Fields.size() >= 2;
        // A missing or non-numeric field leaves ok false; like a negative or too large number, it
        // gets the missing-entry reply.
        const int number = ok ? request.Fields.at(1).toInt(&ok) : -1;
        const bool exists = ok && number >= 0 && number < memory->size();
        return EntryReply(number, exists ? &memory->at(number) : nullptr);
    });

    sim.SetHandler("SHD", [memory, instrument](const TSimRequest& request) -> std::optional<QByteArray> {
        // A match, with or without the trailing ';', leaves a single type 143 entry carrying the
        // current time and the instrument's running seconds, so "GII" then answers 0.
        if (request.Command == ClearCode || request.Command == ClearCode + ';') {
            TSimErrEntry cleared;
            cleared.When = QDateTime::currentDateTime();
            cleared.Type = 143;
            cleared.Class = ClassOf(cleared.Type);
            cleared.Seconds = instrument->State().RunningSeconds;
            *memory = {cleared};
        }
        // A wrong code clears nothing; the program sees that when it reads again.
        return QByteArray("THD;");
    });
}
