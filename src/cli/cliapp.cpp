/*
 * Runs one command-line operation against the instrument and turns its outcome into an exit code.
 * Run creates the session, with this object as its view, and a signal watcher. Connect reads the
 * configuration, picks the language, optionally starts the simulated instrument and waits for a
 * connected, online instrument. RunCommand then dispatches to one Cmd method. Each command binds a
 * core object (text configuration, error memory, data transfer, firmware update) as the session's
 * client through UseClient and drives it by spinning the event loop in RunUntil until a condition
 * holds, a signal arrives or a timeout passes. Failures and progress bars go to stderr, results to
 * stdout.
 */
#include "cliapp.h"

#include "datatransfer.h"
#include "discovery.h"
#include "errormemory.h"
#include "firmwarehost.h"
#include "firmwareupdate.h"
#include "framing.h"
#include "inifile.h"
#include "language.h"
#include "preset.h"
#include "presetfile.h"
#include "settingsmanager.h"
#include "signalwatcher.h"
#include "simulatedinstrument.h"
#include "spreadsheetexport.h"
#include "startup.h"
#include "statusdecoder.h"
#include "textconfig.h"
#include "translate.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {
// Connect uses this twice, each time in full: once to find the device named by --device, once to
// reach the connected state.
constexpr int kFindMs = 5000;
// Then how long the connected instrument gets to come online.
constexpr int kOnlineMs = 8000;

// Returns one ';'-separated field of a reply, counting from 1 with the reply's tag as field 1: for
// "TIS;00:01:05;3;0;" field 2 is "00:01:05" and field 3 is "3".
QString Field(const QString& reply, int index) {
    QString value;
    int i = index;
    GetField(reply, QStringLiteral(";"), value, i);
    return value;
}

// One "key: value" line per item of the instrument's status, from the replies to GID, GIN, GIS, GIB, GIE,
// GIO.
QStringList StatusLines(const QStringList& r) {
    // r must hold at least six replies in the order GID, GIN, GIS, GIB, GIE, GIO, which is the
    // order CmdStatus sends them.
    const QString& tid = r[0];
    const QString& tin = r[1];
    const QString& tis = r[2];
    const QString& tib = r[3];
    const QString& tie = r[4];
    const QString& tio = r[5];
    bool ok = false;
    QStringList lines;
    lines << QStringLiteral("serial: ") + Field(tin, 2);
    lines << QStringLiteral("firmware: ") + Field(tid, 3);
    // An unparsable state leaves the line empty instead of showing the text for state 0.
    const int state = Field(tis, 3).toInt(&ok);
    lines << QStringLiteral("state: ") + (ok ? TStatusDecoder::StateText(state) : QString());
    lines << QStringLiteral("running time: ") + Field(tis, 2);
    // Voltage is field 2 and percent field 5, so "TIB;3.71;0;1;80;..." gives "3.71 V, 80 %".
    QString battery = Field(tib, 2);
    if (!battery.isEmpty())
        battery += QStringLiteral(" V");
    if (const QString percent = Field(tib, 5); !percent.isEmpty())
        battery += QStringLiteral(", ") + percent + QStringLiteral(" %");
    lines << QStringLiteral("battery: ") + battery;
    // The climate mode decides which fields are meaningful: below 2 a temperature is present, and
    // at 0 a humidity as well; an unparsable mode shows neither.
    const int mode = Field(tie, 2).toInt(&ok);
    const bool temperature = ok && mode < 2;
    const bool humidity = ok && mode == 0;
    lines << QStringLiteral("temperature: ") +
                 (temperature ? (Field(tie, 3) + QLatin1Char(' ') + Field(tie, 4)).trimmed() : QString());
    lines << QStringLiteral("humidity: ") +
                 (humidity ? (Field(tie, 5) + QLatin1Char(' ') + Field(tie, 6)).trimmed() : QString());
    // The pressure in field 8 is shown only when the flag in field 7 is positive, always with mbar
    // as its unit.
    const int pressureFlag = Field(tie, 7).toInt(&ok);
    lines << QStringLiteral("pressure: ") +
                 (ok && pressureFlag > 0 ? Field(tie, 8) + QStringLiteral(" mbar") : QString());
    // The alarm code in field 4 is decoded into texts only when it is positive; 0 or an unparsable
    // field shows "-".
    const int alarm = Field(tis, 4).toInt(&ok);
    lines << QStringLiteral("alarm: ") +
                 (ok && alarm > 0 ? TStatusDecoder::AlarmTexts(alarm, 0).join(QStringLiteral(", "))
                                  : QStringLiteral("-"));
    // These two fields are not checked for a parse failure: an empty or non-numeric field gives 0,
    // which reads as not connected and statically configured.
    const bool connected = Field(tio, 2).toInt() != 0;
    const bool dhcp = Field(tio, 3).toInt() != 0;
    QStringList network{connected ? _("Verbunden") : _("Nicht verbunden"),
                        dhcp ? _("DHCP aktiv") : _("Statisch konfiguriert")};
    if (const QString address = Field(tio, 4).trimmed(); !address.isEmpty())
        network << address + QLatin1Char('/') + Field(tio, 5).trimmed();
    if (const QString gateway = Field(tio, 6).trimmed(); !gateway.isEmpty())
        network << QStringLiteral("Gateway ") + gateway;
    lines << QStringLiteral("network: ") + network.join(QStringLiteral(", "));
    return lines;
}
} // namespace

