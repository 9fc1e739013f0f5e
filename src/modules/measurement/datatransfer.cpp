// The directory walk, the file walk with its running-number check, and deletions.
#include "datatransfer.h"

#include "codepage.h"
#include "framing.h"
#include "modulehost.h"
#include "order.h"
#include "settingsmanager.h"
#include "textformat.h"
#include "translate.h"

namespace {

// Field index of a reply as a 32-bit whole number.
bool IntField(const QString& data, int index, qint64& value) {
    QString field;
    // Fails when the field is absent. A non-numeric field also fails, and toInt then leaves value
    // at 0.
    if (!GetField(data, QStringLiteral(";"), field, index))
        return false;
    bool ok = false;
    value = field.toInt(&ok);
    return ok;
}

QString Field(const QString& data, int index) {
    QString field;
    GetField(data, QStringLiteral(";"), field, index);
    return field;
}

unsigned long PluralCount(qint64 n) {
    // ngettext_ takes an unsigned count, so a negative count becomes 0.
    return n < 0 ? 0UL : static_cast<unsigned long>(n);
}

} // namespace

// An unreadable size, including one beyond the int range, gives an empty text. Up to 10239 bytes
// are shown in bytes; larger sizes are shown in kB with one decimal and the locale's decimal
// point. Example: "10239" gives "10239 B", and "20480" gives "20,0 kB" with a comma decimal point.
QString SizeText(const QString& size, const QLocale& locale) {
    bool ok = false;
    const qint64 bytes = size.toInt(&ok);
    if (!ok)
        return QString();
    if (bytes > 10239)
        return QString::number(double(bytes) / 1024.0, 'f', 1).replace(u'.', locale.decimalPoint()) +
               QStringLiteral(" kB");
    return QString::number(bytes) + QStringLiteral(" B");
}

TDataTransfer::TDataTransfer(TModuleHost& host, TDataTransferClient& client, TNow now)
    : FHost(host), FClient(client), FNow(std::move(now)), FOnline(host.IsOnline()),
      FTextExport(host, client) {}

TDataTransfer::~TDataTransfer() {
    *FAlive = false;
}

void TDataTransfer::Send(const QString& command, int tag) {
    FHost.SendCommand(ClientId, command, tag);
}

// --- directory ---

void TDataTransfer::LoadDirectory() {
    // Cancels any reload scheduled by a delete reply, since this call is that reload.
    FReloadAt.reset();
    FEntries.clear();
    FClient.DirectoryCleared();
    // Replies still due for earlier directory requests are marked stale, and RXData drops that
    // many TDF replies before handling one. Example: with two requests in flight, the next two TDF
    // replies are ignored.
    FDirStale = FDirInFlight;
    FDirState = wsReading;
    FDirLines = 0;
    FClient.ShowStatus(_("Messwertverzeichnis wird eingelesen..."), false);
    // The opening request carries tag 1. The follow-up requests in HandleDirectoryReply carry tag
    // 0.
    Send(QStringLiteral("GDF;1"), 1);
    ++FDirInFlight;
    FDirDeadline = FNow() + ReplyDeadline;
    FClient.StateChanged();
}

// Field 2 is a count. 0 ends the listing, a negative or unreadable value fails it, and any other
// value adds the entry in fields 3 to 6 and asks for the next line. Each request pushes the
// deadline out again. TimerEvent reports the finished or failed state and returns it to idle.
void TDataTransfer::HandleDirectoryReply(const QString& data) {
    if (FDirState != wsReading)
        return;
    qint64 n = 0;
    if (!IntField(data, 2, n)) {
        FDirState = wsFailed;
        return;
    }
    if (n == 0) {
        FDirState = wsFinished;
        return;
    }
    if (n < 0) {
        FDirState = wsFailed;
        return;
    }
    const TDirEntry entry{Field(data, 3), Field(data, 4), Field(data, 5), Field(data, 6)};
    FEntries.append(entry);
    FClient.DirectoryEntryAdded(entry);
    Send(QStringLiteral("GDF;0"), 0);
    ++FDirInFlight;
    ++FDirLines;
    FDirDeadline = FNow() + ReplyDeadline;
}

// --- deletion ---

bool TDataTransfer::CheckDeviceName(const QString& name) {
    // The name goes back to the instrument inside a command: a line end in it would start another command.
    for (const QChar c : name)
        if (c.unicode() < 32 || c.unicode() == 127) {
            FClient.ShowStatus(
                FormatText(_("Ungültiger Dateiname im QT552V3: %s"), {EscapeControlChars(ToAnsi(name))}),
                true);
            return false;
        }
    return true;
}

