// The status panel widget, offscreen, fed by the real status decoder.
#include "bargauge.h"
#include "language.h"
#include "led.h"
#include "statusdecoder.h"
#include "statuspanel.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace {
// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    // The filter is installed when the counter is built, so paints that arrive before that are not
    // counted. Tests read Count directly.
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count = 0;

protected:
    // Returns false so each paint event still reaches the widget. The filter only counts and never
    // blocks.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};
} // namespace

// init() gives every test function a new decoder and a new shown panel. cleanup() destroys the
// panel and switches back to German, so a language switch in one test does not carry into the
// next.
class TestStatusPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void showsDecodedReplies_data();
    void showsDecodedReplies();
    void stateHiddenUntilInstrumentReports();
    void stateColours();
    void identicalStatesDrawnOnce();
    void errorPanelHiddenByDoubleClick();
    void resetAfterAlarm();
    void captionsFollowLanguage();

private:
    // Controls are looked up by object name. findChild returns null when no child has that name.
    QLabel* Label(const char* name) const { return FPanel->findChild<QLabel*>(QString::fromLatin1(name)); }
    TLed* Led(const char* name) const { return FPanel->findChild<TLed*>(QString::fromLatin1(name)); }
    QWidget* ErrorPanel() const { return FPanel->findChild<QWidget*>(QStringLiteral("panError")); }
    QPlainTextEdit* ErrorText() const {
        return FPanel->findChild<QPlainTextEdit*>(QStringLiteral("memError"));
    }
    // Sends a reply through the same path the panel uses for real replies: the real decoder with
    // ReplyOk and 0, then Apply on the panel with the result. online is true unless a test passes
    // false.
    void Feed(const QString& reply, bool online = true) {
        FPanel->Apply(FDecoder->DecodeStatusReply(TStatusDecoder::ReplyOk, 0, reply, online));
    }

    // Reset in cleanup() and rebuilt in init(), so widget state never carries from one test to the
    // next.
    std::unique_ptr<TStatusPanel> FPanel;
    std::unique_ptr<TStatusDecoder> FDecoder;
};

void TestStatusPanel::initTestCase() {
    // Runs once for the whole run, before any panel exists. It points the language singleton at
    // the test binary's directory.
    TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
}

void TestStatusPanel::init() {
    FDecoder = std::make_unique<TStatusDecoder>();
    FPanel = std::make_unique<TStatusPanel>();
    // The panel is shown and exposed because several tests check isVisible(). That is false for
    // any child of a hidden window, whatever the child's own state.
    FPanel->show();
    QVERIFY(QTest::qWaitForWindowExposed(FPanel.get()));
}

void TestStatusPanel::cleanup() {
    FPanel.reset();
    // German is switched back in because the expected texts in the other tests are German.
    TLanguage::Instance().SwitchTo(QStringLiteral("de_DE"));
}

// Each row feeds one reply and names the label that must then show the given text. Numbers appear
// with a decimal comma where the reply has a point: 23.5 in the reply is expected as "23,5".
void TestStatusPanel::showsDecodedReplies_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::newRow("firmware") << "TID;QT552V3;3.1.14"
                              << "panSW"
                              << "3.1.14";
    QTest::newRow("serial number") << "TIN;QT-0815"
                                   << "panSerNr"
                                   << "QT-0815";
    QTest::newRow("running time") << "TIS;123:45:06;2;0"
                                  << "panGesamt"
                                  << "123:45:06";
    QTest::newRow("temperature") << "TIE;0;23.5;°C;45.2;%rF;1;1013.2"
                                 << "panTemp"
                                 << "23,5";
    QTest::newRow("temperature unit") << "TIE;0;23.5;°C;45.2;%rF;1;1013.2"
                                      << "lblTempUnit"
                                      << "°C";
    QTest::newRow("humidity") << "TIE;0;23.5;°C;45.2;%rF;1;1013.2"
                              << "panFeuchte"
                              << "45,2";
    QTest::newRow("humidity unit") << "TIE;0;23.5;°C;45.2;%rF;1;1013.2"
                                   << "lblFeuchteUnit"
                                   << "%rF";
    QTest::newRow("pressure") << "TIE;0;23.5;°C;45.2;%rF;1;1013.2"
                              << "panDruck"
                              << "1013,2";
    // The voltage gets " V" appended: 3.9 in the reply is shown as "3,9 V".
    QTest::newRow("voltage") << "TIB;3.9;x;3;60"
                             << "panAkku"
                             << "3,9 V";
    // After a battery reply the caption is "Akku:" with a colon. Before any battery reply it is
    // "Akku" without one (see captionsFollowLanguage).
    QTest::newRow("battery label") << "TIB;3.9;x;3;60"
                                   << "lblAkku"
                                   << "Akku:";
    QTest::newRow("address") << "TIO;1;1;10.0.0.2;8;10.0.0.1"
                             << "panIPAddr"
                             << "10.0.0.2";
}

