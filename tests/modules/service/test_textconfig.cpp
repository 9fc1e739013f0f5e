// The text configuration core: ".qtc" line rules, the template parser, the transfer step machine in both
// modes, and the files.
#include "order.h"
#include "recordinghost.h"
#include "textconfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {
// A fixed clock makes the SSD and SST commands and the 14-digit stamp in the proposed file names
// predictable. SetClock in TBench installs it.
const QDateTime Now(QDate(2026, 12, 13), QTime(14, 5, 9));
// The colour of reply lines in the messages.
const QColor Purple(128, 0, 128);

// A transfer against a host whose instrument answers through reply (command -> status and text).
struct TBench {
    // The recording host logs every sent command with its tag and every message with its colour
    // and alarm flag. Online is a flag the cases can switch.
    TRecordingHost Host;
    TRecordingTextConfigView View;
    TTextConfig Core{Host, View};
    // By default, the answer is the first three characters of the command with the first one
    // replaced by 'T', plus ';'. For example, "SDL;1;2;" is answered with "TDL;" and "GIN" with
    // "TIN;".
    std::function<QPair<int, QString>(const QString&)> Reply = [](const QString& command) {
        return qMakePair(int(TOrder::stAnswered), command.left(3).replace(0, 1, QLatin1Char('T')) + ';');
    };

    TBench() {
        Core.SetClock([] { return Now; });
    }

    // Ticks until the transfer ends, answering every command at once.
    void Run(int maxTicks = 100) {
        // Each tick at most one new command is sent, and only that one is answered, with its own
        // tag. The loop ends when the transfer stops or after maxTicks ticks.
        for (int i = 0; i < maxTicks && Core.Running(); ++i) {
            const qsizetype before = Host.Sent.size();
            Core.TimerEvent(50);
            if (Host.Sent.size() > before) {
                const TSentCommand& sent = Host.Sent.last();
                const auto [status, text] = Reply(sent.Command);
                Core.RXData(status, sent.Tag, text);
            }
        }
    }
};

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
} // namespace

class TestTextConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendText_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QList<int>>("tags");
        QTest::newRow("only comments and empty lines")
            << QStringList{"# Kopf", "", "   ", "\t# eingerückt", "#"} << QStringList{} << QList<int>{};
        QTest::newRow("# after blanks is a comment")
            << QStringList{"   # SDL;1;", "GID"} << QStringList{"GID"} << QList<int>{1};
        QTest::newRow("blanks around a command")
            << QStringList{"  SDL;1;2;  "} << QStringList{"SDL;1;2;"} << QList<int>{0};
        QTest::newRow("date with other text")
            << QStringList{"Datum: §DATE§ setzen"} << QStringList{"SSD;13.12.2026"} << QList<int>{0};
        QTest::newRow("time") << QStringList{"§TIME§"} << QStringList{"SST;14:05:09"} << QList<int>{0};
        QTest::newRow("date and time become the time")
            << QStringList{"§DATE§ §TIME§"} << QStringList{"SST;14:05:09"} << QList<int>{0};
        QTest::newRow("% sent unchanged")
            << QStringList{"%@SDL@2", "GIN"} << QStringList{"%@SDL@2", "GIN"} << QList<int>{0, 1};
        QTest::newRow("Windows-1252 text")
            << QStringList{"SNM;Büro 2 €;"} << QStringList{"SNM;Büro 2 €;"} << QList<int>{0};
    }
    // Every command goes out as sender 6. Sending leaves the list lines exactly as they were.
    void sendText() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, sent);
        QFETCH(QList<int>, tags);
        TBench b;
        b.Core.SetLines(lines);
        QVERIFY(b.Core.Start(TTextConfig::SendText));
        b.Run();
        QVERIFY(!b.Core.Running());
        QCOMPARE(b.Host.SentCommands(), sent);
        QList<int> sentTags;
        for (const TSentCommand& c : b.Host.Sent) {
            QCOMPARE(c.Sender, 6);
            sentTags.append(c.Tag);
        }
        QCOMPARE(sentTags, tags);
        QCOMPARE(b.Host.Messages.last().Text, QStringLiteral("Übertragung beendet"));
        QCOMPARE(b.Core.Lines(), lines);
    }

    void replyLinesArePurpleWithTheListLine() {
        TBench b;
        b.Core.SetLines({"§DATE§"});
        QVERIFY(b.Core.Start(TTextConfig::SendText));
        b.Run();
        // The message shows the list line, not the SSD command built from it. The reply "TSD;" is
        // the default answer to that command.
        QCOMPARE(b.Host.Messages.first().Text, QStringLiteral("Nr.0 >§DATE§< Antwort:>TSD;<)!"));
        QCOMPARE(b.Host.Messages.first().Colour, Purple);
    }

    void oneLineInFlightUntilItsReply() {
        TBench b;
        b.Core.SetLines({"GID", "# x", "GIN"});
        QVERIFY(b.Core.Start(TTextConfig::SendText));
        // Two ticks still send only GID: the next line waits for its reply. Progress counts the
        // current line position against all lines, comments included.
        b.Core.TimerEvent(50);
        b.Core.TimerEvent(50);
        QCOMPARE(b.Host.SentCommands(), QStringList{"GID"});
        QCOMPARE(b.View.Progress, QStringLiteral("1/3"));
        // A reply whose tag is not the awaited line is ignored, so nothing more is sent.
        b.Core.RXData(TOrder::stAnswered, 2, QStringLiteral("TIN;x;")); // not the awaited line
        b.Core.TimerEvent(50);
        QCOMPARE(b.Host.Sent.size(), 1);
        b.Core.RXData(TOrder::stAnswered, 0, QStringLiteral("TID;"));
        // After the right reply, one tick skips the comment and sends GIN at position 3.
        b.Core.TimerEvent(50);
        QCOMPARE(b.Host.SentCommands(), (QStringList{"GID", "GIN"}));
        QCOMPARE(b.View.Progress, QStringLiteral("3/3"));
        // The last line is queued but its reply is out: the transfer has not succeeded yet.
        QVERIFY(b.Core.Running());
        QVERIFY(!b.Host.MessageTexts().contains(QStringLiteral("Übertragung beendet")));
        b.Core.RXData(TOrder::stAnswered, 2, QStringLiteral("TIN;x;"));
        b.Core.TimerEvent(50);
        QVERIFY(!b.Core.Running());
        QCOMPARE(b.Host.Messages.last().Text, QStringLiteral("Übertragung beendet"));
    }

    void waitsWhileOffline() {
        TBench b;
        b.Host.Online = false;
        b.Core.SetLines({"GID"});
        QVERIFY(b.Core.Start(TTextConfig::SendText));
        // While the host is offline, ticks send nothing, but the transfer stays running and goes
        // on once the host is online again.
        for (int i = 0; i < 5; ++i)
            b.Core.TimerEvent(50);
        QVERIFY(b.Host.Sent.isEmpty());
        QVERIFY(b.Core.Running());
        b.Host.Online = true;
        b.Run();
        QCOMPARE(b.Host.SentCommands(), QStringList{"GID"});
    }

    void failedReplyAbortsWithAlarm() {
        TBench b;
        // Every answer fails with the text "Timeout".
        b.Reply = [](const QString&) { return qMakePair(int(TOrder::stFailed), QStringLiteral("Timeout")); };
        b.Core.SetLines({"# Kopf", "SDL;1;", "GIN"});
        QVERIFY(b.Core.Start(TTextConfig::SendText));
        b.Run();
        QVERIFY(!b.Core.Running());
        // The header comment is skipped, and the failed SDL line stops the transfer, so GIN is
        // never sent.
        QCOMPARE(b.Host.SentCommands(), QStringList{"SDL;1;"});
        QCOMPARE(b.Host.Messages.size(), 1);
        // Failure messages count lines from zero and carry the failed reply text after "RX:".
        QCOMPARE(b.Host.Messages.first().Text,
                 QStringLiteral("Satz Nr. 1 (SDL;1;) war nicht OK (RX:Timeout)!"));
        QVERIFY(b.Host.Messages.first().Alarm);
        QCOMPARE(b.View.Status, QStringLiteral("Übertragung abgebrochen"));
        // A new start begins from the first line again.
        b.Reply = [](const QString&) { return qMakePair(int(TOrder::stAnswered), QStringLiteral("T;")); };
        QVERIFY(b.Core.Start(TTextConfig::SendText));
        b.Run();
        QCOMPARE(b.Host.SentCommands(), (QStringList{"SDL;1;", "SDL;1;", "GIN"}));
    }

    // A command passes only if it has no control characters (tab, line break, C1, DEL) and every
    // character exists in Windows-1252. Umlauts, the euro sign and '?' pass.
    void transmittable_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "SDL;1;2;" << true;
        QTest::newRow("umlauts, euro, question mark") << "SNM;Grüße € ?;" << true;
        QTest::newRow("tab") << "SNM;a\tb;" << false;
        QTest::newRow("line break") << "SNM;a\nGID" << false;
        QTest::newRow("C1 control") << QStringLiteral("SNM;\u0081;") << false;
        QTest::newRow("delete") << QStringLiteral("SNM;\u007f;") << false;
        QTest::newRow("outside Windows-1252") << QStringLiteral("SNM;\u03a9;") << false;
    }
    void transmittable() {
        QFETCH(QString, command);
        QFETCH(bool, ok);
        QCOMPARE(IsTransmittable(command), ok);
    }

    void untransmittableLineStopsTheStart() {
        TBench b;
        b.Core.SetLines({"GID", QStringLiteral("SNM;\u03a9;"), "# \u03a9 in a comment is fine"});
        // The check covers every line before anything is sent, so GID is refused along with the
        // bad line. Comments are not checked.
        QVERIFY(!b.Core.Start(TTextConfig::SendText));
        b.Run();
        QVERIFY(b.Host.Sent.isEmpty());
        QVERIFY(b.View.Alarm);
        // The status counts lines from one here: the bad line, at index 1, is "Zeile 2".
        QVERIFY2(b.View.Status.startsWith(QStringLiteral("Zeile 2 ")), qPrintable(b.View.Status));
        QVERIFY(b.Host.Messages.first().Alarm);
    }

    // Tokens are split at '@'. The request is trimmed, but the write token keeps its blanks, and
    // tokens after the third are ignored. A bad or missing token sets fromTok to 0 and reports an
    // error, with the token number and the line counted from one. Valid lines report with the
    // zero-based index. Comments, empty and blank lines give no report, and an empty line gives a
    // request of a single blank.
    void templateLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("fromTok");
        QTest::addColumn<QString>("report"); // of line 2
        QTest::newRow("three tokens") << "GDL@SDL@2"
                                      << "GDL"
                                      << "SDL" << 2 << "1:      GDL   SDL  2";
        QTest::newRow("blanks") << "  GID @ W @ 3 @ more"
                                << "GID"
                                << " W " << 3 << "1:      GID    W   3";
        QTest::newRow("token 3 not a number")
            << "GDL@SDL@x"
            << "GDL"
            << "SDL" << 0 << "Fehler bei Token 3 in Zeile 2 Satz: GDL@SDL@x";
        QTest::newRow("token 3 empty") << "GDL@SDL@"
                                       << "GDL"
                                       << "SDL" << 0 << "Fehler bei Token 3 in Zeile 2 Satz: GDL@SDL@";
        QTest::newRow("token 3 missing") << "GDL@SDL"
                                         << "GDL"
                                         << "SDL" << 0 << "Fehler bei Token 3 in Zeile 2 Satz: GDL@SDL";
        QTest::newRow("token 2 missing") << "GDL"
                                         << "GDL"
                                         << "" << 0 << "Fehler bei Token 2 in Zeile 2 Satz: GDL";
        QTest::newRow("comment") << "  # GDL@x"
                                 << "# GDL"
                                 << "" << 0 << "";
        QTest::newRow("literal") << "%@# Gerät@0"
                                 << "%"
                                 << "# Gerät" << 0 << "1:        %  # Gerät  0";
        QTest::newRow("empty") << ""
                               << " "
                               << "" << 0 << "";
        QTest::newRow("blanks only") << "   "
                                     << " "
                                     << "" << 0 << "";
    }
    void templateLine() {
        QFETCH(QString, line);
        QFETCH(QString, request);
        QFETCH(QString, write);
        QFETCH(int, fromTok);
        QFETCH(QString, report);
        // A header line comes first, so the line under test is record 1 and the parser always
        // yields two records.
        const TTemplate t = ParseTemplate({"# Kopf", line});
        QCOMPARE(t.Records.size(), 2);
        QCOMPARE(t.Records.at(1).sRequest, request);
        QCOMPARE(t.Records.at(1).sWrite, write);
        QCOMPARE(t.Records.at(1).iFromTok, fromTok);
        QCOMPARE(t.Reports.size(), report.isEmpty() ? 0 : 1);
        if (!report.isEmpty()) {
            QCOMPARE(t.Reports.first().Text, report);
            QCOMPARE(t.Reports.first().Error, report.startsWith(QStringLiteral("Fehler")));
        }
    }

    void readOutBuildsTheLines() {
        TBench b;
        b.Reply = [](const QString& command) {
            if (command == QLatin1String("GIN"))
                return qMakePair(int(TOrder::stAnswered), QStringLiteral("TIN;552V3-0417;"));
            if (command == QLatin1String("GDL"))
                return qMakePair(int(TOrder::stAnswered), QStringLiteral("TDL;a;b;"));
            return qMakePair(int(TOrder::stAnswered), QStringLiteral("TID;QT552V3;"));
        };
        b.Core.SetLines(
            {"# Kopf", "%@# Gerät QT552V3 @0", "GIN@XIN@2", "GDL@W@2", "GID@@0", "", "GDL@SDL@3"});
        b.Core.ParseLines();
        QVERIFY(b.Core.Start(TTextConfig::ReadOut));
        b.Run();
        QCOMPARE(b.Host.SentCommands(), (QStringList{"GIN", "GDL", "GID", "GDL"}));
        QCOMPARE(b.Core.Lines(), (QStringList{"# Kopf", "# Gerät QT552V3", "XIN;552V3-0417;", "W;a;b;",
                                              "GID@@0", "", "SDL;b;"}));
        // sVal holds the kept part of the answer, from the third token on.
        QCOMPARE(b.Core.Records().at(3).sVal, QStringLiteral("a;b;"));
        QCOMPARE(b.Host.Messages.last().Text, QStringLiteral("Übertragung beendet"));
    }

    void readOutWithTooFewFieldsAborts() {
        TBench b;
        // "TDL;1;" has only two fields, fewer than the fourth token the template asks for.
        b.Reply = [](const QString&) { return qMakePair(int(TOrder::stAnswered), QStringLiteral("TDL;1;")); };
        b.Core.SetLines({"GDL@SDL@4", "GIN@XIN@2"});
        b.Core.ParseLines();
        QVERIFY(b.Core.Start(TTextConfig::ReadOut));
        b.Core.TimerEvent(50);
        b.Core.RXData(TOrder::stAnswered, 0, QStringLiteral("TDL;1;"));
        // The invalid answer is flagged at once, inside RXData, with the line counted from zero.
        QCOMPARE(b.View.Status, QStringLiteral("Ungültige Parameter bei Zeile 0"));
        QVERIFY(b.View.Alarm);
        b.Run();
        // The transfer then aborts without sending GIN, and the template line stays as it was.
        QCOMPARE(b.Host.SentCommands(), QStringList{"GDL"});
        QCOMPARE(b.View.Status, QStringLiteral("Übertragung abgebrochen"));
        QCOMPARE(b.Core.Lines().first(), QStringLiteral("GDL@SDL@4"));
    }

    void emptyListStartsNothing() {
        TBench b;
        // With no lines, neither mode starts and nothing is left running.
        QVERIFY(!b.Core.Start(TTextConfig::SendText));
        QVERIFY(!b.Core.Start(TTextConfig::ReadOut));
        QVERIFY(!b.Core.Running());
    }

    // CR LF, LF and CR each end a line. A final break adds no empty line, but empty lines in
    // between are kept. A lone CR LF gives one empty line, and empty text gives no lines at all.
    void splitLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("CR LF, final break") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("LF and CR") << "a\nb\rc" << QStringList{"a", "b", "c"};
        QTest::newRow("empty lines kept") << "a\n\n\nb\n" << QStringList{"a", "", "", "b"};
        QTest::newRow("one empty line") << "\r\n" << QStringList{""};
    }
    void splitLines() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(SplitLines(text), lines);
    }

    void filesKeepTextAndFolder() {
        QTemporaryDir dir;
        TBench b;
        // A file in the Windows code page ("§" is 0xA7) and one in UTF-8 with a byte order mark.
        const QString ansi = WriteFile(dir, "alt.qtc",
                                       "# B\xfcro\r\n\xa7"
                                       "DATE\xa7\r\nSDL;1;\r\n");
        // The bytes of the first file are read as Windows-1252. The second file starts with a
        // UTF-8 byte order mark and is read as UTF-8.
        QVERIFY(b.Core.LoadFile(ansi, TTextConfig::TextFile));
        QCOMPARE(b.Core.Lines(), (QStringList{"# Büro", "§DATE§", "SDL;1;"}));
        // Total counts every line, the comment included.
        QCOMPARE(b.Core.Total(), 3);
        QCOMPARE(b.View.Status, QStringLiteral("Konfigurationsdaten aus Datei %1 geladen").arg(ansi));
        // Loading remembers the file's folder, and saving remembers the target folder.
        QCOMPARE(b.Core.ConfigFolder(), dir.path());
        const QString utf8 = WriteFile(dir, "neu.qtc", "\xef\xbb\xbfSNM;B\xc3\xbcro \xe2\x82\xac;\n");
        QVERIFY(b.Core.LoadFile(utf8, TTextConfig::TextFile));
        QCOMPARE(b.Core.Lines(), QStringList{"SNM;Büro €;"});

        QDir().mkpath(dir.filePath("out"));
        const QString saved = dir.filePath("out/k.qtc");
        b.Core.SetLines({"# Büro", "§TIME§"});
        QVERIFY(b.Core.SaveFile(saved));
        QFile f(saved);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Saved files are UTF-8 without a byte order mark, with CRLF after every line, the last
        // one included.
        QCOMPARE(f.readAll(), QByteArray("# B\xc3\xbcro\r\n\xc2\xa7TIME\xc2\xa7\r\n"));
        QCOMPARE(b.Core.ConfigFolder(), dir.filePath("out"));

        // A file that cannot be read or written leaves the list alone.
        QVERIFY(!b.Core.LoadFile(dir.filePath("fehlt.qtc"), TTextConfig::TextFile));
        QVERIFY(b.View.Alarm);
        // The folder "fehlt" does not exist, so the save fails and raises the alarm.
        QVERIFY(!b.Core.SaveFile(dir.filePath("fehlt/k.qtc")));
        QVERIFY(b.View.Alarm);
        QCOMPARE(b.Core.Lines(), (QStringList{"# Büro", "§TIME§"}));
        // A cancelled save only sets the status and raises the alarm.
        b.Core.SaveCancelled();
        QCOMPARE(b.View.Status, QStringLiteral("Konfigurationsdaten nicht gespeichert!"));
        QVERIFY(b.View.Alarm);
    }

    void templateFileIsParsedAndReported() {
        QTemporaryDir dir;
        TBench b;
        // The third line has a third token that is not a number.
        const QString path = WriteFile(dir, "k.qkd", "# Vorlage\nGDL@SDL@2\nGIN@XIN@zwei\n");
        QVERIFY(b.Core.LoadFile(path, TTextConfig::TemplateFile));
        QCOMPARE(b.Core.Records().size(), 3);
        // The status shows the error line, counted from one. The messages hold the report of the
        // good line (index 1) and the error, in file order.
        QCOMPARE(b.View.Status, QStringLiteral("Fehler bei Token 3 in Zeile 3 Satz: GIN@XIN@zwei"));
        QVERIFY(b.View.Alarm);
        QCOMPARE(b.Host.MessageTexts(),
                 (QStringList{"1:      GDL   SDL  2", "Fehler bei Token 3 in Zeile 3 Satz: GIN@XIN@zwei"}));
    }

    void proposedNames() {
        TBench b;
        // Without a serial number, the name is the prefix and the stamp from the fixed clock.
        QCOMPARE(b.Core.ProposedFileName(false), QStringLiteral("QT552V3Konfig_20261213140509.qtc"));
        // The TIN answer gives the host the serial number that the proposed name uses.
        b.Host.DecodeStatus(QStringLiteral("TIN;552V3-0417;"));
        QCOMPARE(b.Core.ProposedFileName(true),
                 QStringLiteral("QT552V3Konfig_552V3-0417_20261213140509.qtc"));
        // The serial number is the instrument's: it cannot lead the name into another folder.
        b.Host.DecodeStatus(QStringLiteral("TIN;../x/y;"));
        // Each '.' and '/' in the serial number becomes '_', so "../x/y" turns into "___x_y".
        QCOMPARE(b.Core.ProposedFileName(true), QStringLiteral("QT552V3Konfig____x_y_20261213140509.qtc"));
    }
};

// No widgets are used here, so no QApplication is created.
QTEST_GUILESS_MAIN(TestTextConfig)
#include "test_textconfig.moc"
