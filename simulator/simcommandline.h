// qt552sim's command line: the simulated instrument's options and those of the program around it.
#pragma once

#include "qt552simulator.h"

#include <QStringList>

struct TSimCommandLine {
    TSimOptions Options;
    bool Verbose = false;
    double ExitAfterS = 0; // 0: run until interrupted
    qint64 ParentPid = 0;  // > 0: stop when this process, the one that started the simulator, ends
};

enum class TSimParse { Run, Help, Error };

// arguments as QCoreApplication::arguments() gives them (program name first). The device directory defaults
// to VENTROLAB_DEVICE_DIR. Help: text is the help; Error: text says which option is wrong and why.
TSimParse ParseSimCommandLine(const QStringList& arguments, TSimCommandLine& result, QString& text);
