// The main window holds its shape: the same size before and after an alarm and between online and offline,
// a status panel whose height and columns do not move, nothing clipped or pushed into an overflow at
// 1024x768 in either language, and window positions that neither drift nor leave the screen. Runs on an
// offscreen screen of 1024x768 with window frames; set VENTROLAB_SHOTS to a folder to get the pictures.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "discovery.h"
#include "language.h"
#include "mainwindow.h"
#include "qt552simulator.h"
#include "settingsmanager.h"
#include "statuspanel.h"
#include "sysmeld.h"
#include "waituntil.h"

namespace {
void Shot(QWidget& w, const QString& name) {
    const QByteArray dir = qgetenv("VENTROLAB_SHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".png")));
}

TSimOptions LongValues(const QString& deviceDir) {
    TSimOptions o;
    o.DeviceDir = deviceDir;
    o.State.Varying = false;
    o.State.SerialNo = "QT552V3-2026-004711";
    o.State.Version = "13.12.1024";
    o.State.RunningSeconds = 123456LL * 3600 + 59 * 60 + 59;
    o.State.Network.Ip = "192.168.200.254";
    o.State.Temperature = -12.5;
    o.State.Humidity = 100.0;
    o.State.Pressure = 1013.25;
    o.State.OperatingState = 256; // the longest state text
    return o;
}

// The places of every caption and value of the status panel.
QMap<QString, QRect> PanelPlaces(TForm1& w) {
    QMap<QString, QRect> places;
    for (QLabel* label : w.StatusPanel().findChildren<QLabel*>())
        places[label->objectName()] = label->geometry();
    return places;
}

// Values whose text is wider than the room they have.
QStringList Clipped(TForm1& w) {
    QStringList clipped;
    for (QLabel* label : w.StatusPanel().findChildren<QLabel*>())
        if (label->isVisible() &&
            label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            clipped << label->objectName() + QStringLiteral(" \"") + label->text() + QLatin1Char('"');
    return clipped;
}

struct TProgram {
    QTemporaryDir Dir;
    QString Devices;
    QString Ini;
    TProgram() {
        Devices = Dir.filePath(QStringLiteral("devices"));
        QDir().mkpath(Devices);
        qputenv(DeviceDirVariable, QFile::encodeName(Devices));
        Ini = Dir.filePath(QStringLiteral("t.ini"));
    }
    void WriteIni(const QByteArray& text) {
        QFile f(Ini);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(Ini));
    }
    int Stored(int client, const char* item) const {
        QSettings ini(Ini, QSettings::IniFormat);
        return ini
            .value(QStringLiteral("settings/WinPos/Client_%1/%2").arg(client).arg(QLatin1String(item)), -1)
            .toInt();
    }
};

// A device window with a layout of its own, so it has a least size.
class TSizedWindow : public TOrvForm {
public:
    TSizedWindow(TShellContext& context, int id) : TOrvForm(context) {
        FClientID = id;
        setMinimumSize(300, 200);
    }
};
} // namespace

class TestMainLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
    }

    void alarmAndOnlineKeepTheShape_data() {
        QTest::addColumn<QByteArray>("language");
        QTest::newRow("German") << QByteArray("Deutsch");
        QTest::newRow("English") << QByteArray("English");
    }
    void alarmAndOnlineKeepTheShape() {
        QFETCH(QByteArray, language);
        TProgram p;
        p.WriteIni("[settings/General]\r\nConfirmExit=0\r\nProgLang=" + language + "\r\n");
        TForm1 w({QStringLiteral("-C"), p.Ini, QStringLiteral("Service")});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(100);
        // The default window fits the screen with its title bar, and nothing is pushed out of the tool bars.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(w.frameGeometry()), qPrintable(QDebug::toString(w.frameGeometry())));
        for (QToolBar* bar : w.findChildren<QToolBar*>()) {
            auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
            QVERIFY2(!extension || !extension->isVisible(), qPrintable(bar->objectName()));
        }
        const QSize offlineSize = w.size();
        const int offlineHeight = w.StatusPanel().height();
        const auto offlinePlaces = PanelPlaces(w);
        Shot(w, QStringLiteral("main-offline-") + language);

        TQt552Simulator sim(LongValues(p.Devices));
        QVERIFY(sim.Start());
        QVERIFY(WaitUntil([&] { return w.IsOnline(); }, 8000));
        QVERIFY(WaitUntil(
            [&] {
                return w.findChild<QLabel*>("panTemp")->text() != "???" &&
                       !w.findChild<QLabel*>("panGesamt")->text().isEmpty() &&
                       !w.findChild<QLabel*>("panIPAddr")->text().isEmpty();
            },
            8000));
        QCOMPARE(w.size(), offlineSize);
        QCOMPARE(w.StatusPanel().height(), offlineHeight);
        QCOMPARE(PanelPlaces(w), offlinePlaces);
        QCOMPARE(Clipped(w), QStringList());

        sim.SetAlarmCode(3);
        QVERIFY(WaitUntil([&] { return w.findChild<QWidget*>("panError")->isVisible(); }, 3000));
        QTest::qWait(100);
        Shot(w, QStringLiteral("main-alarm-") + language);
        QCOMPARE(w.size(), offlineSize);
        QCOMPARE(w.StatusPanel().height(), offlineHeight);
        QCOMPARE(PanelPlaces(w), offlinePlaces);
        QVERIFY(w.findChild<QWidget*>("panError")->geometry().right() < w.StatusPanel().width());

        sim.Unplug();
        QVERIFY(WaitUntil([&] { return !w.IsOnline(); }, 5000));
        QCOMPARE(w.size(), offlineSize);
        QCOMPARE(w.StatusPanel().height(), offlineHeight);
        QCOMPARE(PanelPlaces(w), offlinePlaces);
        // Offline shows no report of the instrument that is gone.
        QCOMPARE(w.findChild<QLabel*>("panIPAddr")->text(), QString());
        QCOMPARE(w.findChild<QLabel*>("panDevStatus")->palette().color(QPalette::WindowText),
                 w.StatusPanel().palette().color(QPalette::WindowText));
        w.CloseWithoutConfirmation();
    }

    // Three runs in a row store the same geometry: main window, messages window, and a device window that
    // was minimised at exit (its normal geometry is stored, not the minimised one).
    void geometryDoesNotDrift() {
        TProgram p;
        p.WriteIni("[settings/General]\r\nConfirmExit=0\r\n"
                   "[settings/WinPos/Client_0]\r\nTop=40\r\nLeft=30\r\nWidth=900\r\nHeight=600\r\n"
                   "[settings/WinPos/Client_1]\r\nTop=20\r\nLeft=10\r\nWidth=400\r\nHeight=300\r\nOpen=1\r\n"
                   "[settings/WinPos/Client_5]\r\nTop=100\r\nLeft=200\r\nWidth=500\r\nHeight=300\r\n");
        TForm1::RegisterWindow(1, [](TShellContext& c, TForm1&) { return new TSizedWindow(c, 1); });
        QList<QList<int>> runs;
        for (int run = 0; run < 3; ++run) {
            TForm1 w({QStringLiteral("-C"), p.Ini});
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.SysMeld().show();
            QVERIFY(QTest::qWaitForWindowExposed(&w.SysMeld()));
            QVERIFY(w.ClientWindow(1));
            w.ClientWindow(1)->parentWidget()->showMinimized();
            QTest::qWait(50);
            w.CloseWithoutConfirmation();
            QList<int> stored;
            for (int client : {0, 1, 5})
                for (const char* item : {"Top", "Left", "Width", "Height"})
                    stored << p.Stored(client, item);
            runs << stored;
        }
        TForm1::RegisterWindow(1, {});
        QCOMPARE(runs[0], (QList<int>{40, 30, 900, 600, 20, 10, 400, 300, 100, 200, 500, 300}));
        QCOMPARE(runs[1], runs[0]);
        QCOMPARE(runs[2], runs[0]);
    }

    // The about box is wide enough for its caption and keeps its text on whole lines.
    void aboutBox() {
        TProgram p;
        p.WriteIni("[settings/General]\r\nConfirmExit=0\r\nProgLang=English\r\n");
        TForm1 w({QStringLiteral("-C"), p.Ini});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        int width = 0;
        int titleWidth = 0;
        int textWidth = 0;
        int textNeeds = 0;
        QTimer::singleShot(200, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box)
                return;
            Shot(*box, QStringLiteral("about"));
            width = box->width();
            titleWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
            auto* text = box->findChild<QLabel*>(QStringLiteral("lblAboutText"));
            textWidth = text->width();
            textNeeds = text->sizeHint().width();
            box->reject();
        });
        w.actUeber->trigger();
        QVERIFY(width > titleWidth + 100);
        QVERIFY(textWidth >= textNeeds);
        w.CloseWithoutConfirmation();
    }

    // A position off every screen is moved back so the title bar can be reached.
    void offScreenPositionsComeBack() {
        TProgram p;
        p.WriteIni("[settings/General]\r\nConfirmExit=0\r\n"
                   "[settings/WinPos/Client_0]\r\nTop=0\r\nLeft=0\r\nWidth=900\r\nHeight=600\r\n"
                   "[settings/WinPos/Client_5]\r\nTop=-3000\r\nLeft=5000\r\nWidth=500\r\nHeight=300\r\n");
        TForm1 w({QStringLiteral("-C"), p.Ini});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.SysMeld().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.SysMeld()));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        for (QWidget* window : {static_cast<QWidget*>(&w), static_cast<QWidget*>(&w.SysMeld())}) {
            const QRect frame = window->frameGeometry();
            QVERIFY2(frame.top() >= screen.top() && screen.contains(frame.topLeft()),
                     qPrintable(QDebug::toString(frame)));
        }
        w.CloseWithoutConfirmation();
    }
};

QTEST_MAIN(TestMainLayout)
#include "test_mainlayout.moc"
