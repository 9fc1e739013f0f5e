/*
 * Holds start-up rules that need no window. It parses the command line and picks the configuration
 * file, giving a reason when the named one is refused, along with the message text for that
 * reason. It also fits the stored main-window geometry onto a screen and supplies the build's
 * version string.
 */
#include "startup.h"

#include "textformat.h"
#include "translate.h"

#include <QDir>
#include <QFileInfo>

#ifndef VENTROLAB_VERSION
// Without a version from the build, the version text is empty.
#define VENTROLAB_VERSION ""
#endif

TCommandLine ParseCommandLine(const QStringList& args) {
    TCommandLine result;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg.compare(QLatin1String("Service"), Qt::CaseInsensitive) == 0)
            result.ServiceMode = true;
        // The match is anywhere in the parameter, and the file name is always taken from the third
        // character on: "-Cmy.ini" gives "my.ini". A bare "-C" followed by "a.ini" gives "a.ini".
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

QString ChooseIniFile(const QString& named, const QString& workingDir, TIniChoiceProblem* problem) {
    TIniChoiceProblem found = TIniChoiceProblem::None;
    QString chosen;
    // Names of two characters or fewer are ignored without any problem being reported; an existing
    // path that is not a file gives NotAFile, and a missing one gives Missing.
    if (named.size() > 2) {
        const QFileInfo info(QDir(workingDir), named);
        if (info.isFile())
            chosen = QDir::cleanPath(info.absoluteFilePath());
        else
            found = info.exists() ? TIniChoiceProblem::NotAFile : TIniChoiceProblem::Missing;
    }
    if (chosen.isEmpty())
        chosen = QDir(workingDir).filePath(QStringLiteral("Ventrolab.ini"));
    if (problem)
        *problem = found;
    return chosen;
}

QString IniChoiceProblemText(TIniChoiceProblem problem, const QString& named, const QString& used) {
    switch (problem) {
    case TIniChoiceProblem::NotAFile:
        return FormatText(_("\"%s\" ist keine Datei; als Konfigurationsdatei wird \"%s\" verwendet"),
                          {QDir::toNativeSeparators(named), QDir::toNativeSeparators(used)});
    case TIniChoiceProblem::Missing:
        return FormatText(_("Die Konfigurationsdatei \"%s\" existiert nicht; verwendet wird \"%s\""),
                          {QDir::toNativeSeparators(named), QDir::toNativeSeparators(used)});
    case TIniChoiceProblem::None:
        break;
    }
    return {};
}

QRect RestoreMainGeometry(const QRect& current, int height, int width, int top, int left,
                          const QRect& screen) {
    QRect r = current;
    // Smaller stored sizes keep the current size. A top of -40 centres the window: on a screen
    // with top 0 and height 1000, a 600-high window gets y 200; a top of -39 is used as it stands.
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
