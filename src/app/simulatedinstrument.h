// --simulate: runs the simulated instrument as a child process in a private device directory, so the
// unchanged discovery finds it like a USB instrument.
#pragma once

#include <QProcess>
#include <QTemporaryDir>

class TSimulatedInstrument {
public:
    // Starts qt552sim from programDir; false with the reason in error.
    bool Start(const QString& programDir, QString& error);
    void Stop();
    ~TSimulatedInstrument() { Stop(); }

private:
    QTemporaryDir FDir;
    QProcess FProcess;
};
