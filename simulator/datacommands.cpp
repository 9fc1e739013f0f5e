// The simulated measurement files: "GDF" walks the directory, "GDR" walks one file record by record, "SDU"
// and "SDA" delete. The fault switch DamagedRecord damages a record's reply after the walk has moved on,
// which is what a real line does to the instrument: the retry then brings the next record.
#include "datacommands.h"

#include <QDate>

namespace {

// A small mixing function: the same value for the same file and record, whatever else happened.
quint64 Mix(quint64 x) {
    // Fixed bit mixing with no state of its own, so a record's values depend only on the seed it
    // is given.
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Advances state and returns a value from base - range to base + range: Spread(s, 60, 40) gives 20
// to 100. Each call moves the state on, so reordering the calls in SimRecordText changes every
// later value of a record.
int Spread(quint64& state, int base, int range) {
    state = Mix(state);
    return base + int(state % quint64(2 * range + 1)) - range;
}

QByteArray Num(qint64 v) {
    return QByteArray::number(v);
}

// Pads to two digits, 5 becomes "05"; longer numbers are kept whole.
QByteArray Two(int v) {
    return QByteArray::number(v).rightJustified(2, '0');
}

const QByteArray HeaderFields =
    "Date;Time;NegMin;NegAvg;NegMax;PosMin;PosAvg;PosMax;Enabled;State;ClimateOk;Temp;"
    "TempUnit;Hum;PressureOk;Pressure;";

} // namespace

QList<TSimDataFile> DefaultDataFiles(int count, int records) {
    QList<TSimDataFile> files;
    const QDate first(2026, 11, 1);
    // Counting down lists the highest number, dated latest, first: for count 3 the order is
    // MW000003.DAT, MW000002.DAT, MW000001.DAT, file i dated i days after the base date.
    for (int i = count; i >= 1; --i) {
        TSimDataFile f;
        f.Name = "MW" + QByteArray::number(i).rightJustified(6, '0') + ".DAT";
        f.Records = records;
        f.Date = first.addDays(i).toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
        // Files 2, 5, 8 and so on report degrees Fahrenheit.
        f.TemperatureUnit = i % 3 == 2 ? 1 : 0;
        files.append(f);
    }
    return files;
}

QByteArray SimRecordText(const TSimDataFile& file, int n) {
    if (n == 1)
        return "TDR;1;" + HeaderFields;
    // Seeded from the name and n alone, so a repeated request for the same record returns the same
    // text.
    quint64 state = Mix(qHash(file.Name) ^ quint64(n));
    const int k = n - 2; // one record every ten seconds from 08:00:00 of the file's date
    QDate date = QDate::fromString(QString::fromLatin1(file.Date), QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        date = QDate(2026, 12, 1);
    // Record 2 is 08:00:00, record 3 08:00:10; record 5762 reaches 86400 seconds and moves to the
    // next day at 00:00:00.
    const qint64 seconds = 8 * 3600 + qint64(k) * 10;
    date = date.addDays(seconds / 86400);
    const int s = int(seconds % 86400);
    QByteArray r = "TDR;" + Num(n) + ';' + Two(date.day()) + '.' + Two(date.month()) + '.' +
                   Num(date.year()) + ';' + Two(s / 3600) + ':' + Two(s / 60 % 60) + ':' + Two(s % 60) + ';';
    // The two min;avg;max triples of the header's NegMin to PosMax: min is avg minus 20 to 100,
    // max avg plus 20 to 100.
    for (int base : {1850, 2100}) {
        const int avg = Spread(state, base, 150);
        r += Num(avg - Spread(state, 60, 40)) + ';' + Num(avg) + ';' + Num(avg + Spread(state, 60, 40)) + ';';
    }
    r += "1;0;";
    // Climate values drop out in some stretches, the pressure in others.
    const bool climate = k / 40 % 5 != 4;
    const bool pressure = k / 70 % 4 != 3;
    r += climate ? "1;" + Num(Spread(state, 2952, 30)) + ';' + Num(file.TemperatureUnit) + ';' +
                       Num(Spread(state, 456, 60)) + ';'
                 : "0;0;" + Num(file.TemperatureUnit) + ";0;";
    r += pressure ? "1;" + Num(Spread(state, 1013, 6)) + ';' : QByteArray("0;0;");
    return r;
}

void TSimDataStore::SetFiles(const QList<TSimDataFile>& files) {
    std::lock_guard lock(FLock);
    FFiles = files;
    // Marks the store loaded so LoadOnce keeps these files; both walks restart.
    FLoaded = true;
    FDirNext = 0;
    FOpenFile.clear();
}

QList<TSimDataFile> TSimDataStore::Files() const {
    std::lock_guard lock(FLock);
    return FFiles;
}

void TSimDataStore::LoadOnce(int files, int records) {
    std::lock_guard lock(FLock);
    if (!FLoaded)
        FFiles = DefaultDataFiles(files, records);
    FLoaded = true;
}

QByteArray TSimDataStore::Directory(bool first) {
    std::lock_guard lock(FLock);
    if (first)
        FDirNext = 0;
    if (FDirNext >= FFiles.size())
        return "TDF;0;";
    const TSimDataFile& f = FFiles.at(FDirNext++);
    // Without a set Size, 96 bytes for the header record and 72 for each further one: 10 records
    // give 744, none give 0.
    const qint64 size = f.Size >= 0 ? f.Size : f.Records > 0 ? 96 + qint64(f.Records - 1) * 72 : 0;
    // FDirNext is already advanced, so entries are numbered from 1.
    return "TDF;" + Num(FDirNext) + ';' + f.Name + ';' + Num(f.Announced >= 0 ? f.Announced : f.Records) +
           ';' + Num(size) + ';' + f.Date + ';';
}

QByteArray TSimDataStore::Record(bool first, const QByteArray& name, bool& record) {
    record = false;
    std::lock_guard lock(FLock);
    if (first) {
        FOpenFile = name;
        FRecordNext = 1;
    } else if (name != FOpenFile) {
        return "TDR;-1;";
    }
    for (const TSimDataFile& f : FFiles)
        if (f.Name == name) {
            // After the last record every further continuation answers "TDR;0;".
            if (FRecordNext > f.Records)
                return "TDR;0;";
            record = true;
            return SimRecordText(f, FRecordNext++);
        }
    // The name matches no file, because it was deleted or never there, and the walk ends.
    FOpenFile.clear();
    return "TDR;-1;";
}

QByteArray TSimDataStore::RecordReply(const QByteArray& command, bool& record) {
    record = false;
    // The file name is the rest of the command, whatever it holds.
    if (command.size() < 6 || command.at(5) != ';' || (command.at(4) != '1' && command.at(4) != '0'))
        return "TDR;-1;";
    return Record(command.at(4) == '1', command.mid(6), record);
}

QByteArray TSimDataStore::Delete(const QByteArray& name) {
    std::lock_guard lock(FLock);
    // Every file of that name goes and the reply counts them; deleting the open file ends the
    // record walk.
    const qsizetype removed = FFiles.removeIf([&](const TSimDataFile& f) { return f.Name == name; });
    if (removed > 0 && name == FOpenFile)
        FOpenFile.clear();
    return "TDU;" + Num(removed) + ';';
}

QByteArray TSimDataStore::DeleteAll() {
    std::lock_guard lock(FLock);
    const qsizetype removed = FFiles.size();
    FFiles.clear();
    FOpenFile.clear();
    return "TDA;" + Num(removed) + ';';
}

bool TSimDataStore::DamageRecord(const TSimEvery& rule) {
    std::lock_guard lock(FLock);
    // Only Every and First tell a changed rule; it restarts the count, so its first record is
    // passed to IsEveryEvent as 1.
    if (rule.Every != FDamageRule.Every || rule.First != FDamageRule.First) {
        FDamageRule = rule;
        FDamageCount = 0;
    }
    // With Every 0 or less nothing is counted and nothing damaged.
    return rule.Every > 0 && IsEveryEvent(rule, ++FDamageCount);
}

std::shared_ptr<TSimDataStore> RegisterDataCommands(TQt552Simulator& sim) {
    // The handlers hold the store as well as the caller, so it lives while they stay registered.
    auto store = std::make_shared<TSimDataStore>();
    TQt552Simulator* const instrument = &sim;
    // Read before the store's lock is taken: the two locks are never nested.
    const auto load = [instrument, store] {
        const TSimState s = instrument->State();
        // Every handler calls this, but only the first call on a store not yet loaded fills the
        // files.
        store->LoadOnce(s.DataFiles, s.DataRecords);
    };

    sim.SetHandler("GDF", [load, store](const TSimRequest& r) -> std::optional<QByteArray> {
        load();
        // Only "GDF;1" (restart) or "GDF;0" (next) move the walk; anything else answers "TDF;-1;"
        // and leaves it as it is.
        if (r.Fields.size() != 2 || (r.Fields.at(1) != "1" && r.Fields.at(1) != "0"))
            return QByteArray("TDF;-1;");
        return store->Directory(r.Fields.at(1) == "1");
    });

    sim.SetHandler("GDR", [load, store, instrument](const TSimRequest& r) -> std::optional<QByteArray> {
        load();
        // "GDR;1;" or "GDR;0;" and the file name, which is the rest of the command.
        if (r.Command.size() < 6 || r.Command.at(5) != ';' ||
            (r.Command.at(4) != '1' && r.Command.at(4) != '0'))
            return QByteArray("TDR;-1;");
        bool record = false;
        const QByteArray reply = store->Record(r.Command.at(4) == '1', r.Command.mid(6), record);
        // Only replies that carry a record, the header record included, count toward the rule; end
        // and error replies do not.
        if (record && store->DamageRecord(instrument->Faults().DamagedRecord))
            instrument->DamageNextReply();
        return reply;
    });

    sim.SetHandler("SDU", [load, store](const TSimRequest& r) -> std::optional<QByteArray> {
        load();
        return store->Delete(r.Command.mid(4));
    });

    sim.SetHandler("SDA", [load, store](const TSimRequest& r) -> std::optional<QByteArray> {
        load();
        // Only "SDA;255" deletes; any other form answers "TDA;0;" and keeps the files.
        if (r.Fields.size() != 2 || r.Fields.at(1) != "255")
            return QByteArray("TDA;0;");
        return store->DeleteAll();
    });
    return store;
}
