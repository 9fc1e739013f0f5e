#include "programfiles.h"

#include <QDir>
#include <QFileInfo>

QString ProgramFilePath(const QString& programDir, const QString& name) {
    const QDir dir(programDir);
    const QFileInfo beside(dir.filePath(name));
    // Relative to the program, so an unpacked or relocated installation finds its files too.
    const QFileInfo installed(QDir::cleanPath(dir.filePath(QStringLiteral("../share/ventrolab/") + name)));
    // Beside an installed program is the system's program folder: "/usr/bin/locale" is a program of the
    // system, not our catalogues' folder. Only a thing of the same kind stands beside the installed one.
    if (beside.exists() && (!installed.exists() || beside.isDir() == installed.isDir()))
        return beside.filePath();
    return installed.exists() ? installed.filePath() : beside.filePath();
}