void TestStatusPanel::showsDecodedReplies() {
    QFETCH(QString, reply);
    QFETCH(QString, control);
    QFETCH(QString, text);
    // Firmware (TID) rows are fed with online false, as the other tests feed them. Every other row
    // is fed online.
    Feed(reply, !reply.startsWith(QLatin1String("TID")));
    // qPrintable's buffer lasts until the end of the full expression, which covers the lookup
    // inside Label.
    QCOMPARE(Label(qPrintable(control))->text(), text);
}

// Not every firmware reply reveals the state label and its caption. With version "3.x" they stay
// hidden, and only "3.1" shows them.
void TestStatusPanel::stateHiddenUntilInstrumentReports() {
    QVERIFY(!Label("panDevStatus")->isVisible());
    QVERIFY(!Label("lblDevStatus")->isVisible());
    Feed(QStringLiteral("TID;QT552V3;3.x"), false);
    QVERIFY(!Label("panDevStatus")->isVisible());
    Feed(QStringLiteral("TID;QT552V3;3.1"), false);
    QVERIFY(Label("panDevStatus")->isVisible());
    QVERIFY(Label("lblDevStatus")->isVisible());
}

void TestStatusPanel::stateColours() {
    QLabel* state = Label("panDevStatus");
    // The panel's own window colour is taken first so the test can check that the state label
    // returns to it, rather than to a fixed colour.
    const QColor face = FPanel->palette().color(QPalette::Window);
    // With 8 in this field the label shows "Nullabgleich" in blue on yellow and the run LED is on.
    Feed(QStringLiteral("TIS;0:00:01;8;0"));
    QCOMPARE(state->text(), QStringLiteral("Nullabgleich"));
    QCOMPARE(state->palette().color(QPalette::Window), QColor(255, 255, 0));
    QCOMPARE(state->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(Led("ledRun")->IsOn());
    // With 0 the text empties and the background returns to the panel's colour. The text colour
    // stays blue and the run LED goes off.
    Feed(QStringLiteral("TIS;0:00:02;0;0"));
    QCOMPARE(state->text(), QString());
    QCOMPARE(state->palette().color(QPalette::Window), face);
    QCOMPARE(state->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(!Led("ledRun")->IsOn());

    // A battery reply with 35 in its last field moves the gauge to 35 and draws the bar in red.
    Feed(QStringLiteral("TIB;3.9;x;0;35"));
    const auto* gauge = FPanel->findChild<TBarGauge*>(QStringLiteral("gauBatt"));
    QCOMPARE(gauge->Position(), 35);
    QCOMPARE(gauge->BarColour(), QColor(255, 0, 0));
}

// Checks that a state reply repeating the previous state does not redraw the label. The first
// reply with 2 paints once. A second reply with 2 and only a new time adds no paint, and the
// change to 4 adds one.
void TestStatusPanel::identicalStatesDrawnOnce() {
    QLabel* state = Label("panDevStatus");
    Feed(QStringLiteral("TID;QT552V3;3.1.14"), false);
    // Flushes the paints caused by the firmware reply, so the counter built next sees only the
    // paints from later replies.
    QCoreApplication::processEvents();
    TPaintCounter paints(state);
    Feed(QStringLiteral("TIS;0:00:01;2;0"));
    QCoreApplication::processEvents();
    QCOMPARE(paints.Count, 1);
    Feed(QStringLiteral("TIS;0:00:02;2;0"));
    QCoreApplication::processEvents();
    QCOMPARE(paints.Count, 1);
    QCOMPARE(state->text(), QStringLiteral("Bereitschaft"));
    Feed(QStringLiteral("TIS;0:00:03;4;0"));
    QCoreApplication::processEvents();
    QCOMPARE(paints.Count, 2);
}

// An error reply shows the error panel, with the text also set as its tooltip, and lights the
// alarm LED.
void TestStatusPanel::errorPanelHiddenByDoubleClick() {
    Feed(QStringLiteral("TIS;0:00:01;4;1"));
    QVERIFY(ErrorPanel()->isVisible());
    QCOMPARE(FPanel->ErrorText(), QStringLiteral("Akku ist entladen"));
    QCOMPARE(ErrorPanel()->toolTip(), QStringLiteral("Akku ist entladen"));
    QVERIFY(Led("ledAlarm")->isVisible() && Led("ledAlarm")->IsOn());

    // A second error code does not replace the text already shown. A later 0 hides the alarm LED
    // but leaves the panel up.
    Feed(QStringLiteral("TIS;0:00:02;4;2"));
    QCOMPARE(FPanel->ErrorText(), QStringLiteral("Akku ist entladen"));
    Feed(QStringLiteral("TIS;0:00:03;4;0"));
    QVERIFY(ErrorPanel()->isVisible());
    QVERIFY(!Led("ledAlarm")->isVisible());

    // The double click goes to the viewport because a QPlainTextEdit gets its mouse events there,
    // not on the edit widget itself.
    QTest::mouseDClick(ErrorText()->viewport(), Qt::LeftButton);
    QVERIFY(!ErrorPanel()->isVisible());
}

void TestStatusPanel::resetAfterAlarm() {
    Feed(QStringLiteral("TIN;QT-0815"));
    Feed(QStringLiteral("TIS;0:00:01;4;3"));
    Feed(QStringLiteral("TIB;3.9;x;3;60"));
    FPanel->Apply(FDecoder->ResetStatusPanel());
    QVERIFY(!ErrorPanel()->isVisible());
    QVERIFY(!Led("ledAlarm")->isVisible());
    QCOMPARE(Label("panSerNr")->text(), QStringLiteral("???"));
    QCOMPARE(Label("panDevStatus")->text(), QStringLiteral("???"));
    QCOMPARE(Label("panAkku")->text(), QString());
    QCOMPARE(FPanel->findChild<TBarGauge*>(QStringLiteral("gauBatt"))->Position(), 0);
}

void TestStatusPanel::captionsFollowLanguage() {
    Feed(QStringLiteral("TIS;0:00:01;2;0"));
    QCOMPARE(Label("lblSerNr")->text(), QStringLiteral("Serien-Nr."));
    QCOMPARE(Label("lblAkku")->text(), QStringLiteral("Akku"));
    // Captions change as soon as the language switches, with no Apply needed.
    TLanguage::Instance().SwitchTo(QStringLiteral("en_US"));
    QCOMPARE(Label("lblSerNr")->text(), QStringLiteral("Serial no."));
    QCOMPARE(Label("lblAkku")->text(), QStringLiteral("Battery"));
    // The state text comes from the decoder, so it turns into "Ready" only once the decoder's
    // Retranslated() result is applied.
    FPanel->Apply(FDecoder->Retranslated());
    QCOMPARE(Label("panDevStatus")->text(), QStringLiteral("Ready"));

    // Once the instrument named the battery label, the panel's own caption no longer replaces it.
    Feed(QStringLiteral("TIB;3.9;x;3;60"));
    TLanguage::Instance().SwitchTo(QStringLiteral("de_DE"));
    // After the switch to German the caption still reads "Battery:". It follows the language only
    // when Retranslated() is applied, and the voltage text stays the same.
    QCOMPARE(Label("lblAkku")->text(), QStringLiteral("Battery:"));
    FPanel->Apply(FDecoder->Retranslated());
    QCOMPARE(Label("lblAkku")->text(), QStringLiteral("Akku:"));
    QCOMPARE(Label("panAkku")->text(), QStringLiteral("3,9 V"));
}

QTEST_MAIN(TestStatusPanel)
#include "test_statuspanel.moc"