// --- TCliProgress ---

TCliProgress::TCliProgress(const QString& label) : FLabel(label), FTerminal(isatty(STDERR_FILENO) != 0) {}

// Ends a bar that is still shown with a newline, so later output starts on its own line.
TCliProgress::~TCliProgress() {
    Finish();
}

// Draws only when stderr is a terminal and total is positive, and only when the whole percent
// changes, so frequent calls do not flood the terminal. Example: done 150 of total 400 gives 37 %
// and 37 * 30 / 100 = 11 filled cells.
void TCliProgress::Show(qint64 done, qint64 total) {
    if (!FTerminal || total <= 0)
        return;
    const int percent = int(std::clamp<qint64>(done * 100 / total, 0, 100));
    if (percent == FLastPercent)
        return;
    FLastPercent = percent;
    constexpr int kWidth = 30;
    const int filled = percent * kWidth / 100;
    const QByteArray bar = QByteArray(filled, '#') + QByteArray(kWidth - filled, '-');
    // The leading '\r' returns to the start of the line, so each draw overwrites the previous bar.
    std::fprintf(stderr, "\r%s [%s] %3d%%", qPrintable(FLabel), bar.constData(), percent);
    std::fflush(stderr);
    FShown = true;
}

// Writes the newline once after a shown bar; later calls, or calls when nothing was drawn, do
// nothing.
void TCliProgress::Finish() {
    if (FShown) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
        FShown = false;
    }
}

// --- TCliApp ---

TCliApp::TCliApp(const TCliOptions& options) : FOptions(options) {
    // Default answer to the cores' questions: the first offered button of Cancel, No, Abort and
    // Ok, in that order, or Cancel when none of them is offered, so this answer is never Yes.
    Answer = [](const TQuestion& q) {
        for (int b : {TQuestion::Cancel, TQuestion::No, TQuestion::Abort, TQuestion::Ok})
            if (q.Buttons & b)
                return b;
        return int(TQuestion::Cancel);
    };
}

// Both pointers are null when Run returned for --help; the session is stopped before the simulated
// instrument.
TCliApp::~TCliApp() {
    if (FSession)
        FSession->Stop();
    if (FSimulator)
        FSimulator->Stop();
}

// Prefixed with the program name and flushed at once, so it appears in order with progress bars
// written to the same stream.
void TCliApp::Error(const QString& text) {
    std::fprintf(stderr, "ventrolab-cli: %s\n", qPrintable(text));
    std::fflush(stderr);
}

