// Running-number bookkeeping of a file walk.
#include "recordsequence.h"

#include <algorithm>

// An empty list gives an empty string.
QString RangesText(const QList<TNumberRange>& ranges) {
    QStringList parts;
    parts.reserve(ranges.size());
    for (const TNumberRange& r : ranges)
        parts.append(r.First == r.Last ? QString::number(r.First)
                                       : QStringLiteral("%1-%2").arg(r.First).arg(r.Last));
    return parts.join(QStringLiteral(", "));
}

qint64 RangesCount(const QList<TNumberRange>& ranges) {
    qint64 count = 0;
    for (const TNumberRange& r : ranges)
        count += r.Count();
    return count;
}

// Assigning a fresh object empties both maps and both lists and sets FNext back to 1. A negative
// announced count becomes 0, so Missing then counts only up to the highest arrived number.
void TRecordSequence::Reset(qint64 announced) {
    *this = TRecordSequence();
    FAnnounced = std::max<qint64>(announced, 0);
}

// Only a number directly following the last range extends it. Anything else starts a new range, so
// 5, 6, 4 gives "5-6, 4" and the list is neither sorted nor merged.
void TRecordSequence::Add(QList<TNumberRange>& ranges, qint64 number) {
    if (!ranges.isEmpty() && ranges.last().Last + 1 == number)
        ranges.last().Last = number;
    else
        ranges.append({number, number});
}

// upper_bound finds the first run starting above number; only the run before it can contain
// number.
bool TRecordSequence::IsHeld(qint64 number) const {
    auto it = FHeldRanges.upper_bound(number);
    if (it == FHeldRanges.begin())
        return false;
    --it;
    return number <= it->second;
}

// Keeps the runs disjoint and never adjacent: with 1-3 and 5-7 held, marking 4 widens 1-3 to 1-7
// and erases 5-7. Take calls it only for numbers not yet held.
void TRecordSequence::MarkHeld(qint64 number) {
    auto next = FHeldRanges.upper_bound(number);
    const bool joinsNext = next != FHeldRanges.end() && next->first == number + 1;
    if (next != FHeldRanges.begin()) {
        auto prev = std::prev(next);
        if (prev->second + 1 == number) {
            prev->second = joinsNext ? next->second : number;
            if (joinsNext)
                FHeldRanges.erase(next);
            return;
        }
    }
    if (joinsNext) {
        const qint64 last = next->second;
        FHeldRanges.erase(next);
        FHeldRanges.emplace(number, last);
    } else {
        FHeldRanges.emplace(number, number);
    }
}

TRecordSequence::TTake TRecordSequence::Take(qint64 number, const QString& reply, bool recovering) {
    // Numbers below 1 are ignored without being counted anywhere.
    if (number < 1)
        return AlreadyHeld;
    if (IsHeld(number)) {
        // In a recovering pass repeats are expected, so they are not recorded as Repeated.
        if (recovering)
            return AlreadyHeld;
        Add(FRepeats, number);
        return Repeated;
    }
    MarkHeld(number);
    ++FHeld;
    FHighest = std::max(FHighest, number);
    if (recovering)
        Add(FRecovered, number);
    FWaiting.emplace(number, reply);
    return Taken;
}

QStringList TRecordSequence::TakeReady() {
    QStringList ready;
    // FWaiting is sorted by number, so records are handed on only while the smallest waiting one
    // is exactly FNext.
    while (!FWaiting.empty() && FWaiting.begin()->first == FNext) {
        ready.append(std::move(FWaiting.begin()->second));
        FWaiting.erase(FWaiting.begin());
        ++FNext;
    }
    return ready;
}

QStringList TRecordSequence::TakeRest() {
    QStringList rest;
    rest.reserve(qsizetype(FWaiting.size()));
    for (auto& [number, reply] : FWaiting) {
        rest.append(std::move(reply));
        // FNext ends just past the last record handed on.
        FNext = number + 1;
    }
    FWaiting.clear();
    return rest;
}

// Example: announced 10, held runs 1-3 and 5-6, giving missing 4 and 7-10. Taking last as the
// larger of announced and highest also covers records beyond the announced count.
QList<TNumberRange> TRecordSequence::Missing() const {
    QList<TNumberRange> missing;
    const qint64 last = std::max(FAnnounced, FHighest);
    qint64 from = 1;
    for (const auto& [first, end] : FHeldRanges) {
        if (first > from)
            missing.append({from, std::min(first - 1, last)});
        from = end + 1;
    }
    if (from <= last)
        missing.append({from, last});
    return missing;
}
