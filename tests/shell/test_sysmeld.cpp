// The system messages window: prefix, line limit, showing, hiding, clearing, saving as RTF, language.
#include <QTest>

#include "codepage.h"
#include "filesizelimit.h"
#include "language.h"
#include "settingscatalogue.h"
#include "settingsmanager.h"
#include "sysmeld.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <cctype>
#include <cerrno>
#include <optional>

namespace {
// A fixed clock so timestamps are known in advance. It gives the message prefix "05.03.
// 14:07:09:003", with milliseconds padded to three digits, and the 20240305140709 part of the
// proposed file name.
const QDateTime Now(QDate(2024, 3, 5), QTime(14, 7, 9, 3));

// One paragraph of RTF or of a document, with its single colour. Comparing both fields checks text
// and colour in one QCOMPARE.
struct TRtfLine {
    QString Text;
    QColor Colour; // invalid: the reader's default colour
    bool operator==(const TRtfLine& other) const { return Text == other.Text && Colour == other.Colour; }
};

// Reads what a word processor needs of our RTF: the colour table, \cf switches, \par, escapes and \uN.
// Returns no lines when the groups do not balance or a line mixes colours.
QList<TRtfLine> ParseRtf(const QByteArray& rtf) {
    // Each '{' pushes a copy of the current destination so a group inherits it, and '}' pops it.
    // fonttbl and colortbl overwrite the top entry, so text inside those groups never reaches a
    // line.
    enum TDestination { Text, FontTable, ColourTable };
    QList<TDestination> stack{Text};
    // Colour table entries in order. In "{\colortbl ;\red255...}" the empty first entry is an
    // invalid QColor, so \cf0 gives the default colour. value() also returns an invalid colour for
    // any index past the end.
    QList<QColor> colours;
    int red = 0, green = 0, blue = 0;
    bool colourGiven = false;
    // The colour index in use. Unlike the destination, it is not restored when a group closes.
    int cf = 0;
    int skip = 0;
    // Starts with one open line. Each \par opens another, and a trailing empty one is removed at
    // the end.
    QList<TRtfLine> lines{TRtfLine()};
    bool mixed = false;
    auto addChar = [&](QChar c) {
        if (skip > 0) {
            --skip;
            return;
        }
        if (stack.last() != Text)
            return;
        const QColor colour = colours.value(cf);
        if (!lines.last().Text.isEmpty() && lines.last().Colour != colour)
            mixed = true;
        lines.last().Text += c;
        lines.last().Colour = colour;
    };
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf.at(i);
        if (c == '{') {
            stack.append(stack.last());
        } else if (c == '}') {
            // A '}' with no open group fails the parse at once.
            if (stack.size() <= 1)
                return {};
            stack.removeLast();
        } else if (c == '\\' && i + 1 < rtf.size()) {
            const char next = rtf.at(i + 1);
            if (next == '\\' || next == '{' || next == '}') {
                addChar(QLatin1Char(next));
                ++i;
            } else if (next == '\'') {
                // \'hh decodes two hex digits through FromAnsi: "\'e4" gives the ä of "Gerät". The
                // i += 3 plus the loop's ++i step past the quote and both digits.
                addChar(FromAnsi(QByteArray::fromHex(rtf.mid(i + 2, 2))).at(0));
                i += 3;
            } else {
                qsizetype j = i + 1;
                while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf.at(j))))
                    ++j;
                const QByteArray word = rtf.mid(i + 1, j - i - 1);
                const qsizetype numberStart = j;
                if (j < rtf.size() && rtf.at(j) == '-')
                    ++j;
                while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf.at(j))))
                    ++j;
                // With no digits this is toInt() of an empty array, which is 0, so "\par" has
                // number 0.
                const int number = rtf.mid(numberStart, j - numberStart).toInt();
                if (j < rtf.size() && rtf.at(j) == ' ')
                    ++j;
                // Set to one before the next character, because the loop's ++i follows.
                i = j - 1;
                if (word == "fonttbl")
                    stack.last() = FontTable;
                else if (word == "colortbl")
                    stack.last() = ColourTable;
                else if (word == "red")
                    red = number, colourGiven = true;
                else if (word == "green")
                    green = number, colourGiven = true;
                else if (word == "blue")
                    blue = number, colourGiven = true;
                else if (word == "cf")
                    cf = number;
                else if (word == "par")
                    lines.append(TRtfLine());
                else if (word == "tab")
                    addChar(QLatin1Char('\t'));
                else if (word == "u") {
                    // char16_t wraps negative numbers. -10188 becomes 55348 (0xD834) and -8930
                    // becomes 56606 (0xDD1E), the two surrogates of U+1D11E.
                    addChar(QChar(char16_t(number)));
                    skip = 1;
                }
            }
        } else if (c == '\r' || c == '\n') {
        } else if (stack.last() == ColourTable) {
            // In the colour table, ';' closes an entry. An entry with no \red, \green or \blue is
            // stored as invalid, meaning the default colour, and the components reset for the next
            // entry.
            if (c == ';') {
                colours.append(colourGiven ? QColor(red, green, blue) : QColor());
                red = green = blue = 0;
                colourGiven = false;
            }
        } else {
            addChar(QLatin1Char(c));
        }
    }
    // Unbalanced groups or a mixed line give an empty list, which no non-empty expected list
    // equals.
    if (stack.size() != 1 || mixed)
        return {};
    // Removes the empty line that a final \par leaves open.
    if (lines.last().Text.isEmpty())
        lines.removeLast();
    return lines;
}

