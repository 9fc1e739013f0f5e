// The text configuration and error memory windows in the running program (service mode) against the
// simulated instrument: file dialogs, read-out through a template, sending a file, a failed line, the
// error memory read, exported and cleared. With VENTROLAB_SHOTS set, the windows are saved as pictures.
#include "discovery.h"
#include "language.h"
#include "mainwindow.h"
#include "qt552simulator.h"
#include "registermodules.h"
#include "servicewindow.h"
#include "settingsmanager.h"
#include "sysmeld.h"
#include "tcwindow.h"
#include "waituntil.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>

#include <memory>

namespace {
// The program in a private folder: its INI file, a device directory the simulator registers in, and files.
class TServiceProgram {
public:
    // Builds the private folder before anything starts: a devices folder, the INI file and the
    // simulator options. The general bytes are appended inside the [settings/General] section
    // after the ConfirmExit line, so they must bring their own CRLF endings, as the pictures case
    // does. errorEntries sets how many entries the simulated error memory holds.
    explicit TServiceProgram(int errorEntries = 40, const QByteArray& general = {}) {
        const QString devices = Dir.filePath(QStringLiteral("devices"));
        QDir().mkpath(devices);
        // qputenv changes the environment of the whole process, so the window and simulator
        // created later in the same case see this folder.
        qputenv(DeviceDirVariable, QFile::encodeName(devices));
        Write(QStringLiteral("test.ini"), "[settings/General]\r\nConfirmExit=0\r\n" + general);
        Options.DeviceDir = devices;
        Options.State.Varying = false;
        Options.State.ErrorEntries = errorEntries;
    }
    // Only a window that Open got as far as creating is closed. Closing without confirmation keeps
    // the destructor from waiting on a dialog nobody answers.
    ~TServiceProgram() {
        if (Window)
            Window->CloseWithoutConfirmation();
    }
    // Any failure to open or fully write the file ends the whole run through qFatal. The full path
    // is returned so callers can hand it straight to a file dialog.
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile f(Dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(f.fileName()));
        return f.fileName();
    }
    // A missing or unreadable file yields the marker "<missing>" rather than empty bytes, so a
    // comparison with expected content fails and shows why.
    QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Assigning a new simulator destroys any earlier one first. Open calls this when plug is set,
    // and transferOnlyWhileOnline calls it by hand later to go online.
    bool Plug() {
        Sim = std::make_unique<TQt552Simulator>(Options);
        return Sim->Start();
    }
    // Starts in service mode, online unless plug is false, and opens the window of clientID.
    template <class T> T* Open(int clientID, bool plug = true) {
        // If the simulator does not start, no window is built and the caller's QVERIFY on the
        // pointer fails.
        if (plug && !Plug())
            return nullptr;
        RegisterModuleWindows();
        // The INI path follows the "-C" argument, so the program reads the private INI file.
        Window = std::make_unique<TForm1>(QStringList{QStringLiteral("Service"), QStringLiteral("-C"),
                                                      Dir.filePath(QStringLiteral("test.ini"))});
        Window->resize(1024, 768);
        Window->show();
        // Offline starts skip this wait, so a case can check the window before any instrument is
        // present.
        if (plug && !WaitUntil([this] { return Window->IsOnline(); }, 8000))
            return nullptr;
        Window->OpenWindow(clientID);
        // The cast is not checked, so T must be the window class that belongs to clientID: Tftc
        // for 6, TfService for 10.
        return static_cast<T*>(Window->ClientWindow(clientID));
    }
    // Returns the text of the message window's memo, where transfer and export lines land.
    QString Messages() const { return Window->SysMeld().mem1->toPlainText(); }
    // Does nothing unless VENTROLAB_SHOTS names a folder. The picture is saved there under name.
    void Grab(QWidget* widget, const QString& name) {
        const QString dir = qEnvironmentVariable("VENTROLAB_SHOTS");
        if (!dir.isEmpty())
            widget->grab().save(QDir(dir).filePath(name));
    }