void TDataTransfer::DeleteFiles(const QStringList& names) {
    // An empty list asks nothing. A single bad name rejects the whole list before any question is
    // shown.
    if (names.isEmpty())
        return;
    for (const QString& name : names)
        if (!CheckDeviceName(name))
            return;
    FPendingDeletions = int(names.size());
    // One name fills the %s of the single-file text. Several names are joined one per line into
    // the plural text.
    const QString text =
        names.size() == 1
            ? FormatText(_("Wollen Sie die Messwertdatei %s im QT552V3 wirklich löschen?"), names)
            : FormatText(_("Wollen Sie die Messwertdateien\n%s\nim QT552V3 wirklich löschen?"),
                         {names.join(QLatin1Char('\n'))});
    const std::shared_ptr<bool> alive = FAlive;
    const int answer = FHost.Ask(TQuestion::YesNo(_("Messwertverarbeitung"), text));
    if (!*alive || answer != TQuestion::Yes)
        return;
    // Each file gets its own command and its own status line. Each reply is counted down in
    // HandleDeleteReply.
    for (const QString& name : names) {
        FClient.ShowStatus(FormatText(_("Datei %s wird gelöscht"), {name}), false);
        Send(QStringLiteral("SDU;") + name, 0);
    }
}

void TDataTransfer::DeleteAllFiles() {
    const std::shared_ptr<bool> alive = FAlive;
    const int answer = FHost.Ask(TQuestion::YesNo(
        _("Messwertverarbeitung"), _("Wollen Sie wirklich alle Messwertdateien im QT552V3 löschen?"),
        TQuestion::Warning));
    if (!*alive || answer != TQuestion::Yes)
        return;
    FClient.ShowStatus(_("Alle Messwertdateien im QT552V3 werden gelöscht"), false);
    // A single command covers all files, so a single reply is expected.
    Send(QStringLiteral("SDA;255"), 0);
}

void TDataTransfer::HandleDeleteReply(const QString& data) {
    // An unreadable count leaves the status line and the pending count unchanged.
    qint64 k = 0;
    if (!IntField(data, 2, k))
        return;
    FClient.ShowStatus(
        FormatText(ngettext_("Eine Datei wurde gelöscht", "%d Dateien wurden gelöscht", PluralCount(k)),
                   {QString::number(k)}),
        false);
    // Each reply pushes the directory reload out again. The reload comes after ReloadAfterLast
    // once no deletion is pending, otherwise after ReloadBetween. TimerEvent starts it when the
    // time is reached.
    --FPendingDeletions;
    FReloadAt = FNow() + (FPendingDeletions < 1 ? ReloadAfterLast : ReloadBetween);
}

QString TDataTransfer::DeleteMenuCaption(int count) {
    return ngettext_("Messwertdatei löschen", "Messwertdateien löschen", PluralCount(count));
}

// --- field selection and export start ---

void TDataTransfer::LoadFieldSelection() {
    // Reads the selection from the same settings keys SaveFieldSelection writes, one per measured
    // field.
    TFieldSelection selection{};
    for (int i = 0; i < MeasureFieldCount; ++i)
        selection[i] = FHost.Settings().GetBool(MeasureFieldSetting(i));
    FDecoder.SetSelection(selection);
}

void TDataTransfer::SaveFieldSelection() {
    for (int i = 0; i < MeasureFieldCount; ++i)
        FHost.Settings().SetBool(MeasureFieldSetting(i), FDecoder.Selection()[i]);
}

bool TDataTransfer::PrepareExport(const QList<TDirEntry>& selected, TDirEntry& file) {
    // The buttons are locked while a walk runs; this keeps a running walk's table and abort flag intact.
    if (FileWalkRunning())
        return false;
    FDecoder.Rebuild();
    FAbortRequested = false;
    if (!FDecoder.AnySelected()) {
        FClient.ShowStatus(_("Keine Felder ausgewählt - Auslesen nicht möglich"), true);
        return false;
    }
    if (selected.size() > 1) {
        FClient.ShowStatus(_("Die Mehrfachselektion von Dateien zum Exportieren ist nicht möglich"), true);
        return false;
    }
    if (selected.isEmpty()) {
        FClient.ShowStatus(_("Keine Datei zum Auslesen ausgewählt"), true);
        return false;
    }
    // Only the single selected entry is used. Its record count must parse as a number and its
    // trimmed name must be non-empty and free of control characters, otherwise the export does not
    // start. In that case no status is shown unless the name check fails.
    file = selected.first();
    file.Name = file.Name.trimmed();
    bool ok = false;
    file.Records.toInt(&ok);
    return ok && !file.Name.isEmpty() && CheckDeviceName(file.Name);
}

