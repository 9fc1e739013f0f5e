#include "programfiles.h"

#include <QDir>
#include <QFileInfo>

QString ProgramFilePath(const QString& programDir, const QString& name) {
    const QDir dir(programDir);
    const QString beside = dir.filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    // Relative to the program, so an unpacked or relocated installation finds its files too.
    const QString installed = QDir::cleanPath(dir.filePath(QStringLiteral("../share/ventrolab/") + name));
    return QFileInfo::exists(installed) ? installed : beside;
}