// The colour is read only from the first fragment of each block, which matches ParseRtf's rule of
// one colour per line.
QList<TRtfLine> DocumentLines(const QTextDocument& document) {
    QList<TRtfLine> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines.append({block.text(), block.begin().fragment().charFormat().foreground().color()});
    return lines;
}

QStringList LineTexts(const QTextDocument& document) {
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        texts << block.text();
    return texts;
}

// Settings and Clients are declared before Context and SysMeld, which are built from them, so they
// are constructed first and destroyed last. The constructor body runs after SysMeld exists: it
// fills the settings and fixes the clock.
struct TFixture {
    TSettingsManager Settings;
    TClientTable Clients;
    TShellContext Context{Settings, Clients};
    TfSysMeld SysMeld{Context};
    TFixture() {
        BuildSettingsCatalogue(Settings);
        SysMeld.SetClock([] { return Now; });
    }
};
} // namespace

class TestSysMeld : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TLanguage::Instance().Setup(QCoreApplication::applicationDirPath()); }
    void cleanup() { TLanguage::Instance().SwitchTo(QStringLiteral("de_DE")); }

    void messageLine() {
        TFixture f;
        f.SysMeld.AddSystemMessage(QStringLiteral("Verbunden"), Qt::blue, true);
        // The line is the date and time prefix followed by the message, and it takes the message's
        // colour.
        QCOMPARE(LineTexts(*f.SysMeld.mem1->document()), QStringList{"05.03. 14:07:09:003 Verbunden"});
        QCOMPARE(DocumentLines(*f.SysMeld.mem1->document()).at(0).Colour, QColor(Qt::blue));
    }

    // After 1002 messages only 1001 lines remain. The line "1" is gone, the first line ends in "
    // 2", and the caret stays at the end.
    void oldestLineDropped() {
        TFixture f;
        for (int i = 1; i <= 1002; ++i)
            f.SysMeld.AddSystemMessage(QString::number(i), Qt::black, true);
        QCOMPARE(f.SysMeld.LineCount(), 1001);
        const QStringList texts = LineTexts(*f.SysMeld.mem1->document());
        QVERIFY(texts.first().endsWith(QLatin1String(" 2")));
        QVERIFY(texts.last().endsWith(QLatin1String(" 1002")));
        QVERIFY(f.SysMeld.mem1->textCursor().atEnd());
    }

    void showing_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("silent message keeps it hidden") << true;
        QTest::newRow("other message shows it") << false;
    }
    // Only a silent message leaves the window hidden. Either way it is a top-level window that
    // stays on top.
    void showing() {
        QFETCH(bool, silent);
        TFixture f;
        f.SysMeld.AddSystemMessage(QStringLiteral("x"), Qt::black, silent);
        QCOMPARE(f.SysMeld.isVisible(), !silent);
        QCOMPARE(f.SysMeld.isWindow(), true);
        QVERIFY(f.SysMeld.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void closingHides_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("close button") << false;
    }
    // Escape and the close button both only hide the window and mark its client entry closed. The
    // text is kept, and the next non-silent message shows the window again.
    void closingHides() {
        QFETCH(bool, escape);
        TFixture f;
        f.SysMeld.AddSystemMessage(QStringLiteral("bleibt"), Qt::black, false);
        QVERIFY(f.Clients[TfSysMeld::SysMeldClientID].isOpen);
        if (escape)
            QTest::keyClick(&f.SysMeld, Qt::Key_Escape);
        else
            f.SysMeld.btnClose->click();
        QVERIFY(!f.SysMeld.isVisible());
        QVERIFY(!f.Clients[TfSysMeld::SysMeldClientID].isOpen);
        QCOMPARE(f.SysMeld.LineCount(), 1);
        f.SysMeld.AddSystemMessage(QStringLiteral("ALARM: wieder da"), Qt::red, false);
        QVERIFY(f.SysMeld.isVisible());
        QCOMPARE(f.SysMeld.LineCount(), 2);
    }

    void clearEmpties() {
        TFixture f;
        f.SysMeld.AddSystemMessage(QStringLiteral("a"), Qt::black, true);
        f.SysMeld.btnClear->click();
        QCOMPARE(f.SysMeld.LineCount(), 0);
    }

    // Another window is activated first so that activating the messages window is a real change of
    // activation. The caret is then moved to the start and must be back at the end.
    void caretToEndOnActivation() {
        TFixture f;
        f.SysMeld.AddSystemMessage(QStringLiteral("a"), Qt::black, false);
        f.SysMeld.AddSystemMessage(QStringLiteral("b"), Qt::black, false);
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        f.SysMeld.mem1->moveCursor(QTextCursor::Start);
        f.SysMeld.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.SysMeld));
        QVERIFY(f.SysMeld.mem1->textCursor().atEnd());
    }

    void save_data() {
        QTest::addColumn<bool>("withMessages");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("alarm");
        // This column caps file size and does not count the free space on the disk.
        QTest::addColumn<int>("diskSpace"); // bytes a file may have, 0 for no limit
        QTest::newRow("nothing to save") << false << true << "Keine Systemmeldungen vorhanden" << true << 0;
        QTest::newRow("cancelled") << true << false << "Systemmeldungen nicht gespeichert" << true << 0;
        // %1 stands for the full path of the proposed file.
        QTest::newRow("saved") << true << true << "Systemmeldungen in Datei %1 gespeichert" << false << 0;
        // The disk fills up after part of the file: the failure is reported and no short file stays.
        QTest::newRow("disk full") << true << true << "Systemmeldungen nicht gespeichert: " << true << 100;
    }
    void save() {
        QFETCH(bool, withMessages);
        QFETCH(bool, accept);
        QFETCH(QString, status);
        QFETCH(bool, alarm);
        QFETCH(int, diskSpace);
        QTemporaryDir dir;
        TFixture f;
        f.Settings.SetStr(QStringLiteral("Paths/Log"), dir.path());
        if (withMessages) {
            f.SysMeld.AddSystemMessage(QStringLiteral("Verbunden mit QT552V3"), Qt::black, true);
            f.SysMeld.AddSystemMessage(QStringLiteral("ALARM: Akku leer"), Qt::red, true);
        }
        // The name is "Ventrolab_" plus the fixed clock's time as yyyyMMddhhmmss, placed in the
        // Paths/Log folder set above.
        const QString proposed = dir.filePath(QStringLiteral("Ventrolab_20240305140709.RTF"));
        QString offered;
        bool dialogSeen = false;
        // btnSaveClick blocks in the modal file dialog, so answer runs from timers and retries
        // every 10 ms until the dialog is the active modal widget. It records the file name
        // offered, then accepts or rejects. It calls itself through the reference, so it must
        // still exist while the save runs.
        std::function<void()> answer = [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                QTimer::singleShot(10, answer);
                return;
            }
            dialogSeen = true;
            offered = dialog->selectedFiles().value(0);
            if (accept)
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its override
            else
                dialog->reject();
        };
        // Only scheduled when there are messages. Without messages no dialog may open, which the
        // dialogSeen check confirms.
        if (withMessages)
            QTimer::singleShot(0, answer);
        {
            // The size limit exists only inside this block, so it covers the save and is lifted
            // before the checks below read any files.
            std::optional<TFileSizeLimit> full;
            if (diskSpace > 0)
                QVERIFY(full.emplace(rlim_t(diskSpace)).Active());
            f.SysMeld.btnSaveClick();
        }

        QCOMPARE(dialogSeen, withMessages);
        if (diskSpace > 0)
            status += qt_error_string(EFBIG); // the system's text, in the system's language
        QCOMPARE(f.SysMeld.StatusText(),
                 status.contains(QLatin1String("%1")) ? status.arg(proposed) : status);
        QCOMPARE(f.SysMeld.StatusAlarm(), alarm);
        if (withMessages)
            QCOMPARE(QFileInfo(offered), QFileInfo(proposed));
        // A file may exist only when there were messages, the dialog was accepted and no limit
        // applied. In every other case the folder must be empty, so no partial file is left
        // behind.
        const bool written = withMessages && accept && diskSpace == 0;
        QCOMPARE(QFile::exists(proposed), written);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), written ? 1 : 0);
        if (written) {
            QFile file(proposed);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Reading the file back must give the same lines and colours as the window, and the
            // "ALARM" line must be red.
            const QList<TRtfLine> lines = ParseRtf(file.readAll());
            QCOMPARE(lines, DocumentLines(*f.SysMeld.mem1->document()));
            QCOMPARE(lines.at(1).Colour, QColor(Qt::red));
        }
    }

    void saveFailureIsReported() {
        TFixture f;
        f.SysMeld.AddSystemMessage(QStringLiteral("a"), Qt::black, true);
        QString error;
        // A path in a folder that does not exist makes SaveToFile return false and fill error.
        QVERIFY(!f.SysMeld.SaveToFile(QStringLiteral("/nonexistent-folder/x.RTF"), error));
        QVERIFY(!error.isEmpty());
    }

    // How characters are written, and that a reader gets the same text and colours back.
    void rtf_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("escaped");
        // Each row's text is placed in a green line between two red ones. escaped is the byte
        // sequence it must produce in the RTF.
        QTest::newRow("RTF specials") << "{a\\b}" << QByteArray("\\{a\\\\b\\}");
        QTest::newRow("Windows-1252") << QString::fromUtf8("Gerät 5 €") << QByteArray("Ger\\'e4t 5 \\'80");
        QTest::newRow("outside Windows-1252") << QString::fromUtf8("Ω") << QByteArray("\\u937?");
        QTest::newRow("outside the BMP")
            << QString::fromUtf8("\U0001D11E") << QByteArray("\\u-10188?\\u-8930?");
        // A tab becomes \tab plus the space that ends the control word.
        QTest::newRow("tab") << "a\tb" << QByteArray("a\\tab b");
    }
    void rtf() {
        QFETCH(QString, text);
        QFETCH(QByteArray, escaped);
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextCharFormat red;
        red.setForeground(QColor(Qt::red));
        QTextCharFormat green;
        green.setForeground(QColor(0, 128, 0));
        cursor.insertText(QStringLiteral("erste"), red);
        cursor.insertBlock();
        cursor.insertText(text, green);
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("dritte"), red);

        const QByteArray rtf = DocumentToRtf(document);
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
        QVERIFY2(rtf.contains(escaped), rtf.constData());
        // The colour table holds an empty default entry, then red and then green, in the order
        // they first appear.
        QVERIFY(rtf.contains("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"));
        QCOMPARE(ParseRtf(rtf), DocumentLines(document));
    }

    void switchLanguage() {
        TFixture f;
        TLanguage::Instance().SwitchTo(QStringLiteral("en_US"));
        // SwitchTo alone is not relied on here. The window's SwitchLanguage() is called before its
        // texts are checked.
        f.SysMeld.SwitchLanguage();
        QCOMPARE(f.SysMeld.windowTitle(), QStringLiteral("System messages"));
        QCOMPARE(f.SysMeld.btnSave->text(), QStringLiteral("Save"));
        QCOMPARE(f.SysMeld.btnClear->text(), QStringLiteral("Clear"));
        QCOMPARE(f.SysMeld.btnClose->text(), QStringLiteral("Close"));
    }
};

QTEST_MAIN(TestSysMeld)
#include "test_sysmeld.moc"
