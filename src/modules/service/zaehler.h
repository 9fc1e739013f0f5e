// TZaehler: the instrument's production data and counters (counters group GLx/SLx/TLx) without widgets:
// reads, set commands with their checks, the adjustment and event counter lists and the MAC address
// generator.
#pragma once

#include "servicecore.h"

#include <QColor>
#include <QString>
#include <QVector>

#include <array>
#include <optional>

// The value fields of the counters window.
struct TZaehlerFields {
    enum TField { SerNr, MACAddr, BSZ, Perso1, Perso2, Perso3, Perso4, ServoInkr, PreAmpNo, FieldCount };
};

class TZaehler : public TZaehlerFields, public TFieldCore<TZaehlerFields::FieldCount> {
public:
    static constexpr int ClientID = 3;
    static constexpr int SerNrMinLength = 6;
    static constexpr int SerNrMaxLength = 9;
    static constexpr int MACLength = 17;
    static constexpr int PersoMaxLength = 25;
    static constexpr int FirstRunningNumber = 300;
    // The first address of the maker's block, "xx:xx:xx:xx:xx:xx".
    static constexpr const char* MACBaseSetting = "Production/MACBase";

    enum TList { AdjustmentList, EventList }; // lvJC, lvEC

    struct TCounterRow {
        const char* Caption; // msgid
        QString Count;
        QString Date; // "?": changed here, not yet confirmed by the instrument
    };

    explicit TZaehler(TModuleHost& host);

    const QVector<TCounterRow>& Rows(TList list) const { return FRows[list]; }
    // Red above 10, purple from 1 to 10, black otherwise.
    static QColor RowColour(const QString& count);
    // Whether the command buttons are enabled (exactly while online).
    bool ButtonsEnabled() const { return FButtonsEnabled; }

    void ReadCounters(); // "Zähler lesen"
    bool SetSerNr();
    bool SetMACAddr();
    bool SetBSZ();
    bool SetPerso();
    bool SetServoInkr();
    bool SetPreAmpNo();
    void SaveList(TList list);  // "Speichern"
    void ClearList(TList list); // "Nullen"
    // A count typed for a row in the input query; false (and nothing changed) when it is not an integer.
    bool EditRowCount(TList list, int row, const QString& text);
    // Derives eMACAddr from the serial number; false with the reason in the status line.
    bool GenerateMAC();

    // Rows of the adjustment list for a firmware version: 22 from x.y with x > 2 and y > 1, else 20.
    static int AdjustmentRowCount(int major, int minor);
    // The checks and the sum of the generator, without the program around it: the address text or the
    // msgid of the refusal.
    struct TMACResult {
        QString Address;
        const char* Refusal = nullptr;
    };
    static TMACResult MACFromSerial(const QString& serial, quint64 base);
    static std::optional<quint64> ParseMAC(const QString& text);

    void RXData(int status, int tag, const QString& data);
    void SetOnOffLine(bool online);

private:
    bool Refuse(TField field, const QString& text, bool messageBox);
    bool PlainText(TField field);
    void BuildLists();

    std::array<QVector<TCounterRow>, 2> FRows;
    bool FButtonsEnabled = false;
};
