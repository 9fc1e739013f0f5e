// TMemMon: the memory monitor without widgets: raw byte reads and writes in the instrument's four
// memories ("GHM"/"SHM", reply "THM"), the log of requests with the returned bytes, and its settings.
#pragma once

#include "servicecore.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

// The value fields of the memory monitor window.
struct TMemMonFields {
    enum TField { Adr, Anz, WriteVal, FieldCount };
};

class TMemMon : public TMemMonFields, public TFieldCore<TMemMonFields::FieldCount> {
public:
    static constexpr int ClientID = 7;
    static constexpr int TargetCount = 4;
    static constexpr int FlashPosition = 3;
    static constexpr int MaxCount = 20;

    // What a double click on a row prepared: the button that gets the focus.
    enum TRecall { RecallNone, RecallRead, RecallWrite };

    struct TTarget {
        const char* Name;
        QColor Colour;
    };
    static const std::array<TTarget, TargetCount>& Targets();

    struct TRow {
        int Nr = 0;
        bool Write = false;
        int Position = 0; // target selector position
        int Address = 0;
        int Count = 0;
        QStringList Data; // D1 ... D20 as shown
        // The texts of the columns "Nr.", "R/W", "Speicher", "Adresse", "Anzahl", then the data.
        QStringList Columns() const;
    };

    explicit TMemMon(TModuleHost& host);

    // Requests of the whole run; the next request gets the counter after one more.
    static int OrderCounter();

    int TargetPosition() const { return FPosition; }
    void SetTargetPosition(int position);
    bool Hex() const { return FHex; }
    void SetHex(bool hex) { FHex = hex; }
    const QVector<TRow>& Rows() const { return FRows; }

    // Settings "MemoryMon/..." into the fields (when the window is shown); a stored target above 3 is RAM.
    void LoadSettings();
    // Target position and hex flag into the settings (when the window closes).
    void StoreSettings();

    bool Read();
    bool Write();
    void Clear();
    TRecall RecallRow(int row);

    void RXData(int status, int tag, const QString& data);

private:
    bool Fail(TField field);
    bool Refuse(const QString& text);
    int TargetNumber() const { return FPosition + 1; }

    int FPosition = 0;
    bool FHex = false;
    QVector<TRow> FRows;
};