    // Members are destroyed in reverse order: Window first, then Sim, and the temporary folder
    // with its INI and device files last.
    QTemporaryDir Dir;
    TSimOptions Options;
    std::unique_ptr<TQt552Simulator> Sim;
    std::unique_ptr<TForm1> Window;
};

// Calls answer with the next modal dialog of type T once it is open.
template <class T> void WhenModal(std::function<void(T*)> answer) {
    // Must be called before the click that opens the dialog, because the click does not return
    // while the modal dialog runs. The timer fires inside the dialog's own event loop every 10 ms.
    // It has no parent and deletes itself once a dialog of type T is active. If none ever appears,
    // it keeps polling.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopping keeps the timer from firing again before deletion. A second dialog opened
            // from within answer is therefore not caught by this poll.
            poll->deleteLater();
            poll->stop();
            answer(dialog);
        }
    });
    poll->start(10);
}

// Takes the first block whose text ends with text and returns the foreground of that block's first
// fragment, so only the colour at the start of the line counts. Returns an invalid QColor when no
// block matches.
QColor ColourOfLine(const QTextDocument& document, const QString& text) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.text().endsWith(text))
            return block.begin().fragment().charFormat().foreground().color();
    return {};
}
} // namespace

class TestServiceWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every case, so the German texts compared below come from the language files
    // beside the executable.
    void initTestCase() { TLanguage::Instance().Setup(QCoreApplication::applicationDirPath()); }

    void readOutThroughTemplateAndSave() {
        TServiceProgram p;
        // Five template lines give five records: the comment, a literal "%" line whose write token
        // is copied as text, and three request lines. The third token is where the answer's fields
        // start.
        const QString qkd = p.Write(QStringLiteral("geraet.qkd"), "# Vorlage\r\n"
                                                                  "%@# QT552V3 Konfiguration@0\r\n"
                                                                  "GIN@XIN@2\r\n"
                                                                  "GII@XII@2\r\n"
                                                                  "GID@XID@3\r\n");
        // Window 6 is the text configuration window.
        auto* w = p.Open<Tftc>(6);
        QVERIFY(w);
        QVERIFY(w->btnKonfLaden->isVisible() && w->btnAuslesen->isVisible() &&
                w->btnKonfSpeichern->isVisible());
        QStringList filters;
        QString suffix;
        WhenModal<QFileDialog>([&](QFileDialog* d) {
            filters = d->nameFilters();
            suffix = d->defaultSuffix();
            d->selectFile(qkd);
            static_cast<QDialog*>(d)->accept();
        });
        w->btnKonfLaden->click();
        // The order of the filters matters: the template filter comes first, so the default suffix
        // is "qkd".
        QCOMPARE(filters,
                 (QStringList{"QT552V3-Konfigdateien (*.qkd)", "Textdateien (*.txt)", "Alle Dateien (*)"}));
        QCOMPARE(suffix, QStringLiteral("qkd"));
        QCOMPARE(w->Core().Records().size(), 5);
        // Report lines are numbered from zero: the GIN line is the third template line and reports
        // as "2:".
        QVERIFY(p.Messages().contains(QStringLiteral("2:      GIN   XIN  2")));

        w->btnAuslesen->click();
        // The read-out button stays disabled while the transfer runs and is enabled again once it
        // ends.
        QVERIFY(!w->btnAuslesen->isEnabled());
        QVERIFY(WaitUntil([&] { return !w->Core().Running(); }, 8000));
        // Each request line became its write token followed by the answer from the third token on.
        // For example, the simulator's answer to GIN gives "XIN;552V3-0417;". The literal line
        // became its text, and the editor shows the lines joined with LF.
        QCOMPARE(w->memK->toPlainText(),
                 QStringLiteral("# Vorlage\n# QT552V3 Konfiguration\nXIN;552V3-0417;\n"
                                "XII;39;\nXID;3.1.14;2;1.04;4;"));
        // The record counter shows the last record against the total of five.
        QCOMPARE(w->panSatzNr->text(), QStringLiteral("5 von 5"));
        QVERIFY(p.Messages().endsWith(QStringLiteral("Übertragung beendet")));
        QVERIFY(w->btnAuslesen->isEnabled());

        QString proposed;
        const QString saved = p.Dir.filePath(QStringLiteral("ausgelesen.qtc"));
        WhenModal<QFileDialog>([&](QFileDialog* d) {
            proposed = QFileInfo(d->selectedFiles().value(0)).fileName();
            filters = d->nameFilters();
            suffix = d->defaultSuffix();
            d->selectFile(saved);
            static_cast<QDialog*>(d)->accept();
        });
        w->btnKonfSpeichern->click();
        // The proposed name carries the serial number from the XIN answer and a 14-digit time
        // stamp.
        QVERIFY2(QRegularExpression(QStringLiteral("^QT552V3Konfig_552V3-0417_\\d{14}\\.qtc$"))
                     .match(proposed)
                     .hasMatch(),
                 qPrintable(proposed));
        QCOMPARE(filters.first(), QStringLiteral("QT552V3-Textdateien (*.qtc)"));
        QCOMPARE(suffix, QStringLiteral("qtc"));
        // The file on disk has CRLF after every line, the last one included.
        QCOMPARE(p.Read(saved),
                 QByteArray("# Vorlage\r\n# QT552V3 Konfiguration\r\nXIN;552V3-0417;\r\nXII;39;\r\n"
                            "XID;3.1.14;2;1.04;4;\r\n"));
        QCOMPARE(w->StatusText(), QStringLiteral("Konfigurationsdaten in Datei %1 gespeichert.").arg(saved));
        // The folder of the saved file is kept in the settings under Paths/Config.
        QCOMPARE(p.Window->Settings().GetStr(QStringLiteral("Paths/Config")), p.Dir.path());

        // A rejected save dialog sets the not-saved status and raises the alarm flag.
        WhenModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
        w->btnSave->click();
        QCOMPARE(w->StatusText(), QStringLiteral("Konfigurationsdaten nicht gespeichert!"));
        QVERIFY(w->StatusAlarm());
    }

    void sentFileIsApplied() {
        TServiceProgram p;
        // The command line has leading blanks, and one line is empty. The empty line is skipped
        // and is never sent.
        const QString qtc = p.Write(QStringLiteral("loeschen.qtc"), "# Fehlerspeicher leeren\r\n"
                                                                    "   SHD;417;382\r\n"
                                                                    "\r\n"
                                                                    "GII\r\n");
        auto* w = p.Open<Tftc>(6);
        QVERIFY(w);
        WhenModal<QFileDialog>([&](QFileDialog* d) {
            QCOMPARE(d->defaultSuffix(), QStringLiteral("qtc"));
            d->selectFile(qtc);
            static_cast<QDialog*>(d)->accept();
        });
        // This load button's dialog defaults to the ".qtc" suffix, not to the template suffix.
        w->btnLoad->click();
        QCOMPARE(w->StatusText(), QStringLiteral("Konfigurationsdaten aus Datei %1 geladen").arg(qtc));
        w->btnStart->click();
        QVERIFY(WaitUntil([&] { return !w->Core().Running(); }, 8000));
        // The clear command took effect: the memory holds only the entry that says so.
        QVERIFY(p.Messages().contains(QStringLiteral("Nr.1 >   SHD;417;382< Antwort:>THD;<)!")));
        QVERIFY(p.Messages().contains(QStringLiteral("Nr.3 >GII< Antwort:>TII;0;<)!")));
        // Reply lines are coloured purple.
        QCOMPARE(ColourOfLine(*p.Window->SysMeld().mem1->document(), QStringLiteral("Antwort:>TII;0;<)!")),
                 QColor(128, 0, 128));
        QVERIFY(p.Messages().endsWith(QStringLiteral("Übertragung beendet")));
    }

    void failedLineAbortsWithAlarm() {
        TServiceProgram p;
        auto* w = p.Open<Tftc>(6);
        QVERIFY(w);
        // The instrument does not know "SXY" and stays silent; the order fails after its second attempt.
        w->memK->setPlainText(QStringLiteral("GID\nSXY;1;\nSHD;417;382"));
        w->btnStart->click();
        // The longer wait leaves room for the repeated attempt before the failure.
        QVERIFY(WaitUntil([&] { return !w->Core().Running(); }, 15000));
        QVERIFY2(p.Messages().contains(QStringLiteral("ALARM: Satz Nr. 1 (SXY;1;) war nicht OK (RX:")),
                 qPrintable(p.Messages()));
        // Nothing after the failed line is reported or sent: the simulator never receives the SHD
        // line.
        QVERIFY(!p.Messages().contains(QStringLiteral("Nr.2 ")));
        QVERIFY(!p.Messages().contains(QStringLiteral("Übertragung beendet")));
        QCOMPARE(w->StatusText(), QStringLiteral("Übertragung abgebrochen"));
        QVERIFY(!p.Sim->ReceivedLines().join('\n').contains("SHD"));
        // The alarm brings the message window into view.
        QVERIFY(p.Window->SysMeld().isVisible());
    }

    void transferOnlyWhileOnline() {
        TServiceProgram p;
        // Started without a simulator, so the send button must stay disabled until the program
        // goes online.
        auto* w = p.Open<Tftc>(6, false);
        QVERIFY(w);
        w->memK->setPlainText(QStringLiteral("GID"));
        QVERIFY(!w->btnStart->isEnabled());
        QVERIFY(p.Plug());
        QVERIFY(WaitUntil([&] { return w->btnStart->isEnabled(); }, 8000));
        // Unplugging takes the program offline, and the button is disabled again.
        p.Sim->Unplug();
        QVERIFY(WaitUntil([&] { return !w->btnStart->isEnabled(); }, 8000));
    }

    void errorMemoryReadExportedAndCleared() {
        // The simulated error memory holds 150 entries here.
        TServiceProgram p(150);
        auto* w = p.Open<TfService>(10);
        QVERIFY(w);
        QVERIFY(w->btnClearErrMem->isVisible());
        QCOMPARE(w->lvErrMem->headerItem()->text(2), QStringLiteral("Ereignis"));
        w->btnErrMemRead->click();
        QVERIFY(WaitUntil([&] { return w->lvErrMem->topLevelItemCount() == 129; }, 20000));
        // Waiting a little longer shows that the read stops at 129 rows and adds nothing more.
        RunFor(300);
        // 149 down to 21 is 149 - 21 + 1 = 129 rows, the newest first.
        QCOMPARE(w->lvErrMem->topLevelItemCount(), 129); // 149 down to 21, no more
        QCOMPARE(w->lvErrMem->topLevelItem(0)->text(0), QStringLiteral("149"));
        QCOMPARE(w->lvErrMem->topLevelItem(128)->text(0), QStringLiteral("21"));
        // Entries 141, 124, ... (every 17th from 5) could not be read.
        QCOMPARE(w->lvErrMem->topLevelItem(8)->text(2), QStringLiteral("(Lesefehler)"));
        QVERIFY(!w->lvErrMem->topLevelItem(0)->icon(0).isNull());

        // Hidden first, so the check below shows that the export itself brings the message window
        // back.
        p.Window->SysMeld().hide();
        w->btnErrMemExport->click();
        QVERIFY(p.Window->SysMeld().isVisible());
        const QString messages = p.Messages();
        QVERIFY(messages.contains(QStringLiteral("----- Beginn Fehlerspeicher -----")));
        QVERIFY(messages.contains(
            QStringLiteral("Nr.; Typ; Datum & Zeit; Ereignis; Quelle; Betr.zeit; Zus. Info")));
        QVERIFY(messages.contains(QStringLiteral("----- Ende Fehlerspeicher -----")));
        QVERIFY(messages.endsWith(QStringLiteral("Fehlerspeicher exportiert")));
        const QTextDocument& doc = *p.Window->SysMeld().mem1->document();
        // Rebuilds the exported text of the first row whose event starts with event: caption,
        // image index and the columns, all joined by "; ". It returns that line's colour, or an
        // invalid QColor when no row matches.
        const auto exportColour = [&](const QString& event) {
            for (const TErrMemRow& row : w->Core().Rows())
                if (row.Columns.at(TErrMemRow::Event).startsWith(event))
                    return ColourOfLine(doc, row.Caption + QStringLiteral("; ") +
                                                 QString::number(row.ImageIndex) + QStringLiteral("; ") +
                                                 row.Columns.join(QStringLiteral("; ")));
            return QColor();
        };
        QCOMPARE(exportColour(QStringLiteral("Manuelles Löschen")), QColor(0, 128, 0));
        QCOMPARE(exportColour(QStringLiteral("Lüfterfehler")), QColor(255, 0, 0));
        QCOMPARE(exportColour(QStringLiteral("Geringe Spannung")), QColor(219, 168, 0));
        QCOMPARE(exportColour(QStringLiteral("(Lesefehler)")), QColor(Qt::black));

        // The clear button asks first, and only Yes goes on to clear the memory.
        WhenModal<QMessageBox>([](QMessageBox* box) {
            QCOMPARE(box->text(), QStringLiteral("Wirklich alle Einträge löschen?"));
            box->button(QMessageBox::Yes)->click();
        });
        w->btnClearErrMem->click();
        // After clearing, the memory holds only the entry that records the clearing.
        QVERIFY(WaitUntil([&] { return w->lvErrMem->topLevelItemCount() == 1; }, 8000));
        RunFor(200);
        QCOMPARE(w->lvErrMem->topLevelItemCount(), 1);
        QCOMPARE(w->lvErrMem->topLevelItem(0)->text(2), QStringLiteral("Manuelles Löschen (143)"));
        // The clear command reached the simulator with a trailing ";".
        QVERIFY(p.Sim->ReceivedLines().join('\n').contains("SHD;417;382;"));
    }

    // Not a check: pictures of both windows in English, with long texts and an alarm, for a look.
    void pictures() {
        // Without a picture folder, this case is skipped, not failed.
        if (qEnvironmentVariableIsEmpty("VENTROLAB_SHOTS"))
            QSKIP("VENTROLAB_SHOTS not set");
        // The memory holds 300 entries, and English is chosen through the General section of the
        // INI file.
        TServiceProgram p(300, "ProgLang=English\r\n");
        auto* tc = p.Open<Tftc>(6);
        QVERIFY(tc);
        tc->parentWidget()->resize(640, 420);
        // The §DATE§ and §TIME§ lines are replaced when sent, and the unknown SXY line raises the
        // alarm in the picture.
        tc->memK->setPlainText(
            QStringLiteral("# QT552V3 configuration of the measuring station in the north wing\n"
                           "SDL;1;\n§DATE§\n§TIME§\nSXY;1;\nSNM;Messstation Nordflügel Raum 2.117;"));
        tc->btnStart->click();
        QVERIFY(WaitUntil([&] { return !tc->Core().Running(); }, 15000));
        p.Grab(tc->parentWidget(), QStringLiteral("tftc.png"));
        p.Window->OpenWindow(10);
        auto* em = static_cast<TfService*>(p.Window->ClientWindow(10));
        em->parentWidget()->resize(760, 420);
        // The failed line took the program offline for a moment.
        QVERIFY(WaitUntil([&] { return em->btnErrMemRead->isEnabled(); }, 8000));
        em->btnErrMemRead->click();
        // The read ends at the same 129 rows as with 150 entries.
        QVERIFY(WaitUntil([&] { return em->lvErrMem->topLevelItemCount() == 129; }, 20000));
        p.Grab(em->parentWidget(), QStringLiteral("tfservice.png"));
        p.Grab(p.Window.get(), QStringLiteral("main.png"));
    }
};

// QTEST_MAIN creates a QApplication, which the windows and widget grabs need.
QTEST_MAIN(TestServiceWindows)
#include "test_servicewindows.moc"
