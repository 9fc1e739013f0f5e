// The running program against simulated instruments plugged into a private device directory: connecting,
// going online, the status panel, losing and regaining the instrument, routing replies, closing.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "deviceselect.h"
#include "discovery.h"
#include "language.h"
#include "mainwindow.h"
#include "qt552simulator.h"
#include "settingsform.h"
#include "settingsframes.h"
#include "settingsmanager.h"
#include "statusbar.h"
#include "sysmeld.h"
#include "testprogram.h"
#include "waituntil.h"

#include <list>
#include <memory>

namespace {
// A device window that records what the main window routes to it.
class TRecordingWindow : public TOrvForm {
public:
    // Stores the given id in FClientID; each test registers the factory under the same id, and the
    // main window's routing is then checked against that id.
    TRecordingWindow(TShellContext& context, int id) : TOrvForm(context) { FClientID = id; }
    // Each reply the main window routes here, as (status, data) in arrival order; the tests read
    // the first and last entries.
    QList<QPair<int, QString>> Replies;
    // Every online or offline notice in order, so a test can check that going offline was followed
    // by going online again.
    QList<bool> OnOff;
    // Counts calls of TimerEvent; a rising count shows the window is still polled, even while
    // minimised.
    int Ticks = 0;
    // The middle argument (the tag) is not kept.
    void RXData(int status, int, const QString& data) override { Replies.append({status, data}); }
    void SetOnOffLine(bool online) override { OnOff.append(online); }
    void TimerEvent(int) override { ++Ticks; }
};

// Asks again at once when a request failed, as a polling window does.
class TRetryingWindow : public TRecordingWindow {
public:
    // Always registers as client 1 and keeps a reference to the main window, which must outlive
    // this window.
    TRetryingWindow(TShellContext& context, TForm1& main) : TRecordingWindow(context, 1), FMain(main) {}
    void RXData(int status, int tag, const QString& data) override {
        TRecordingWindow::RXData(status, tag, data);
        // On status 14 it sends GIS again at once with the next tag, from inside the reply
        // handler, so a link that keeps failing is fed a new order after each failure.
        if (status == 14)
            FMain.SendCommand(1, QStringLiteral("GIS"), tag + 1);
    }

private:
    TForm1& FMain;
};

// Asks the user about every reply, as module windows do from their reply handlers.
class TAskingWindow : public TRecordingWindow {
public:
    // Client 2; the answers list belongs to the test and must outlive this window.
    TAskingWindow(TShellContext& context, TForm1& main, QList<int>& answers)
        : TRecordingWindow(context, 2), FMain(main), FAnswers(answers) {}
    void RXData(int status, int tag, const QString& data) override {
        TQuestion q;
        q.Title = QStringLiteral("Frage");
        q.Text = data;
        q.Buttons = TQuestion::Yes | TQuestion::No;
        // Ask blocks in a nested event loop until the question ends; terminateDuringModalQuestion
        // closes the main window from inside that loop and expects No to come back here.
        const int answer = FMain.Ask(q);
        // Still this window's own memory after the nested event loop.
        TRecordingWindow::RXData(status, tag, data);
        // Appended only after Ask has returned, so an entry proves the handler ran to its end.
        FAnswers.append(answer);
    }

private:
    TForm1& FMain;
    QList<int>& FAnswers;
};
} // namespace

