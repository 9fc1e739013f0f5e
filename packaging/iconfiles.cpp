// Writes the program's icon as the PNG files of an icon theme: <dir>/<n>x<n>/apps/ventrolab.png for each
// size given. Usage: ventrolab_iconfiles DIR SIZE...
#include "programicon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: ventrolab_iconfiles DIR SIZE...\n");
        return 2;
    }
    for (const QString& arg : args.mid(2)) {
        const int size = arg.toInt();
        const QString dir = QDir(args.at(1)).filePath(QStringLiteral("%1x%1/apps").arg(size));
        if (size <= 0 || !QDir().mkpath(dir) ||
            !ProgramIconImage(size).save(QDir(dir).filePath(QStringLiteral("ventrolab.png")))) {
            std::fprintf(stderr, "ventrolab_iconfiles: cannot write the %s pixel icon in %s\n",
                         qPrintable(arg), qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