// Results only, encoded as UTF-8 and flushed per line, so a reading pipe sees each line as soon as
// it is written.
void TCliApp::Out(const QString& text) {
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

void TCliApp::ShowMessageLine(const QString& text, const QColor& colour) {
    // Reports in red are failures a script's user must see; the rest is the desktop program's chatter.
    if (!text.isEmpty() && colour == QColor(Qt::red))
        Error(text);
}

// Informational messages are dropped.
void TCliApp::ShowInfo(const QString&) {}

void TCliApp::ShowAlarmMessage(const QString& text, bool alarm) {
    if (alarm && !text.isEmpty())
        Error(QStringLiteral("ALARM: ") + text);
}

// Delegates to the replaceable Answer function, which CmdDelete switches to confirming.
int TCliApp::Ask(const TQuestion& question) {
    return Answer(question);
}

// Spins a local event loop in 10 ms slices, so session I/O and timers keep running, until done
// holds, a signal has set FStopRequested, or ms have passed. The result is done() evaluated once
// more, so a condition met right at the deadline still counts as success.
bool TCliApp::RunUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    while (!done() && !FStopRequested && t.elapsed() < ms) {
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Moves the single active client slot: the previous id is detached and marked closed, then id is
// bound to core and marked open. core must stay alive as long as it is the session's client.
void TCliApp::UseClient(int id, TSessionClient& core) {
    FSession->SetClient(FClientID, nullptr);
    FSession->Clients()[FClientID].isOpen = false;
    FClientID = id;
    FSession->SetClient(id, &core);
    FSession->Clients()[id].isOpen = true;
}

// Same as UseClient, but binds id to this object's own FClient, through which Exchange receives
// its replies.
void TCliApp::UseClientID(int id) {
    FSession->SetClient(FClientID, nullptr);
    FSession->Clients()[FClientID].isOpen = false;
    FClientID = id;
    FSession->SetClient(id, &FClient);
    FSession->Clients()[id].isOpen = true;
}

// Sends the commands one at a time, each tagged with its index, and waits up to msEach for the
// reply with that tag before sending the next; replies with other tags are ignored. Only status 10
// counts as an answer. The first failure stops the sequence, and replies keeps the answers
// received so far.
bool TCliApp::Exchange(const QStringList& commands, QStringList& replies, QString& error, int msEach) {
    replies.clear();
    for (int i = 0; i < commands.size(); ++i) {
        bool done = false;
        int status = 0;
        QString reply;
        FClient.OnReply = [&](int s, int tag, const QString& data) {
            if (tag != i)
                return;
            status = s;
            reply = data;
            done = true;
        };
        FSession->SendCommand(FClientID, commands[i], i);
        const bool answered = RunUntil([&] { return done; }, msEach);
        // Cleared before the iteration ends, because the handler refers to this iteration's local
        // variables.
        FClient.OnReply = nullptr;
        if (!answered || status != 10) {
            // Reported as "stopped" when a signal cut the wait short.
            error = StopRequested() ? QStringLiteral("stopped")
                                    : QStringLiteral("the instrument did not answer \"%1\"").arg(commands[i]);
            return false;
        }
        replies << reply;
    }
    return true;
}

// Help needs no instrument, so it returns before any session exists.
int TCliApp::Run() {
    if (FOptions.Help) {
        Out(CliUsage().trimmed());
        return ExitDone;
    }
    FSession = std::make_unique<TSession>(static_cast<TSessionView&>(*this), false);
    FSignals = std::make_unique<TSignalWatcher>();
    // The signal only sets the flag; RunUntil and the commands check it and end their waits early.
    connect(FSignals.get(), &TSignalWatcher::terminateRequested, this, [this] { FStopRequested = true; });
    const int connected = Connect();
    if (connected != ExitDone)
        return connected;
    // Binds FClient to the current client id before the command runs.
    UseClientID(FClientID);
    return RunCommand();
}

// Returns ExitDone once an instrument is connected and online; otherwise it returns the exit code
// to end with, after printing the reason.
int TCliApp::Connect() {
    const QString programDir = QCoreApplication::applicationDirPath();
    TSettingsManager& settings = FSession->Settings();
    // The same file rules as the desktop program; read only: the command-line program never writes it.
    const QString ini = ChooseIniFile(FOptions.IniFile, QDir::currentPath());
    QString error;
    // A missing file is not an error; an unreadable one is reported, and the run continues with
    // the settings as they are.
    if (QFileInfo::exists(ini) && !settings.ReadFromFile(ini, error))
        Error(QStringLiteral("configuration %1 not read: %2").arg(ini, error));
    TLanguage::Instance().Setup(programDir);
    // Without --language the saved program language index decides; "en" selects en_US and any
    // other value selects de_DE.
    const QString language =
        FOptions.Language.isEmpty()
            ? TLanguage::LanguageNameForIndex(settings.GetInt(QStringLiteral("General/ProgLang")))
            : (FOptions.Language == QLatin1String("en") ? QStringLiteral("en_US") : QStringLiteral("de_DE"));
    TLanguage::Instance().SwitchTo(language);

    // Started before the session, so it is already running when the session begins searching.
    if (FOptions.Simulate) {
        FSimulator = std::make_unique<TSimulatedInstrument>();
        if (!FSimulator->Start(programDir, error)) {
            Error(QStringLiteral("the simulated instrument could not be started: ") + error);
            return ExitFailed;
        }
    }
    FSession->Start();
    FSession->ApplyConnectionSettings(true);
    // The USB ids from the configuration restrict the device search used for --device.
    const int vid = settings.GetInt(QStringLiteral("Connection/Main/USB_VID"));
    const int pid = settings.GetInt(QStringLiteral("Connection/Main/USB_PID"));
    // --device matches a serial number, a full port path or just the port's file name; the device
    // list is polled again in every slice until one matches or kFindMs passes.
    if (!FOptions.Device.isEmpty()) {
        TUSBDev chosen;
        RunUntil(
            [&] {
                for (const TUSBDev& d : FindUsbSerialDevices(vid, pid))
                    if (d.serialNo == FOptions.Device || d.comPort == FOptions.Device ||
                        QFileInfo(d.comPort).fileName() == FOptions.Device) {
                        chosen = d;
                        return true;
                    }
                return false;
            },
            kFindMs);
        // An empty port means no device matched within the wait.
        if (chosen.comPort.isEmpty()) {
            Error(QStringLiteral("no instrument %1 found").arg(FOptions.Device));
            return ExitNoInstrument;
        }
        FSession->ChooseDevice(chosen);
    }
    // Without --device the supervisor chooses the instrument itself; in either case it must reach
    // the connected state within kFindMs.
    if (!RunUntil([&] { return FSession->Supervisor().State() == TConnectionSupervisor::ssConnected; },
                  kFindMs)) {
        // A signal ends the run with a plain failure, without the no-instrument message or exit
        // code.
        if (FStopRequested)
            return ExitFailed;
        Error(QStringLiteral("no instrument found"));
        return ExitNoInstrument;
    }
    if (!RunUntil([&] { return FSession->IsOnline(); }, kOnlineMs)) {
        Error(QStringLiteral("the instrument at %1 does not answer")
                  .arg(FSession->Supervisor().Current().comPort));
        return ExitFailed;
    }
    return ExitDone;
}

// Dispatches on the command name; for "presets" any sub-command other than "export" imports. An
// unknown name fails with ExitFailed.
int TCliApp::RunCommand() {
    const QString& c = FOptions.Command;
    if (c == QLatin1String("status"))
        return CmdStatus();
    if (c == QLatin1String("presets"))
        return FOptions.SubCommand == QLatin1String("export") ? CmdPresetsExport() : CmdPresetsImport();
    if (c == QLatin1String("config"))
        return CmdConfig();
    if (c == QLatin1String("errors"))
        return CmdErrors();
    if (c == QLatin1String("files"))
        return CmdFiles();
    if (c == QLatin1String("download"))
        return CmdDownload(false);
    if (c == QLatin1String("spreadsheet"))
        return CmdDownload(true);
    if (c == QLatin1String("delete"))
        return CmdDelete();
    if (c == QLatin1String("firmware"))
        return CmdFirmware();
    Error(QStringLiteral("%1 is not available in this build").arg(c));
    return ExitFailed;
}

// Sends the six status requests in the order StatusLines expects; any failure prints the reason,
// and no status lines are written.
int TCliApp::CmdStatus() {
    QStringList replies;
    QString error;
    if (!Exchange({QStringLiteral("GID"), QStringLiteral("GIN"), QStringLiteral("GIS"), QStringLiteral("GIB"),
                   QStringLiteral("GIE"), QStringLiteral("GIO")},
                  replies, error)) {
        Error(error);
        return ExitFailed;
    }
    for (const QString& line : StatusLines(replies))
        Out(line);
    return ExitDone;
}

namespace {
// Requests for presets 1 to PresetCount, in that order.
QStringList PresetRequests() {
    QStringList commands;
    for (int n = 1; n <= PresetCount; ++n)
        commands << PresetRequest(n);
    return commands;
}
} // namespace

// All replies are collected before any is applied, so a failed exchange leaves presets untouched.
bool TCliApp::ReadPresets(TPreSetList& presets) {
    QStringList replies;
    QString error;
    if (!Exchange(PresetRequests(), replies, error)) {
        Error(error);
        return false;
    }
    for (const QString& reply : replies)
        ApplyPresetReply(reply, presets);
    return true;
}

int TCliApp::CmdPresetsExport() {
    // Preset traffic runs through client id 1.
    UseClientID(1);
    TPreSetList presets;
    if (!ReadPresets(presets))
        return ExitFailed;
    QString error;
    // Names must hold at least one entry, the file to write.
    if (!ExportPresetFile(FOptions.Names.first(), presets, error)) {
        Error(QStringLiteral("%1 not written: %2").arg(FOptions.Names.first(), error));
        return ExitFailed;
    }
    return ExitDone;
}

// The file is read before any instrument traffic, so a bad file fails early. The current presets
// are then read, and PlanPresetImport derives the commands to send and the alarms from both.
int TCliApp::CmdPresetsImport() {
    UseClientID(1);
    TMemIniFile ini;
    QString error;
    if (!ReadPresetFile(FOptions.Names.first(), ini, error)) {
        Error(QStringLiteral("%1 not read: %2").arg(FOptions.Names.first(), error));
        return ExitFailed;
    }
    TPreSetList loaded;
    if (!ReadPresets(loaded))
        return ExitFailed;
    QStringList replies;
    const TPresetImport plan = PlanPresetImport(ini, loaded);
    // Each alarm is printed on one line with its CRLF line breaks replaced by spaces. The commands
    // are still sent, but any alarm makes the exit code a failure.
    for (const QString& alarm : plan.Alarms)
        Error(QString(alarm).replace(QLatin1String("\r\n"), QLatin1String(" ")));
    if (!Exchange(plan.Commands, replies, error)) {
        Error(error);
        return ExitFailed;
    }
    return plan.Alarms.isEmpty() ? ExitDone : ExitFailed;
}

namespace {
// The text configuration's reports: alarms to stderr, the line count to the progress bar.
class TCliTextConfigView : public TTextConfigView {
public:
    TCliProgress Progress{QStringLiteral("config")};
    bool Failed = false;
    // Only alarms are reported: the bar is closed first so the message starts on a fresh line, and
    // Failed makes the run fail after the configuration has ended.
    void WindowStatus(const QString& text, bool alarm) override {
        if (alarm) {
            Progress.Finish();
            TCliApp::Error(text);
            Failed = true;
        }
    }
    void LinesChanged() override {}
    void ProgressChanged(int position, int total) override { Progress.Show(position, total); }
    void RunningChanged() override {}
};

// No display is needed; the rows are taken from the memory after the read.
class TCliErrorMemoryView : public TErrorMemoryView {
public:
    void RowsCleared() override {}
    void RowAdded(const TErrMemRow&) override {}
    void ShowSystemMessages() override {}
};

// Counts the replies of an error memory read, so the command knows when the read is complete: the highest
// entry number first ("TII"), then one reply per entry from there down to the lowest entry read.
class TErrorReadCounter : public TSessionClient {
public:
    explicit TErrorReadCounter(TErrorMemory& memory) : FMemory(memory) {}
    int Replies = 0;
    // Stays -1 until the TII reply shows how many replies to expect.
    int Expected = -1;
    int Failed = 0;
    bool Complete() const { return Expected >= 0 && Replies >= Expected; }
    // Forwards online state and timer ticks, so the memory runs as if it were the client itself.
    void SetOnOffLine(bool online) override { FMemory.SetOnOffLine(online); }
    void TimerEvent(int interval) override { FMemory.TimerEvent(interval); }
    // Every reply counts, failed ones included, so a failure cannot leave the wait running until
    // its timeout.
    void RXData(int status, int tag, const QString& data) override {
        ++Replies;
        if (status != 10)
            ++Failed;
        FMemory.RXData(status, tag, data);
        // One reply for TII itself plus one per entry from NextEntry down to LowestEntry:
        // NextEntry 12 and LowestEntry 5 expect 1 + 8 = 9 replies.
        if (data.startsWith(QLatin1String("TII")) && Expected < 0)
            Expected = 1 + int(FMemory.NextEntry() - FMemory.LowestEntry() + 1);
    }

private:
    TErrorMemory& FMemory;
};
} // namespace

// "send" uploads a text file; otherwise a template is loaded and parsed, the instrument is read
// out, and the result is saved to FOptions.Output.
int TCliApp::CmdConfig() {
    TCliTextConfigView view;
    TTextConfig config(*FSession, view);
    UseClient(TTextConfig::ClientID, config);
    const bool send = FOptions.SubCommand == QLatin1String("send");
    if (!config.LoadFile(FOptions.Names.first(), send ? TTextConfig::TextFile : TTextConfig::TemplateFile))
        return ExitFailed;
    if (!send)
        config.ParseLines();
    if (!config.Start(send ? TTextConfig::SendText : TTextConfig::ReadOut))
        return ExitFailed;
    // Waits until the configuration finishes or the instrument goes offline, for at most a day; a
    // signal ends the wait early.
    RunUntil([&] { return !config.Running() || !FSession->IsOnline(); }, 24 * 3600 * 1000);
    view.Progress.Finish();
    // Still running means the wait ended before the configuration did.
    if (config.Running()) {
        Error(StopRequested() ? QStringLiteral("stopped") : QStringLiteral("the instrument went offline"));
        return ExitFailed;
    }
    if (view.Failed)
        return ExitFailed;
    if (!send && !config.SaveFile(FOptions.Output))
        return ExitFailed;
    return ExitDone;
}

// Read runs asynchronously, and the counter decides when it is complete; the first failed reply
// ends the wait, and up to ten minutes are allowed.
int TCliApp::CmdErrors() {
    TCliErrorMemoryView view;
    TErrorMemory memory(*FSession, view);
    TErrorReadCounter counter(memory);
    UseClient(TErrorMemory::ClientID, counter);
    memory.Read();
    RunUntil([&] { return counter.Complete() || counter.Failed > 0; }, 600000);
    if (!counter.Complete() || counter.Failed > 0) {
        Error(StopRequested() ? QStringLiteral("stopped")
                              : QStringLiteral("the error memory could not be read"));
        return ExitFailed;
    }
    // One line per entry, in the same line format as the error memory export.
    for (const TErrMemRow& row : memory.Rows())
        Out(ErrMemExportLine(row));
    return ExitDone;
}

namespace {
// The measurement data core's reports for the command line: alarms to stderr, the record count to the
// progress bar, the save dialog answered with the chosen output file.
class TCliTransferClient : public TDataTransferClient {
public:
    // Set by CmdDownload before the walk starts.
    QString OutputFile;
    TCliProgress Progress{QStringLiteral("download")};
    bool Saved = false;
    void ShowStatus(const QString& text, bool alarm) override {
        if (alarm) {
            Progress.Finish();
            TCliApp::Error(text);
        }
    }
    // Answers the save dialog with OutputFile without asking; Saved records that the core reached
    // the saving step, which CmdDownload requires for success.
    std::optional<QString> ChooseSaveFile(const TSaveRequest&) override {
        Saved = true;
        return OutputFile;
    }
    void DirectoryCleared() override {}
    void DirectoryEntryAdded(const TDirEntry&) override {}
    void DirectoryWalkEnded(bool) override {}
    void StateChanged() override {}
    void ProgressChanged(qint64 value, qint64 maximum) override { Progress.Show(value, maximum); }
};

// The measurement data core of one command with its reports.
struct TCliTransfer {
    TCliTransferClient Client;
    TDataTransfer Transfer;
    // Client is declared first, so it already exists when Transfer is built with it and is
    // destroyed after Transfer.
    explicit TCliTransfer(TSession& session) : Transfer(session, Client) {}
};

// "--fields": selection indices 0-13 or captions (German or in the program language), comma-separated.
std::optional<TFieldSelection> ParseFields(const QString& list, QString& error) {
    TFieldSelection selection{};
    for (const QString& item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString wanted = item.trimmed();
        bool ok = false;
        const int index = wanted.toInt(&ok);
        if (ok && index >= 0 && index < MeasureFieldCount) {
            selection[size_t(index)] = true;
            continue;
        }
        int found = -1;
        for (int i = 0; i < MeasureFieldCount && found < 0; ++i)
            if (wanted.compare(QString::fromUtf8(MeasureFieldNames[size_t(i)]), Qt::CaseInsensitive) == 0 ||
                wanted.compare(_(MeasureFieldNames[size_t(i)]), Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0) {
            error = QStringLiteral("unknown field \"%1\" (0-13 or a caption)").arg(wanted);
            return std::nullopt;
        }
        selection[size_t(found)] = true;
    }
    return selection;
}
} // namespace

// Binds the transfer core as client and gives it the current online state at once, because the
// connection came up before it was bound.
void TCliApp::UseTransfer(TDataTransfer& transfer) {
    UseClient(TDataTransfer::ClientId, transfer);
    transfer.SetOnOffLine(FSession->IsOnline());
}

// Waits up to ten minutes while the directory is being read; any end state other than finished
// counts as a failure.
bool TCliApp::LoadDirectory(TDataTransfer& transfer) {
    transfer.LoadDirectory();
    RunUntil([&] { return transfer.DirectoryState() != TDataTransfer::wsReading; }, 600000);
    if (transfer.DirectoryState() == TDataTransfer::wsFinished)
        return true;
    Error(QStringLiteral("the file list could not be read"));
    return false;
}

// One line per file: name, records, size and date, separated by ';'.
int TCliApp::CmdFiles() {
    TCliTransfer t(*FSession);
    TDataTransfer& transfer = t.Transfer;
    UseTransfer(transfer);
    if (!LoadDirectory(transfer))
        return ExitFailed;
    for (const TDirEntry& e : transfer.Entries())
        Out(QStringList{e.Name, e.Records, e.Size, e.Date}.join(QLatin1Char(';')));
    return ExitDone;
}

int TCliApp::CmdDownload(bool spreadsheet) {
    TCliTransfer t(*FSession);
    TDataTransfer& transfer = t.Transfer;
    UseTransfer(transfer);
    TCliTransferClient& client = t.Client;
    // Starts from the saved field selection; --fields replaces it, and an unparsable list is a
    // usage error.
    transfer.LoadFieldSelection();
    if (FOptions.Fields) {
        QString error;
        const auto selection = ParseFields(*FOptions.Fields, error);
        if (!selection) {
            Error(error);
            return ExitUsage;
        }
        transfer.Decoder().SetSelection(*selection);
    }
    if (!LoadDirectory(transfer))
        return ExitFailed;
    const QString name = FOptions.Names.first();
    // Every directory entry with exactly this name is exported.
    QList<TDirEntry> selected;
    for (const TDirEntry& e : transfer.Entries())
        if (e.Name == name)
            selected << e;
    if (selected.isEmpty()) {
        Error(QStringLiteral("no measurement file %1 in the instrument").arg(name));
        return ExitFailed;
    }
    // The save dialog's rules: the sanitised name in the current folder, ".csv" when it has no extension.
    client.OutputFile = FOptions.Output;
    if (client.OutputFile.isEmpty()) {
        client.OutputFile = TTextExport::ProposedFileName(name);
        if (QFileInfo(client.OutputFile).suffix().isEmpty())
            client.OutputFile += QStringLiteral(".csv");
    }
    // The spreadsheet export writes to the absolute output path; --template is first stored in the
    // settings as the measurement template.
    std::unique_ptr<TSpreadsheetExport> sheet;
    if (spreadsheet) {
        if (!FOptions.Template.isEmpty())
            FSession->Settings().SetStr(QStringLiteral("MeasurementData/MeasurementTpl"),
                                        QFileInfo(FOptions.Template).absoluteFilePath());
        sheet = std::make_unique<TSpreadsheetExport>(*FSession, client);
        sheet->SetOutputName(QFileInfo(client.OutputFile).absoluteFilePath());
        if (!sheet->Start(transfer, selected))
            return ExitFailed;
    } else if (!transfer.StartTextExport(selected)) {
        return ExitFailed;
    }
    // Waits up to a day for the file walk; a signal ends the wait early.
    RunUntil([&] { return !transfer.FileWalkRunning(); }, 24 * 3600 * 1000);
    if (transfer.FileWalkRunning()) {
        // Stopped by a signal: the walk ends at its next record; what arrived is kept as ".part".
        transfer.Abort();
        RunUntil([&] { return !transfer.FileWalkRunning(); }, 20000);
        client.Progress.Finish();
        if (!spreadsheet) {
            const QString part = client.OutputFile + QStringLiteral(".part");
            QString error;
            if (transfer.TextExport().Save(part, error))
                Error(QStringLiteral("stopped; the records read so far are in %1").arg(part));
            else
                Error(QStringLiteral("stopped; %1 not written: %2").arg(part, error));
        } else {
            Error(QStringLiteral("stopped"));
        }
        return ExitFailed;
    }
    client.Progress.Finish();
    const auto& result = transfer.LastWalkResult();
    // Success needs a walk result, the save step reached and, for a spreadsheet, the file on disk;
    // an incomplete walk still fails.
    if (!result || !client.Saved || (spreadsheet && !QFileInfo::exists(client.OutputFile)))
        return ExitFailed;
    return result->Complete() ? ExitDone : ExitFailed;
}

int TCliApp::CmdDelete() {
    TCliTransfer t(*FSession);
    TDataTransfer& transfer = t.Transfer;
    UseTransfer(transfer);
    if (!LoadDirectory(transfer))
        return ExitFailed;
    QStringList names = FOptions.Names;
    // --all adds the name of every file in the directory.
    if (FOptions.All)
        for (const TDirEntry& e : transfer.Entries())
            names << e.Name;
    // Only explicitly named files are checked, and any missing one aborts before anything is
    // deleted.
    for (const QString& name : std::as_const(FOptions.Names))
        if (std::none_of(transfer.Entries().begin(), transfer.Entries().end(),
                         [&](const TDirEntry& e) { return e.Name == name; })) {
            Error(QStringLiteral("no measurement file %1 in the instrument").arg(name));
            return ExitFailed;
        }
    // Nothing to delete, for example --all on an empty instrument, counts as success.
    if (names.isEmpty())
        return ExitDone;
    // The command line is the confirmation.
    Answer = [](const TQuestion& q) {
        return q.Buttons & TQuestion::Yes ? int(TQuestion::Yes) : int(TQuestion::Ok);
    };
    // With --all the core deletes everything; names then serve only for the check afterwards.
    if (FOptions.All)
        transfer.DeleteAllFiles();
    else
        transfer.DeleteFiles(names);
    // The core reloads the directory once the deletions are answered.
    RunUntil(
        [&] {
            // Done when the reloaded directory is finished, no further reload is pending and the
            // link has nothing outstanding.
            return transfer.DirectoryState() == TDataTransfer::wsFinished && !transfer.ReloadScheduled() &&
                   FSession->Link().Idle();
        },
        600000);
    // Any requested name still present in the reloaded directory is reported as not deleted.
    QStringList left;
    for (const TDirEntry& e : transfer.Entries())
        if (names.contains(e.Name))
            left << e.Name;
    if (!left.isEmpty()) {
        Error(QStringLiteral("not deleted: %1").arg(left.join(QStringLiteral(", "))));
        return ExitFailed;
    }
    return ExitDone;
}

int TCliApp::CmdFirmware() {
    TSessionFirmwareHost host(*FSession, DefaultDeviceDiscovery());
    TFirmwareUpdate update(*FSession, host);
    UseClient(TFirmwareUpdate::kClientID, update);
    TCliProgress progress(QStringLiteral("firmware"));
    bool failed = false;
    // Only messages in the error colour count; each one fails the run.
    update.OnMessage = [&](const QString& text, const QColor& colour) {
        if (colour == TFirmwareUpdate::ErrorColour()) {
            progress.Finish();
            Error(text);
            failed = true;
        }
    };
    // The bar is drawn only during the transfer phase, with update.Progress() taken as a
    // percentage of 100.
    update.OnChanged = [&] {
        if (update.Transferring())
            progress.Show(update.Progress(), 100);
    };
    update.ChooseFile(QFileInfo(FOptions.Names.first()).absoluteFilePath());
    update.Start();
    bool cancelled = false;
    // Hours at the slowest line; a signal cancels as the window's Cancel does: the end sequence, no compare.
    while (!update.Idle()) {
        RunUntil([&] { return update.Idle(); }, 24 * 3600 * 1000);
        // Only the first signal cancels. The flag is cleared so that RunUntil waits for the end
        // sequence again instead of returning at once on every pass.
        if (StopRequested() && !cancelled) {
            cancelled = true;
            update.Cancel();
            FStopRequested = false;
        }
    }
    progress.Finish();
    // A cancelled update fails even when it ended without an error message.
    if (failed || cancelled)
        return ExitFailed;
    // The supervisor brings the instrument back; only then is the update done.
    if (!RunUntil([&] { return FSession->IsOnline(); }, 30000)) {
        Error(QStringLiteral("the instrument did not come back after the update"));
        return ExitFailed;
    }
    return ExitDone;
}
