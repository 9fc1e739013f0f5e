// The manual's pictures: the main window, every device window the program registers (each tab page of its
// own), the system messages, the settings editor and the device selection, shown against the simulated
// instrument on an offscreen screen and saved as PNG files, in German and in English.
// Usage: manualpictures OUTDIR  (writes OUTDIR/de/pictures/*.png and OUTDIR/en/pictures/*.png)
#include "discovery.h"
#include "language.h"
#include "livedisplay.h"
#include "mainwindow.h"
#include "manualwindows.h"
#include "qt552simulator.h"
#include "registermodules.h"
#include "sysmeld.h"
#include "translate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <cstdio>
#include <functional>

namespace {
void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool WaitUntil(const std::function<bool()>& pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms)
        RunFor(10);
    return pred();
}

// Milliseconds since the instrument last got a command that is not part of the regular polling (status,
// live values); set on the simulator's thread.
std::atomic<qint64> LastCommandMs{0};
QElapsedTimer Clock;

void WatchCommands(TQt552Simulator& sim) {
    sim.SetTrafficCallback([](const QByteArray& text) {
        static const QByteArrayList Polling = {"GIS", "GID", "GIB", "GIE", "GIO", "GMV"};
        if (text.startsWith("<- ") && !Polling.contains(text.mid(3, 3)))
            LastCommandMs = Clock.elapsed();
    });
}

// Lets the windows finish what they asked the instrument: nothing but polling for a while.
void Settle(int minMs = 800, int maxMs = 8000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < maxMs) {
        RunFor(20);
        if (t.elapsed() > minMs && Clock.elapsed() - LastCommandMs > 700)
            return;
    }
}

// An instrument as the manual shows it: steady values, a little wear, an error memory worth reading.
TSimOptions Instrument(const QString& deviceDir, const QByteArray& serial) {
    TSimOptions o;
    o.DeviceDir = deviceDir;
    o.State.SerialNo = serial;
    o.State.Varying = false;
    o.State.RunningSeconds = 1843LL * 3600 + 27 * 60 + 12;
    o.State.Temperature = 21.7;
    o.State.Humidity = 48.3;
    o.State.Pressure = 1008.6;
    o.State.NegIons = 1850;
    o.State.PosIons = 2140;
    return o;
}

// A child window with its title bar; a window of its own as it is.
QWidget* Frame(QWidget& window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget()))
        return sub;
    return &window;
}

// A window that opens smaller than its content (the stored size's default is 200 x 200, and a page that
// scrolls asks for little) is pictured as the user sees it after enlarging it.
void GrowToContent(QWidget& form) {
    QWidget* frame = Frame(form);
    QSize wanted = frame->size().expandedTo(frame->sizeHint());
    for (const QScrollArea* area : form.findChildren<QScrollArea*>())
        if (area->isVisible() && area->widget())
            wanted = wanted.expandedTo(frame->size() + area->widget()->sizeHint() - area->viewport()->size());
    if (wanted != frame->size()) {
        frame->resize(wanted.boundedTo(QSize(1000, 700)));
        RunFor(100);
    }
}

// What a user would have done in a window before looking at it.
void Prepare(int clientID, TOrvForm& form) {
    // A button by its German caption, translated as the window shows it.
    const auto click = [&form, clientID](const char* caption) {
        for (auto* button : form.findChildren<QAbstractButton*>())
            if (button->text().remove(QLatin1Char('&')) == QString(_(caption)).remove(QLatin1Char('&'))) {
                button->click();
                return;
            }
        std::fprintf(stderr, "manualpictures: no button \"%s\" in window %d\n", caption, clientID);
    };
    switch (clientID) {
    case 2: // a preset chosen
        if (auto* presets = form.findChild<QComboBox*>(QStringLiteral("cbPreset"));
            presets && presets->count() > 2) {
            presets->setCurrentIndex(2);
            Q_EMIT presets->activated(2);
        }
        break;
    case 8: // every value read
        click("Aktualisieren");
        break;
    case 9: // the file list read, the last file selected
        click("Von &QT552V3 laden");
        break;
    case 6: // a configuration file loaded
        if (auto* memo = form.findChild<QPlainTextEdit*>())
            memo->setPlainText(
                QStringLiteral("# Station Nord: display, sounds and network\n"
                               "SSB;7;\nSSL;1;\nSSY;1;99\nSSZ;1;99\nSSV;5;8\nSSS;1;\nSSI;60;\n"
                               "SSN;1;192.168.1.57;24;192.168.1.1\nSSH;QT552V3-NORD;\n"
                               "# the instrument's clock from the PC\n\u00a7DATE\u00a7\n\u00a7TIME\u00a7\n"));
        break;
    case 10: // the error memory read
        click("Fehlerspeicher lesen");
        break;
    default:
        break;
    }
}

class TPictures {
public:
    TPictures(const QString& outDir, const QString& language)
        : FDir(QDir(outDir).filePath(language + "/pictures")) {
        QDir().mkpath(FDir);
        FEnglish = language == QLatin1String("en");
    }

