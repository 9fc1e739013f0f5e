// ventrolab-cli's run: the session without windows, the instrument found as the desktop program finds it,
// one command, an exit status.
#pragma once

#include "clioptions.h"
#include "preset.h"
#include "session.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>

class TDataTransfer;
class TSimulatedInstrument;
class TSignalWatcher;

// A client of the session that hands every reply to a function.
class TCliClient : public TSessionClient {
public:
    std::function<void(int status, int tag, const QString& data)> OnReply;
    std::function<void(int interval)> OnTick;
    std::function<void(bool online)> OnOnline;
    void SetOnOffLine(bool online) override {
        if (OnOnline)
            OnOnline(online);
    }
    void TimerEvent(int interval) override {
        if (OnTick)
            OnTick(interval);
    }
    void RXData(int status, int tag, const QString& data) override {
        if (OnReply)
            OnReply(status, tag, data);
    }
};

// A progress bar on stderr while it is a terminal; nothing otherwise.
class TCliProgress {
public:
    explicit TCliProgress(const QString& label);
    ~TCliProgress();
    void Show(qint64 done, qint64 total);
    void Finish();

private:
    QString FLabel;
    bool FTerminal;
    bool FShown = false;
    int FLastPercent = -1;
};

class TCliApp : public QObject, private TSessionView {
    Q_OBJECT
public:
    explicit TCliApp(const TCliOptions& options);
    ~TCliApp() override;

    // Sets everything up, runs the command and returns the exit status.
    int Run();

    TSession& Session() { return *FSession; }
    // Runs the event loop until done() or ms have passed (or a stop was asked for); done()'s last answer.
    bool RunUntil(const std::function<bool()>& done, int ms);
    bool StopRequested() const { return FStopRequested; }
    // The client id the running command talks as; its replies go to Client().
    TCliClient& Client() { return FClient; }
    int ClientID() const { return FClientID; }
    void UseClientID(int id);
    // Sends commands one after the other and collects the replies; false (with the reason in error) when one
    // failed or the time ran out.
    bool Exchange(const QStringList& commands, QStringList& replies, QString& error, int msEach = 8000);

    // How the running command answers questions; the default answers Cancel (or No, Abort).
    std::function<int(const TQuestion&)> Answer;

    static void Error(const QString& text);
    static void Out(const QString& text);

private:
    // TSessionView
    void ShowMessageLine(const QString& text, const QColor& colour) override;
    void ShowInfo(const QString& text) override;
    void ShowAlarmMessage(const QString& text, bool alarm) override;
    int Ask(const TQuestion& question) override;

    int Connect();
    int RunCommand();
    int CmdStatus();
    int CmdPresetsExport();
    int CmdPresetsImport();
    int CmdConfig();
    int CmdErrors();
    int CmdFiles();
    int CmdDownload(bool spreadsheet);
    int CmdDelete();
    int CmdFirmware();
    // The ten presets as the instrument holds them; false after saying why.
    bool ReadPresets(TPreSetList& presets);
    // Registers core as the client of id for the running command.
    void UseClient(int id, TSessionClient& core);
    // The measurement data core as the running command's client, told whether the instrument is online.
    void UseTransfer(TDataTransfer& transfer);
    // Reads the instrument's directory; false after saying it could not be read.
    bool LoadDirectory(TDataTransfer& transfer);

    TCliOptions FOptions;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TSimulatedInstrument> FSimulator;
    std::unique_ptr<TSignalWatcher> FSignals;
    TCliClient FClient;
    int FClientID = 1;
    bool FStopRequested = false;
};
