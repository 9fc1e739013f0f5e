#include "startup.h"

#include <QDir>
#include <QFileInfo>

#ifndef VENTROLAB_VERSION
#define VENTROLAB_VERSION ""
#endif

TCommandLine ParseCommandLine(const QStringList& args) {
    TCommandLine result;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg.compare(QLatin1String("Service"), Qt::CaseInsensitive) == 0)
            result.ServiceMode = true;
        if (arg.contains(QLatin1String("-C")) || arg.contains(QLatin1String("-c"))) {
            if (arg.size() < 3) {
                // The file name is the next parameter; it is consumed, so a path like "my-config.ini" is
                // not taken for another option.
                if (i + 1 < args.size())
                    result.ConfigFile = args.at(++i);
            } else {
                result.ConfigFile = arg.mid(2);
            }
        }
    }
    return result;
}

QString ChooseIniFile(const QString& named, const QString& workingDir) {
    if (named.size() > 2 && QFileInfo::exists(named))
        return named;
    return QDir(workingDir).filePath(QStringLiteral("Ventrolab.ini"));
}

QRect RestoreMainGeometry(const QRect& current, int height, int width, int top, int left,
                          const QRect& screen) {
    QRect r = current;
    if (height > 180)
        r.setHeight(height);
    if (width > 480)
        r.setWidth(width);
    const int y = top < -39 ? screen.top() + (screen.height() - r.height()) / 2 : top;
    const int x = left < -39 ? screen.left() + (screen.width() - r.width()) / 2 : left;
    r.moveTo(x, y);
    return r;
}

QString ProgramVersionText() {
    return QStringLiteral(VENTROLAB_VERSION);
}
