// The service windows and cores against the simulated instrument: in the running program in service mode,
// or in a session without windows.
#pragma once

#include "discovery.h"
#include "fieldcolours.h"
#include "mainwindow.h"
#include "qt552simulator.h"
#include "registermodules.h"
#include "settingsmanager.h"
#include "waituntil.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// One simulated instrument in a private device directory, found by the program's device search.
struct TServiceInstrument {
    QTemporaryDir Dir;
    std::unique_ptr<TQt552Simulator> Sim;

    explicit TServiceInstrument(const TSimOptions& sim = Fixed()) {
        TSimOptions options = sim;
        options.DeviceDir = Dir.filePath(QStringLiteral("devices"));
        QDir().mkpath(options.DeviceDir);
        qputenv(DeviceDirVariable, QFile::encodeName(options.DeviceDir));
        Sim = std::make_unique<TQt552Simulator>(options);
        if (!Sim->Start())
            qFatal("simulator: %s", qPrintable(Sim->ErrorText()));
    }
    static TSimOptions Fixed() {
        TSimOptions o;
        o.State.Varying = false;
        return o;
    }
};

// The running program with the simulated instrument, in service mode unless told otherwise.
struct TServiceProgram : TServiceInstrument {
    std::unique_ptr<TForm1> Window;

    explicit TServiceProgram(bool serviceMode = true) {
        const QString ini = Dir.filePath(QStringLiteral("service.ini"));
        QFile file(ini);
        if (!file.open(QIODevice::WriteOnly) || file.write("[settings/General]\r\nConfirmExit=0\r\n") < 0)
            qFatal("cannot write %s", qPrintable(ini));
        file.close();
        RegisterModuleWindows();
        QStringList args{QStringLiteral("-C"), ini};
        if (serviceMode)
            args << QStringLiteral("Service");
        Window = std::make_unique<TForm1>(args);
        Window->resize(1024, 768);
        Window->show();
    }
    ~TServiceProgram() {
        if (Window)
            Window->CloseWithoutConfirmation();
    }
    // Online, then the device window of id, open and maximised.
    template <class T> T* Open(int id) {
        if (!WaitUntil([&] { return Window->IsOnline(); }, 8000))
            return nullptr;
        Window->OpenWindow(id);
        T* window = qobject_cast<T*>(Window->ClientWindow(id));
        if (window)
            window->parentWidget()->showMaximized();
        return window;
    }
};

// The state a line edit shows, read back from its colour.
inline TFieldState ShownState(const QWidget* field) {
    if (!field->autoFillBackground())
        return TFieldState::Normal;
    const QColor shown = field->palette().color(QPalette::Base);
    for (TFieldState s : {TFieldState::Pending, TFieldState::Queued, TFieldState::Valid, TFieldState::Failed})
        if (FieldColour(s) == shown)
            return s;
    return TFieldState::Normal;
}

// Switches the program language (0 German, 1 English) as the settings window does; the program goes
// offline for it and comes back.
inline void SwitchProgramLanguage(TForm1& window, int language) {
    window.Settings().SetInt(QStringLiteral("General/ProgLang"), language);
    QString error;
    if (!window.WriteSettings(error))
        qFatal("settings: %s", qPrintable(error));
    window.ApplySettings(false);
    if (!WaitUntil([&] { return window.IsOnline(); }, 8000))
        qFatal("not online again after the language switch");
}

// With VENTROLAB_SHOTS naming a folder, the picture of the whole program at 1024x768 goes there, to be
// looked at.
inline void SaveShot(QWidget& window, const QString& name) {
    const QString dir = qEnvironmentVariable("VENTROLAB_SHOTS");
    if (dir.isEmpty())
        return;
    window.resize(1024, 768);
    RunFor(100);
    window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Replaces a field's text by typing, as the user does: the window's key filter sees every key.
inline void Retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}
