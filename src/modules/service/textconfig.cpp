// Text configuration: line rules, template parser, files and the transfer step machine.
#include "textconfig.h"

#include "codepage.h"
#include "framing.h"
#include "modulehost.h"
#include "order.h"
#include "settingsmanager.h"
#include "statusdecoder.h"
#include "textformat.h"
#include "translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// One settings key for load, save and the dialogs' start folder: the folder of the last file read
// or written.
const QString ConfigPath = QStringLiteral("Paths/Config");
// Configuration files are a few kilobytes; anything far larger is not one and would only fill the memory.
constexpr qint64 MaxFileBytes = 1 << 20;
// Colour of the reply lines logged in send mode.
const QColor Purple(128, 0, 128);

QString Num(int n) {
    return QString::number(n);
}

// The line as it can be shown: control characters as "<code>".
QString Visible(const QString& line) {
    // Control codes appear in decimal, e.g. "A\tB" becomes "A<9>B".
    QString out;
    for (const QChar c : line)
        out += c.category() == QChar::Other_Control ? QStringLiteral("<%1>").arg(c.unicode()) : QString(c);
    return out;
}
} // namespace

bool IsQtcCommand(const QString& line) {
    // A blank line or one led by '#' after trimming is no command, e.g. "  # note".
    const QString t = line.trimmed();
    return !t.isEmpty() && !t.startsWith(QLatin1Char('#'));
}

QString ReplaceDateTime(const QString& line, const QDateTime& now) {
    // The separators are the wire's, whatever the locale: the instrument parses these texts.
    if (line.contains(QStringLiteral("§TIME§")))
        return QStringLiteral("SST;") + now.time().toString(QStringLiteral("HH:mm:ss"));
    if (line.contains(QStringLiteral("§DATE§")))
        return QStringLiteral("SSD;") + now.date().toString(QStringLiteral("dd.MM.yyyy"));
    return line;
}

bool IsTransmittable(const QString& command) {
    for (const QChar c : command) {
        const char16_t u = c.unicode();
        // Refuses C0 controls, DEL and the C1 range 0x80 to 0x9F; FitsAnsi then decides on the
        // rest.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            return false;
    }
    return FitsAnsi(command);
}

QStringList SplitLines(const QString& text) {
    QString unified = text;
    // CRLF is replaced first so it becomes one newline, not two; then a lone CR. "a\r\nb\rc" gives
    // "a\nb\nc".
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // One trailing newline is dropped: "a\nb\n" gives two lines, "a\n\n" gives "a" and "".
    if (unified.endsWith(QLatin1Char('\n')))
        unified.chop(1);
    // Empty text gives no lines, while "\n" alone gives one empty line.
    if (unified.isEmpty() && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return {};
    return unified.split(QLatin1Char('\n'));
}

TTemplate ParseTemplate(const QStringList& lines) {
    TTemplate result;
    // One record per line, blank and comment lines included, so a record's index is its line's
    // index; TimerEvent and RXData use the same index for both lists.
    result.Records.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        T_KONFDATA& record = result.Records.emplace_back();
        if (line.trimmed().isEmpty())
            continue;
        // Error texts count lines from 1.
        const auto fault = [&](int token) {
            result.Reports.append({true, FormatText(_("Fehler bei Token %d in Zeile %d Satz: %s"),
                                                    {Num(token), Num(i + 1), line})});
        };
        const qsizetype at1 = line.indexOf(QLatin1Char('@'));
        // The request is the text before the first '@'.
        record.sRequest = line.left(at1).trimmed(); // left(-1) is the whole line
        if (record.sRequest.startsWith(QLatin1Char('#')))
            continue;
        // No '@' at all: token 2 is missing.
        if (at1 < 0) {
            fault(2);
            continue;
        }
        const qsizetype at2 = line.indexOf(QLatin1Char('@'), at1 + 1);
        // The write part lies between the first and second '@', untrimmed here; its users trim it.
        record.sWrite = line.mid(at1 + 1, at2 < 0 ? -1 : at2 - at1 - 1);
        if (at2 < 0) {
            fault(3);
            continue;
        }
        const qsizetype at3 = line.indexOf(QLatin1Char('@'), at2 + 1);
        bool ok = false;
        // The token number runs from the second '@' to the third or the line's end, trimmed;
        // "TCB@SCB@3@" gives request "TCB", write "SCB", token 3. A non-number is reported as
        // token 3, like a missing second '@'.
        const int fromTok = line.mid(at2 + 1, at3 < 0 ? -1 : at3 - at2 - 1).trimmed().toInt(&ok);
        if (!ok) {
            fault(3);
            continue;
        }
        record.iFromTok = fromTok;
        // Right-aligned to 8 and 4 characters, index 2 with that record reads "2:      TCB   SCB
        // 3".
        result.Reports.append({false, QStringLiteral("%1: %2  %3  %4")
                                          .arg(i)
                                          .arg(record.sRequest, 8)
                                          .arg(record.sWrite, 4)
                                          .arg(fromTok)});
    }
    return result;
}

