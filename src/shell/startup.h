// Start-up rules of the main window that need no window: command line, configuration file, stored geometry.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

struct TCommandLine {
    bool ServiceMode = false;
    QString ConfigFile; // as named with -C/-c, empty when none
};

// "Service" in any letter case switches service mode on; a parameter containing "-C" or "-c" names the
// configuration file, in the same parameter ("-Cmy.ini") or, when shorter than 3 characters, in the next one.
// args are the parameters without the program name.
TCommandLine ParseCommandLine(const QStringList& args);

// Why a named configuration file was not taken.
enum class TIniChoiceProblem { None, Missing, NotAFile };

// The named file, with its full path, when it is longer than 2 characters and an existing file (a relative
// name counts from workingDir); otherwise "Ventrolab.ini" in workingDir, and problem says why.
QString ChooseIniFile(const QString& named, const QString& workingDir, TIniChoiceProblem* problem = nullptr);
// The message for the system messages, in the current language; empty for None.
QString IniChoiceProblemText(TIniChoiceProblem problem, const QString& named, const QString& used);

// The stored main-window geometry applied to the current one: height only above 180, width only above 480,
// a top (left) below -39 centres the window vertically (horizontally) on the screen.
QRect RestoreMainGeometry(const QRect& current, int height, int width, int top, int left,
                          const QRect& screen);

// "major.minor.release" of the program, empty when the build gave none.
QString ProgramVersionText();
