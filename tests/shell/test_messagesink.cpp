// The message sink: what reaches the status bar's message panel and the system messages, and when the
// messages window comes up.
#include <QTest>

#include "messagesink.h"
#include "settingscatalogue.h"
#include "settingsmanager.h"
#include "statusbar.h"
#include "sysmeld.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace {
// Selects which sink method report() drives. The data table stores it as an int, so report()
// compares it against these values to dispatch.
enum TCall { MessageLine, Info, Alarm };
} // namespace

class TestMessageSink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the call, its text and colour, and then what should follow: the message
    // panel's state, the line added to the system messages with its colour, and whether the
    // messages window is shown. Both rows with empty text expect no line at all. In the empty
    // alarm row the window also stays hidden, even though the panel goes active.
    void report_data() {
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour"); // MessageLine's colour; Alarm: the alarm flag is colour == red
        QTest::addColumn<bool>("panelActive");
        QTest::addColumn<QString>("added"); // empty: nothing added
        QTest::addColumn<QColor>("addedColour");
        QTest::addColumn<bool>("shown");
        QTest::newRow("line") << int(MessageLine) << "Gerät: Hallo" << QColor(Qt::blue) << false
                              << "Gerät: Hallo" << QColor(Qt::blue) << false;
        QTest::newRow("empty line") << int(MessageLine) << "" << QColor(Qt::blue) << false << "" << QColor()
                                    << false;
        QTest::newRow("info") << int(Info) << "Verbunden" << QColor() << false << "Verbunden"
                              << QColor(Qt::black) << false;
        // With the alarm flag set, the line carries the "ALARM: " prefix in red, the panel goes
        // active and the messages window comes up.
        QTest::newRow("alarm") << int(Alarm) << "Akku leer" << QColor(Qt::red) << true << "ALARM: Akku leer"
                               << QColor(Qt::red) << true;
        // With the alarm flag clear, the text is added plainly in black and the window stays
        // hidden.
        QTest::newRow("no alarm") << int(Alarm) << "Alarm quittiert" << QColor() << false << "Alarm quittiert"
                                  << QColor(Qt::black) << false;
        QTest::newRow("empty alarm") << int(Alarm) << "" << QColor(Qt::red) << true << "" << QColor()
                                     << false;
    }
    void report() {
        QFETCH(int, call);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(bool, panelActive);
        QFETCH(QString, added);
        QFETCH(QColor, addedColour);
        QFETCH(bool, shown);
        TSettingsManager settings;
        BuildSettingsCatalogue(settings);
        TClientTable clients;
        TShellContext context{settings, clients};
        TfSysMeld sysMeld(context);
        TStatusBar bar;
        TMessageSink sink(bar, sysMeld);
        // Starts with a different, active text in the panel. This proves every call overwrites it:
        // even an empty text replaces "vorher", and the state falls back to inactive unless an
        // alarm is raised.
        bar.StatusShowText(QStringLiteral("vorher"), true);

        if (call == MessageLine)
            sink.ShowMessageLine(text, colour);
        else if (call == Info)
            sink.ShowInfo(text);
        else
            sink.ShowAlarmMessage(text, colour == QColor(Qt::red));

        QCOMPARE(bar.Panel(TStatusBar::PanelMessage).Text, text);
        QCOMPARE(bar.Panel(TStatusBar::PanelMessage).State, panelActive ? spsActive : spsInactive);
        // At most one line may be added per call, and none for empty text.
        QCOMPARE(sysMeld.LineCount(), added.isEmpty() ? 0 : 1);
        if (!added.isEmpty()) {
            const QTextBlock line = sysMeld.mem1->document()->firstBlock();
            // The added line has something in front of the text, separated by a space, so only its
            // end is compared.
            QVERIFY2(line.text().endsWith(QLatin1Char(' ') + added), qPrintable(line.text()));
            // Checks the colour of the first fragment of the added line.
            QCOMPARE(line.begin().fragment().charFormat().foreground().color(), addedColour);
        }
        QCOMPARE(sysMeld.isVisible(), shown);
    }
};

QTEST_MAIN(TestMessageSink)
#include "test_messagesink.moc"
