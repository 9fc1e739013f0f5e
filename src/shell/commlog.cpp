// The communication log file: lazy opening, header, one line per exchanged text, closing line.
#include "commlog.h"

#include "codepage.h"
#include "settingsmanager.h"
#include "textformat.h"
#include "translate.h"

#include <QDir>

#include <algorithm>

namespace {
const QString LogDirPath = QStringLiteral("Paths/Log");
const QString PasswordMask = QStringLiteral("********");
const QLatin1String PasswordCommands[] = {QLatin1String("SSK;"), QLatin1String("SSF;")};

// Hides the password of a "SSK;"/"SSF;" frame (or of the bare command) and keeps the checksum and line end.
QString MaskPassword(const QString& data) {
    for (const QLatin1String& command : PasswordCommands) {
        if (!data.startsWith(command))
            continue;
        const qsizetype start = command.size();
        qsizetype end = data.size();
        while (end > start && (data[end - 1] == QLatin1Char('\r') || data[end - 1] == QLatin1Char('\n')))
            --end;
        // A frame ends in ";" and the checksum digits; the password is everything before them.
        const qsizetype separator = data.lastIndexOf(QLatin1Char(';'), end - 1);
        if (separator >= start) {
            const QStringView digits = QStringView(data).mid(separator + 1, end - separator - 1);
            const bool isChecksum = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(),
                                                                     [](QChar c) { return c.isDigit(); });
            if (isChecksum)
                end = separator;
        }
        if (end == start)
            return data; // an empty password reveals nothing
        return data.left(start) + PasswordMask + data.mid(end);
    }
    return data;
}
} // namespace

TCommLog::TCommLog(TSettingsManager& settings)
    : FSettings(settings), FClock([] { return QDateTime::currentDateTime(); }) {}

TCommLog::~TCommLog() {
    LogClose();
}

QString TCommLog::LogText(const QString& data) {
    QString text = MaskPassword(data);
    text.replace(QLatin1Char('\r'), QLatin1String("<CR>"));
    text.replace(QLatin1Char('\n'), QLatin1String("<LF>"));
    return text;
}

bool TCommLog::LogLine(const QString& sender, const QString& data) {
    if (!FFile.isOpen() && !Open())
        return false;
    const QString stamp = FClock().toString(QStringLiteral("hh:mm:ss:zzz"));
    return WriteLine(sender + QLatin1Char('\t') + stamp + QLatin1Char('\t') + LogText(data));
}

void TCommLog::LogClose() {
    if (!FFile.isOpen())
        return;
    WriteLine(FormatText(_("Protokollende am %s"), {DateText()}));
    FFile.close();
}

bool TCommLog::Open() {
    QString folder = FSettings.GetStr(LogDirPath);
    if (folder.isEmpty()) {
        folder = QStringLiteral(".");
        FSettings.SetStr(LogDirPath, folder);
    }
    const QString name = QStringLiteral("Ventrolab_") + FClock().toString(QStringLiteral("yyyyMMddhhmmss")) +
                         QStringLiteral(".txt");
    FFile.setFileName(QDir(folder).absoluteFilePath(name));
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;

    if (FStatusReceiver)
        FStatusReceiver(FormatText(_("Protokolldatei \"%s\" geöffnet"), {FFile.fileName()}));
    const QString header[] = {
        FormatText(_("Orvanalytik, Protokolldatei Datenverkehr QT552V3 (Version %s)"), {FVersionText}),
        QStringLiteral(" "),
        FormatText(_("Protokollstart am %s"), {DateText()}),
        QStringLiteral(" "),
        _("Sender \tZeit   \tDaten"),
        QString(74, QLatin1Char('-')),
    };
    for (const QString& line : header)
        WriteLine(line);
    return true;
}

bool TCommLog::WriteLine(const QString& line) {
    const QByteArray bytes = ToAnsi(line) + "\r\n";
    return FFile.write(bytes) == bytes.size();
}

QString TCommLog::DateText() const {
    return FClock().toString(_("dd.MM.yyyy 'um' hh:mm:ss 'Uhr'"));
}
