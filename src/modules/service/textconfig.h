// Configuration through text files: the ".qtc" line rules, the ".qkd" template parser, the files and the
// transfer step machine that sends a file line by line or reads the instrument out through a template.
#pragma once

#include "session.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TModuleHost;

// One template line: what to ask and how its reply becomes a set command.
struct T_KONFDATA {
    QString sRequest = QStringLiteral(" "); // the command to send, trimmed
    QString sWrite;                         // set-command prefix of the resulting line
    int iFromTok = 0;                       // first reply field taken (field 1 is the reply code); 0: none
    QString sVal;                           // what the read-out took from the reply
};

// A line of a ".qtc" file is a command unless it is empty or, after leading blanks, begins with "#".
bool IsQtcCommand(const QString& line);

// A line that contains "§TIME§" becomes "SST;hh:mm:ss", else one that contains "§DATE§" becomes
// "SSD;dd.mm.yyyy"; any other line stays as it is.
QString ReplaceDateTime(const QString& line, const QDateTime& now);

// True when the frame can carry command as one line: no control characters, only Windows-1252.
bool IsTransmittable(const QString& command);

// A file's text as lines (CR LF, LF or CR); a line break at the very end opens no further line.
QStringList SplitLines(const QString& text);

struct TTemplateReport {
    bool Error = false; // an error goes to the window's status line, the rest to the system messages
    QString Text;
};

struct TTemplate {
    QList<T_KONFDATA> Records; // one per line, empty and comment lines included
    QList<TTemplateReport> Reports;
};

// Parses template lines ("request@write@from-token", "#" comments, "%" literals); a faulty line is reported
// and keeps what was filled in before the fault.
TTemplate ParseTemplate(const QStringList& lines);

// What the transfer reports to its window.
class TTextConfigView {
public:
    virtual ~TTextConfigView() = default;
    virtual void WindowStatus(const QString& text, bool alarm) = 0;
    // The line list was replaced or a line rewritten by the read-out.
    virtual void LinesChanged() = 0;
    // A line was sent: "%d von %d" and the bar; position 0 empties the counter at a start.
    virtual void ProgressChanged(int position, int total) = 0;
    // A transfer started or ended.
    virtual void RunningChanged() = 0;
};

// A session client of its own, so a front end without windows can drive it.
class TTextConfig : public TSessionClient {
public:
    static constexpr int ClientID = 6;
    enum TMode { SendText, ReadOut };
    enum TFileKind { TextFile, TemplateFile };

    TTextConfig(TModuleHost& host, TTextConfigView& view);

    // Time source of "§DATE§", "§TIME§" and the proposed file names; the local time by default.
    void SetClock(std::function<QDateTime()> clock) { FClock = std::move(clock); }

    const QStringList& Lines() const { return FLines; }
    // The user's edits; a running transfer keeps its own lines.
    void SetLines(const QStringList& lines);
    void Clear();
    int Total() const { return FTotal; }
    const QList<T_KONFDATA>& Records() const { return FRecords; }

    // Loads a file into the line list (a template is parsed too); false with an alarm in the status line.
    bool LoadFile(const QString& fileName, TFileKind kind);
    // Writes the line list, UTF-8 with CR LF; false with an alarm in the status line.
    bool SaveFile(const QString& fileName);
    void SaveCancelled();
    // Folder of the last loaded or saved file, the dialogs' starting point.
    QString ConfigFolder() const;
    // "QT552V3Konfig_" [+ serial number + "_"] + yyyymmddhhnnss + ".qtc".
    QString ProposedFileName(bool withSerial) const;
    // Parses the line list into template records.
    void ParseLines();

    // Starts a transfer; false when the list is empty, one is running, or a line cannot be sent.
    bool Start(TMode mode);
    bool Running() const { return FRunning; }
    TMode Mode() const { return FMode; }

    // The transfer waits by itself while the link is offline.
    void SetOnOffLine(bool) override {}
    void TimerEvent(int interval) override;
    void RXData(int status, int tag, const QString& data) override;

private:
    // The command for line index in the current mode; empty when nothing is sent for it.
    QString CommandAt(int index) const;
    void Finish();

    TModuleHost& FHost;
    TTextConfigView& FView;
    std::function<QDateTime()> FClock;
    QStringList FLines;
    QList<T_KONFDATA> FRecords;
    int FTotal = 0;
    TMode FMode = SendText;
    bool FRunning = false;
    int FPosition = 0;
    int FAwaited = -1;
    bool FReady = true;
    bool FAbort = false;
};