void TDataTransfer::StartFileWalk(const TDirEntry& file, TRecordExport& exporter) {
    // The exporter is held by pointer until TimerEvent ends the walk and clears FExport.
    FExport = &exporter;
    FLastResult.reset();
    FFileName = file.Name.trimmed();
    // A negative record count becomes 0, which becomes the progress maximum and the count given to
    // FSequence.
    FProgressMax = std::max(file.Records.toInt(), 0);
    FFileLines = 0;
    FSequence.Reset(FProgressMax);
    FRecoveryPass = 0;
    FPassHighest = 0;
    FFileState = wsReading;
    FClient.ProgressChanged(0, FProgressMax);
    SendRecordRequest(true);
    FClient.ShowStatus(_("Messwertdaten werden eingelesen..."), false);
    FClient.StateChanged();
}

bool TDataTransfer::StartTextExport(const QList<TDirEntry>& selected) {
    TDirEntry file;
    if (!PrepareExport(selected, file))
        return false;
    // The text export is prepared before the first record request goes out.
    FTextExport.Begin();
    StartFileWalk(file, FTextExport);
    return true;
}

// --- file walk ---

void TDataTransfer::SendRecordRequest(bool first) {
    // Only a request that starts the file over marks earlier replies stale. Follow-up requests
    // belong to the current pass.
    if (first)
        FRecordsStale = FRecordsInFlight; // replies still due to an earlier walk or pass
    // The first variant starts reading the file from its beginning, the other asks for the next
    // record.
    Send((first ? QStringLiteral("GDR;1;") : QStringLiteral("GDR;0;")) + FFileName, 0);
    ++FRecordsInFlight;
    FFileDeadline = FNow() + ReplyDeadline;
}

void TDataTransfer::HandleRecordReply(const QString& data) {
    if (FFileState != wsReading || !FExport)
        return;
    qint64 n = 0;
    // An unreadable number is ignored. No new request goes out, so the deadline and the question
    // in AskAfterDeadline follow.
    if (!IntField(data, 2, n))
        return; // the deadline takes over
    if (n == 0) {
        EndOfPass();
        return;
    }
    if (n < 0) {
        FFileState = wsFailed;
        return;
    }
    // Field 2 is the record number. The highest number of this pass decides in EndOfPass whether
    // another pass could still bring a missing record.
    FPassHighest = std::max(FPassHighest, n);
    const bool recovering = FRecoveryPass > 0;
    FSequence.Take(n, data, recovering);
    Deliver(FSequence.TakeReady());
    if (FAbortRequested) {
        FFileState = wsFailed;
        return;
    }
    // In a recovery pass the walk stops once nothing is missing, without reading to the end of the
    // file.
    if (recovering && FSequence.Complete()) {
        FFileState = wsFinished; // nothing left to fetch; the rest of the file is already here
        return;
    }
    SendRecordRequest(false);
}

void TDataTransfer::Deliver(const QStringList& replies) {
    if (replies.isEmpty())
        return;
    for (const QString& reply : replies) {
        // The exporter's second-pressure setting is passed to the decoder before each reply is
        // decoded. Each decoded line counts once toward progress, which is reported once per
        // batch.
        FDecoder.SetSecondPressureColumn(FExport->SecondPressureColumn());
        bool header = false;
        const QString line = FDecoder.Decode(reply, &header);
        FExport->ExportRecord(line, header);
        ++FFileLines;
    }
    FClient.ProgressChanged(FFileLines, FProgressMax);
}

// The end marker of one pass over the file. Records lost on the line can only be had by walking the file
// again from its start. When a later pass ends below the first missing number, the file does not hold it
// (the directory counted more than there is), and another pass would not bring it either.
void TDataTransfer::EndOfPass() {
    const QList<TNumberRange> missing = FSequence.Missing();
    // The first pass may always be followed by another. A later pass is followed by another only
    // while the first missing number is at or below the highest number that pass saw. Example:
    // with 40 to 42 missing, a recovery pass that ends at 38 stops the retries, while one that
    // reached 45 allows another pass, up to MaxRecoveryPasses.
    const bool fetchable =
        FRecoveryPass == 0 || (!missing.isEmpty() && missing.first().First <= FPassHighest);
    if (!missing.isEmpty() && !FAbortRequested && FRecoveryPass < MaxRecoveryPasses && fetchable) {
        ++FRecoveryPass;
        FPassHighest = 0;
        const qint64 count = RangesCount(missing);
        FClient.ShowStatus(
            FormatText(ngettext_("Datensatz %s fehlt, die Datei wird erneut gelesen",
                                 "Datensätze %s fehlen, die Datei wird erneut gelesen", PluralCount(count)),
                       {RangesText(missing)}),
            false);
        SendRecordRequest(true);
        return;
    }
    // Whatever FSequence still holds is handed over, gaps and all. The gaps then appear in
    // WalkResult and are reported by ReportIntegrity.
    Deliver(FSequence.TakeRest());
    FFileState = wsFinished;
}