TTextConfig::TTextConfig(TModuleHost& host, TTextConfigView& view)
    : FHost(host), FView(view), FClock([] { return QDateTime::currentDateTime(); }) {}

void TTextConfig::SetLines(const QStringList& lines) {
    // While running, the core keeps its lines and the window's text is ignored.
    if (!FRunning)
        FLines = lines;
}

void TTextConfig::Clear() {
    if (FRunning)
        return;
    FLines.clear();
    FView.LinesChanged();
}

bool TTextConfig::LoadFile(const QString& fileName, TFileKind kind) {
    // No load during a run.
    if (FRunning)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        FView.WindowStatus(
            FormatText(_("Datei %s konnte nicht gelesen werden: %s"), {fileName, file.errorString()}), true);
        return false;
    }
    // Checked before reading, so a file over 1 MiB is never read into memory.
    if (file.size() > MaxFileBytes) {
        FView.WindowStatus(FormatText(_("Datei %s ist zu groß für eine Konfigurationsdatei"), {fileName}),
                           true);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // A read can fail after a successful open.
    if (file.error() != QFileDevice::NoError) {
        FView.WindowStatus(
            FormatText(_("Datei %s konnte nicht gelesen werden: %s"), {fileName, file.errorString()}), true);
        return false;
    }
    // Written as UTF-8; files of older versions and hand-made ones in the Windows code page are read too.
    FLines = SplitLines(DecodeUtf8OrAnsi(bytes));
    // Progress restarts at 0 with the line count as its maximum.
    FTotal = int(FLines.size());
    // The folder is remembered only after a successful read.
    FHost.Settings().SetStr(ConfigPath, QFileInfo(fileName).absolutePath());
    FView.LinesChanged();
    FView.ProgressChanged(0, FTotal);
    FView.WindowStatus(FormatText(_("Konfigurationsdaten aus Datei %s geladen"), {fileName}), false);
    // Only a non-empty template fills FRecords, which read-out uses; a text file or an empty
    // template leaves the records as they were.
    if (kind == TemplateFile && FTotal > 0)
        ParseLines();
    return true;
}

bool TTextConfig::SaveFile(const QString& fileName) {
    QSaveFile file(fileName);
    QByteArray bytes;
    for (const QString& line : FLines)
        bytes += line.toUtf8() + "\r\n";
    // QSaveFile replaces the target only at commit, so a failed write leaves any old file as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        FView.WindowStatus(
            FormatText(_("Datei %s konnte nicht geschrieben werden: %s"), {fileName, file.errorString()}),
            true);
        return false;
    }
    FHost.Settings().SetStr(ConfigPath, QFileInfo(fileName).absolutePath());
    FView.WindowStatus(FormatText(_("Konfigurationsdaten in Datei %s gespeichert."), {fileName}), false);
    return true;
}

void TTextConfig::SaveCancelled() {
    FView.WindowStatus(_("Konfigurationsdaten nicht gespeichert!"), true);
}

QString TTextConfig::ConfigFolder() const {
    return FHost.Settings().GetStr(ConfigPath);
}

QString TTextConfig::ProposedFileName(bool withSerial) const {
    QString name = QStringLiteral("QT552V3Konfig_");
    if (withSerial) {
        // The serial number comes from the instrument: nothing in it may lead the name into another folder.
        QString serial = FHost.Status().SerialNumber();
        // Each character other than a letter, digit, '-' or '_' becomes '_', e.g. "A1/2 x" gives
        // "A1_2_x".
        for (QChar& c : serial)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')))
                c = QLatin1Char('_');
        name += serial + QLatin1Char('_');
    }
    // Ends in the clock time as yyyyMMddHHmmss and ".qtc".
    return name + FClock().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".qtc");
}

void TTextConfig::ParseLines() {
    // The records are replaced as a whole; error reports go to the status line and in red to the
    // message history, the others to the info list.
    TTemplate parsed = ParseTemplate(FLines);
    FRecords = std::move(parsed.Records);
    for (const TTemplateReport& report : parsed.Reports) {
        if (report.Error) {
            // The status line holds one text; the history keeps every faulty line.
            FView.WindowStatus(report.Text, true);
            FHost.ShowMessageLine(report.Text, Qt::red);
        } else {
            FHost.ShowInfo(report.Text);
        }
    }
}

QString TTextConfig::CommandAt(int index) const {
    QString line;
    // Send mode takes the list's lines, read-out the template's requests; an index beyond either
    // gives an empty line, hence no command.
    if (FMode == SendText)
        line = FLines.value(index).trimmed();
    else if (index < FRecords.size())
        line = FRecords.at(index).sRequest.trimmed();
    // In read-out a '%' request sends nothing; TimerEvent copies its write part instead. An empty
    // result means skip.
    if (!IsQtcCommand(line) || (FMode == ReadOut && line.startsWith(QLatin1Char('%'))))
        return {};
    // The placeholders take the time at the moment the line is built, so a sent time is current.
    return ReplaceDateTime(line, FClock());
}