// Each slot builds its own TProgram and simulators; window factories registered with
// RegisterWindow stay registered until cleared with an empty function.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Loads the translations before any window exists; with no ProgLang in the configuration the
    // texts come out German, which several checks below rely on.
    void initTestCase() { TLanguage::Instance().Setup(QCoreApplication::applicationDirPath()); }

    void startGoesOnlineAndFillsPanel() {
        TProgram p;
        TQt552Simulator& sim = p.Plug();
        TForm1& w = p.Start();
        QVERIFY(p.WaitOnline());
        // The serial number comes only after connecting, so it is polled for up to 3000 ms instead
        // of read at once.
        QVERIFY(WaitUntil([&] { return p.Panel("panSerNr") == QLatin1String("552V3-0417"); }, 3000));
        QCOMPARE(p.Panel("panSW"), QStringLiteral("3.1.14"));
        // Title is the serial number followed by " - Ventrolab".
        QCOMPARE(w.windowTitle(), QStringLiteral("552V3-0417 - Ventrolab"));
        QCOMPARE(w.StatusBarPanels().Panel(TStatusBar::PanelOnline).Text, QStringLiteral("Online"));
        // The port panel shows the simulator's own port name.
        QCOMPARE(w.StatusBarPanels().Panel(TStatusBar::PanelPort).Text, sim.PortName());
        // The six-second poll starts at once when going online.
        QVERIFY(WaitUntil(
            [&] {
                return !p.Panel("panAkku").isEmpty() && p.Panel("panTemp") != "???" &&
                       !p.Panel("panIPAddr").isEmpty() && !p.Panel("panGesamt").isEmpty();
            },
            3000));
        // Numbers use a comma, e.g. 3,95 V.
        QCOMPARE(p.Panel("panAkku"), QStringLiteral("3,95 V")); // German decimal separator
        QCOMPARE(p.Panel("panTemp"), QStringLiteral("22,4"));
        QCOMPARE(p.Panel("panIPAddr"), QStringLiteral("192.168.1.57"));
        // Running time as hours:minutes:seconds, here 1234:56:07.
        QCOMPARE(p.Panel("panGesamt"), QStringLiteral("1234:56:07"));
        // Messages() is one text, so contains matches a part of it, with the port name appended.
        QVERIFY(p.Messages().contains(QStringLiteral("Verbunden mit QT552V3 an ") + sim.PortName()));
        QCOMPARE(w.Status().Firmware().Major, 3);
        QCOMPARE(w.Status().LanguageCount(), 4);
    }

    // An open port that stops answering must take the program offline and back online without
    // reopening the port.
    void noReplyGoesOfflineAndBack() {
        TProgram p;
        TQt552Simulator& sim = p.Plug();
        TForm1& w = p.Start();
        QVERIFY(p.WaitOnline());
        // Every order goes unanswered; up to 10 s are allowed for the program to give up.
        sim.SetNoReplyEvery(1);
        QVERIFY(p.WaitOnline(false, 10000));
        QCOMPARE(p.Panel("panSerNr"), QStringLiteral("???"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Ventrolab"));
        // Replies resume, and the program must find the instrument again by itself.
        sim.SetNoReplyEvery(0);
        QVERIFY(p.WaitOnline(true, 10000));
        // The port stayed open all along: no interruption was reported.
        QVERIFY(!p.Messages().contains(QStringLiteral("Geräte-Verbindung unterbrochen")));
    }

    // Even with a window re-sending after each failure, the program must still go offline.
    void failedOrderTakesProgramOfflineEvenWhenAWindowAsksAgain() {
        TProgram p;
        TQt552Simulator& sim = p.Plug();
        auto* win = p.StartWithWindow<TRetryingWindow>(
            1, [](TShellContext& c, TForm1& main) { return new TRetryingWindow(c, main); });
        QVERIFY(win);
        TForm1& w = *p.Window;
        sim.SetNoReplyEvery(1);
        // The first order is sent for client 1 with tag 0, so the window's retries carry tags 1,
        // 2, and so on.
        w.SendCommand(1, QStringLiteral("GIS"), 0);
        QVERIFY(p.WaitOnline(false, 10000));
        // The window was told it is offline.
        QVERIFY(!win->OnOff.isEmpty() && !win->OnOff.last());
        sim.SetNoReplyEvery(0);
        QVERIFY(p.WaitOnline(true, 10000));
        // After replies resume, its last notice is online.
        QCOMPARE(win->OnOff.last(), true);
    }

    // Unplugging reports the interruption exactly once, however long the search runs.
    void unplugReportedOnceAndReconnects() {
        TProgram p;
        TQt552Simulator& sim = p.Plug();
        p.Start();
        QVERIFY(p.WaitOnline());
        sim.Unplug();
        QVERIFY(p.WaitOnline(false, 3000));
        // 1.5 s of searching with nothing attached, to catch a repeated report.
        RunFor(1500); // searching with nothing attached says nothing more
        QCOMPARE(p.Messages().count(
                     QStringLiteral("Geräte-Verbindung unterbrochen. Versuche erneut zu verbinden...")),
                 1);
        QVERIFY(sim.Replug());
        QVERIFY(p.WaitOnline(true, 8000));
        // count counts occurrences in the message text: one connect message per connection, two in
        // all.
        QCOMPARE(p.Messages().count(QStringLiteral("Verbunden mit QT552V3 an ")), 2);
    }

    // A locked first port must not stop the program; it goes on to the second instrument.
    void firstPortUnopenableSecondUsed() {
        TProgram p;
        TQt552Simulator& first = p.Plug("AAA-1", QStringLiteral("a.device"));
        TQt552Simulator& second = p.Plug("BBB-2", QStringLiteral("b.device"));
        first.SetPortLocked(true);
        TForm1& w = p.Start();
        QVERIFY(p.WaitOnline(true, 8000));
        // The supervisor's current device is the second one, BBB-2.
        QCOMPARE(w.Supervisor().Current().serialNo, QStringLiteral("BBB-2"));
        QCOMPARE(w.StatusBarPanels().Panel(TStatusBar::PanelPort).Text, second.PortName());
        QVERIFY(WaitUntil([&] { return p.Panel("panSerNr") == QLatin1String("BBB-2"); }, 3000));
    }

    void alarmAndDebugLinesReachTheMessages() {
        TProgram p;
        TQt552Simulator& sim = p.Plug();
        TForm1& w = p.Start();
        QVERIFY(p.WaitOnline());
        // Hidden before the alarm, so the later visibility check shows the alarm opened the
        // messages window.
        QVERIFY(!w.SysMeld().isVisible());
        // Alarm code 1 must appear as "ALARM: Akku ist entladen".
        sim.SetAlarmCode(1);
        QVERIFY(WaitUntil([&] { return p.Messages().contains(QStringLiteral("ALARM: Akku ist entladen")); },
                          3000));
        QVERIFY(w.SysMeld().isVisible());
        // Code 0 ends the alarm and yields "Alarm quittiert".
        sim.SetAlarmCode(0);
        QVERIFY(WaitUntil([&] { return p.Messages().contains(QStringLiteral("Alarm quittiert")); }, 3000));
        // The device's line "TIM;Filter wechseln" is shown as "Gerät: Filter wechseln".
        sim.SetDebugLineEvery(1, 0, "TIM;Filter wechseln");
        QVERIFY(
            WaitUntil([&] { return p.Messages().contains(QStringLiteral("Gerät: Filter wechseln")); }, 3000));
        // Neither alarms nor device lines take the program offline.
        QVERIFY(w.IsOnline());
    }

    // SIGTERM while a reply handler waits in a modal question: the question ends as cancelled, the handler
    // returns, then the program closes (AddressSanitizer watches the memory).
    void terminateDuringModalQuestion() {
        // Declared before the TProgram, so the list outlives the window whose reply handler
        // appends to it.
        QList<int> answers;
        TProgram p;
        p.Plug();
        auto* win = p.StartWithWindow<TAskingWindow>(
            2, [&answers](TShellContext& c, TForm1& main) { return new TAskingWindow(c, main, answers); });
        QVERIFY(win);
        TForm1& w = *p.Window;
        // The question runs its own event loop: the "signal" comes from a timer inside it.
        QTimer terminate;
        terminate.setInterval(20);
        connect(&terminate, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget()) {
                // Stopped first, so the window is closed only once.
                terminate.stop();
                w.CloseWithoutConfirmation();
            }
        });
        terminate.start();
        // The reply to GIN reaches TAskingWindow, whose handler opens the question.
        w.SendCommand(2, QStringLiteral("GIN"), 1);
        // Closing starts inside the nested loop; the window must end up hidden once the handler
        // has returned.
        QVERIFY(WaitUntil([&] { return !w.isVisible(); }, 8000));
        // Exactly one answer, and a cancelled question counts as No.
        QCOMPARE(answers, QList<int>{TQuestion::No});
        QVERIFY(!w.RClient()[2].isOpen);
        // Clears the factory, whose lambda refers to the local answers list, so no later window is
        // built with a reference to it.
        TForm1::RegisterWindow(2, {});
    }

    // A slow instrument (replies after 0.9 s) answers about one order a second: the status requests of the
    // one-second poll must not pile up in front of a window's command.
    void slowInstrumentKeepsTheQueueShort() {
        TProgram p;
        TQt552Simulator& sim = p.Plug();
        auto* win = p.StartWithWindow<TRecordingWindow>(
            1, [](TShellContext& c, TForm1&) { return new TRecordingWindow(c, 1); });
        QVERIFY(win);
        TForm1& w = *p.Window;
        // Each reply comes 900 ms late, so about one order is answered per second.
        sim.SetReplyDelayMs(900);
        int longest = 0;
        QElapsedTimer t;
        t.start();
        // Samples the order count every 50 ms for 10 s and keeps the largest.
        while (t.elapsed() < 10000) {
            longest = std::max(longest, w.Link().OrderCount());
            QTest::qWait(50);
        }
        // At most one of each: GIS, GID, GIB, GIE, GIO.
        QVERIFY2(longest <= 5, qPrintable(QString::number(longest)));
        // A window's command must still get through after the slow phase.
        w.SendCommand(1, QStringLiteral("GIN"), 1);
        QVERIFY(WaitUntil([&] { return !win->Replies.isEmpty(); }, 8000));
        QVERIFY(w.IsOnline());
        // Clears the factory so later tests do not open this window.
        TForm1::RegisterWindow(1, {});
    }

    void trafficIsLoggedWhenAskedTo() {
        QTemporaryDir logDir;
        // Logging=1 and a log folder are written into the configuration before startup.
        TProgram p("[settings/General]\r\nConfirmExit=0\r\nLogging=1\r\n[settings/Paths]\r\nLog=" +
                   QFile::encodeName(logDir.path()) + "\r\n");
        p.Plug();
        p.Start();
        QVERIFY(p.WaitOnline());
        p.Window->CloseWithoutConfirmation();
        // Closes and destroys the window before looking for the log file.
        p.Window.reset();
        // Exactly one file matching Ventrolab_*.txt must have been made.
        const QStringList files = QDir(logDir.path()).entryList({QStringLiteral("Ventrolab_*.txt")});
        QCOMPARE(files.size(), 1);
        QFile f(QDir(logDir.path()).filePath(files.first()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray log = f.readAll();
        // Lines sent by the program start with "PC" and a tab after a CR LF.
        QVERIFY(log.contains("\r\nPC\t"));
        // Line ends sent to the device are written as the markers <CR><LF>, while the log's own
        // lines end with CR LF.
        QVERIFY(log.contains("\tGID;00271<CR><LF>\r\n"));
        // Lines from the instrument are marked "DEVICE".
        QVERIFY(log.contains("\r\nDEVICE\t"));
        // The device's identification reply appears with type and firmware.
        QVERIFY(log.contains("TID;QT552V3;3.1.14;"));
    }

    void choosingSecondInstrumentConnectsToIt() {
        TProgram p;
        TQt552Simulator& first = p.Plug("AAA-1", QStringLiteral("a.device"));
        TQt552Simulator& second = p.Plug("BBB-2", QStringLiteral("b.device"));
        TForm1& w = p.Start();
        QVERIFY(p.WaitOnline());
        QCOMPARE(w.Supervisor().Current().serialNo, QStringLiteral("AAA-1"));
        QStringList listed;
        // trigger below blocks in the selection dialog's modal loop, so this timer runs inside it,
        // reads the list and picks row 1, the second instrument.
        QTimer::singleShot(100, [&] {
            if (auto* dlg = qobject_cast<TfDeviceSelect*>(QApplication::activeModalWidget())) {
                for (int i = 0; i < dlg->lbDevices->count(); ++i)
                    listed << dlg->lbDevices->item(i)->text();
                dlg->lbDevices->setCurrentRow(1);
                dlg->btnConnect->click();
            }
        });
        // Returns only after the dialog has closed.
        w.actDeviceSelect->trigger();
        // Entries read "serial (port)" in plug order.
        QCOMPARE(listed,
                 (QStringList{"AAA-1 (" + first.PortName() + ")", "BBB-2 (" + second.PortName() + ")"}));
        // Choosing prints "Verbinde zu <port> ..." before the new connection is online.
        QVERIFY(p.Messages().contains("Verbinde zu " + second.PortName() + " ..."));
        QVERIFY(p.WaitOnline());
        QCOMPARE(w.Supervisor().Current().serialNo, QStringLiteral("BBB-2"));
        QVERIFY(WaitUntil([&] { return p.Panel("panSerNr") == QLatin1String("BBB-2"); }, 3000));
    }

    // Replies go to the open window with the sender's id, minimised or not; once closed, to nobody.
    void repliesRoutedToOpenWindowOnly() {
        TProgram p;
        TQt552Simulator& sim = p.Plug();
        auto* win = p.StartWithWindow<TRecordingWindow>(
            2, [](TShellContext& c, TForm1&) { return new TRecordingWindow(c, 2); });
        QVERIFY(win);
        TForm1& w = *p.Window;
        QVERIFY(w.RClient()[2].isOpen);
        // Waits for at least three timer events, so the window is polled before any command.
        QVERIFY(WaitUntil([&] { return win->Ticks > 2; }, 1000));
        w.SendCommand(2, QStringLiteral("GIS"), 5);
        QVERIFY(WaitUntil([&] { return !win->Replies.isEmpty(); }, 3000));
        // An answered GIS arrives with status 10 and data starting "TIS;".
        QCOMPARE(win->Replies.first().first, 10);
        QVERIFY(win->Replies.first().second.startsWith(QLatin1String("TIS;")));

        // The toolkit hides the widget of a minimised child window; it still polls and gets its replies.
        win->parentWidget()->showMinimized();
        // Minimised, the window's widget is hidden, yet it must keep receiving replies and timer
        // events.
        QVERIFY(!win->isVisible());
        const int ticks = win->Ticks;
        w.SendCommand(2, QStringLiteral("GIS"), 6);
        QVERIFY(WaitUntil([&] { return win->Replies.size() == 2; }, 3000));
        QCOMPARE(win->Replies.last().first, 10);
        QVERIFY(WaitUntil([&] { return win->Ticks > ticks + 2; }, 1000));

        // Restored before closing.
        win->parentWidget()->showNormal();
        win->parentWidget()->close();
        // Once closed, ClientWindow(2) is null and client 2 is no longer open.
        QVERIFY(WaitUntil([&] { return w.ClientWindow(2) == nullptr; }, 1000));
        QVERIFY(!w.RClient()[2].isOpen);
        const int before = sim.ReceivedLines().size();
        w.SendCommand(2, QStringLiteral("GIS"), 7); // answered, then dropped: nobody to take it
        // The command still reaches the instrument, although nobody will take the reply.
        QVERIFY(WaitUntil([&] { return sim.ReceivedLines().size() > before; }, 2000));
        RunFor(200);
        // A reply with no window to take it must not take the program offline.
        QVERIFY(w.IsOnline());
    }

    void suspendedTrafficSendsNothing() {
        TProgram p;
        TQt552Simulator& sim = p.Plug();
        TForm1& w = p.Start();
        QVERIFY(p.WaitOnline());
        // Stops traffic, then sets offline by hand.
        w.SuspendConnection();
        w.SetOnOffline(false);
        RunFor(200);
        // Baseline of lines the simulator has received, taken after 200 ms.
        const int lines = sim.ReceivedLines().size();
        w.SendCommand(1, QStringLiteral("GIS"), 0);
        // 2.5 s during which neither the command nor any poll may reach the instrument.
        RunFor(2500);
        QCOMPARE(sim.ReceivedLines().size(), lines);
        QVERIFY(!w.IsOnline());
        // Resuming must bring the program back online without further help.
        w.ResumeConnection();
        QVERIFY(p.WaitOnline());
    }

    void languageSwitchRetranslates() {
        TProgram p;
        TForm1& w = p.Start();
        RunFor(50);
        QCOMPARE(w.actBeenden->text(), QStringLiteral("&Beenden"));
        QCOMPARE(w.StatusBarPanels().Panel(TStatusBar::PanelOnline).Text, QStringLiteral("Offline"));
        // Index 1 gives English texts; 0 returns to German.
        w.Settings().SetInt(QStringLiteral("General/ProgLang"), 1);
        QString error;
        // The settings are written first, then applied.
        QVERIFY(w.WriteSettings(error));
        w.ApplySettings(false);
        QCOMPARE(w.actBeenden->text(), QStringLiteral("E&xit"));
        QCOMPARE(w.actSysmeld->text(), QStringLiteral("&System messages"));
        QCOMPARE(p.Panel("panSerNr"), QStringLiteral("???"));
        // Back to German, because the language lives in the shared TLanguage instance and later
        // tests compare German texts.
        w.Settings().SetInt(QStringLiteral("General/ProgLang"), 0);
        QVERIFY(w.WriteSettings(error));
        w.ApplySettings(false);
        QCOMPARE(w.actBeenden->text(), QStringLiteral("&Beenden"));
    }

    void settingsSavedInTheEditorAreWrittenAndApplied() {
        TProgram p;
        TForm1& w = p.Start();
        RunFor(50);
        QVERIFY(w.actProgeinstell->isEnabled());
        bool saved = false;
        // Runs inside the editor's modal loop: opens the "Allgemein" page, picks English for
        // General/ProgLang and saves.
        QTimer::singleShot(200, [&] {
            auto* form = qobject_cast<TFSettingsForm*>(QApplication::activeModalWidget());
            if (!form)
                return;
            auto* tree = form->findChild<QTreeWidget*>(QStringLiteral("TreeView"));
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if ((*it)->text(0) == QLatin1String("Allgemein"))
                    tree->setCurrentItem(*it);
            auto* node =
                dynamic_cast<TValueNode*>(w.Settings().GetNodeByPath(QStringLiteral("General/ProgLang")));
            auto* language = node ? dynamic_cast<TSpinFrame*>(node->frame()) : nullptr;
            if (!language)
                return;
            // The entry is chosen by its text, not by a fixed index.
            language->spin()->setCurrentIndex(language->spin()->findText(QStringLiteral("English")));
            form->findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
            saved = true;
        });
        // Saved English holds at once, in the open editor's own questions (the toolkit's buttons) and in the
        // messages window's status line.
        w.SysMeld().show();
        // Before the editor opens, the messages window's status line is still German.
        w.SysMeld().btnSave->click();
        QCOMPARE(w.SysMeld().StatusText(), QStringLiteral("Keine Systemmeldungen vorhanden"));
        QString buttonsAfterSave;
        QString statusAfterSave;
        // Runs after the save, still in the editor's loop: a fresh message box shows which
        // language the toolkit's buttons now use, then the editor is cancelled.
        QTimer::singleShot(400, [&] {
            auto* form = qobject_cast<TFSettingsForm*>(QApplication::activeModalWidget());
            if (!form || !saved)
                return;
            QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No,
                            form);
            buttonsAfterSave =
                box.button(QMessageBox::Yes)->text() + QLatin1Char('/') + box.button(QMessageBox::No)->text();
            statusAfterSave = w.SysMeld().StatusText();
            form->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
        // Blocks until the editor has closed.
        w.actProgeinstell->trigger();
        QVERIFY(saved);
        QCOMPARE(buttonsAfterSave, QStringLiteral("&Yes/&No"));
        QCOMPARE(statusAfterSave, QStringLiteral("No system messages"));
        QCOMPARE(w.actBeenden->text(), QStringLiteral("E&xit"));
        QFile f(p.Ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The language is stored by name, ProgLang=English.
        QVERIFY(f.readAll().contains("ProgLang=English"));
        // Back to German for the tests that follow.
        w.Settings().SetInt(QStringLiteral("General/ProgLang"), 0);
        QString error;
        QVERIFY(w.WriteSettings(error));
        w.ApplySettings(false);
    }

    // A configuration file that is no INI file is refused with a message and left exactly as it was.
    void foreignConfigurationIsNeitherReadNorOverwritten() {
        TProgram p;
        // A fixed 64 KiB byte pattern, so the file can be compared byte for byte afterwards.
        QByteArray junk(64 * 1024, '\0');
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 7919 + 13) % 256);
        {
            QFile f(p.Ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file is closed at the end of this block, before the program starts.
            f.write(junk);
        }
        TForm1& w = p.Start();
        RunFor(100);
        QVERIFY(p.Messages().contains(QStringLiteral("Konfiguration konnte nicht gelesen werden")));
        w.CloseWithoutConfirmation();
        // Destroys the window, so any writing at shutdown has happened before the file is
        // compared.
        p.Window.reset();
        QFile f(p.Ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Byte for byte unchanged.
        QCOMPARE(f.readAll(), junk);
    }

    // "-C" naming a folder: said plainly, and the configuration is the one in the working folder.
    void configurationFolderIsNoFile() {
        TProgram p;
        const QString folder = p.Dir.filePath(QStringLiteral("a-folder.ini"));
        QVERIFY(QDir().mkpath(folder));
        const QString before = QDir::currentPath();
        // The working folder is changed, since "-C" gets a relative name and the fallback
        // configuration lies in the working folder.
        QDir::setCurrent(p.Dir.path());
        // Built directly rather than by Start, so the command line holds only the folder's name.
        p.Window =
            std::make_unique<TForm1>(QStringList{QStringLiteral("-C"), QStringLiteral("a-folder.ini")});
        p.Window->show();
        RunFor(100);
        // Restored before any check, so a failed check cannot leave the working folder changed for
        // later tests.
        QDir::setCurrent(before);
        QVERIFY2(p.Messages().contains(QStringLiteral("ist keine Datei")), qPrintable(p.Messages()));
        // Falls back to Ventrolab.ini in the working folder.
        QCOMPARE(p.Window->IniFile(), QDir(p.Dir.path()).filePath(QStringLiteral("Ventrolab.ini")));
        // The setting General/IniFile names the same file.
        QCOMPARE(p.Window->Settings().GetStr(QStringLiteral("General/IniFile")), p.Window->IniFile());
        p.Window->CloseWithoutConfirmation();
        p.Window.reset();
        // The folder itself is left as it was.
        QVERIFY(QFileInfo(folder).isDir());
    }

    void closingStoresStateAndAsks() {
        // Registered before startup so window 11 can be opened; it is not cleared afterwards.
        TForm1::RegisterWindow(11, [](TShellContext& c, TForm1&) { return new TRecordingWindow(c, 11); });
        // ConfirmExit=1 makes closing ask first; the Foreign section must survive the save.
        TProgram p("[settings/General]\r\nConfirmExit=1\r\n[settings/Foreign]\r\nKeep=me\r\n");
        TForm1& w = p.Start();
        RunFor(50);
        // Opens window 11, so its Open flag is stored at exit.
        w.OpenWindow(11);
        // "No" keeps the program running.
        QTimer::singleShot(100, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::No)->click();
        });
        // With "No", close() returns false and the window stays visible.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QTimer::singleShot(100, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        QVERIFY(w.close());
        // Destroys the window before the configuration is read.
        p.Window.reset();
        QFile f(p.Ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString ini = QString::fromUtf8(f.readAll());
        QVERIFY(ini.contains(QStringLiteral("[settings/WinPos/Client_11]")));
        const qsizetype client11 = ini.indexOf(QStringLiteral("[settings/WinPos/Client_11]"));
        // Open=1 must appear somewhere after the Client_11 header.
        QVERIFY(ini.mid(client11).contains(QStringLiteral("Open=1")));
        // The unknown section is written back with its key and CR LF.
        QVERIFY(ini.contains(QStringLiteral("[settings/Foreign]\r\nKeep=me")));
    }
};

// Runs each private slot in turn, initTestCase first.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