TFileWalkResult TDataTransfer::WalkResult() const {
    TFileWalkResult result;
    result.FileName = FFileName;
    result.Announced = FSequence.Announced();
    result.Records = FFileLines;
    result.Missing = FSequence.Missing();
    result.Recovered = FSequence.Recovered();
    result.Repeated = FSequence.Repeats();
    return result;
}

// Whatever went wrong on the line is said, in the status line and the system messages, before the export
// reports its end: a download with a gap never ends as if nothing had happened.
void TDataTransfer::ReportIntegrity(const TFileWalkResult& r) {
    // Recovered and repeated records are only noted in black, while records still missing raise an
    // alarm. More records than announced are noted only when the directory gave a positive count.
    if (!r.Recovered.isEmpty()) {
        const QString text = FormatText(
            ngettext_("Datei %s: Datensatz %s ging bei der Übertragung verloren und wurde erneut gelesen",
                      "Datei %s: Datensätze %s gingen bei der Übertragung verloren und wurden erneut gelesen",
                      PluralCount(RangesCount(r.Recovered))),
            {r.FileName, RangesText(r.Recovered)});
        FHost.ShowMessageLine(text, Qt::black);
        FClient.ShowStatus(text, false);
    }
    if (!r.Repeated.isEmpty()) {
        const QString text =
            FormatText(ngettext_("Datei %s: Datensatz %s kam doppelt und wurde einmal übernommen",
                                 "Datei %s: Datensätze %s kamen doppelt und wurden einmal übernommen",
                                 PluralCount(RangesCount(r.Repeated))),
                       {r.FileName, RangesText(r.Repeated)});
        FHost.ShowMessageLine(text, Qt::black);
        FClient.ShowStatus(text, false);
    }
    if (!r.Missing.isEmpty()) {
        const QString text = FormatText(
            ngettext_(
                "Datei %s: Datensatz %s fehlt und konnte auch durch erneutes Lesen nicht geholt werden",
                "Datei %s: Datensätze %s fehlen und konnten auch durch erneutes Lesen nicht geholt werden",
                PluralCount(RangesCount(r.Missing))),
            {r.FileName, RangesText(r.Missing)});
        FHost.ShowAlarmMessage(text, true);
        FClient.ShowStatus(text, true);
    } else if (r.Records > r.Announced && r.Announced > 0) {
        // The instrument may still be recording into the file; nothing is lost.
        const QString text =
            FormatText(_("Datei %s: %s Datensätze gelesen, das Verzeichnis nannte %s"),
                       {r.FileName, QString::number(r.Records), QString::number(r.Announced)});
        FHost.ShowMessageLine(text, Qt::black);
    }
}

void TDataTransfer::AskAfterDeadline() {
    // Keeps TimerEvent from asking again while this modal question lets timer ticks through.
    FAsking = true;
    TQuestion question;
    question.Title = _("Messwertverarbeitung");
    question.Text = _("QT552V3 antwortet nicht.\r\nDaten erneut anfordern?")
                        .replace(QLatin1String("\r\n"), QLatin1String("\n"));
    question.Buttons = TQuestion::Abort | TQuestion::Retry;
    question.DefaultButton = TQuestion::Retry;
    question.Icon = TQuestion::Critical;
    const std::shared_ptr<bool> alive = FAlive;
    const int answer = FHost.Ask(question);
    // FAsking is not reset when the object is gone, since nothing may be touched then.
    if (!*alive)
        return;
    FAsking = false;
    if (FFileState != wsReading)
        return; // ended while the question was open (link lost)
    if (answer == TQuestion::Retry) {
        // A reply that came in meanwhile has already asked for the next record.
        if (FNow() <= FFileDeadline)
            return;
        FClient.ShowStatus(_("Auslesen der Messwerte wird fortgesetzt"), false);
        SendRecordRequest(false);
    } else {
        // Marks the walk as failed. TimerEvent then reports the exporter's abort text and calls
        // ExportAborted.
        FAbortRequested = true;
        FFileState = wsFailed;
    }
}

