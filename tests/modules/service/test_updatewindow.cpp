// The firmware update window in the running program against the simulated instrument: the whole update from
// the window, what the window and the main window show meanwhile, the file chooser, and a look at it.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "discovery.h"
#include "language.h"
#include "mainwindow.h"
#include "qt552simulator.h"
#include "registermodules.h"
#include "settingsmanager.h"
#include "statusbar.h"
#include "updatewindow.h"
#include "waituntil.h"

#include <memory>

namespace {
// Builds one running program for a test: a temporary folder with a device subfolder, a started
// simulator, a random firmware image written as a hex file, an ini file and a shown main window.
// Members are destroyed in reverse order after the destructor body, so the main window is closed
// first, then Main and Sim are destroyed, and Dir and its files are removed last.
struct TUpdateRig {
    QTemporaryDir Dir;
    std::unique_ptr<TQt552Simulator> Sim;
    std::unique_ptr<TForm1> Main;
    QByteArray Image;
    QString HexPath;

    // The ini bytes are inserted at the end of the General section, ahead of the Paths section.
    // For example, "ProgLang=English\r\n" in the look test lands right after ServiceModules=1. The
    // baud value goes to the simulator as Faults.BaudRate.
    explicit TUpdateRig(int imageSize, int baud = 0, const QByteArray& ini = {}) {
        const QString devices = Dir.filePath(QStringLiteral("devices"));
        QDir().mkpath(devices);
        // The variable named by DeviceDirVariable is set before the main window is built. The
        // simulator gets the same folder through DeviceDir, so both work in one folder.
        qputenv(DeviceDirVariable, QFile::encodeName(devices));
        TSimOptions o;
        o.DeviceDir = devices;
        o.State.Varying = false;
        o.BootSwitchMs = 100;
        o.Faults.BaudRate = baud;
        Sim = std::make_unique<TQt552Simulator>(o);
        if (!Sim->Start())
            qFatal("simulator: %s", qPrintable(Sim->ErrorText()));

        // Random bytes each run, so the byte-for-byte comparison with the bootloader's image
        // cannot pass by accident on a blank image.
        Image = QByteArray(imageSize, '\0');
        for (char& c : Image)
            c = char(QRandomGenerator::global()->bounded(256));
        // The file name has spaces and parentheses, which is the long file name the look test
        // renders.
        HexPath = Dir.filePath(QStringLiteral("Firmware QT552V3 Version 3.2.0 (Freigabe Dezember).hex"));
        QFile hex(HexPath);
        if (!hex.open(QIODevice::WriteOnly) || hex.write(SimHexFile(Image)) < 0)
            qFatal("cannot write %s", qPrintable(HexPath));
        const QString iniPath = Dir.filePath(QStringLiteral("test.ini"));
        QFile file(iniPath);
        // ConfirmExit=0 keeps closing free of questions. The preset Firmware path is what the
        // update window must show in eFileName when it opens.
        const QByteArray text = "[settings/General]\r\nConfirmExit=0\r\nServiceModules=1\r\n" + ini +
                                "[settings/Paths]\r\nFirmware=" + HexPath.toUtf8() + "\r\n";
        // A short write counts as a failure, just like an open error, and stops the run with
        // qFatal.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(iniPath));
        file.close();
        // The ini path is handed to TForm1 after "-C".
        Main = std::make_unique<TForm1>(QStringList{QStringLiteral("-C"), iniPath});
        Main->show();
        Main->resize(1024, 768);
    }
    ~TUpdateRig() { Main->CloseWithoutConfirmation(); }

    // Returns nullptr if the main window is not online within 8000 ms, so the caller's QVERIFY(w)
    // fails. It also returns nullptr when client window 4 is not a TfUpdate.
    TfUpdate* Open() {
        if (!WaitUntil([&] { return Main->IsOnline(); }, 8000))
            return nullptr;
        Main->OpenWindow(4);
        return qobject_cast<TfUpdate*>(Main->ClientWindow(4));
    }
    // An empty string when no QLabel has that object name, so a missing panel fails the comparison
    // instead of crashing.
    QString Panel(const char* name) const {
        auto* label = Main->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QString();
    }
};
} // namespace

class TestUpdateWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
        RegisterModuleWindows();
    }

    void updateFromTheRunningProgram() {
        // 40 * 256 = 10240 bytes, the file size the log must report.
        TUpdateRig rig(40 * 256, 115200);
        TfUpdate* w = rig.Open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Firmwareaktualisierung"));
        QCOMPARE(w->eFileName->text(), rig.HexPath);
        QVERIFY(w->eFileName->isReadOnly());
        // Before the start, neither the progress bar nor Cancel is visible.
        QVERIFY(!w->pb1->isVisible() && !w->btnCancel->isVisible());
        QTest::mouseClick(w->btnStart, Qt::LeftButton);

        // The block loop: hourglass, progress bar, Cancel; Start and Close locked; the main window shows the
        // update state and the bootloader's port.
        QVERIFY(WaitUntil([&] { return w->btnCancel->isVisible(); }, 10000));
        QVERIFY(w->pb1->isVisible());
        QVERIFY(!w->btnStart->isEnabled() && !w->btnClose->isEnabled());
        QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        QCOMPARE(rig.Panel("panDevStatus"), QStringLiteral("Firmwareaktualisierung"));
        QVERIFY(rig.Sim->InBootloader());
        QCOMPARE(rig.Main->StatusBarPanels().Panel(TStatusBar::PanelPort).Text, rig.Sim->PortName());
        QVERIFY(!w->close()); // the update owns the port until it is handed back
        // Progress above zero shows that blocks are being sent, not just that the bootloader was
        // entered.
        QVERIFY(WaitUntil([&] { return w->pb1->value() > 0; }, 5000));

        QVERIFY(WaitUntil([&] { return w->Update().Idle(); }, 20000));
        QVERIFY(!w->pb1->isVisible() && !w->btnCancel->isVisible());
        QVERIFY(w->btnStart->isEnabled() && w->btnClose->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        const QString text = w->mem1->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("Aktualisierung gestartet, Dateigröße: 10240")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Sekunden beendet")), qPrintable(text));
        QVERIFY(w->mem1->toHtml().contains(QStringLiteral("#0000ff")));
        // Only the first Image.size() bytes of the bootloader's image are compared.
        QCOMPARE(rig.Sim->Bootloader().Image().left(rig.Image.size()), rig.Image);

        // Back online with the instrument, on its new port.
        QVERIFY(WaitUntil([&] { return rig.Main->IsOnline() && !rig.Sim->InBootloader(); }, 10000));
        QCOMPARE(rig.Main->StatusBarPanels().Panel(TStatusBar::PanelPort).Text, rig.Sim->PortName());
        // Once the update is idle and the port has been handed back, the window may close.
        QVERIFY(w->close());
    }

    void chooserKeepsTheFolder() {
        TUpdateRig rig(100);
        TfUpdate* w = rig.Open();
        QVERIFY(w);
        const QString other = rig.Dir.filePath(QStringLiteral("other.hex"));
        // A second hex file in the same folder, to be chosen by typing its name.
        QVERIFY(QFile::copy(rig.HexPath, other));
        QString folder, preset;
        // The user answers once the dialog has settled (it reads its folder in the background).
        QTimer answer;
        int seen = 0;
        // The click below blocks in the modal dialog's own event loop, and this timer fires inside
        // it. The dialog is answered only on the fifth tick that finds one, about 500 ms after it
        // appears. Folder and preselection are recorded before the name field is overwritten and
        // the dialog accepted.
        connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || ++seen < 5)
                return;
            answer.stop();
            folder = dialog->directory().absolutePath();
            preset = dialog->selectedFiles().value(0);
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(QStringLiteral("other.hex"));
            static_cast<QDialog*>(dialog)->accept();
        });
        answer.start(100);
        QTest::mouseClick(w->btnSelectFile, Qt::LeftButton);
        // The dialog opens in the folder of the file already chosen and preselects that file.
        QCOMPARE(folder, QDir(rig.Dir.path()).absolutePath());
        QCOMPARE(preset, rig.HexPath);
        QCOMPARE(w->eFileName->text(), other);
        // The choice is both shown in the window and stored under Paths/Firmware.
        QCOMPARE(rig.Main->Settings().GetStr(QStringLiteral("Paths/Firmware")), other);
    }

    // Renders the window in English with a long file name and an error, for a look (set VENTROLAB_SHOTS).
    void look() {
        TUpdateRig rig(40 * 256, 115200, "ProgLang=English\r\n");
        TfUpdate* w = rig.Open();
        QVERIFY(w);
        QCOMPARE(w->btnStart->text(), QStringLiteral("Start update"));
        QTest::mouseClick(w->btnStart, Qt::LeftButton);
        // The first run has no faults and must finish before the faults are changed.
        QVERIFY(WaitUntil([&] { return w->pb1->isVisible(); }, 10000));
        QVERIFY(WaitUntil([&] { return w->Update().Idle(); }, 10000));
        // Changes the bootloader's faults for the second run, which must end with "Checksum error"
        // in the log.
        rig.Sim->Bootloader().SetFaults({-1, -1, true, false});
        // The second start waits until the instrument is back online after the first update.
        QVERIFY(WaitUntil([&] { return rig.Main->IsOnline(); }, 10000));
        QTest::mouseClick(w->btnStart, Qt::LeftButton);
        QVERIFY(WaitUntil([&] { return w->pb1->isVisible(); }, 10000));
        const QString shots = qEnvironmentVariable("VENTROLAB_SHOTS");
        if (!shots.isEmpty())
            rig.Main->grab().save(shots + QStringLiteral("/updatewindow-running.png"));
        QVERIFY(WaitUntil([&] { return w->Update().Idle(); }, 10000));
        QVERIFY(w->mem1->toPlainText().contains(QStringLiteral("Checksum error")));
        if (!shots.isEmpty())
            rig.Main->grab().save(shots + QStringLiteral("/updatewindow.png"));
    }
};

// QTEST_MAIN creates a full QApplication, which the windows, cursor and dialogs need.
QTEST_MAIN(TestUpdateWindow)
#include "test_updatewindow.moc"
