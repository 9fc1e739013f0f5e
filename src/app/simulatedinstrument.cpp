/*
 * Launches the qt552sim program from the program directory as a child process and ends it on Stop
 * or on destruction. Start checks the binary and the temporary directory, publishes the directory
 * through the DeviceDirVariable environment variable, and passes the directory and this process's
 * id to the child. Stop asks the child to terminate and kills it only if it is still running after
 * three seconds.
 */
#include "simulatedinstrument.h"

#include "discovery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool TSimulatedInstrument::Start(const QString& programDir, QString& error) {
    const QString program = QDir(programDir).filePath(QStringLiteral("qt552sim"));
    if (!QFileInfo(program).isExecutable()) {
        error = QStringLiteral("%1 not found").arg(program);
        return false;
    }
    if (!FDir.isValid()) {
        error = FDir.errorString();
        return false;
    }
    qputenv(DeviceDirVariable, QFile::encodeName(FDir.path()));
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The simulator ends with this process, also when it is killed, and then takes its device folder along.
    FProcess.start(program, {QStringLiteral("--device-dir"), FDir.path(), QStringLiteral("--parent-pid"),
                             QString::number(QCoreApplication::applicationPid())});
    // Waits at most five seconds; a missing binary was already caught by the isExecutable check.
    if (!FProcess.waitForStarted(5000)) {
        error = FProcess.errorString();
        return false;
    }
    return true;
}

void TSimulatedInstrument::Stop() {
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(3000)) {
        FProcess.kill();
        FProcess.waitForFinished(1000);
    }
}
