// TDeviceSettings: the widget-free core of the device settings window: the poll, the replies, every set
// command with its checks, and the instrument's ten presets with their editor and files.
#pragma once

#include "duration.h"
#include "modulehost.h"
#include "preset.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

#include <functional>
#include <optional>

// What one reply changed, for the window to show; everything else stays as it is.
struct TDeviceSettingsView {
    struct TAnalogPoint {
        int Point = 0;   // 0 lower, 1 upper
        QString Voltage; // volts, "%.3f" in the user's locale
        int Ions = 0;    // thousands of ions per cm3
        QString Current; // milliamperes, "%.1f" in the user's locale
    };
    std::optional<int> Brightness, TouchVolume, SignalVolume, DateFormat, Language, TimeFormat;
    std::optional<bool> AlarmTone;
    std::optional<QDate> Date;
    std::optional<QTime> Time;
    std::optional<QString> LogInterval; // FormatDuration, automatic form
    std::optional<QString> Baud;
    std::optional<bool> Dhcp;
    std::optional<QString> IpAddress, Gateway, Hostname;
    std::optional<int> PrefixLength, Port;
    std::optional<TAnalogPoint> Analog;
    std::optional<QStringList> Languages; // complete list of the instrument's display languages
    int PresetNumber = 0;                 // 1..10: that preset's row needs redrawing
};

// What the core needs of its window besides the host.
class TDeviceSettingsOwner {
public:
    virtual ~TDeviceSettingsOwner() = default;
    // The window's status line; an empty text clears it.
    virtual void ShowStatus(const QString& text, bool alarm) = 0;
};

// Which duration of a preset an editor field holds.
enum class TPresetDuration { Measuring, Pause, LogInterval, ZeroAdjustInterval };

class TDeviceSettings {
public:
    static constexpr int ClientID = 1;
    static constexpr int TagPoll = 1;
    static constexpr int TagUser = 5;
    static constexpr int TagCommand = 0;
    static constexpr int PollSeconds = 60;
    static constexpr int HostnameLength = 63;
    static constexpr int PasswordLength = 32;
    static constexpr int MinPort = 1024; // the lowest port refused; 1025 is the lowest sent
    static constexpr int MaxPort = 65535;
    static constexpr int MaxIons = 40000;
    // The texts of the fixed selectors, untranslated (N_), and the baud rates.
    static const char* const TimeFormats[2];
    static const char* const DateFormats[2];
    static const QStringList BaudRates;

    TDeviceSettings(TModuleHost& host, TDeviceSettingsOwner& owner);

    // The clock the poll and the clock synchronisation read; the PC's local time unless a test sets one.
    void SetClock(std::function<QDateTime()> clock) { FClock = std::move(clock); }
    QDateTime Now() const { return FClock(); }

    // The next tick polls everything: languages and presets included (show, "Aktualisieren").
    void Restart();
    // Link state; a link coming up restarts the poll. Returns whether the instrument is online.
    void SetOnOffLine(bool online);
    // A tick of the visible window: polls when due and online. True when a full poll emptied the presets.
    bool TimerEvent();
    TDeviceSettingsView RXData(int status, int tag, const QString& data);

    // Changes made by the user (never for values shown from a reply); nothing is sent offline.
    void SendBrightness(int position);
    void SendTouchVolume(int position);
    void SendSignalVolume(int position);
    void SendLanguage(int position);
    void SendTimeFormat(int position);
    void SendDateFormat(int position);
    void SendBaud(const QString& text);
    void SendAlarmTone(bool on);

    void ReadClock();
    void SendClock(const QDate& date, const QTime& time);
    void SyncClock(); // the PC's date, then its time read again

    // The manual logging interval: seconds form, 1 s .. 12 h. The check reports in the status line.
    TDurationResult CheckLogInterval(const QString& text);
    bool SendLogInterval(const QString& text);

    // Each check failure is an alarm in the status line and sends nothing; false then.
    bool SendNetwork(bool dhcp, const QString& ip, const QString& prefix, const QString& gateway);
    bool SendHostname(const QString& name);
    bool SendCommPort(const QString& text);
    bool SendCommPassword(const QString& password, const QString& repeat);
    bool SendFtpPassword(const QString& password, const QString& repeat);

    // Leaving an analog output edit: the coupled value to show, or nothing after an alarm.
    std::optional<QString> CurrentForVoltage(const QString& voltage);
    std::optional<QString> VoltageForCurrent(const QString& current);
    bool CheckIons(const QString& ions);
    // "SSA;point;ions;millivolts", sent online or offline.
    bool SendAnalogPoint(int point, const QString& voltage, const QString& ions);

    // The presets as read from the instrument; entry k is preset k + 1.
    const TPreSetList& Presets() const { return FPresets; }
    bool HasPreset(int index) const;
    // Editor changes go straight into the entry; nothing is sent before SavePreset.
    void SetPresetCycles(int index, int cycles);
    void SetPresetFlag(int index, bool TPreSet::*flag, bool on);
    // Parses a typed duration into the entry: the text to show again, or nothing (entry unchanged).
    std::optional<QString> SetPresetDuration(int index, TPresetDuration which, const QString& text);
    static QString PresetDurationText(const TPreSet& preset, TPresetDuration which);
    bool SavePreset(int index, const QString& name);

    // Export of the loaded presets; a failure is an alarm in the status line.
    bool ExportPresets(const QString& fileName);
    // Sends "SSQ" for every loaded preset whose section the file has and whose values are in range;
    // refused presets go to the system messages. Needs the link; false when nothing could be read.
    bool ImportPresets(const QString& fileName);
    // The import's confirmation question (Yes/No); true on Yes.
    bool ConfirmImport();
    QString ProposedExportName() const;
    QString PresetFolder();

private:
    void Send(const QString& command, int tag);
    void SendIfOnline(const QString& command, int tag);
    void Alarm(const QString& text) { FOwner.ShowStatus(text, true); }
    bool SendPassword(const char* prefix, const QString& password, const QString& repeat);
    std::optional<double> CheckNumber(const QString& text, double max, const char* invalid,
                                      const char* range);
    void ReadLanguage(const QString& data);

    TModuleHost& FHost;
    TDeviceSettingsOwner& FOwner;
    std::function<QDateTime()> FClock;
    QDateTime FNextPoll; // invalid: the next tick performs the full poll
    bool FOnline = false;
    QStringList FLanguages; // filled by "TIL" replies
    TPreSetList FPresets;
};
