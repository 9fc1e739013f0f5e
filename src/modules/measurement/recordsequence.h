// The running numbers of one file walk: puts the records in order, and knows which ones are missing,
// which came twice and which were fetched again.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <map>

// Running numbers First to Last.
struct TNumberRange {
    qint64 First = 0;
    qint64 Last = 0;
    qint64 Count() const { return Last - First + 1; }
    bool operator==(const TNumberRange&) const = default;
};

// "17, 243-245": the ranges as the messages name them.
QString RangesText(const QList<TNumberRange>& ranges);
qint64 RangesCount(const QList<TNumberRange>& ranges);

// Every record of a file carries its running number in field 2, the header record 1, the next 2 and so on;
// the directory's "Datensätze" gives the last. A reply damaged on the line after the instrument had moved
// on is retried by the communication thread and brings the next record: the gap shows here. Records are
// handed on strictly in running-number order; those behind a gap wait until it is filled or the walk ends.
class TRecordSequence {
public:
    enum TTake { Taken, Repeated, AlreadyHeld };

    // announced: the number of records the directory gave for the file.
    void Reset(qint64 announced);
    // recovering: a later pass over the file, which brings records already held again by design.
    TTake Take(qint64 number, const QString& reply, bool recovering);
    // The records that now follow the handed-on ones without a gap, in order.
    QStringList TakeReady();
    // Everything still held, in order, leaving the gaps out: the end of a walk that could not fill them.
    QStringList TakeRest();

    qint64 Announced() const { return FAnnounced; }
    qint64 Held() const { return FHeld; }
    qint64 Highest() const { return FHighest; }
    // The numbers from 1 to the announced or highest one that have not arrived.
    QList<TNumberRange> Missing() const;
    bool Complete() const { return Missing().isEmpty(); }
    const QList<TNumberRange>& Repeats() const { return FRepeats; }
    const QList<TNumberRange>& Recovered() const { return FRecovered; }

private:
    static void Add(QList<TNumberRange>& ranges, qint64 number);
    bool IsHeld(qint64 number) const;
    void MarkHeld(qint64 number);

    qint64 FAnnounced = 0;
    qint64 FNext = 1; // everything below has been handed on
    qint64 FHighest = 0;
    qint64 FHeld = 0;
    std::map<qint64, qint64> FHeldRanges; // first -> last of every run of numbers that arrived
    std::map<qint64, QString> FWaiting;   // arrived behind a gap, not yet handed on
    QList<TNumberRange> FRepeats;
    QList<TNumberRange> FRecovered;
};
