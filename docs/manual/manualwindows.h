// The windows the manual pictures, and the names of their pictures: shared by the picture program and the
// manual's test.
#pragma once

#include <QList>
#include <QString>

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
