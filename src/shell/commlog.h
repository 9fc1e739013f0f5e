// The communication log: every line exchanged with the instrument, written to a Windows-1252 text file.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include <functional>

class TSettingsManager;

// Opens its file lazily at the first line; a failed opening is retried at the next line. Whether lines are
// written at all ("General/Logging") is the caller's decision.
class TCommLog {
public:
    explicit TCommLog(TSettingsManager& settings);
    ~TCommLog();
    TCommLog(const TCommLog&) = delete;
    TCommLog& operator=(const TCommLog&) = delete;

    // The program version text shown in the header line.
    void SetVersionText(const QString& version) { FVersionText = version; }
    // Receives the status text announcing a newly opened file (the main window shows it in its status bar).
    void SetStatusReceiver(std::function<void(const QString&)> receiver) {
        FStatusReceiver = std::move(receiver);
    }
    // Time source of the file name and the time stamps; the local time by default.
    void SetClock(std::function<QDateTime()> clock) { FClock = std::move(clock); }

    // Writes "sender<TAB>hh:nn:ss:zzz<TAB>data"; false when no file could be opened or the write failed.
    bool LogLine(const QString& sender, const QString& data);
    // Writes the closing line and closes the file; the next LogLine starts a new file.
    void LogClose();

    bool IsOpen() const { return FFile.isOpen(); }
    QString FileName() const { return FFile.fileName(); }

    // The data as it is written: CR and LF made visible, the fields and checksum of password frames masked.
    static QString LogText(const QString& data);

private:
    bool Open();
    bool WriteLine(const QString& line);
    QString DateText() const;

    TSettingsManager& FSettings;
    QFile FFile;
    QString FVersionText;
    std::function<void(const QString&)> FStatusReceiver;
    std::function<QDateTime()> FClock;
};
