// The measurement data window in the running program against the simulated instrument: the file list, the
// pop-up menu, deleting through the question box, the deadline question, and a text export through the save
// dialog. Also renders the window for a look (VENTROLAB_SHOTS=<folder>).
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "datacommands.h"
#include "discovery.h"
#include "language.h"
#include "mainwindow.h"
#include "messwertdatenwindow.h"
#include "qt552simulator.h"
#include "settingsmanager.h"
#include "sysmeld.h"
#include "waituntil.h"

#include <functional>
#include <memory>

namespace {

// Milliseconds given to every wait on the program or the simulator.
constexpr int Patience = 20000;

// Acts on the next modal dialog of type T from inside the dialog's own event loop.
template <class T> void WhenModal(std::function<void(T*)> act) {
    // The timer has to be started before the call that opens the dialog, because that call blocks;
    // the timer then fires inside the dialog's own event loop. It is stopped and deleted before
    // act runs, so an act that spins the event loop itself cannot be started a second time.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start(10);
}

// Counts visible top-level message boxes, so a test can prove that a question is shown only once.
int VisibleMessageBoxes() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<QMessageBox*>(w) && w->isVisible() ? 1 : 0;
    return n;
}

// A simulated data file with a fixed date; the size stays -1 unless one is given.
TSimDataFile File(const QByteArray& name, int records, qint64 size = -1) {
    TSimDataFile f;
    f.Name = name;
    f.Records = records;
    f.Size = size;
    f.Date = "12.12.2026";
    return f;
}

// The whole program runs in a temporary directory. The device directory variable and the settings
// file are written before the simulator and window start, so both use them. The window is declared
// last, so it is destroyed before the simulator, the store and the directory it relies on.
struct TProgram {
    QTemporaryDir Dir;
    QString Output;
    std::unique_ptr<TQt552Simulator> Sim;
    std::shared_ptr<TSimDataStore> Store;
    std::unique_ptr<TForm1> Window;
    // Ahead is read each time the window's clock is called, so changing it during a test moves the
    // window's time at once.
    TDataTransfer::TClock::time_point Now = TDataTransfer::TClock::now();
    TDataTransfer::TClock::duration Ahead{}; // how far the window's clock runs ahead of the real one

    explicit TProgram(int language = 0) {
        const QString devices = Dir.filePath(QStringLiteral("devices"));
        Output = Dir.filePath(QStringLiteral("out"));
        QDir().mkpath(devices);
        QDir().mkpath(Output);
        qputenv(DeviceDirVariable, QFile::encodeName(devices));
        const QString ini = Dir.filePath(QStringLiteral("test.ini"));
        QFile f(ini);
        const QByteArray text =
            "[settings/General]\r\nConfirmExit=0\r\n[settings/MeasurementData]\r\nOutput=" +
            QFile::encodeName(Output) + "\r\n";
        // A settings file that cannot be written fully stops the whole run, since every test
        // depends on it.
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(ini));
        f.close();
        TSimOptions o;
        o.DeviceDir = devices;
        o.State.Varying = false;
        Sim = std::make_unique<TQt552Simulator>(o);
        if (!Sim->Start())
            qFatal("simulator: %s", qPrintable(Sim->ErrorText()));
        // The returned store is shared with the simulator's data commands; tests change the file
        // list through it.
        Store = RegisterDataCommands(*Sim);
        // The factory is registered before the main window is created. It hands the data window a
        // clock that runs Ahead in front of the real one, so a test can pass a reply deadline
        // without waiting. It captures this, so the TProgram must outlive the window.
        TForm1::RegisterWindow(
            TfMesswertdaten::ClientId, [this](TShellContext& context, TForm1& main) -> TOrvForm* {
                return new TfMesswertdaten(context, main, nullptr,
                                           [this] { return TDataTransfer::TClock::now() + Ahead; });
            });
        Window = std::make_unique<TForm1>(QStringList{QStringLiteral("-C"), ini});
        Window->show();
        Window->showMaximized();
        SetLanguage(language);
    }
    // 0 German, 1 English.
    void SetLanguage(int language) {
        // Applying the settings makes windows that are already open switch language, as the
        // English checks after the switch show.
        Window->Settings().SetInt(QStringLiteral("General/ProgLang"), language);
        Window->ApplySettings(false, false);
    }
    ~TProgram() {
        if (Window)
            Window->CloseWithoutConfirmation();
    }
    // Online, with the window open and its first directory walk done.
    TfMesswertdaten* Open() {
        // Returns null on either timeout so each test can stop at QVERIFY(w).
        if (!WaitUntil([&] { return Window->IsOnline(); }, Patience))
            return nullptr;
        Window->OpenWindow(TfMesswertdaten::ClientId);
        // The cast holds because this client id was registered above with a factory that builds a
        // TfMesswertdaten.
        auto* w = static_cast<TfMesswertdaten*>(Window->ClientWindow(TfMesswertdaten::ClientId));
        if (!w ||
            !WaitUntil([&] { return w->Transfer().DirectoryState() == TDataTransfer::wsIdle; }, Patience))
            return nullptr;
        return w;
    }
};

