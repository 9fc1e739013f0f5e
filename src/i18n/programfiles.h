// Where the program's own files (catalogues, manuals) are: beside the program, as in the build folder and on
// Windows, or in <prefix>/share/ventrolab when the program is installed as <prefix>/bin/ventrolab.
#pragma once

#include <QString>

// The path of name (a file or folder) beside the program in programDir, else in the installed data folder
// when it is there; the path beside the program when it is in neither place. Something of that name beside
// the program that is a file where the installed one is a folder (or the other way round) is not ours.
QString ProgramFilePath(const QString& programDir, const QString& name);
