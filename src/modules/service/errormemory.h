// The instrument's error memory: the "TIF" entry decoder, the read sequence, the export into the system
// messages and the clearing.
#pragma once

#include "session.h"

#include <QColor>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

class TModuleHost;

// One table row: the caption (entry number), the class icon (-1: none) and the further columns.
struct TErrMemRow {
    enum TColumn { DateTime, Event, Source, OperatingTime, Info, ColumnCount };
    QString Caption;
    int ImageIndex = -1;
    QStringList Columns; // ColumnCount texts
};

// The row of a "TIF" reply; nothing for entry 65535 and for a reply whose fields 3 to 10 are missing or
// malformed. Dates, times and volts follow locale.
std::optional<TErrMemRow> DecodeErrMemEntry(const QString& reply, const QLocale& locale);

// The table's column captions in the current language: "Nr." and the TErrMemRow columns.
QStringList ErrMemColumnCaptions();

// Export colour of an entry class: 0 green, 1 red, 2 amber, any other black.
QColor ErrMemClassColour(int entryClass);
// One entry as the export writes it: caption; class; the columns, joined by "; ".
QString ErrMemExportLine(const TErrMemRow& row);

// What the error memory reports to its window.
class TErrorMemoryView {
public:
    virtual ~TErrorMemoryView() = default;
    virtual void RowsCleared() = 0;
    virtual void RowAdded(const TErrMemRow& row) = 0;
    // The export is in the system messages: bring them to the front.
    virtual void ShowSystemMessages() = 0;
};

// A session client of its own, so a front end without windows can drive it.
class TErrorMemory : public TSessionClient {
public:
    static constexpr int ClientID = 10;
    static constexpr int MaxEntriesRead = 129;

    TErrorMemory(TModuleHost& host, TErrorMemoryView& view);

    void SetLocale(const QLocale& locale) { FLocale = locale; }

    // Nothing is requested until the next "TII" reply.
    void ResetReadState();
    // Empties the table and asks for the highest entry number.
    void Read();
    // Asks the user and, on Yes, clears the instrument's error memory.
    void ClearAll();
    // Posts the table into the system messages, one coloured line per entry, between markers.
    void Export();

    void SetOnOffLine(bool) override {}
    void TimerEvent(int interval) override;
    void RXData(int status, int tag, const QString& data) override;

    const QList<TErrMemRow>& Rows() const { return FRows; }
    // The entry numbers still to be requested: next down to lowest.
    qint64 NextEntry() const { return FNext; }
    qint64 LowestEntry() const { return FLowest; }

private:
    TModuleHost& FHost;
    TErrorMemoryView& FView;
    QLocale FLocale;
    QList<TErrMemRow> FRows;
    qint64 FNext = -1;
    qint64 FLowest = 0;
};