QStringList Column(const QTreeWidget* list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts.append(list->topLevelItem(i)->text(column));
    return texts;
}

// The selection is cleared first, so the given rows are the whole selection; an empty list leaves
// nothing selected.
void SelectRows(QTreeWidget* list, const QList<int>& rows) {
    list->clearSelection();
    for (int r : rows)
        list->topLevelItem(r)->setSelected(true);
}

} // namespace

class TestMesswertdatenWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TLanguage::Instance().Setup(QCoreApplication::applicationDirPath()); }

    // The files are given out of order and the list sorts them by name. A size of 10239 stays in
    // bytes while 10240 shows as 10,0 kB. The last row ends up both selected and current.
    void listSortedLastSelected() {
        TProgram p;
        p.Store->SetFiles({File("C.DAT", 250, 10240), File("A.DAT", 3, 10239), File("B.DAT", 0, 0)});
        TfMesswertdaten* w = p.Open();
        QVERIFY(w);
        QCOMPARE(Column(w->lvDatei, 0), (QStringList{"A.DAT", "B.DAT", "C.DAT"}));
        QCOMPARE(Column(w->lvDatei, 1), (QStringList{"3", "0", "250"}));
        QCOMPARE(Column(w->lvDatei, 2), (QStringList{"10239 B", "0 B", "10,0 kB"}));
        QCOMPARE(Column(w->lvDatei, 3), (QStringList{"12.12.2026", "12.12.2026", "12.12.2026"}));
        QCOMPARE(w->lvDatei->selectedItems(), QList<QTreeWidgetItem*>{w->lvDatei->topLevelItem(2)});
        QCOMPARE(w->lvDatei->currentItem(), w->lvDatei->topLevelItem(2));
        QCOMPARE(w->StatusText(), QStringLiteral("Messwertverzeichnis wurde eingelesen"));
        for (QPushButton* b : {w->btnLadeQT552, w->btnDelFile, w->btnClearFiles, w->btnText})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        // The cancel button and progress bar stay hidden while no walk is running.
        QVERIFY(!w->btnAbbruch->isVisible());
        QVERIFY(!w->pbLaden->isVisible());

        // The switch to English changes texts and the decimal separator.
        p.SetLanguage(1);
        QCOMPARE(Column(w->lvDatei, 2).last(), QStringLiteral("10.0 kB"));
        QCOMPARE(w->lvDatei->headerItem()->text(1), QStringLiteral("Records"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Measurement data processing"));
        QCOMPARE(w->clBMeasureFields->item(13)->text(), QStringLiteral("Air pressure"));
    }

    // With no files, only loading from the instrument stays possible.
    void emptyInstrument() {
        TProgram p;
        p.Store->SetFiles({});
        TfMesswertdaten* w = p.Open();
        QVERIFY(w);
        QCOMPARE(w->lvDatei->topLevelItemCount(), 0);
        QCOMPARE(w->StatusText(), QStringLiteral("Keine Messwertdateien vorhanden"));
        QVERIFY(w->btnLadeQT552->isEnabled());
        for (QPushButton* b : {w->btnDelFile, w->btnClearFiles, w->btnText})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    }

    // The delete caption is singular only for exactly one selected file; with none selected it
    // stays plural but is disabled. Export is enabled only for a single selected file.
    void popupMenu_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("deleteEnabled");
        QTest::addColumn<bool>("exportEnabled");
        QTest::newRow("one") << 0 << QList<int>{1} << "Messwertdatei löschen" << true << true;
        QTest::newRow("two") << 0 << QList<int>{0, 2} << "Messwertdateien löschen" << true << false;
        QTest::newRow("none") << 0 << QList<int>{} << "Messwertdateien löschen" << false << false;
        QTest::newRow("one, English") << 1 << QList<int>{1} << "Delete measurement file" << true << true;
        QTest::newRow("three, English")
            << 1 << QList<int>{0, 1, 2} << "Delete measurement files" << true << false;
    }
    void popupMenu() {
        QFETCH(int, language);
        QFETCH(QList<int>, rows);
        TProgram p(language);
        TfMesswertdaten* w = p.Open();
        QVERIFY(w);
        SelectRows(w->lvDatei, rows);
        w->PopupMenu1Popup();
        QTEST(w->Dateilschen1->text(), "caption");
        QTEST(w->Dateilschen1->isEnabled(), "deleteEnabled");
        QTEST(w->DateiineineTextDateikonvertieren1->isEnabled(), "exportEnabled");
    }

    void deleteTwoFiles() {
        TProgram p;
        TfMesswertdaten* w = p.Open();
        QVERIFY(w);
        QCOMPARE(w->lvDatei->topLevelItemCount(), 3);
        SelectRows(w->lvDatei, {0, 2});
        QString question;
        // The handler is set before the click, because the click opens the modal question and does
        // not return until it is answered.
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        w->btnDelFile->click();
        QCOMPARE(question,
                 QStringLiteral("Wollen Sie die Messwertdateien\nMW000001.DAT\nMW000003.DAT\nim QT552V3 "
                                "wirklich löschen?"));
        // The default store holds three files, so deleting the first and third leaves only the
        // middle one.
        QVERIFY(WaitUntil([&] { return w->lvDatei->topLevelItemCount() == 1; }, Patience));
        QCOMPARE(Column(w->lvDatei, 0), QStringList{"MW000002.DAT"});
    }

    // The deadline question stays single while the main window's ticks go on; Retry goes on with the file.
    void deadlineQuestionOnce() {
        TProgram p;
        p.Store->SetFiles({File("SLOW.DAT", 6)});
        const std::shared_ptr<TSimDataStore> store = p.Store;
        auto requests = std::make_shared<int>(0);
        // The third GDR request is answered with a record whose number field is not a number; all
        // other requests get the store's normal reply. The counter and the store are shared
        // pointers, so the handler keeps them alive.
        p.Sim->SetHandler("GDR", [store, requests](const TSimRequest& r) -> std::optional<QByteArray> {
            if (++*requests == 3)
                return QByteArray("TDR;?;");
            bool record = false;
            return store->RecordReply(r.Command, record);
        });
        TfMesswertdaten* w = p.Open();
        QVERIFY(w);
        w->btnText->click();
        QVERIFY(WaitUntil([&] { return *requests == 3; }, Patience));
        QVERIFY(w->btnAbbruch->isVisible());
        QVERIFY(w->pbLaden->isVisible());
        QVERIFY(!w->btnText->isEnabled());
        int boxes = 0;
        QString text;
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            RunFor(300); // six ticks of the main window
            // Counted while the question is still open, so a second box raised by the ticks would
            // show here.
            boxes = VisibleMessageBoxes();
            box->button(QMessageBox::Retry)->click();
        });
        // Queued second, so it acts on the save dialog that follows the retried walk; rejecting it
        // cancels the export, which gives the cancelled status and the alarm.
        WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        // Pushing the window's clock past the reply deadline lets the stalled request time out
        // without real waiting.
        p.Ahead = TDataTransfer::ReplyDeadline + std::chrono::seconds(1);
        QVERIFY(WaitUntil([&] { return !w->Transfer().FileWalkRunning() && boxes > 0; }, Patience));
        QCOMPARE(boxes, 1);
        QCOMPARE(text, QStringLiteral("QT552V3 antwortet nicht.\nDaten erneut anfordern?"));
        // After Retry all six records were still read.
        QCOMPARE(w->Transfer().LineCounter(), 6);
        QCOMPARE(w->StatusText(), QStringLiteral("Export in Textdatei abgebrochen"));
        QVERIFY(w->StatusAlarm());
        QVERIFY(w->btnText->isEnabled());
        QVERIFY(!w->btnAbbruch->isVisible());
    }

    // The proposed name stays inside the output folder whatever the instrument calls its file; the field
    // selection is written back when the window closes.
    void textExportThroughDialog() {
        TProgram p;
        // A name with path separators must not lead the proposed file out of the output folder;
        // the expected proposal is the output folder joined with "_.._x".
        p.Store->SetFiles({File("../../x", 12)});
        TfMesswertdaten* w = p.Open();
        QVERIFY(w);
        // Item 5 is NegMax, so that column is missing from the exported header below.
        w->clBMeasureFields->item(5)->setCheckState(Qt::Unchecked);
        QString proposed;
        const QString target = QDir(p.Output).filePath(QStringLiteral("export"));
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            proposed = dialog->selectedFiles().value(0);
            dialog->selectFile(target);
            // The dialog is accepted through the meta-object system.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        w->btnText->click();
        QVERIFY(WaitUntil([&] { return !w->Transfer().FileWalkRunning() && !proposed.isEmpty(); }, Patience));
        QCOMPARE(proposed, QDir(p.Output).filePath(QStringLiteral("_.._x")));
        QCOMPARE(w->StatusText(), QStringLiteral("Daten gespeichert"));
        // The export adds ".csv" to the name chosen in the dialog.
        QFile file(target + QStringLiteral(".csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Two lines come before the records, then twelve records with the header record first, and
        // an empty piece after the final newline; each line ends in "\r".
        QCOMPARE(lines.size(), 2 + 12 + 1);
        QCOMPARE(lines.at(2),
                 QByteArray("1;Date;Time;NegMin;NegAvg;PosMin;PosAvg;PosMax;Enabled;State;Temp;Hum;"
                            "Pressure\r"));
        w->close();
        // Closing the window saves the field selection: field 05 was unchecked and field 04 still
        // is checked.
        QVERIFY(!p.Window->Settings().GetBool(QStringLiteral("Export/FieldEnabled05")));
        QVERIFY(p.Window->Settings().GetBool(QStringLiteral("Export/FieldEnabled04")));
    }

    // Long names, a walk in progress and alarms, in English, on a screen of 1024 x 768.
    void render() {
        TProgram p(1);
        QList<TSimDataFile> files = DefaultDataFiles(14, 2500);
        // 100000 records keep the walk running while the window is grabbed.
        files.append(File("MESSUNG_LABOR_NORD_2026-12-12_LANGZEIT.DAT", 100000));
        p.Store->SetFiles(files);
        p.Sim->SetAlarmCode(1);
        TfMesswertdaten* w = p.Open();
        QVERIFY(w);
        w->parentWidget()->resize(760, 520);
        SelectRows(w->lvDatei, {0});
        w->btnText->click();
        // Waits for more than 20 lines, so the progress bar shows progress in the picture.
        QVERIFY(WaitUntil([&] { return w->Transfer().LineCounter() > 20; }, Patience));
        w->ShowStatus(
            QStringLiteral("File MESSUNG_LABOR_NORD_2026-12-12_LANGZEIT.DAT: records 17, 243-245 are "
                           "missing and could not be had by reading again either"),
            true);
        RunFor(50);
        const QImage image = p.Window->grab().toImage();
        QVERIFY(!image.isNull());
        // A picture is saved only when VENTROLAB_SHOTS names a folder.
        const QByteArray folder = qgetenv("VENTROLAB_SHOTS");
        if (!folder.isEmpty())
            QVERIFY(
                image.save(QDir(QFile::decodeName(folder)).filePath(QStringLiteral("messwertdaten.png"))));
        // The walk is cancelled and awaited, so the program closes without a transfer in progress.
        w->btnAbbruch->click();
        QVERIFY(WaitUntil([&] { return !w->Transfer().FileWalkRunning(); }, Patience));
    }
};

QTEST_MAIN(TestMesswertdatenWindow)
#include "test_messwertdatenwindow.moc"
