// The main window's status bar panels: transmit indicator timing, texts and states, and their drawing.
#include <QTest>

#include "statusbar.h"

#include <QImage>
#include <QStatusBar>

class TestStatusBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // script: x = StatusTxActivity, t = StatusTick; states: the transmit panel after each step (A/I).
    void transmitIndicator_data() {
        QTest::addColumn<int>("tick");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("states");
        // With 50 ms ticks the panel stays lit through the first tick and goes dark on the second.
        // The 30 ms row stays lit through three ticks (90 ms) and goes dark on the fourth, so the
        // rows place the timeout above 90 ms and at or below 100 ms.
        QTest::newRow("lit for two 50 ms ticks") << 50 << "xttt"
                                                 << "AAII";
        QTest::newRow("ticks while dark change nothing") << 50 << "ttxtt"
                                                         << "IIAAI";
        // A second write resets the elapsed time. After it, one tick still shows active and the
        // next shows inactive.
        QTest::newRow("new write restarts the time") << 50 << "xtxttt"
                                                     << "AAAAII";
        QTest::newRow("30 ms tick needs four") << 30 << "xtttt"
                                               << "AAAAI";
        // A single tick longer than the timeout turns the panel dark at once.
        QTest::newRow("tick longer than the timeout") << 150 << "xt"
                                                      << "AI";
    }
    void transmitIndicator() {
        QFETCH(int, tick);
        QFETCH(QString, script);
        QFETCH(QString, states);
        TStatusBar bar;
        // Without a QStatusBar the panels keep their state but nothing is drawn.
        bar.StatusBarInit(tick, nullptr);
        QString seen;
        // Appends one letter per step, so the script and the expected states have the same length.
        for (const QChar step : script) {
            if (step == QLatin1Char('x'))
                bar.StatusTxActivity();
            else
                bar.StatusTick();
            seen +=
                bar.Panel(TStatusBar::PanelTransmit).State == spsActive ? QLatin1Char('A') : QLatin1Char('I');
        }
        QCOMPARE(seen, states);
    }

    void panelTexts() {
        TStatusBar bar;
        // These are the panel texts before any call.
        QCOMPARE(bar.Panel(TStatusBar::PanelOnline).Text, QStringLiteral("Offline"));
        QCOMPARE(bar.Panel(TStatusBar::PanelTransmit).Text, QStringLiteral("Data"));

        bar.StatusSetOnline(true);
        QCOMPARE(bar.Panel(TStatusBar::PanelOnline).Text, QStringLiteral("Online"));
        QCOMPARE(bar.Panel(TStatusBar::PanelOnline).State, spsActive);
        bar.StatusSetOnline(false);
        QCOMPARE(bar.Panel(TStatusBar::PanelOnline).Text, QStringLiteral("Offline"));
        QCOMPARE(bar.Panel(TStatusBar::PanelOnline).State, spsInactive);

        bar.StatusShowPort(QStringLiteral("/dev/ttyACM0"));
        QCOMPARE(bar.Panel(TStatusBar::PanelPort).Text, QStringLiteral("/dev/ttyACM0"));

        bar.StatusShowText(QStringLiteral("Fehler"), true);
        QCOMPARE(bar.Panel(TStatusBar::PanelMessage).Text, QStringLiteral("Fehler"));
        QCOMPARE(bar.Panel(TStatusBar::PanelMessage).State, spsActive);
        // Without the alarm argument the message panel becomes inactive again.
        bar.StatusShowText(QStringLiteral("Hinweis"));
        QCOMPARE(bar.Panel(TStatusBar::PanelMessage).State, spsInactive);
        bar.StatusClearText();
        QCOMPARE(bar.Panel(TStatusBar::PanelMessage).Text, QString());
    }

    // The panels are drawn side by side in their state's background colour.
    void drawing() {
        QStatusBar statusBar;
        statusBar.resize(600, 24);
        TStatusBar bar;
        bar.StatusBarInit(50, &statusBar);
        // The view exists once a QStatusBar is passed to StatusBarInit.
        QVERIFY(bar.View() != nullptr);
        statusBar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&statusBar));

        // Panels are laid out left to right, each followed by a 2-pixel gap. Panel i therefore
        // starts at the sum of the earlier widths plus 2 for each; for example, panel 2 starts at
        // Width0 + 2 + Width1 + 2.
        auto backgroundAt = [&](int panel) {
            int left = 0;
            for (int i = 0; i < panel; ++i)
                left += bar.Panel(i).Width + 2;
            // A corner of the panel: its text never reaches there.
            return bar.View()->grab().toImage().pixelColor(left + 1, 1);
        };
        // At start, the offline online panel is red and the inactive transmit panel is olive.
        QCOMPARE(backgroundAt(TStatusBar::PanelOnline), QColor(Qt::red));
        QCOMPARE(backgroundAt(TStatusBar::PanelTransmit), QColor(128, 128, 0));

        bar.StatusSetOnline(true);
        bar.StatusTxActivity();
        bar.StatusShowText(QStringLiteral("Alarm"), true);
        // Once active, the online panel turns bright green, the transmit panel yellow, and the
        // alarm message panel white.
        QCOMPARE(backgroundAt(TStatusBar::PanelOnline), QColor(0, 255, 0));
        QCOMPARE(backgroundAt(TStatusBar::PanelTransmit), QColor(255, 255, 0));
        QCOMPARE(backgroundAt(TStatusBar::PanelMessage), QColor(Qt::white));
    }
};

QTEST_MAIN(TestStatusBar)
#include "test_statusbar.moc"
