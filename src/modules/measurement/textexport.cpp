// Text export of a measurement file.
#include "textexport.h"

#include "modulehost.h"
#include "settingsmanager.h"
#include "statusdecoder.h"
#include "textformat.h"
#include "translate.h"

#include <QSaveFile>

TTextExport::TTextExport(TModuleHost& host, TTextExportClient& client) : FHost(host), FClient(client) {}

// ExportFinished checks this flag after the save dialog returns, and leaves without touching
// members once the object is gone.
TTextExport::~TTextExport() {
    *FAlive = false;
}

// ExportFinished treats these two lines alone as no records.
void TTextExport::Begin() {
    FLines.clear();
    FLines.append(FormatText(_("QT552V3-Steuersoftware Ventrolab Version %s"), {FHost.VersionText()}));
    FLines.append(_("QT552V3-Seriennr.:") + QLatin1Char(' ') + FHost.Status().SerialNumber());
}

void TTextExport::ExportRecord(const QString& line, bool) {
    FLines.append(line);
}

QString TTextExport::AbortText() const {
    return _("Exportfunktion abgebrochen");
}

// QSaveFile writes to a temporary file; commit replaces the target only on success, and
// cancelWriting discards the temporary file. Lines are gathered and written in blocks of at least
// 65536 bytes, and a short write ends the loop.
bool TTextExport::Save(const QString& path, QString& error) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    // Record texts arrive as Windows-1252 and are written as UTF-8 without a byte order mark.
    QByteArray block;
    for (const QString& line : FLines) {
        block += line.toUtf8();
        block += "\r\n";
        if (block.size() >= 1 << 16) {
            if (file.write(block) != block.size())
                break;
            block.clear();
        }
    }
    if (file.error() == QFileDevice::NoError && file.write(block) == block.size() && file.commit())
        return true;
    error = file.errorString();
    file.cancelWriting();
    return false;
}

// Example: "../a:b." becomes ".._a_b.", then "_a_b" once the leading and trailing dots are
// stripped. A name that strips to nothing becomes "Messwerte".
QString TTextExport::ProposedFileName(const QString& deviceName) {
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(deviceName.size());
    for (const QChar c : deviceName)
        name += c.unicode() < 32 || c.unicode() == 127 || reserved.contains(c) ? QChar(u'_') : c;
    // Leading dots would make ".." or a hidden file; Windows drops trailing dots and blanks.
    while (name.startsWith(u'.') || name.startsWith(u' '))
        name.remove(0, 1);
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Messwerte") : name;
}

void TTextExport::ExportFinished(const TFileWalkResult& result) {
    // Only the two heading lines means no record arrived.
    if (FLines.size() <= 2) {
        FClient.ShowStatus(_("Keine Messwerte vorhanden"), false);
        return;
    }
    const qint64 missing = RangesCount(result.Missing);
    const QString missingText = RangesText(result.Missing);
    if (missing == 0)
        FClient.ShowStatus(_("Messwertdaten wurden eingelesen"), false);
    else
        FClient.ShowStatus(
            FormatText(ngettext_("Messwertdaten unvollständig eingelesen: Datensatz %s fehlt",
                                 "Messwertdaten unvollständig eingelesen: Datensätze %s fehlen", missing),
                       {missingText}),
            true);
    TSaveRequest request;
    request.Title = _("Speichern der Messwertdaten");
    request.Filter = _("Datendateien|*.csv|Textdateien|*.txt|Alle Dateien|*.*");
    request.DefaultSuffix = QStringLiteral("csv");
    request.Folder = FHost.Settings().GetStr(QStringLiteral("MeasurementData/Output"));
    request.ProposedName = ProposedFileName(result.FileName);
    // The flag is copied before the dialog, so it can still be read if the dialog's event loop
    // destroys this object.
    const std::shared_ptr<bool> alive = FAlive;
    const std::optional<QString> path = FClient.ChooseSaveFile(request);
    if (!*alive)
        return;
    // No answer and an empty path both count as cancelled.
    if (!path || path->isEmpty()) {
        FClient.ShowStatus(_("Export in Textdatei abgebrochen"), true);
        return;
    }
    QString error;
    if (!Save(*path, error)) {
        FClient.ShowStatus(_("Daten konnten nicht gespeichert werden!"), true);
        FHost.ShowMessageLine(_("Daten konnten nicht gespeichert werden!") + QLatin1Char(' ') + error,
                              Qt::red);
        return;
    }
    if (missing == 0)
        FClient.ShowStatus(_("Daten gespeichert"), false);
    else
        FClient.ShowStatus(
            FormatText(ngettext_("Daten unvollständig gespeichert: Datensatz %s fehlt",
                                 "Daten unvollständig gespeichert: Datensätze %s fehlen", missing),
                       {missingText}),
            true);
}
