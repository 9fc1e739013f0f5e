// The communication log file: lazy opening, header, one line per exchanged text, closing line.
#include "commlog.h"

#include "codepage.h"
#include "framing.h"
#include "settingsmanager.h"
#include "textformat.h"
#include "translate.h"

#include <QDir>

#include <algorithm>

namespace {
const QString LogDirPath = QStringLiteral("Paths/Log");
const QString PasswordMask = QStringLiteral("********");
const QString ChecksumMask = QStringLiteral("*****");

// Hides every field of a frame that carries a password, and its checksum digits too: with the frame's
// fixed letters known they give a short password back. An empty password looks like any other.
QString MaskSecret(const QString& data) {
    constexpr qsizetype start = 4; // the three letters and their ";"
    if (!CarriesSecret(ToAnsi(data.left(start))))
        return data;
    qsizetype end = data.size();
    while (end > start && (data[end - 1] == QLatin1Char('\r') || data[end - 1] == QLatin1Char('\n')))
        --end;
    // A frame ends in ";" and the checksum digits; a bare text (an echo of the command) has none.
    const qsizetype separator = data.lastIndexOf(QLatin1Char(';'), end - 1);
    bool withChecksum = false;
    if (separator >= start) {
        const QStringView digits = QStringView(data).mid(separator + 1, end - separator - 1);
        withChecksum = !digits.isEmpty() &&
                       std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
    }
    QString masked = data.left(start) + PasswordMask;
    if (withChecksum)
        masked += QLatin1Char(';') + ChecksumMask;
    return masked + data.mid(end);
}
} // namespace

TCommLog::TCommLog(TSettingsManager& settings)
    : FSettings(settings), FClock([] { return QDateTime::currentDateTime(); }) {}

TCommLog::~TCommLog() {
    LogClose();
}

QString TCommLog::LogText(const QString& data) {
    QString text = MaskSecret(data);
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
