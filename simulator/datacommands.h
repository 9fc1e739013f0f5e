// The simulated instrument's measurement files: directory ("GDF"), records ("GDR"), deletion ("SDU", "SDA").
#pragma once

#include "qt552simulator.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <mutex>

// One measurement file. Its records are made up from its name and the running number when asked for, so
// a file of 100,000 records costs nothing to hold.
struct TSimDataFile {
    QByteArray Name;
    int Records = 0;         // the header record included; the directory's "Datensätze"
    QByteArray Date;         // as the directory sends it
    int TemperatureUnit = 0; // 0 degrees Celsius, 1 degrees Fahrenheit
    int Announced = -1;      // the directory's count when it is to differ from Records
    qint64 Size = -1;        // the directory's size in bytes; -1: from the record count
};

// count files of records each, named "MW000001.DAT" on, listed newest first.
QList<TSimDataFile> DefaultDataFiles(int count, int records);
// The text of record n (1 is the header record) of file, as the "TDR" reply carries it.
QByteArray SimRecordText(const TSimDataFile& file, int n);

// The files and the positions of the two walks. The handlers run on the simulator's thread, tests set the
// files from theirs.
class TSimDataStore {
public:
    void SetFiles(const QList<TSimDataFile>& files);
    QList<TSimDataFile> Files() const;

    // The replies, without checksum. record tells whether a record went out.
    QByteArray Directory(bool first);
    QByteArray Record(bool first, const QByteArray& name, bool& record);
    // The reply to a whole "GDR;1;<name>" or "GDR;0;<name>" command.
    QByteArray RecordReply(const QByteArray& command, bool& record);
    QByteArray Delete(const QByteArray& name);
    QByteArray DeleteAll();
    // Before the first command: the files the instrument state asks for, unless a test set others.
    void LoadOnce(int files, int records);
    // Counts a record sent under rule; true when this one is to be damaged. A changed rule counts anew.
    bool DamageRecord(const TSimEvery& rule);

private:
    mutable std::mutex FLock; // never held while calling into the simulator
    bool FLoaded = false;
    QList<TSimDataFile> FFiles;
    int FDirNext = 0;     // directory walk: index of the next entry
    QByteArray FOpenFile; // file walk: the file and its next record
    int FRecordNext = 1;
    TSimEvery FDamageRule;
    qint64 FDamageCount = 0;
};

// Registers the handlers over a new store and returns it; a test calls it again to set the files.
std::shared_ptr<TSimDataStore> RegisterDataCommands(TQt552Simulator& sim);
