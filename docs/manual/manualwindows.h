// The windows the manual pictures, and the names of their pictures: shared by the picture program and the
// manual's test.
#pragma once

#include "discovery.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// Every device window the program can have (client ids); a window is pictured once a module registers it.
inline QList<int> ManualDeviceWindows() {
    return {1, 2, 9, 11, 4, 6, 8, 3, 10, 7};
}

// "client01.png" for a window, "client01-tab2.png" for its tab page 2 (counted from 0; page 0 is the window's
// own picture). The main window is "main", the settings editor "settings", the device selection
// "deviceselect".
inline QString PictureName(int clientID, int tab = 0) {
    QString name = QStringLiteral("client%1").arg(clientID, 2, 10, QLatin1Char('0'));
    if (tab > 0)
        name += QStringLiteral("-tab%1").arg(tab);
    return name;
}

// The program as the manual shows it, in dir: a device directory of its own (where the program is told to
// look) and a configuration file in the manual's language with extra INI text after the general settings. The
// configuration file's path; empty when it could not be written.
inline QString ManualProgramFolder(const QTemporaryDir& dir, bool english, const QByteArray& extra = {}) {
    const QString devices = dir.filePath(QStringLiteral("devices"));
    QDir().mkpath(devices);
    qputenv(DeviceDirVariable, QFile::encodeName(devices));
    QFile f(dir.filePath(QStringLiteral("Ventrolab.ini")));
    const QByteArray text =
        "[settings/General]\r\nConfirmExit=0\r\nProgLang=" + QByteArray(english ? "English" : "Deutsch") +
        "\r\n" + extra;
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() ? f.fileName() : QString();
}
