// Finds and loads the spreadsheet backend plugin and turns its failures into messages for the user.
#include "spreadsheet.h"

#include "textformat.h"
#include "translate.h"
#include "unospreadsheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

// The plugin lies beside the program in the build, and in the program's library folder when installed.
QString PluginFile() {
    const QString dir = QCoreApplication::applicationDirPath();
    const QStringList candidates{dir, QDir::cleanPath(dir + QStringLiteral("/" VENTROLAB_PLUGIN_DIR))};
    for (const QString& candidate : candidates) {
        const QString file = candidate + QStringLiteral("/libventrolab_unocalc.so");
        if (QFileInfo::exists(file))
            return file;
    }
    return QString();
}

QString NotInstalledText() {
    return _("LibreOffice Calc ist nicht installiert (Debian-Paket libreoffice-calc)");
}

} // namespace

std::unique_ptr<TSpreadsheetApp> CreateSpreadsheetApp(QString& error) {
    const QString file = PluginFile();
    if (file.isEmpty()) {
        error = _("Diese Ventrolab-Version wurde ohne Tabellenkalkulation erstellt");
        return nullptr;
    }
    // Stays loaded: the office it started outlives every application object.
    static QLibrary plugin;
    plugin.setFileName(file);
    using TFactory = TSpreadsheetApp* (*)(TOfficeFailure*, QString*);
    auto factory = reinterpret_cast<TFactory>(plugin.resolve("VentrolabCreateSpreadsheetApp"));
    if (!factory) {
        // The plugin needs the office's UNO libraries.
        error = NotInstalledText();
        return nullptr;
    }
    TOfficeFailure failure = TOfficeFailure::None;
    QString detail;
    std::unique_ptr<TSpreadsheetApp> app(factory(&failure, &detail));
    if (!app)
        error = failure == TOfficeFailure::NotInstalled
                    ? NotInstalledText()
                    : FormatText(_("LibreOffice Calc konnte nicht gestartet werden: %s"), {detail});
    return app;
}
