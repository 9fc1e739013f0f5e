// TKalib: the adjustment and service data of the instrument (calibration group GCx/SCx/TCx) without
// widgets: the commands of every read and write, the input checks, the reply table, the backup-battery
// verdict and its automatic re-read.
#pragma once

#include "servicecore.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// The value fields of the adjustment data window.
struct TKalibFields {
    enum TField {
        LastWartungDatum, // the date picker; Text unused, see LastServiceDate()
        LastWartungStunden,
        NextWartungDatum,
        NextWartungStunden,
        Akku,
        AkkuOffset,
        BaroIst,
        BaroOffset,
        AnaOutNegVoltage,
        AnaOutNegIncr,
        AnaOutPosVoltage,
        AnaOutPosIncr,
        RTCVoltage,
        RTCDatum,
        V5,
        V5Offset,
        Strom,
        StromOffset,
        ServoClosed,
        ServoOpen,
        Fan,
        MessJustNegLow, // the four measurement adjustments in the order of their write buttons' tags
        MessJustNegHigh,
        MessJustPosLow,
        MessJustPosHigh,
        FieldCount
    };
};

class TKalib : public TKalibFields, public TFieldCore<TKalibFields::FieldCount> {
public:
    static constexpr int ClientID = 8;
    static constexpr int TagRead = 4;
    static constexpr int TagWrite = 6;
    static constexpr int RTCReReadMs = 3000;
    static constexpr int MessJustLimit = 40;
    static constexpr double AnaOutMaxVolts = 11.0;
    static constexpr double BackupRenewVolts = 2.5;

    enum TVerdict { VerdictHidden, BatteryOk, BatteryRenew };

    // Milliseconds of a steady clock; the default is the program's monotonic clock.
    using TClock = std::function<qint64()>;

    explicit TKalib(TModuleHost& host, TClock clock = {});

    QDate LastServiceDate() const { return FLastServiceDate; }
    // The user picked a date: it is taken and the picker's colour goes back to normal.
    void EditLastServiceDate(const QDate& date);
    // The item chosen in an output's "Ausgang setzen" group (0 "0 V", 1 "5 V", 2 "10 V"; -1 none).
    int OutputItem(int output) const { return FOutputItem[output]; }
    void ChooseOutputItem(int output, int item);
    // The levels last sent for the negative (0) and positive (1) output, in volts.
    double OutputLevel(int output) const { return FOutputLevel[output]; }
    TVerdict Verdict() const { return FVerdict; }
    // Whether an automatic backup-battery re-read is due.
    bool ReReadScheduled() const { return FReReadDue.has_value(); }

    // Reads.
    void ReadLastWartung();
    void ReadNextWartung();
    void ReadAkku();
    void ReadBaro();
    void Read5V();
    void ReadStrom();
    void ReadRTC();
    void ReadStellwerte();
    void ReadAnaOut(int output);
    void ReadMessJust();
    void ReadAll(); // "Aktualisieren"
    void StartRTCCheck();
    void StartTouchAdjustment();

    // Writes; false when the input was refused (nothing sent, the status line says why).
    bool SetLastWartung();
    bool SetNextWartung();
    bool SetAkku();
    bool Set5V();
    bool SetBaro();
    bool SetStrom();
    bool SaveStellwert(TField field); // ServoClosed, ServoOpen or Fan
    bool SetAnaOut(int output);
    bool SetOutputLevel(int output);
    bool SetMessJust(int tag); // 0..3: polarity tag div 2, range tag mod 2

    // Notifications passed on by the window.
    void RXData(int status, int tag, const QString& data);
    void TimerEvent();
    void SetOnOffLine(bool online);

private:
    bool Refuse(TField red, const QString& text);
    qint64 Now() const;

    TClock FClock;
    QDate FLastServiceDate;
    std::array<int, 2> FOutputItem{0, 0};
    std::array<double, 2> FOutputLevel{0, 0};
    TVerdict FVerdict = VerdictHidden;
    std::optional<qint64> FReReadDue; // when the automatic backup-battery read is due
};
