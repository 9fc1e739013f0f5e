// What a file walk feeds: an export of one measurement file (the text file, the spreadsheet), and the
// account of how complete the records it was given are.
#pragma once

#include "recordsequence.h"

#include <QString>

// How a file walk that reached the end of the file went.
struct TFileWalkResult {
    QString FileName;
    qint64 Announced = 0;          // "Datensätze" of the directory
    qint64 Records = 0;            // records handed to the export
    QList<TNumberRange> Missing;   // running numbers that never arrived
    QList<TNumberRange> Recovered; // lost on the line and fetched again
    QList<TNumberRange> Repeated;  // came twice; handed on once
    bool Complete() const { return Missing.isEmpty(); }
};

// One export run. The walk calls it on the main thread, strictly in this order: any number of
// ExportRecord, then ExportFinished or ExportAborted once.
class TRecordExport {
public:
    virtual ~TRecordExport() = default;
    // True while the pressure is to be written as two columns, value / 10 and value / 100 (the spreadsheet).
    virtual bool SecondPressureColumn() const { return false; }
    // One record as the selected columns joined by ";", in running-number order. header: the file's
    // header record, which carries the column identifiers.
    virtual void ExportRecord(const QString& line, bool header) = 0;
    // The end of the file was reached; the walk has already reported missing records. May ask the user
    // (a nested event loop).
    virtual void ExportFinished(const TFileWalkResult& result) = 0;
    // The walk failed or was aborted; AbortText() has been shown as an alarm.
    virtual void ExportAborted() {}
    virtual QString AbortText() const = 0;
};
