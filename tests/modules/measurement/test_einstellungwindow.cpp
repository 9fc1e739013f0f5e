// The device settings window in the running program against the simulated instrument: the poll's command
// sequence, replies shown without being sent back, one command per user change, the checks of network,
// host name, port, passwords and analog output, and the preset tab with its files.
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTreeWidget>

#include "discovery.h"
#include "einstellungwindow.h"
#include "inifile.h"
#include "language.h"
#include "mainwindow.h"
#include "qt552simulator.h"
#include "spinselector.h"
#include "sysmeld.h"
#include "waituntil.h"

namespace {
// One command as the window sent it, with the tag it went out under; the tests tell the poll's
// reads (tag 1) from a user's change (tag 5) by this tag.
struct TSent {
    QString Command;
    int Tag;
};

// The main window as the window's host, with every command the window sends and every question recorded;
// questions are answered from Answer.
class TRecordingHost : public TModuleHost {
public:
    // Holds the real main window by reference and forwards every call to it, so the window still
    // talks to the simulator; the referenced main window must outlive this host.
    explicit TRecordingHost(TForm1& main) : FMain(main) {}
    // Appended in sending order, so a test can clear it before a step and compare exactly the
    // commands that step produced.
    QList<TSent> Sent;
    // Every question the window asked, kept so tests can check how many were asked and their text.
    QList<TQuestion> Questions;
    // Texts of alarm messages; a refused preset import is reported through these.
    QStringList Alarms;
    // Returned for every question; tests that set it to No restore Yes afterwards, because the
    // same host serves all test functions.
    int Answer = TQuestion::Yes;
    // Drops the tags so the command texts compare directly with a QStringList.
    QStringList Commands() const {
        QStringList list;
        for (const TSent& s : Sent)
            list << s.Command;
        return list;
    }

