// The running program for tests: a private device directory and INI file, simulated instruments plugged
// into it, the main window started on them, and waits for it to go online.
#pragma once

#include "discovery.h"
#include "mainwindow.h"
#include "qt552simulator.h"
#include "sysmeld.h"
#include "waituntil.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>

#include <list>
#include <memory>

inline TSimOptions SimOptions(const QString& dir, const QByteArray& serial, const QString& file) {
    TSimOptions o;
    o.DeviceDir = dir;
    o.DeviceFileName = file;
    o.State.SerialNo = serial;
    o.State.Varying = false;
    return o;
}

struct TProgram {
    QTemporaryDir Dir;
    QString DeviceDir;
    QString Ini;
    std::list<std::unique_ptr<TQt552Simulator>> Sims;
    std::unique_ptr<TForm1> Window;

    explicit TProgram(const QByteArray& iniText = "[settings/General]\r\nConfirmExit=0\r\n") {
        DeviceDir = Dir.filePath(QStringLiteral("devices"));
        QDir().mkpath(DeviceDir);
        qputenv(DeviceDirVariable, QFile::encodeName(DeviceDir));
        Ini = Dir.filePath(QStringLiteral("test.ini"));
        QFile f(Ini);
        if (!f.open(QIODevice::WriteOnly) || f.write(iniText) != iniText.size())
            qFatal("cannot write %s", qPrintable(Ini));
    }
    ~TProgram() {
        if (Window)
            Window->CloseWithoutConfirmation();
    }
    // Plugs in one more simulated instrument (device files are found in file-name order).
    TQt552Simulator& Plug(const QByteArray& serial = "552V3-0417", const QString& file = {}) {
        Sims.push_back(std::make_unique<TQt552Simulator>(SimOptions(DeviceDir, serial, file)));
        if (!Sims.back()->Start())
            qFatal("simulator: %s", qPrintable(Sims.back()->ErrorText()));
        return *Sims.back();
    }
    TForm1& Start(QStringList args = {}) {
        args << QStringLiteral("-C") << Ini;
        Window = std::make_unique<TForm1>(args);
        Window->show();
        return *Window;
    }
    // Starts online with one instrument and opens the device window the factory makes for id.
    template <class T> T* StartWithWindow(int id, TForm1::TWindowFactory factory) {
        TForm1::RegisterWindow(id, std::move(factory));
        Start();
        if (!WaitOnline())
            return nullptr;
        Window->OpenWindow(id);
        return static_cast<T*>(Window->ClientWindow(id));
    }
    // Starts online with one instrument plugged in before, on a 1024x768 main window, and opens the device
    // window of id; nothing when the program does not go online.
    template <class T> T* OpenOnline(int id) {
        Start();
        if (!WaitOnline())
            return nullptr;
        Window->resize(1024, 768);
        Window->OpenWindow(id);
        return static_cast<T*>(Window->ClientWindow(id));
    }
    QString Panel(const char* name) const {
        auto* label = Window->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<missing>");
    }
    QString Messages() const { return Window->SysMeld().mem1->toPlainText(); }
    bool WaitOnline(bool online = true, int ms = 8000) {
        return WaitUntil([&] { return Window->IsOnline() == online; }, ms);
    }
};