bool TTextConfig::Start(TMode mode) {
    if (FRunning)
        return false;
    FMode = mode;
    FPosition = 0;
    // Send mode counts every line, comments included; read-out counts records.
    FTotal = int(mode == SendText ? FLines.size() : FRecords.size());
    FView.ProgressChanged(0, FTotal);
    // Nothing to do: progress is reset but the run does not start.
    if (FTotal == 0)
        return false;
    // A line the frame cannot carry would reach the instrument as something else: refuse the whole file
    // before anything of it is applied.
    bool faulty = false;
    // Every line is checked before refusing, so each faulty line is reported at once.
    for (int i = 0; i < FTotal; ++i) {
        const QString command = CommandAt(i);
        if (IsTransmittable(command))
            continue;
        const QString text = FormatText(_("Zeile %d enthält Zeichen, die nicht übertragen werden können: %s"),
                                        {Num(i + 1), Visible(command)});
        FView.WindowStatus(text, true);
        FHost.ShowAlarmMessage(text, true);
        faulty = true;
    }
    if (faulty)
        return false;
    FRunning = true;
    FAbort = false;
    // FReady lets the first tick send; FAwaited -1 means no reply is expected, so stray replies
    // are ignored.
    FReady = true;
    FAwaited = -1;
    FView.RunningChanged();
    return true;
}

void TTextConfig::TimerEvent(int) {
    if (!FRunning)
        return;
    // Lines that send nothing are passed in the same tick; a sent line waits for its reply.
    while (FReady && !FAbort && FPosition < FTotal && FHost.IsOnline()) {
        // FPosition moves on before sending; the line's index goes out as the tag its reply must
        // carry.
        const int index = FPosition++;
        if (FMode == ReadOut && index < FRecords.size()) {
            const QString request = FRecords.at(index).sRequest.trimmed();
            if (request.startsWith(QLatin1Char('%'))) {
                if (index < FLines.size()) {
                    // A '%' record puts its write part into the line with no request, e.g.
                    // "%@SCB;1@0" makes that line "SCB;1".
                    FLines[index] = FRecords.at(index).sWrite.trimmed();
                    FView.LinesChanged();
                }
                continue;
            }
        }
        const QString command = CommandAt(index);
        if (command.isEmpty())
            continue;
        FHost.SendCommand(ClientID, command, index);
        FAwaited = index;
        FReady = false;
        // Progress is 1-based: index 4 of 10 shows "5 von 10".
        FView.ProgressChanged(index + 1, FTotal);
    }
    // The transfer ends once the last reply is in, so a fault in it is not reported after success.
    if (FAbort || (FPosition >= FTotal && FReady))
        Finish();
}

void TTextConfig::Finish() {
    FRunning = false;
    // An abort is an alarm in the status line; a normal end goes to the host's info.
    if (FAbort)
        FView.WindowStatus(_("Übertragung abgebrochen"), true);
    else
        FHost.ShowInfo(_("Übertragung beendet"));
    FView.RunningChanged();
}

void TTextConfig::RXData(int status, int tag, const QString& data) {
    // Only the reply to the one awaited tag counts; clearing FAwaited first makes a repeated reply
    // with that tag ignored.
    if (FAwaited < 0 || tag != FAwaited)
        return;
    FAwaited = -1;
    const QString line = FLines.value(tag);
    // A failed reply sets the abort and leaves FReady false, so the next tick sends nothing and
    // finishes.
    if (status != TOrder::stAnswered) {
        FAbort = true;
        FHost.ShowAlarmMessage(
            FormatText(_("Satz Nr. %d (%s) war nicht OK (RX:%s)!"), {Num(tag), line, data}), true);
        return;
    }
    FReady = true;
    // Send mode only logs the reply.
    if (FMode == SendText) {
        FHost.ShowMessageLine(FormatText(_("Nr.%d >%s< Antwort:>%s<)!"), {Num(tag), line, data}), Purple);
        return;
    }
    if (tag >= FRecords.size())
        return;
    T_KONFDATA& record = FRecords[tag];
    // A token number of 0 or less reads nothing back and leaves the line unchanged.
    if (record.iFromTok <= 0)
        return;
    int count = 0;
    QString unused;
    GetField(data, QStringLiteral(";"), unused, count);
    int from = -record.iFromTok;
    // The reply must have at least iFromTok fields, counted by the call above, and the value is
    // taken with -iFromTok as the index; failing either aborts the run.
    if (count < record.iFromTok || !GetField(data, QStringLiteral(";"), record.sVal, from)) {
        FView.WindowStatus(FormatText(_("Ungültige Parameter bei Zeile %d"), {Num(tag)}), true);
        FAbort = true;
        return;
    }
    if (tag < FLines.size()) {
        // The line becomes the write part, ';' and the value read, e.g. "SCB" and "3.95" give
        // "SCB;3.95".
        FLines[tag] = record.sWrite + QLatin1Char(';') + record.sVal;
        FView.LinesChanged();
    }
}