    // Records first and then forwards, so the simulator still receives the command and its reply
    // reaches the window as in the running program.
    void SendCommand(int sender, const QString& command, int tag) override {
        Sent.append({command, tag});
        FMain.SendCommand(sender, command, tag);
    }
    // Online state, service mode, status and settings come from the main window, so the window
    // sees the simulator's real link state.
    bool IsOnline() const override { return FMain.IsOnline(); }
    bool ServiceMode() const override { return FMain.ServiceMode(); }
    bool TrafficSuspended() const override { return FMain.TrafficSuspended(); }
    const TStatusDecoder& Status() const override { return FMain.Status(); }
    TSettingsManager& Settings() override { return FMain.Settings(); }
    QString VersionText() const override { return FMain.VersionText(); }
    void ShowMessageLine(const QString& text, const QColor& colour) override {
        FMain.ShowMessageLine(text, colour);
    }
    void ShowInfo(const QString& text) override { FMain.ShowInfo(text); }
    // Recorded, then still shown by the main window.
    void ShowAlarmMessage(const QString& text, bool alarm) override {
        Alarms << text;
        FMain.ShowAlarmMessage(text, alarm);
    }
    // No dialog is shown: the preset Answer comes back at once, so a click that asks does not
    // block the test.
    int Ask(const TQuestion& question) override {
        Questions << question;
        return Answer;
    }

private:
    TForm1& FMain;
};

// A number as the screen shows it: the decimal separator of the program language's locale.
QString Dec(const char* text) {
    // QLocale() is the default locale; every '.' becomes its decimal point, so with a comma locale
    // "10.000" turns into "10,000".
    return QString::fromLatin1(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// The sixteen reads of every poll; the first poll puts one GIL per language before them and GSQ
// for presets 1 to 10 after them.
const QStringList PollReads = {"GSB", "GSD", "GST", "GSV", "GSS", "GSY", "GSI",   "GSL",
                               "GSZ", "GSC", "GSN", "GSH", "GSP", "GID", "GSA;0", "GSA;1"};
} // namespace

// The test functions run in declaration order against one simulator, main window and settings
// window, so each leaves the state the next one expects and resets what it changed (answers, edit
// texts, status line).
class TestEinstellungWindow : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // Started in initTestCase with fixed values; the main window connects to it.
    std::unique_ptr<TQt552Simulator> FSim;
    std::unique_ptr<TForm1> FMain;
    std::unique_ptr<TRecordingHost> FHost;
    // The window opened as client window 1; it is not owned here.
    TfEinstellung* W = nullptr;
    // Added to the current time by the clock installed on the window; raising it lets a test skip
    // a minute without waiting.
    qint64 FClockOffset = 0; // seconds the window's clock runs ahead

    bool Idle() {
        // Waits up to 10 s for the link to have nothing outstanding, then runs events another 50
        // ms so replies already received reach the window; the comma expression makes the result
        // true whenever the wait succeeded.
        return WaitUntil([&] { return FMain->Link().Idle(); }, 10000) && (RunFor(50), true);
    }
    // Types text into an edit and leaves it, as the user does.
    void Enter(QLineEdit* edit, const QString& text) {
        // selectAll and Delete clear the old text first, so the typed text replaces it instead of
        // being added to it.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        // Return ends the entry, so the window's check of the edit runs before the test reads the
        // text or the status line.
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    void Click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        // Lets the slots the click triggered run before the test checks their effect.
        QApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase() {
        // Done before any window is built, so the texts compared below come out of this setup.
        TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
        const QString devices = FDir.filePath(QStringLiteral("devices"));
        QDir().mkpath(devices);
        // Points the program at the same devices folder the simulator uses.
        qputenv(DeviceDirVariable, QFile::encodeName(devices));
        const QString ini = FDir.filePath(QStringLiteral("test.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // ConfirmExit=0 keeps closing from asking; the Config path is the temporary folder, which
        // exportAndImport later expects as the file chooser's folder.
        f.write("[settings/General]\r\nConfirmExit=0\r\n[settings/Paths]\r\nConfig=" + FDir.path().toUtf8() +
                "\r\n");
        f.close();
        TSimOptions o;
        o.DeviceDir = devices;
        // With fixed values the replies stay the same across polls, so the tests can compare them.
        o.State.Varying = false;
        FSim = std::make_unique<TQt552Simulator>(o);
        QVERIFY2(FSim->Start(), qPrintable(FSim->ErrorText()));
        // The factory runs when window 1 is opened: it builds the recording host around the real
        // main window and gives the window a clock shifted by FClockOffset.
        TForm1::RegisterWindow(1, [this](TShellContext& c, TForm1& m) {
            FHost = std::make_unique<TRecordingHost>(m);
            auto* w = new TfEinstellung(c, *FHost);
            // Captures this, so a later change of FClockOffset takes effect the next time the
            // window reads its clock.
            w->Core().SetClock([this] { return QDateTime::currentDateTime().addSecs(FClockOffset); });
            return w;
        });
        FMain = std::make_unique<TForm1>(QStringList{QStringLiteral("-C"), ini});
        FMain->resize(1024, 768);
        FMain->show();
        // Opens the window only once the main window is online, so the first poll recorded is the
        // full one firstPollThenOncePerMinute expects.
        QVERIFY(WaitUntil([&] { return FMain->IsOnline(); }, 10000));
        FMain->OpenWindow(1);
        // The cast relies on window 1 being the TfEinstellung the registered factory returned.
        W = static_cast<TfEinstellung*>(FMain->ClientWindow(1));
        QVERIFY(W);
        W->parentWidget()->showMaximized(); // clicks land only on what the MDI area shows
        // Ten preset rows appear only after the GSQ;1 to GSQ;10 replies, which close the first
        // poll.
        QVERIFY(WaitUntil([&] { return W->lvPreset->topLevelItemCount() == 10; }, 10000));
        QVERIFY(Idle());
    }
    void cleanupTestCase() {
        // Closes without a question, since no one could answer it here.
        if (FMain)
            FMain->CloseWithoutConfirmation();
        FMain.reset();
    }

    void firstPollThenOncePerMinute() {
        // First poll: four GIL, the sixteen reads, then ten GSQ, which makes 30 commands, all sent
        // with tag 1.
        QStringList first;
        for (int i = 0; i < 4; ++i) // the simulator reports four languages
            first << QStringLiteral("GIL;%1").arg(i);
        first << PollReads;
        for (int n = 1; n <= 10; ++n)
            first << QStringLiteral("GSQ;%1").arg(n);
        QCOMPARE(FHost->Commands(), first);
        for (const TSent& s : FHost->Sent)
            QCOMPARE(s.Tag, 1);

        FHost->Sent.clear();
        // Nothing more within 300 ms: the window polls again only when its clock has moved on.
        RunFor(300);
        QVERIFY(FHost->Sent.isEmpty());
        // With the window's clock 61 s ahead, only the sixteen reads go out, with no language or
        // preset reads, and the preset list keeps its ten rows.
        FClockOffset += 61;
        QVERIFY(WaitUntil([&] { return FHost->Sent.size() >= PollReads.size(); }, 5000));
        QVERIFY(Idle());
        QCOMPARE(FHost->Commands(), PollReads);
        QCOMPARE(W->lvPreset->topLevelItemCount(), 10);

        FHost->Sent.clear();
        // The refresh button repeats the full first poll, language names and presets included.
        Click(W->btnAct);
        QVERIFY(WaitUntil([&] { return FHost->Sent.size() == first.size(); }, 5000));
        QCOMPARE(FHost->Commands(), first);
        QVERIFY(WaitUntil([&] { return W->lvPreset->topLevelItemCount() == 10; }, 10000));
        QVERIFY(Idle());
    }

    void repliesShownWithoutSending() {
        // Every value here is the simulator's reply as the window shows it.
        QCOMPARE(W->tsDisplay->Text(), QStringLiteral("7"));
        QCOMPARE(W->tsSprache->Items(), QStringList({"English", "Deutsch", "Français", "Español"}));
        QCOMPARE(W->tsSprache->Text(), QStringLiteral("Deutsch"));
        QCOMPARE(W->tsTouchlautstaerke->Position(), 5);
        QCOMPARE(W->tsSignallautstaerke->Position(), 8);
        QCOMPARE(W->tsZeitformat->Position(), 1);
        QCOMPARE(W->tsDatumsformat->Position(), 1);
        QCOMPARE(W->tsRS232Baud->Text(), QStringLiteral("9600"));
        QVERIFY(W->cbTonAlarm->isChecked());
        // The interval is shown as minutes and seconds; logIntervalButton shows that "02:30 m:s"
        // goes out as 150, so this text stands for 60.
        QCOMPARE(W->eManualLogInterval->text(), QStringLiteral("01:00 m:s"));
        QCOMPARE(W->eNetIPAddress->text(), QStringLiteral("192.168.1.57"));
        QCOMPARE(W->eNetPrefixLen->text(), QStringLiteral("24"));
        QCOMPARE(W->eNetHostname->text(), QStringLiteral("QT552V3-0417"));
        QCOMPARE(W->eNetCommPort->text(), QStringLiteral("5025"));
        QCOMPARE(W->eAnaOutTopVoltage->text(), Dec("10.000"));
        QCOMPARE(W->eAnaOutTopCurrent->text(), Dec("20.0"));
        QCOMPARE(W->eAnaOutTopIons->text(), QStringLiteral("40000"));
        QCOMPARE(W->dtpIMDate->date(), QDate::currentDate());
        // Sent still holds the commands since the last clear in the previous test; all of them are
        // reads, so showing the replies sent no set command back.
        for (const TSent& s : FHost->Sent)
            QVERIFY2(s.Command.startsWith(QLatin1Char('G')), qPrintable(s.Command));
    }

    // Each row presses one key on one selector; the volume and format commands carry two fields,
    // with the changed value in one and 99 in the other, as the expected texts show.
    void userChangeSendsOneCommand_data() {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("command");
        // Brightness 7 plus one step gives SSB;8; language "Deutsch" is index 1, so one step up
        // sends SSL;2; baud 9600 one step up sends SSC;19200.
        QTest::newRow("brightness") << "tsDisplay" << int(Qt::Key_Up) << "SSB;8";
        QTest::newRow("touch volume") << "tsTouchlautstaerke" << int(Qt::Key_Down) << "SSV;4;99";
        QTest::newRow("signal volume") << "tsSignallautstaerke" << int(Qt::Key_Up) << "SSV;99;9";
        QTest::newRow("language") << "tsSprache" << int(Qt::Key_Up) << "SSL;2";
        QTest::newRow("time format") << "tsZeitformat" << int(Qt::Key_Down) << "SSZ;0;99";
        QTest::newRow("date format") << "tsDatumsformat" << int(Qt::Key_Down) << "SSY;0;99";
        QTest::newRow("baud rate") << "tsRS232Baud" << int(Qt::Key_Up) << "SSC;19200";
    }
    void userChangeSendsOneCommand() {
        QFETCH(QString, selector);
        QFETCH(int, key);
        QFETCH(QString, command);
        auto* s = W->findChild<TSpinSelector*>(selector);
        QVERIFY(s);
        // The rows change the simulator's stored values; each row measures from the position it
        // finds.
        const int before = s->Position();
        FHost->Sent.clear();
        QTest::keyClick(s, Qt::Key(key));
        QVERIFY(Idle()); // the simulator's reply sets the selector again without a command
        QCOMPARE(FHost->Commands(), QStringList(command));
        // Tag 5 marks a user's change, against tag 1 for the poll.
        QCOMPARE(FHost->Sent.first().Tag, 5);
        // The position moved by exactly one step: the reply neither undid the change nor sent a
        // second command.
        QCOMPARE(s->Position(), before + (key == Qt::Key_Up ? 1 : -1));
    }

    void alarmToneClickSends() {
        FHost->Sent.clear();
        // Makes sure the click below turns the box off, whatever an earlier test left.
        W->cbTonAlarm->setChecked(true); // from code: nothing
        // Clicks 5 px from the left edge, on the check box's indicator, so the click toggles it.
        QTest::mouseClick(W->cbTonAlarm, Qt::LeftButton, {}, QPoint(5, W->cbTonAlarm->height() / 2));
        QVERIFY(Idle());
        QCOMPARE(FHost->Commands(), QStringList("SSS;0"));
    }

    void analogOutputCoupling() {
        // Voltage and current are coupled as 0 to 10 V against 0 to 20 mA: 0.5 V gives 1.0 mA, and
        // 15 mA gives 7.5 V.
        W->pcSettings->setCurrentWidget(W->tsAnaOut);
        Enter(W->eAnaOutBottomVoltage, Dec("0.5"));
        QCOMPARE(W->eAnaOutBottomCurrent->text(), Dec("1.0"));
        Enter(W->eAnaOutTopCurrent, QStringLiteral("15"));
        QCOMPARE(W->eAnaOutTopVoltage->text(), Dec("7.500"));
        Enter(W->eAnaOutBottomIons, QStringLiteral("1000"));
        FHost->Sent.clear();
        Click(W->btnAnaOutBottomSet);
        QVERIFY(Idle());
        // Bottom output is index 0, then ions 1000 and the voltage 0.5 sent as 500.
        QCOMPARE(FHost->Commands(), QStringList("SSA;0;1000;500"));
        QCOMPARE(W->eAnaOutBottomVoltage->text(), Dec("0.500")); // the reply shows what is stored
    }

    void analogOutputChecks_data() {
        // A refused field leaves the alarm in the status line; "sets" tells whether the set button
        // still sends one command with the field refused.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("alarm");
        QTest::addColumn<bool>("sets");
        // The set button checks voltage and ions; a refused current leaves the voltage valid.
        QTest::newRow("voltage empty") << "eAnaOutBottomVoltage"
                                       << ""
                                       << "Spannungswert ist ungültig" << false;
        QTest::newRow("voltage text") << "eAnaOutBottomVoltage"
                                      << "zwei"
                                      << "Spannungswert ist ungültig" << false;
        QTest::newRow("voltage high")
            << "eAnaOutTopVoltage" << Dec("10.5") << "Spannung muss zwischen 0 V und 10 V liegen" << false;
        QTest::newRow("current high") << "eAnaOutTopCurrent"
                                      << "21"
                                      << "Strom muss zwischen 0 mA und 20 mA liegen" << true;
        QTest::newRow("current empty") << "eAnaOutTopCurrent"
                                       << ""
                                       << "Stromwert ist ungültig" << true;
        QTest::newRow("ions high") << "eAnaOutTopIons"
                                   << "40001"
                                   << "Ionenkonzentration muss zwischen 0 kIonen und 40.000 kIonen liegen"
                                   << false;
        QTest::newRow("ions empty") << "eAnaOutTopIons"
                                    << ""
                                    << "Ionenwert ist ungültig" << false;
    }
    void analogOutputChecks() {
        QFETCH(QString, edit);
        QFETCH(QString, text);
        QFETCH(QString, alarm);
        QFETCH(bool, sets);
        W->pcSettings->setCurrentWidget(W->tsAnaOut);
        auto* e = W->findChild<QLineEdit*>(edit);
        QVERIFY(e);
        // Kept so the field can be restored for the next row and later tests.
        const QString before = e->text();
        Enter(e, text);
        QCOMPARE(W->StatusText(), alarm);
        QVERIFY(W->StatusAlarm());
        // Focus goes back to the refused edit, but not at once, hence the wait.
        QVERIFY(WaitUntil([&] { return e->hasFocus(); }, 2000));
        FHost->Sent.clear();
        // The set button belongs to the same output, bottom or top, as the edit.
        Click(edit.contains(QLatin1String("Bottom")) ? W->btnAnaOutBottomSet : W->btnAnaOutTopSet);
        QVERIFY2(FHost->Sent.size() == (sets ? 1 : 0), qPrintable(FHost->Commands().join(" ")));
        QCOMPARE(W->StatusText(), alarm); // leaving for the button checked again
        // Restores the text and moves focus off the edit so its check runs on a valid value, then
        // clears the status line for the next row.
        e->setText(before);
        W->pcSettings->setFocus();
        QVERIFY(Idle());
        W->ShowStatus(QString());
    }

    void networkChecks_data() {
        // A network setting is accepted only with four numeric parts of 0 to 255 and no other
        // character, a prefix of 0 to 32 and a valid gateway; any refusal shows its alarm and
        // sends nothing.
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("alarm");
        QTest::addColumn<QString>("command");
        QTest::newRow("valid") << "10.0.0.5"
                               << "16"
                               << "10.0.0.1"
                               << ""
                               << "SSN;0;10.0.0.5;16;10.0.0.1";
        QTest::newRow("prefix 32") << "10.0.0.5"
                                   << "32"
                                   << "10.0.0.1"
                                   << ""
                                   << "SSN;0;10.0.0.5;32;10.0.0.1";
        QTest::newRow("prefix 33") << "10.0.0.5"
                                   << "33"
                                   << "10.0.0.1"
                                   << "Subnetzpräfixlänge muss zwischen 0 und 32 liegen."
                                   << "";
        QTest::newRow("prefix empty") << "10.0.0.5"
                                      << ""
                                      << "10.0.0.1"
                                      << "Subnetzprefixlänge ist ungültig"
                                      << "";
        QTest::newRow("three parts") << "10.0.5"
                                     << "16"
                                     << "10.0.0.1"
                                     << "IP-Adresse ist ungültig."
                                     << "";
        QTest::newRow("part 256") << "10.0.0.256"
                                  << "16"
                                  << "10.0.0.1"
                                  << "IP-Adresse ist ungültig."
                                  << "";
        QTest::newRow("part not a number") << "10.0.x.5"
                                           << "16"
                                           << "10.0.0.1"
                                           << "IP-Adresse ist ungültig."
                                           << "";
        QTest::newRow("semicolon") << "10.0.0.5;1"
                                   << "16"
                                   << "10.0.0.1"
                                   << "IP-Adresse ist ungültig."
                                   << "";
        QTest::newRow("gateway") << "10.0.0.5"
                                 << "16"
                                 << "10.0.0"
                                 << "Gateway-Adresse ist ungültig"
                                 << "";
    }
    void networkChecks() {
        QFETCH(QString, ip);
        QFETCH(QString, prefix);
        QFETCH(QString, gateway);
        QFETCH(QString, alarm);
        QFETCH(QString, command);
        W->pcSettings->setCurrentWidget(W->tsKommunikation);
        W->ShowStatus(QString());
        // With DHCP unchecked the address fields are checked and sent, and SSN's first field is 0.
        W->cbNetDHCP->setChecked(false);
        W->eNetIPAddress->setText(ip);
        W->eNetPrefixLen->setText(prefix);
        W->eNetGateway->setText(gateway);
        FHost->Sent.clear();
        Click(W->btnNetSet);
        QVERIFY(Idle());
        QCOMPARE(W->StatusText(), alarm);
        // An empty command column means nothing may be sent.
        QCOMPARE(FHost->Commands(), command.isEmpty() ? QStringList() : QStringList(command));
    }

    void hostNameAndPort_data() {
        // Host names must begin with a letter, end with a letter or digit and hold only letters,
        // digits and hyphens; non-ASCII letters pass, blanks are trimmed, and a blank name sends
        // "SSH;" with nothing after it.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("alarm");
        QTest::addColumn<QString>("command");
        QTest::newRow("host starts with hyphen") << "btnNetHostname"
                                                 << "-labor"
                                                 << "Erstes Zeichen muss ein Buchstabe sein"
                                                 << "";
        QTest::newRow("host ends with hyphen") << "btnNetHostname"
                                               << "labor-"
                                               << "Letztes Zeichen muss ein Buchstabe oder eine Ziffer sein"
                                               << "";
        QTest::newRow("host with underscore")
            << "btnNetHostname"
            << "lab_or"
            << "Hostname darf nur aus Buchstaben, Ziffern und Bindestrichen bestehen"
            << "";
        // The semicolon separates command fields; refusing it keeps the typed text from turning
        // into a second command.
        QTest::newRow("host with semicolon")
            << "btnNetHostname"
            << "lab;SSP;80"
            << "Hostname darf nur aus Buchstaben, Ziffern und Bindestrichen bestehen"
            << "";
        QTest::newRow("host unicode, trimmed") << "btnNetHostname"
                                               << " Zürich-2 "
                                               << ""
                                               << "SSH;Zürich-2";
        QTest::newRow("host empty") << "btnNetHostname"
                                    << "  "
                                    << ""
                                    << "SSH;";
        // 1024 is refused while 1025 passes; 65535 passes and 65536 does not.
        QTest::newRow("port 1024") << "btnNetCommPortSet"
                                   << "1024"
                                   << "Port muss zwischen 1024 und 65535 liegen"
                                   << "";
        QTest::newRow("port 65536") << "btnNetCommPortSet"
                                    << "65536"
                                    << "Port muss zwischen 1024 und 65535 liegen"
                                    << "";
        QTest::newRow("port 1025") << "btnNetCommPortSet"
                                   << "1025"
                                   << ""
                                   << "SSP;1025";
        QTest::newRow("port 65535") << "btnNetCommPortSet"
                                    << "65535"
                                    << ""
                                    << "SSP;65535";
        // A port that is no number shows no alarm and sends nothing.
        QTest::newRow("port no number") << "btnNetCommPortSet"
                                        << "80a"
                                        << ""
                                        << "";
    }
    void hostNameAndPort() {
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(QString, alarm);
        QFETCH(QString, command);
        W->pcSettings->setCurrentWidget(W->tsKommunikation);
        W->ShowStatus(QString());
        (button == QLatin1String("btnNetHostname") ? W->eNetHostname : W->eNetCommPort)->setText(text);
        FHost->Sent.clear();
        Click(W->findChild<QPushButton*>(button));
        QVERIFY(Idle());
        QCOMPARE(W->StatusText(), alarm);
        QCOMPARE(FHost->Commands(), command.isEmpty() ? QStringList() : QStringList(command));
    }

    void passwords_data() {
        // An empty password asks once and sends only on Yes; a matching non-empty one is sent
        // without a question, to SSK or, for FTP, SSF; a mismatch, a semicolon or a character
        // outside the device's code page is refused.
        QTest::addColumn<bool>("ftp");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("alarm");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("command");
        const int yes = TQuestion::Yes, no = TQuestion::No;
        QTest::newRow("empty confirmed") << false << ""
                                         << "" << yes << "" << 1 << "SSK;";
        QTest::newRow("empty declined") << false << ""
                                        << "" << no << "" << 1 << "";
        QTest::newRow("set") << false << "Geheim 1"
                             << "Geheim 1" << yes << "" << 0 << "SSK;Geheim 1";
        QTest::newRow("ftp set") << true << "ftp-pw"
                                 << "ftp-pw" << yes << "" << 0 << "SSF;ftp-pw";
        QTest::newRow("mismatch") << false << "abc"
                                  << "abd" << yes << "Die eingegebenen Passwörter stimmen nicht überein." << 0
                                  << "";
        QTest::newRow("semicolon") << true << "a;b"
                                   << "a;b" << yes << "Das Passwort darf kein Semikolon (;) enthalten." << 0
                                   << "";
        QTest::newRow("outside the code page")
            << false << "密码"
            << "密码" << yes << "Das Passwort enthält Zeichen, die das Gerät nicht kennt." << 0 << "";
    }
    void passwords() {
        QFETCH(bool, ftp);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(int, answer);
        QFETCH(QString, alarm);
        QFETCH(int, questions);
        QFETCH(QString, command);
        W->ShowStatus(QString());
        (ftp ? W->eFTPPW : W->eNetCommPW)->setText(password);
        (ftp ? W->eFTPPWRepeat : W->eNetCommPWRepeat)->setText(repeat);
        FHost->Sent.clear();
        FHost->Questions.clear();
        FHost->Answer = answer;
        Click(ftp ? W->btnFTPPWSet : W->btnNetCommPWSet);
        QVERIFY(Idle());
        QCOMPARE(W->StatusText(), alarm);
        QCOMPARE(FHost->Questions.size(), questions);
        // Only the empty-password rows ask, so only they have a question text to check.
        if (questions)
            QCOMPARE(FHost->Questions.first().Text,
                     QStringLiteral(
                         "Beim Setzen eines leeren Passworts wird die Abfrage deaktiviert.\r\nFortsetzen?"));
        QCOMPARE(FHost->Commands(), command.isEmpty() ? QStringList() : QStringList(command));
        // A sent password does not stay in the window, nor in a message.
        QCOMPARE((ftp ? W->eFTPPW : W->eNetCommPW)->text().isEmpty(),
                 !command.isEmpty() || password.isEmpty());
        if (!password.isEmpty())
            QVERIFY(!FMain->SysMeld().findChildren<QWidget*>().isEmpty() &&
                    !W->StatusText().contains(password));
        // Resets the answer so the next row and later tests start from Yes.
        FHost->Answer = TQuestion::Yes;
    }

    void logIntervalButton() {
        W->pcSettings->setCurrentWidget(W->tsSystem);
        Enter(W->eManualLogInterval, QStringLiteral("2:30"));
        // "2:30" is shown as "02:30 m:s" and goes out in seconds: 2 × 60 + 30 = 150.
        QCOMPARE(W->eManualLogInterval->text(), QStringLiteral("02:30 m:s"));
        FHost->Sent.clear();
        Click(W->btnManualLogInterval);
        QVERIFY(Idle());
        QCOMPARE(FHost->Commands(), QStringList("SSI;150"));
        Enter(W->eManualLogInterval, QStringLiteral("13h"));
        // Thirteen hours lies above the 12:00 h:m limit; the status line says so and focus returns
        // to the edit.
        QCOMPARE(W->StatusText(), QStringLiteral("Wert muss kleiner oder gleich 12:00 h:m sein"));
        QVERIFY(WaitUntil([&] { return W->eManualLogInterval->hasFocus(); }, 2000));
        // Set without Return, so nothing is sent and the field is back to one minute.
        W->eManualLogInterval->setText(QStringLiteral("1:00"));
    }

    void clockButtons() {
        FHost->Sent.clear();
        W->dtpIMDate->setDate(QDate(2027, 3, 4));
        W->dtpIMTime->setTime(QTime(5, 6, 7));
        Click(W->btnUhrSet);
        QVERIFY(Idle());
        // Date and time go out as two commands, date first, in dd.MM.yyyy and hh:mm:ss from the
        // pickers.
        QCOMPARE(FHost->Commands(), QStringList({"SSD;04.03.2027", "SST;05:06:07"}));
        QCOMPARE(W->dtpIMDate->date(), QDate(2027, 3, 4)); // the replies show the instrument's clock
        FHost->Sent.clear();
        Click(W->btnUhrSync);
        QVERIFY(Idle());
        QCOMPARE(FHost->Sent.size(), 2);
        // Synchronising sends the window's clock, the current time plus FClockOffset.
        QCOMPARE(FHost->Sent.at(0).Command,
                 QStringLiteral("SSD;") +
                     QDateTime::currentDateTime().addSecs(FClockOffset).toString("dd.MM.yyyy"));
        // Only the prefix of the time is checked, as the seconds can move on between sending and
        // checking.
        QVERIFY(FHost->Sent.at(1).Command.startsWith(QLatin1String("SST;")));
        QCOMPARE(W->dtpIMDate->date(), QDateTime::currentDateTime().addSecs(FClockOffset).date());
    }

    void presetEditorAndSave() {
        W->pcSettings->setCurrentWidget(W->tsPreset);
        // No preset is selected yet, so there is nothing to save.
        QVERIFY(!W->btnPresSave->isEnabled());
        QCOMPARE(W->lvPreset->topLevelItem(2)->text(1), QStringLiteral("Langzeit 24h"));
        W->lvPreset->setCurrentItem(W->lvPreset->topLevelItem(2));
        // Row 2 is preset index 2, which the save command below sends as number 3.
        QCOMPARE(W->SelectedPreset(), 2);
        QVERIFY(W->btnPresSave->isEnabled());
        QCOMPARE(W->ePresMeasuringDur->text(), QStringLiteral("00:59 h:m"));
        QCOMPARE(W->ePresZeroAdjInterval->text(), QStringLiteral("06:00 h:m"));
        // Durations are entered as hours and minutes; 0:30 is sent as 1800 and the 06:00 zero
        // adjustment interval as 21600.
        Enter(W->ePresMeasuringDur, QStringLiteral("0:30"));
        QCOMPARE(W->ePresMeasuringDur->text(), QStringLiteral("00:30 h:m"));
        Enter(W->ePresPauseDur, QStringLiteral("0:00"));
        // Zero pause is refused, and the stored preset keeps its pause of 60.
        QCOMPARE(W->StatusText(), QStringLiteral("Wert muss größer oder gleich 00:01 h:m sein"));
        QCOMPARE(W->Core().Presets().at(2).pauseDur, 60);
        W->ePresPauseDur->setText(QStringLiteral("00:01 h:m"));
        W->sePresCycleCount->setValue(3);
        // Typed text goes into the name; the setText below replaces it.
        QTest::keyClicks(W->ePresBez, QStringLiteral("Lang;zeit"));
        W->ePresBez->setText(QStringLiteral("Langzeit;neu"));
        QCOMPARE(W->ePresBez->text(), QStringLiteral("Langzeit;neu")); // only typing is filtered
        W->ePresBez->clear();
        Click(W->btnPresSave);
        // An empty name is refused before anything is sent.
        QCOMPARE(W->StatusText(), QStringLiteral("Keine Bezeichnung angegeben"));
        QTest::keyClicks(W->ePresBez, QStringLiteral("Woche;n"));
        // The semicolon typed is dropped.
        QCOMPARE(W->ePresBez->text(), QStringLiteral("Wochen"));
        FHost->Sent.clear();
        Click(W->btnPresSave);
        QVERIFY(Idle());
        // Preset 3, name, cycle count 3, measuring 1800, pause 60, then the remaining fields as
        // stored, ending in 21600 for the zero adjustment interval.
        QCOMPARE(FHost->Commands(), QStringList("SSQ;3;Wochen;3;1800;60;0;300;1;0;21600"));
        QCOMPARE(W->lvPreset->topLevelItem(2)->text(1), QStringLiteral("Wochen"));
        QCOMPARE(W->lvPreset->topLevelItem(2)->text(3), QStringLiteral("00:30 h:m"));
    }

    void exportAndImport() {
        QString title, folder, name, filter;
        // Replaces the file dialog: records title, folder, proposed name and filter, and returns
        // fixed paths in the temporary folder.
        W->SetFileChooser(
            [&](bool save, const QString& t, const QString& f, const QString& n, const QString& flt) {
                title = t;
                folder = f;
                name = n;
                filter = flt;
                return FDir.filePath(save ? QStringLiteral("out.qtv") : QStringLiteral("in.qtv"));
            });
        Click(W->btnExport);
        QCOMPARE(title, QStringLiteral("Voreinstellungen exportieren"));
        // The folder is the Config path written into the ini file in initTestCase.
        QCOMPARE(folder, FDir.path());
        QVERIFY2(
            QRegularExpression(QStringLiteral("^552V3-0417_\\d{8}_\\d{6}\\.qtv$")).match(name).hasMatch(),
            qPrintable(name));
        QCOMPARE(filter, QStringLiteral("QT552V3-Voreinstellungen (*.qtv);;Alle Dateien (*)"));
        TMemIniFile ini;
        QString err;
        QVERIFY(ini.LoadFromFile(FDir.filePath(QStringLiteral("out.qtv")), err));
        // One section per preset, preset_01 to preset_10.
        QCOMPARE(ini.Sections().size(), 10);
        QCOMPARE(ini.ReadString(QStringLiteral("preset_04"), QStringLiteral("name"), {}),
                 QStringLiteral("Büro"));

        // Three edits to the exported file: preset 4 removed, preset 2 given an out-of-range cycle
        // count of 150, preset 5 given a name with a semicolon.
        ini.EraseSection(QStringLiteral("preset_04"));
        ini.WriteInteger(QStringLiteral("preset_02"), QStringLiteral("cycle_count"), 150);
        ini.WriteString(QStringLiteral("preset_05"), QStringLiteral("name"), QStringLiteral("Rein;raum"));
        QVERIFY(ini.SaveToFile(FDir.filePath(QStringLiteral("in.qtv")), err));
        FHost->Sent.clear();
        FHost->Questions.clear();
        FHost->Alarms.clear();
        // Declining the overwrite question stops the import after one question, with nothing sent.
        FHost->Answer = TQuestion::No;
        Click(W->btnImport);
        QCOMPARE(FHost->Questions.size(), 1);
        QVERIFY(FHost->Sent.isEmpty());
        FHost->Answer = TQuestion::Yes;
        Click(W->btnImport);
        QVERIFY(Idle());
        QCOMPARE(title, QStringLiteral("Voreinstellungen importieren"));
        // Questions was not cleared between the two imports, so the second question is the last
        // one.
        QCOMPARE(FHost->Questions.last().Text,
                 QStringLiteral(
                     "Die aktuellen Voreinstellungen werden beim Import überschrieben.\r\n\r\nFortfahren?"));
        QStringList numbers;
        for (const QString& c : FHost->Commands())
            numbers << c.section(QLatin1Char(';'), 1, 1);
        // Preset 4, whose section is missing, is skipped without an alarm; preset 2 is refused
        // with the alarm below; all others are sent in order.
        QCOMPARE(numbers, QStringList({"1", "3", "5", "6", "7", "8", "9", "10"}));
        // The semicolon is removed from the imported name.
        QVERIFY(FHost->Commands().contains(QStringLiteral("SSQ;5;Reinraum;100;60;60;0;0;0;0;0")));
        QCOMPARE(FHost->Alarms, QStringList("Voreinstellprogramm Nummer 2 konnte nicht importiert werden:\r\n"
                                            "  Zyklenanzahl liegt außerhalb des gültigen Bereichs (150)"));
        QCOMPARE(W->lvPreset->topLevelItem(4)->text(1), QStringLiteral("Reinraum"));
    }

    void offlineDisablesAndPollsAgainWhenBack() {
        // With no reply to any command the main window goes offline.
        FSim->SetNoReplyEvery(1);
        QVERIFY(WaitUntil([&] { return !FMain->IsOnline(); }, 15000));
        QVERIFY(!W->btnImport->isEnabled());
        QVERIFY(!W->tsDisplay->isEnabled());
        // Export still works offline from the presets already loaded, while import, saving and
        // device controls are disabled.
        QVERIFY(W->btnExport->isEnabled()); // the presets are still loaded
        QVERIFY(!W->btnPresSave->isEnabled());
        FHost->Sent.clear();
        FSim->SetNoReplyEvery(0);
        QVERIFY(WaitUntil([&] { return FMain->IsOnline(); }, 15000));
        // Back online, the window polls in full again: at least the 30 commands of a first poll,
        // beginning with the first language read.
        QVERIFY(WaitUntil([&] { return FHost->Sent.size() >= 30; }, 5000));
        QCOMPARE(FHost->Commands().first(), QStringLiteral("GIL;0"));
        QVERIFY(W->tsDisplay->isEnabled());
        QVERIFY(WaitUntil([&] { return W->lvPreset->topLevelItemCount() == 10; }, 10000));
    }
};

QTEST_MAIN(TestEinstellungWindow)
#include "test_einstellungwindow.moc"