// --- notifications ---

void TDataTransfer::RXData(int status, int, const QString& data) {
    // Only answered orders are handled. A failed order zeroes every in-flight and stale count.
    if (status != TOrder::stAnswered) {
        // A failed order empties the whole queue: nothing of ours is on its way any more.
        if (status == TOrder::stFailed)
            FDirInFlight = FDirStale = FRecordsInFlight = FRecordsStale = 0;
        return;
    }
    // Field 1 holds the reply code that chooses the handler.
    const QString code = Field(data, 1);
    if (code == u"TDF") {
        // The in-flight count never goes below 0. A reply counted as stale is consumed here and
        // not handled. Example: LoadDirectory with one request in flight sets the stale count to
        // 1, so the next TDF reply is dropped and the one after it is handled.
        FDirInFlight = std::max(FDirInFlight - 1, 0);
        if (FDirStale > 0) {
            --FDirStale;
            return;
        }
        HandleDirectoryReply(data);
    } else if (code == u"TDR") {
        FRecordsInFlight = std::max(FRecordsInFlight - 1, 0);
        if (FRecordsStale > 0) {
            --FRecordsStale;
            return;
        }
        HandleRecordReply(data);
    } else if (code == u"TDU" || code == u"TDA") {
        // Delete replies are not counted as in flight or stale; each one reaches
        // HandleDeleteReply.
        HandleDeleteReply(data);
    }
}

void TDataTransfer::TimerEvent(int) {
    const std::shared_ptr<bool> alive = FAlive;
    bool dirEnded = false;
    // A directory walk past its deadline is reported like a failed one. Both end states return to
    // idle and refresh the controls.
    if ((FDirState == wsReading && FNow() > FDirDeadline) || FDirState == wsFailed) {
        FClient.ShowStatus(_("Messwertverzeichnis konnte nicht gelesen werden"), true);
        dirEnded = true;
    } else if (FDirState == wsFinished) {
        FClient.ShowStatus(FDirLines == 0 ? _("Keine Messwertdateien vorhanden")
                                          : _("Messwertverzeichnis wurde eingelesen"),
                           false);
        dirEnded = true;
    }
    if (dirEnded) {
        FDirState = wsIdle;
        FClient.DirectoryWalkEnded(FDirLines > 0);
        FClient.StateChanged();
    }

    // A walk past its deadline leads to the Retry/Abort question, unless that question is already
    // open.
    if (FFileState == wsReading && !FAsking && FNow() > FFileDeadline) {
        AskAfterDeadline();
        if (!*alive)
            return;
    }
    // The walk is over before the export ends it: an export's dialog lets ticks through, which must not
    // end the walk a second time.
    if (FFileState == wsFailed || FFileState == wsFinished) {
        const bool finished = FFileState == wsFinished;
        TRecordExport* exporter = FExport;
        // State and exporter are cleared before the exporter is called, so a tick during its
        // dialog finds the walk idle.
        FFileState = wsIdle;
        FExport = nullptr;
        FClient.StateChanged();
        if (exporter && finished) {
            FLastResult = WalkResult();
            const TFileWalkResult result = *FLastResult;
            ReportIntegrity(result);
            exporter->ExportFinished(result);
        } else if (exporter) {
            FClient.ShowStatus(exporter->AbortText(), true);
            exporter->ExportAborted();
        }
        if (!*alive)
            return;
    }

    // A reload scheduled by a delete reply starts once its time has come. LoadDirectory clears the
    // schedule.
    if (FReloadAt && FNow() >= *FReloadAt)
        LoadDirectory();
}

void TDataTransfer::SetOnOffLine(bool online) {
    FOnline = online;
    // Losing the link during a walk marks it failed. The next tick reports the abort through the
    // exporter.
    if (!online && FFileState == wsReading) {
        FAbortRequested = true;
        FFileState = wsFailed;
    }
    FClient.StateChanged();
}

TDataTransfer::TControls TDataTransfer::Controls() const {
    TControls c;
    // Any file state other than idle counts as walking, including a finished or failed walk that
    // the next tick has not yet closed.
    const bool fileWalk = FFileState != wsIdle;
    c.Load = FOnline && !fileWalk;
    // The file actions also need an idle directory walk and at least one listed entry.
    c.Files = FOnline && !fileWalk && FDirState == wsIdle && !FEntries.isEmpty();
    c.Walking = fileWalk;
    return c;
}