    // Renders every picture of one language; false when the program did not come online.
    bool Run() {
        QTemporaryDir dir;
        const QString ini = ManualProgramFolder(
            dir, FEnglish,
            "[settings/MeasurementDisplay]\r\nEnabled=1\r\nUpdateInterval=0.2\r\n[settings/Paths]\r\nLog=" +
                QFile::encodeName(dir.path()) + "\r\nFirmware=/home/service/QT552V3_V2_14.hex\r\n");
        if (ini.isEmpty())
            return Fail(QStringLiteral("cannot write the configuration file in ") + dir.path());
        const QString devices = dir.filePath(QStringLiteral("devices"));

        TQt552Simulator sim(Instrument(devices, "552V3-0417"));
        WatchCommands(sim);
        if (!sim.Start())
            return Fail(QStringLiteral("simulator: ") + sim.ErrorText());
        TForm1 w({QStringLiteral("-C"), ini, QStringLiteral("Service")});
        w.show();
        if (!WaitUntil([&] { return w.IsOnline(); }, 15000))
            return Fail(QStringLiteral("the program did not come online"));
        const auto panel = [&w](const char* name) {
            return w.findChild<QLabel*>(QLatin1String(name))->text();
        };
        WaitUntil(
            [&] {
                return panel("panTemp") != QLatin1String("???") &&
                       panel("panDevStatus") != QLatin1String("???") && !panel("panGesamt").isEmpty();
            },
            8000);
        Settle();
        Save(w, QStringLiteral("main"));

        for (const int id : ManualDeviceWindows()) {
            w.OpenWindow(id);
            TOrvForm* form = w.ClientWindow(id);
            if (!form) {
                std::printf("manualpictures: no window registered for client id %d\n", id);
                continue;
            }
            Settle();
            Prepare(id, *form);
            Settle();
            QWidget* frame = Frame(*form);
            GrowToContent(*form);
            Save(*frame, PictureName(id));
            // Every further tab page of the window's first tab set is a picture of its own.
            if (auto* tabs = form->findChild<QTabWidget*>()) {
                for (int i = 1; i < tabs->count(); ++i) {
                    if (!tabs->isTabVisible(i))
                        continue;
                    tabs->setCurrentIndex(i);
                    Settle(300);
                    GrowToContent(*form);
                    Save(*frame, PictureName(id, i));
                }
            }
            if (id == TLiveDisplay::ClientID) {
                // The graph of drifting values, filled for a while.
                sim.SetVarying(true);
                if (auto* graph = form->findChild<QAbstractButton*>(QStringLiteral("btnGraph")))
                    graph->click();
                RunFor(12000);
                Save(*frame, PictureName(id) + QStringLiteral("-graph"));
                sim.SetVarying(false);
            }
            frame->close();
            RunFor(50);
        }

        w.OpenWindow(TfSysMeld::SysMeldClientID);
        Settle(200);
        Save(*Frame(w.SysMeld()), PictureName(TfSysMeld::SysMeldClientID));
        w.SysMeld().close();

        // The settings editor on its first page of settings.
        SaveModal(w, w.actProgeinstell, QStringLiteral("settings"), [](QWidget& dialog) {
            if (auto* tree = dialog.findChild<QTreeWidget*>();
                tree && tree->topLevelItemCount() > 0 && tree->topLevelItem(0)->childCount() > 0)
                tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        });
        // Two instruments to choose from.
        TQt552Simulator second(Instrument(devices, "552V3-0388"));
        if (!second.Start())
            return Fail(QStringLiteral("simulator: ") + second.ErrorText());
        RunFor(300);
        SaveModal(w, w.actDeviceSelect, QStringLiteral("deviceselect"));
        second.Stop();

        w.CloseWithoutConfirmation();
        RunFor(100);
        return FOk;
    }

private:
    bool Fail(const QString& why) {
        std::fprintf(stderr, "manualpictures: %s\n", qPrintable(why));
        FOk = false;
        return false;
    }
    void Save(QWidget& widget, const QString& name) {
        const QString path = QDir(FDir).filePath(name + QStringLiteral(".png"));
        if (!widget.grab().save(path))
            Fail(QStringLiteral("cannot write ") + path);
    }
    // A modal dialog of the main window: pictured once it is up, then cancelled.
    void SaveModal(TForm1& w, QAction* action, const QString& name,
                   const std::function<void(QWidget&)>& prepare = {}) {
        bool seen = false;
        QTimer::singleShot(1500, &w, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                seen = true;
                if (prepare) {
                    prepare(*dialog);
                    RunFor(300);
                }
                Save(*dialog, name);
                dialog->close();
            }
        });
        action->trigger();
        if (!seen)
            Fail(QStringLiteral("no dialog for ") + name);
    }

    QString FDir;
    bool FEnglish = false;
    bool FOk = true;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: manualpictures OUTDIR\n");
        return 2;
    }
    TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
    RegisterModuleWindows();
    Clock.start();
    for (const QString& language : {QStringLiteral("de"), QStringLiteral("en")})
        if (!TPictures(args.at(1), language).Run())
            return 1;
    return 0;
}
