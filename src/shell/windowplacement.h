// Where a window goes at start so that the user can reach it: its title bar on a screen.
#pragma once

#include <QList>
#include <QRect>

// client is the window's inner rectangle; its title bar is the titleBar pixels above it. Unchanged when
// enough of the title bar lies on one of screens; otherwise moved (and shrunk, when larger) onto the screen
// it overlaps most, or the first.
QRect KeepTitleBarOnScreen(const QRect& client, const QList<QRect>& screens, int titleBar);

// The main window's size when the settings hold none it may use: most of the screen, at most 1000 x 700.
QRect DefaultMainGeometry(const QRect& screen, int titleBar);
