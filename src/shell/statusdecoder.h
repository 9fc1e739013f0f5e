// The instrument status decoder: turns the replies "TID", "TIN", "TIE", "TIB", "TIS" and "TIO" into updates
// of the status panel and events for the main window, and keeps the instrument's identity for other windows.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

// What one decoding step changes. Unset fields leave the panel as it is.
struct TStatusView {
    std::optional<QString> SerNr;       // panSerNr
    std::optional<QString> SW;          // panSW, the firmware version
    std::optional<QString> Gesamt;      // panGesamt, the total running time
    std::optional<QString> AkkuLabel;   // lblAkku
    std::optional<QString> Akku;        // panAkku, the battery voltage
    std::optional<int> BattPercent;     // gauBatt position
    std::optional<QColor> BattColor;    // gauBatt bar colour
    std::optional<QString> IPAddr;      // panIPAddr
    std::optional<QString> IPAddrHint;  // panIPAddr's hover hint
    std::optional<QString> Temp;        // panTemp
    std::optional<QString> TempUnit;    // lblTempUnit
    std::optional<QString> Feuchte;     // panFeuchte
    std::optional<QString> FeuchteUnit; // lblFeuchteUnit
    std::optional<QString> Druck;       // panDruck
    std::optional<bool> DevStatusShown; // the state label and panDevStatus
    std::optional<QString> DevStatus;   // panDevStatus text
    // An invalid colour stands for the panel's normal colour (background and text).
    std::optional<QColor> DevStatusBack;
    std::optional<QColor> DevStatusFont;
    std::optional<bool> RunLed;       // ledRun lit
    std::optional<bool> AlarmLed;     // ledAlarm shown and lit (true) or hidden (false)
    std::optional<bool> ErrorShown;   // panError
    std::optional<QString> ErrorText; // memError, one alarm text per line

    // Events for the main window.
    bool GoOnline = false;       // a valid "TID" arrived while offline
    bool RefreshCaption = false; // the serial number changed or the panel was reset
    QString AlarmMessage;        // non-empty: report as alarm (the message sink adds "ALARM: ")
    QString InfoMessage;         // non-empty: report as plain information

    // Later values win; events accumulate.
    void Merge(const TStatusView& later);
};

struct TFirmwareVersion {
    int Major = 0;
    int Minor = 0;
    int Patch = 0;
};

class TStatusDecoder {
public:
    static constexpr int StateNeverDrawn = 255;
    static constexpr int ReplyOk = 10;

    explicit TStatusDecoder(bool serviceMode = false) : FServiceMode(serviceMode) {}

    // Only status 10 (a verified reply) is decoded; the tag is not used by the status replies.
    // online tells whether the program is online: a "TID" is decoded only while offline.
    TStatusView DecodeStatusReply(int status, int tag, const QString& text, bool online);

    // The panel as after going offline.
    TStatusView ResetStatusPanel();

    // Draws an operating state unless it is the one drawn last; always shows the state label and panel.
    TStatusView ShowDeviceState(int state);

    // Everything currently shown that depends on the program language (catalogue texts, decimal separator),
    // produced again after a language switch.
    TStatusView Retranslated() const;

    void SetServiceMode(bool on) { FServiceMode = on; }
    // The main window forgets the serial number at every online transition, before asking for it again.
    void ForgetSerialNumber() { FSerialNumber.clear(); }

    TFirmwareVersion Firmware() const { return FFirmware; }
    int LanguageCount() const { return FLanguageCount; }
    QString SerialNumber() const { return FSerialNumber; }
    int OperatingState() const { return FOperatingState; }
    int AlarmCode() const { return FAlarmCode; }
    bool AlarmShown() const { return FAlarmShown; }

    // The texts of an alarm code (1, 2, 3) and of the set bits of the instrument's fault word.
    static QStringList AlarmTexts(int alarmCode, unsigned faultWord);
    // The translated text of an operating state ("Messen"); the number itself for a state without one.
    static QString StateText(int state);

private:
    TStatusView DecodeIdentity(const QString& text);
    TStatusView DecodeSerialNumber(const QString& text);
    TStatusView DecodeClimate(const QString& text);
    TStatusView DecodeBattery(const QString& text);
    TStatusView DecodeState(const QString& text);
    TStatusView DecodeNetwork(const QString& text);
    void DrawState(int state, TStatusView& view) const;
    void DrawVoltage(TStatusView& view) const;
    void DrawBatteryLabel(TStatusView& view) const;
    void DrawNetworkHint(TStatusView& view) const;
    void DrawClimate(TStatusView& view) const;

    struct TNetwork {
        bool Connected = false;
        bool Dhcp = false;
        QString Address = QStringLiteral("???");
        int PrefixLength = 0;
        QString Gateway = QStringLiteral("???");
    };

    bool FServiceMode;
    TFirmwareVersion FFirmware;
    int FLanguageCount = 0;
    QString FSerialNumber;
    int FOperatingState = 0;
    int FLastStateDrawn = StateNeverDrawn;
    int FAlarmCode = 0;
    int FLastAlarmCode = 0;
    bool FAlarmShown = false;
    unsigned FFaultWord = 0; // no status reply delivers the instrument's fault word yet

    // What was last shown from the wire, kept to show it again in another language.
    std::optional<int> FChargeCode;
    std::optional<TNetwork> FNetwork;
    std::optional<QString> FVoltage;
    std::optional<QString> FTemp;
    std::optional<QString> FFeuchte;
    std::optional<QString> FDruck;
    std::optional<int> FErrorCode; // the alarm whose texts the error panel holds
};
