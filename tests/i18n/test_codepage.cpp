// Windows-1252 conversion: every byte reads back as itself, characters without a code become '?', and
// the blockwise fast path gives the same result wherever the non-ASCII characters stand.
#include <QTest>

#include "codepage.h"

class TestCodepage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // All 256 byte values convert to one character each and back to the same bytes. Byte 0x80
    // becomes the euro sign, while 0x81, which has no meaning, stays U+0081.
    void everyByteRoundTrips() {
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        const QString text = FromAnsi(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(text.at(0x80), QChar(0x20AC));
        QCOMPARE(text.at(0x81), QChar(0x81)); // undefined codes pass through
        QCOMPARE(text.at(0x9F), QChar(0x178));
        QCOMPARE(text.at(0xE4), QChar(0xE4));
        bool lossless = false;
        QCOMPARE(ToAnsi(text, &lossless), all);
        QVERIFY(lossless);
    }

    // One special character at every place of a text longer than two blocks.
    void convertsAtEveryPosition_data() {
        // Each row gives the character under test, the byte expected for it, and whether the
        // conversion is exact.
        QTest::addColumn<QChar>("special");
        QTest::addColumn<char>("code");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("euro") << QChar(0x20AC) << char(0x80) << true;
        QTest::newRow("umlaut") << QChar(0xF6) << char(0xF6) << true;
        QTest::newRow("undefined code") << QChar(0x8D) << char(0x8D) << true;
        // U+0080 has no byte of its own because byte 0x80 stands for the euro sign, so it becomes
        // '?' and the conversion is not exact.
        QTest::newRow("C1 control without a code") << QChar(0x80) << '?' << false;
        QTest::newRow("omega") << QChar(0x3A9) << '?' << false;
        // A real question mark converts exactly, so a '?' in the output does not by itself mean
        // something was lost.
        QTest::newRow("question mark itself") << QChar(u'?') << '?' << true;
    }
    void convertsAtEveryPosition() {
        QFETCH(QChar, special);
        QFETCH(char, code);
        QFETCH(bool, lossless);
        // Every size is tried with the special character at every index, so the start, middle and
        // end of the text are all covered.
        for (int size : {1, 7, 8, 9, 17}) {
            for (int at = 0; at < size; ++at) {
                QString text(size, u'a');
                text[at] = special;
                QByteArray expected(size, 'a');
                expected[at] = code;
                // The flag starts as the opposite of the expected value, which shows that ToAnsi
                // sets it on every call.
                bool exact = !lossless;
                QCOMPARE(ToAnsi(text, &exact), expected);
                QCOMPARE(exact, lossless);
                // The reverse conversion is checked only for exact rows, because '?' cannot give
                // back the original character.
                if (lossless)
                    QCOMPARE(FromAnsi(expected), text);
            }
        }
    }

    void utf8OrAnsi_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ansi");
        QTest::newRow("empty") << QByteArray() << QString() << false;
        QTest::newRow("UTF-8") << QByteArray("Gr\xC3\xB6\xC3\x9F" "e") << QString::fromUtf8("Größe") << false;
        QTest::newRow("Windows-1252") << QByteArray("Gr\xF6\xDF" "e \x80") << QString::fromUtf8("Größe €") << true;
        // A cut-off UTF-8 sequence is not valid UTF-8, so the whole text is read as Windows-1252
        // and 0xC3 becomes 'Ã'.
        QTest::newRow("cut UTF-8 sequence") << QByteArray("ab\xC3") << QString::fromUtf8("abÃ") << true;
    }
    void utf8OrAnsi() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(bool, ansi);
        // As in ToAnsi, the flag starts reversed to prove that DecodeUtf8OrAnsi writes it.
        bool windows = !ansi;
        QCOMPARE(DecodeUtf8OrAnsi(bytes, &windows), text);
        QCOMPARE(windows, ansi);
    }
};

QTEST_GUILESS_MAIN(TestCodepage)
#include "test_codepage.moc"
