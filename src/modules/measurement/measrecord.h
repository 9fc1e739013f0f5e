// Measurement records of the instrument's files: the field table (TToken, TFieldType), the user's choice of
// exported fields and the decoder that turns one "TDR" reply into one ";"-separated export line.
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

enum TFieldType { ftText, ftDezi, ftZenti, ftCustom, ftPercent, ftBool, ftTempunit, ftBaro, ftDeziKelvin };

// One entry of the field table: which reply field it reads, how it is converted, which selection entry
// switches its column on, and which flag it sets or is gated by.
struct TToken {
    bool bOutput = false;
    std::int32_t iCheck = -1; // selection entry, -1 for none
    std::int32_t iToken = 0;  // field of the "TDR" reply (field 1 is the reply code)
    bool* ptr = nullptr;      // receives an ftBool or ftTempunit field
    TFieldType fieldType = ftText;
    bool* ptrCheck = nullptr; // gate: the value is exported only while it is true
};

// The selection list "Exportierte Felder": 14 entries, persisted as "Export/FieldEnabled00" to "13".
inline constexpr int MeasureFieldCount = 14;
using TFieldSelection = std::array<bool, MeasureFieldCount>;
// The German captions of the selection entries (msgids; translate where shown).
extern const std::array<const char*, MeasureFieldCount> MeasureFieldNames;
// The settings path of selection entry i.
QString MeasureFieldSetting(int i);

inline constexpr int FieldTableSize = 17;

// Decodes the records of one file walk. Holds the climate and pressure flags the table's pointers refer
// to, so it is neither copied nor moved.
class TRecordDecoder {
public:
    TRecordDecoder();
    TRecordDecoder(const TRecordDecoder&) = delete;
    TRecordDecoder& operator=(const TRecordDecoder&) = delete;

    // Fills the field table anew and clears both flags; done before each export.
    void Rebuild();
    void SetSelection(const TFieldSelection& selection) { FSelection = selection; }
    const TFieldSelection& Selection() const { return FSelection; }
    bool AnySelected() const;
    // While a spreadsheet export is open the pressure becomes two columns: value / 10 and value / 100.
    void SetSecondPressureColumn(bool on) { FSecondPressure = on; }
    bool SecondPressureColumn() const { return FSecondPressure; }

    // A reply is a header record (column identifiers instead of values) when "Date" occurs in it.
    static bool IsHeaderRecord(QStringView reply);
    // The export line of one "TDR" reply with a record marker >= 1 (the reply as received, ending in the
    // separator before the checksum). header, if given, tells whether it was a header record.
    QString Decode(QStringView reply, bool* header = nullptr);

    const std::array<TToken, FieldTableSize>& Table() const { return FTable; }
    bool ClimateFlag() const { return FClimate; }
    bool PressureFlag() const { return FPressure; }
    // "°C" or "°F" as the last data record gave it (field 15); empty before any. The column is never
    // exported, but a spreadsheet labels its temperature axis with it.
    QString TemperatureUnit() const { return FTemperatureUnit; }

private:
    QString Convert(const TToken& token, QStringView text);

    std::array<TToken, FieldTableSize> FTable{};
    TFieldSelection FSelection{};
    bool FClimate = false;
    bool FPressure = false;
    bool FSecondPressure = false;
    QString FTemperatureUnit;
};
