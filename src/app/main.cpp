// Ventrolab: the desktop control and service program for the QT552V3 air-ion instrument.
#include "language.h"
#include "mainwindow.h"
#include "registermodules.h"
#include "signalwatcher.h"
#include "simulatedinstrument.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ventrolab"));
    TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());

    // Drops the program name, and removeAll below strips every "--simulate", so the window
    // receives only its own arguments.
    QStringList args = QCoreApplication::arguments().mid(1);
    TSimulatedInstrument simulator;
    if (args.removeAll(QStringLiteral("--simulate")) > 0) {
        QString error;
        // Started before the window exists; on failure the reason is shown and the program exits
        // with 1 without opening a window.
        if (!simulator.Start(QCoreApplication::applicationDirPath(), error)) {
            QMessageBox::critical(nullptr, QStringLiteral("Ventrolab"),
                                  QStringLiteral("The simulated instrument could not be started: ") + error);
            return 1;
        }
    }

    RegisterModuleWindows();
    TForm1 window(args);
    TSignalWatcher signalWatcher;
    // A termination signal closes the window without the confirmation prompt.
    QObject::connect(&signalWatcher, &TSignalWatcher::terminateRequested, &window, &TForm1::CloseWithoutConfirmation);
    window.show();
    const int rc = QApplication::exec();
    // Ends the child after the event loop returns; Stop returns at once when no simulator was
    // started.
    simulator.Stop();
    return rc;
}
