// The in-memory INI file: reading, keeping foreign content, updating in place, encodings, number
// formats and writing through a temporary file.
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "filesizelimit.h"
#include "inifile.h"

// Qt Test fixture for TMemIniFile. Each private slot is run as a test function, and a slot whose
// name ends in _data supplies the rows that QTest feeds, one at a time, to the slot of the same
// name without the suffix.
class TestIniFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows cover how a lookup matches: section and key without regard to case, the first of
    // duplicate keys or sections, comment lines skipped, and key and header name trimmed while the
    // value keeps its blanks. They also cover line ends, byte order marks and the choice between
    // UTF-8 and Windows-1252. A null expected value means the key must count as missing.
    void read_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // null: missing
        // CRLF line ends, shared by the first five rows so that only the name being looked up
        // changes between them.
        const QByteArray basic = "[A]\r\nKey=Value\r\n";
        QTest::newRow("plain") << basic << "A"
                               << "Key"
                               << "Value";
        // A lower-case section name still finds the header written as "[A]".
        QTest::newRow("section case") << basic << "a"
                                      << "Key"
                                      << "Value";
        QTest::newRow("key case") << basic << "A"
                                  << "KEY"
                                  << "Value";
        QTest::newRow("missing key") << basic << "A"
                                     << "Other" << QString();
        QTest::newRow("missing section") << basic << "B"
                                         << "Key" << QString();
        // Blanks outside the brackets, inside them and before the "=" are dropped, yet the value
        // keeps " v " with both of its blanks.
        QTest::newRow("blanks around key and header") << QByteArray("  [ A ]  \n  Key  = v \n") << "A"
                                                      << "Key"
                                                      << " v ";
        // Only the first "=" splits the line, so the rest of the line, "=" included, is the value.
        QTest::newRow("value holds =") << QByteArray("[A]\nKey=a=b\n") << "A"
                                       << "Key"
                                       << "a=b";
        // An empty value is present and differs from a missing key; the read slot checks that
        // ReadString then returns "" and not its default.
        QTest::newRow("empty value") << QByteArray("[A]\nKey=\n") << "A"
                                     << "Key"
                                     << "";
        // A line starting with ";" or "#" is a comment, so neither line yields the key.
        QTest::newRow("comment is no entry") << QByteArray("[A]\n;Key=1\n#Key=2\n") << "A"
                                             << "Key" << QString();
        // "key=2" matches "Key" as well, but the first match wins.
        QTest::newRow("first of two keys") << QByteArray("[A]\nKey=1\nkey=2\n") << "A"
                                           << "Key"
                                           << "1";
        QTest::newRow("first of two sections") << QByteArray("[A]\nKey=1\n[A]\nKey=2\n") << "A"
                                               << "Key"
                                               << "1";
        // An entry before any header belongs to no section, so it is not found under A.
        QTest::newRow("entry before any section") << QByteArray("Key=1\n[A]\n") << "A"
                                                  << "Key" << QString();
        QTest::newRow("slashes in section")
            << QByteArray("[settings/WinPos/Client_3]\nTop=5\n") << "settings/WinPos/Client_3"
            << "Top"
            << "5";
        // A lone CR ends a line, so "X=1" and "Key=2" are separate entries.
        QTest::newRow("CR only line ends") << QByteArray("[A]\rX=1\rKey=2\r") << "A"
                                           << "Key"
                                           << "2";
        QTest::newRow("no final line end") << QByteArray("[A]\nKey=2") << "A"
                                           << "Key"
                                           << "2";
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[A]\nKey=1\n") << "A"
                                         << "Key"
                                         << "1";
        // The byte order mark alone does not force UTF-8: the value byte that follows is not valid
        // UTF-8, so it is still read as Windows-1252.
        QTest::newRow("byte order mark before Windows-1252")
            << QByteArray("\xEF\xBB\xBF[A]\nKey=\xE4\n") << "A"
            << "Key" << QString::fromUtf8("ä");
        // Both leading byte order marks are skipped before the header is seen.
        QTest::newRow("doubled byte order mark") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[A]\nKey=1\n") << "A"
                                                 << "Key"
                                                 << "1";
        QTest::newRow("UTF-8 umlauts") << QByteArray("[A]\nKey=Gr\xC3\xB6\xC3\x9F"
                                                     "e\n")
                                       << "A"
                                       << "Key" << QString::fromUtf8("Größe");
        // Bytes that are not valid UTF-8 make the text read as Windows-1252, which is how the last
        // byte becomes the euro sign.
        QTest::newRow("Windows-1252 umlauts") << QByteArray("[A]\nKey=Gr\xF6\xDF"
                                                            "e \x80\n")
                                              << "A"
                                              << "Key" << QString::fromUtf8("Größe €");
        // Text after the closing bracket does not stop the line from being a header.
        QTest::newRow("header with trailing text") << QByteArray("[A] ; note\nKey=1\n") << "A"
                                                   << "Key"
                                                   << "1";
        // Without a closing bracket the line is no header, so Key=1 belongs to no section.
        QTest::newRow("unclosed header is no section") << QByteArray("[A\nKey=1\n") << "A"
                                                       << "Key" << QString();
    }
    // Checks both access paths: Value, whose optional is empty for a missing key, and ReadString,
    // which must return its default only in that case.
    void read() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        TMemIniFile ini;
        ini.LoadFromBytes(file);
        const std::optional<QString> read = ini.Value(section, key);
        QCOMPARE(read.has_value(), !value.isNull());
        if (read)
            QCOMPARE(*read, value);
        // For a missing key the default "def" comes back; for a present key, even one with an
        // empty value, the stored text does.
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("def")), value.isNull() ? "def" : value);
    }

    // Only headers count as sections, so the leading "x=1" adds none and the empty [B] is still
    // listed. Keys skips the comment line, and the section name passed to it is matched without
    // regard to case.
    void listsSectionsAndKeys() {
        TMemIniFile ini;
        ini.LoadFromBytes("x=1\n[A]\nOne=1\n; c\nTwo=2\n[B]\n");
        QCOMPARE(ini.Sections(), QStringList({"A", "B"}));
        QCOMPARE(ini.Keys("a"), QStringList({"One", "Two"}));
        QVERIFY(ini.SectionExists("B"));
        // ValueExists looks only inside the given section, so "One" from [A] is not seen in [B].
        QVERIFY(!ini.ValueExists("B", "One"));
    }

    // Keys are looked for after the last one found first; that shortcut must never pass over the first of
    // two equal keys, also not after one of them is deleted or new keys are added.
    void lookupsInAnyOrderFindTheFirstKey() {
        // [S] holds "a" and "A", two spellings of one key; "A" must read 1 because "a=1" comes
        // first.
        TMemIniFile ini;
        ini.LoadFromBytes("[S]\na=1\nA=2\nb=3\n[T]\nx=1\ny=2\nz=3\n");
        const struct {
            const char* Section;
            const char* Key;
            const char* Value;
        } reads[] = {{"S", "a", "1"}, {"S", "A", "1"}, {"S", "b", "3"}, {"S", "a", "1"}, {"S", "b", "3"},
                     {"S", "A", "1"}, {"t", "x", "1"}, {"t", "y", "2"}, {"t", "z", "3"}, {"t", "x", "1"},
                     {"t", "z", "3"}, {"t", "y", "2"}};
        for (const auto& read : reads)
            QCOMPARE(ini.ReadString(read.Section, read.Key, {}), read.Value);
        // With "a=1" gone, "A=2" is the first match. Reading "b" before it moves the remembered
        // position past "A", so the lookup of "a" must still start over from the section start.
        ini.DeleteKey("S", "a");
        QCOMPARE(ini.ReadString("S", "b", {}), "3");
        QCOMPARE(ini.ReadString("S", "a", {}), "2");
        // "c" is new and is appended after "b". Writing "a" then updates the existing "A" line,
        // which keeps its spelling in the output.
        ini.WriteString("S", "c", "4");
        ini.WriteString("S", "a", "5");
        QCOMPARE(ini.ReadString("S", "c", {}), "4");
        // A written key is found again while the file is in memory, even one that reads back as a comment.
        ini.WriteString("T", ";note", "1");
        ini.WriteString("T", ";note", "2");
        QCOMPARE(ini.ReadString("T", ";note", {}), "2");
        // Output always uses CRLF line ends. No blank line is added between [S] and [T] because
        // the loaded text had none there.
        QCOMPARE(ini.ToBytes(),
                 QByteArray("[S]\r\nA=5\r\nb=3\r\nc=4\r\n[T]\r\nx=1\r\ny=2\r\nz=3\r\n;note=2\r\n"));

        // A key written with blanks around it is a second "b" once trimmed; the first stays the one found.
        TMemIniFile blanks;
        // "[]" is a header whose section name is empty.
        blanks.LoadFromBytes("[]\nb=1\n");
        QCOMPARE(blanks.ReadString("", "b", {}), "1");
        // The key is stored with its trailing blank; trimmed, it equals "b", yet the first "b=1"
        // stays the match.
        blanks.WriteString("", "b ", "2");
        QCOMPARE(blanks.ReadString("", "b", {}), "1");
        // Read again so the lookup also runs from the remembered position and not only from a
        // fresh start.
        QCOMPARE(blanks.ReadString("", "b", {}), "1");
        // The new key keeps its blank as written: "b =2".
        QCOMPARE(blanks.ToBytes(), QByteArray("[]\r\nb=1\r\nb =2\r\n"));

        // Sections likewise: the one after the last found is no shortcut to a later one of an earlier name,
        // and once the earlier one is gone, the later one counts.
        TMemIniFile sections;
        // "[a]" repeats the name "A" without regard to case, placed right after [B].
        sections.LoadFromBytes("[A]\nk=1\n[B]\nk=2\n[a]\nk=3\n[C]\nk=4\n");
        const struct {
            const char* Section;
            const char* Value;
        } sectionReads[] = {{"A", "1"}, {"B", "2"}, {"a", "1"}, {"C", "4"}, {"B", "2"}, {"A", "1"}};
        for (const auto& read : sectionReads)
            QCOMPARE(sections.ReadString(read.Section, "k", {}), read.Value);
        // EraseSection removes only the first [A]; afterwards reading "A" returns 3 because [a] is
        // now the first match.
        sections.EraseSection("A");
        QCOMPARE(sections.ReadString("B", "k", {}), "2");
        QCOMPARE(sections.ReadString("A", "k", {}), "3");
    }

    // Lines refer into the text read: a copy must stay whole when the original is reloaded, written or gone,
    // and a value read out must outlive the file (AddressSanitizer sees any stale reference).
    void copiesOutliveTheOriginal() {
        // The source bytes stay alive here, so any fault can come only from buffers held inside
        // the ini objects.
        const QByteArray text("[A]\r\nkey=first\r\nother=2\r\n");
        auto original = std::make_unique<TMemIniFile>();
        original->LoadFromBytes(text);
        // Both copy construction and copy assignment are checked.
        TMemIniFile copy = *original;
        TMemIniFile assigned;
        assigned = *original;
        const QString value = original->ReadString("A", "key", {});
        // The original is changed, reloaded with other text and then destroyed, and each step
        // could leave copies pointing into freed or rewritten memory.
        original->WriteString("A", "key", "changed");
        original->LoadFromBytes("[B]\r\nx=1\r\n");
        original.reset();
        // The string read before those changes must still hold its own text.
        QCOMPARE(value, QStringLiteral("first"));
        // The untouched copy writes back exactly the loaded bytes, CRLF included.
        QCOMPARE(copy.ToBytes(), text);
        QCOMPARE(assigned.ReadString("A", "other", {}), QStringLiteral("2"));
        // Writing into one copy must not reach the other, which still yields the original text.
        copy.WriteString("A", "other", "3");
        QCOMPARE(copy.ToBytes(), QByteArray("[A]\r\nkey=first\r\nother=3\r\n"));
        QCOMPARE(assigned.ToBytes(), text);
    }

    // Foreign lines stay byte for byte and in place; changed keys keep their place and spelling,
    // new keys go before the blank lines that end their section, new sections to the end, each after a
    // blank line.
    void writesInPlaceAndAppends() {
        // The loaded text uses LF ends, a file comment, indentation, blanks around "=", a foreign
        // key, a comment and two blank lines ending [A], and no line end after the last line of
        // [Z].
        TMemIniFile ini;
        ini.LoadFromBytes("; head\n[Other]\nx = 1\n\n[A]\n  key = old\nforeign=1\n; note\n\n\n[Z]\nz=9");
        // The lookup matches "KEY" in section "a" to "  key = old". Only the part after "=" is
        // replaced, so the output keeps "  key =" with its spacing.
        ini.WriteString("a", "KEY", "new");
        // The new key goes after "; note" and before the two blank lines that close [A].
        ini.WriteString("A", "Added", "2");
        // A new section goes after the existing end, set off by one blank line; [Z] itself gains
        // its missing line end.
        ini.WriteString("New", "k", "v");
        ini.WriteString("Z", "y", "8");
        QCOMPARE(ini.ToBytes(),
                 QByteArray("; head\r\n[Other]\r\nx = 1\r\n\r\n[A]\r\n  key =new\r\nforeign=1\r\n"
                            "; note\r\nAdded=2\r\n\r\n\r\n[Z]\r\nz=9\r\ny=8\r\n\r\n[New]\r\nk=v\r\n"));
        // With nothing loaded, the third write still lands in [A], ahead of the blank line that
        // sets off [B].
        TMemIniFile fresh;
        fresh.WriteString("A", "a", "1");
        fresh.WriteString("B", "b", "2");
        fresh.WriteString("A", "c", "3");
        QCOMPARE(fresh.ToBytes(), QByteArray("[A]\r\na=1\r\nc=3\r\n\r\n[B]\r\nb=2\r\n"));
    }

    // Booleans are written as 1 and 0, and the text of a new file is written as UTF-8.
    void writesTypedValues() {
        TMemIniFile ini;
        ini.WriteInteger("S", "Int", -42);
        ini.WriteBool("S", "On", true);
        ini.WriteBool("S", "Off", false);
        ini.WriteFloat("S", "Float", 0.5L);
        ini.WriteString("S", "Text", QString::fromUtf8("Größe"));
        QCOMPARE(ini.ToBytes(),
                 QByteArray("[S]\r\nInt=-42\r\nOn=1\r\nOff=0\r\nFloat=0.5\r\nText=Gr\xC3\xB6\xC3\x9F"
                            "e\r\n"));
        // Each typed value reads back; the defaults given are the opposite of what was written, so
        // they cannot hide a failed read.
        QCOMPARE(ini.ReadInteger("S", "Int", 0), -42);
        QCOMPARE(ini.ReadBool("S", "On", false), true);
        QCOMPARE(ini.ReadBool("S", "Off", true), false);
    }

    // A value cannot add lines (and so sections or keys) of its own.
    void valueLineBreaksBecomeBlanks() {
        // Each CRLF pair, lone LF and lone CR becomes one blank. "a\r\n[Evil]\nb\rc" becomes "a
        // [Evil] b c", on one line.
        TMemIniFile ini;
        ini.WriteString("S", "Text", "a\r\n[Evil]\nb\rc");
        QCOMPARE(ini.ToBytes(), QByteArray("[S]\r\nText=a [Evil] b c\r\n"));
        TMemIniFile reread;
        // Reparsed, the written text has no [Evil] section, only [S].
        reread.LoadFromBytes(ini.ToBytes());
        QCOMPARE(reread.Sections(), QStringList({"S"}));
    }

    void deletesKeysAndSections() {
        TMemIniFile ini;
        ini.LoadFromBytes("[A]\nx=1\ny=2\n[B]\nz=3\n");
        // The section and key names differ in case from the file and still match.
        ini.DeleteKey("a", "X");
        ini.EraseSection("b");
        // The deleted section takes its header and entries along, and nothing of it is left
        // behind.
        QCOMPARE(ini.ToBytes(), QByteArray("[A]\r\ny=2\r\n"));
    }

    // ParseIniInteger rules: blanks around the number and a sign are allowed, "0x", "0X" and "$"
    // start hex, even after a sign, and a leading zero stays decimal. The result must fit a 32-bit
    // int, so 0xFFFFFFFF fails rather than wrapping to -1. Words, fractions and blanks inside the
    // digits fail.
    void readsNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "42" << true << 42;
        QTest::newRow("blanks and sign") << " -7 " << true << -7;
        QTest::newRow("plus") << "+5" << true << 5;
        QTest::newRow("hex") << "0x1F" << true << 31;
        QTest::newRow("hex upper prefix") << "0X1f" << true << 31;
        QTest::newRow("hex dollar") << "$10" << true << 16;
        QTest::newRow("negative hex") << "-0x10" << true << -16;
        QTest::newRow("leading zero is decimal") << "010" << true << 10;
        QTest::newRow("max") << "2147483647" << true << 2147483647;
        // The lowest int is built through long long because the literal 2147483648 is larger than
        // an int can hold.
        QTest::newRow("min") << "-2147483648" << true << int(-2147483648LL);
        QTest::newRow("above max") << "2147483648" << false << 0;
        QTest::newRow("below min") << "-2147483649" << false << 0;
        QTest::newRow("hex above max") << "0xFFFFFFFF" << false << 0;
        QTest::newRow("many digits") << "99999999999999999999999" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("prefix only") << "0x" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        QTest::newRow("word") << "True" << false << 0;
        QTest::newRow("float") << "1.5" << false << 0;
        QTest::newRow("inner blank") << "1 2" << false << 0;
    }
    // parsed is preset to 12345 so that a failed parse is shown to leave the output untouched.
    void readsNumbers() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        int parsed = 12345;
        QCOMPARE(ParseIniInteger(text, parsed), ok);
        QCOMPARE(parsed, ok ? value : 12345);
    }

    // ParseIniFloat accepts only the point as decimal separator, with an optional exponent and
    // sign. It refuses the comma, doubled signs, an exponent without digits, nan, inf, hex and
    // values out of range.
    void readsFloats_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("point") << "0.5" << true << 0.5;
        QTest::newRow("integer") << "500" << true << 500.0;
        QTest::newRow("exponent") << "-2.5e3" << true << -2500.0;
        QTest::newRow("exponent sign") << "1E+2" << true << 100.0;
        QTest::newRow("blanks") << " 1.25 " << true << 1.25;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("plus") << "+1.5" << true << 1.5;
        QTest::newRow("comma") << "0,5" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("two signs") << "-+1" << false << 0.0;
        QTest::newRow("two plus") << "++1" << false << 0.0;
        QTest::newRow("open exponent") << "1e" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("hex") << "0x10" << false << 0.0;
        QTest::newRow("overflow") << "1e99999" << false << 0.0;
        QTest::newRow("thousands") << "1,000.5" << false << 0.0;
    }
    // parsed is preset to 7, which a failed parse must leave in place.
    void readsFloats() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        long double parsed = 7;
        QCOMPARE(ParseIniFloat(text, parsed), ok);
        QCOMPARE(double(parsed), ok ? value : 7.0);
    }

    void writesFloats_data() {
        // The value is numerator / denominator in extended precision, as the tree holds it.
        QTest::addColumn<double>("numerator");
        QTest::addColumn<double>("denominator");
        // The expected texts have at most 15 significant digits, in %g style, e.g. "1e+20" and
        // "1e-07".
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1.0 << 1.0 << "1";
        QTest::newRow("half") << 1.0 << 2.0 << "0.5";
        QTest::newRow("tenth") << 1.0 << 10.0 << "0.1";
        QTest::newRow("zero") << 0.0 << 1.0 << "0";
        QTest::newRow("negative") << -5.0 << 2.0 << "-2.5";
        QTest::newRow("third") << 1.0 << 3.0 << "0.333333333333333";
        QTest::newRow("large") << 1e20 << 1.0 << "1e+20";
        QTest::newRow("small") << 1.0 << 1e7 << "1e-07";
        QTest::newRow("16 digits") << 1234567890123456.0 << 1.0 << "1.23456789012346e+15";
    }
    void writesFloats() {
        QFETCH(double, numerator);
        QFETCH(double, denominator);
        QFETCH(QString, text);
        // Dividing in long double gives, for example, 1/3 more digits than a double holds, yet the
        // output stops at 15. The second half parses that text and formats it again, so repeated
        // saves keep the same text.
        QCOMPARE(FormatIniFloat(static_cast<long double>(numerator) / denominator), text);
        long double back = 0;
        QVERIFY(ParseIniFloat(text, back));
        QCOMPARE(FormatIniFloat(back), text);
    }

    // The loaded [A] must be gone afterwards: a missing file reads as empty and counts as success
    // with no message.
    void missingFileReadsEmpty() {
        QTemporaryDir dir;
        TMemIniFile ini;
        ini.LoadFromBytes("[A]\nx=1\n");
        QString errMsg;
        QVERIFY(ini.LoadFromFile(dir.filePath("none.ini"), errMsg));
        QVERIFY(errMsg.isEmpty());
        QVERIFY(ini.Sections().isEmpty());
    }

    void unreadableFileIsAnError() {
        QTemporaryDir dir;
        TMemIniFile ini;
        ini.LoadFromBytes("[A]\nx=1\n");
        QString errMsg;
        // The temporary directory exists but is no file; reading it fails, the message starts with
        // the path and the earlier content stays.
        QVERIFY(!ini.LoadFromFile(dir.path(), errMsg));
        QVERIFY2(errMsg.startsWith(dir.path()), qPrintable(errMsg));
        QCOMPARE(ini.Sections(), QStringList({"A"}));
    }

    // The loaded text is plain ASCII, so a new non-ASCII value is written as UTF-8.
    void savesAndReloads() {
        QTemporaryDir dir;
        const QString name = dir.filePath("a.ini");
        TMemIniFile ini;
        ini.LoadFromBytes("[A]\nx=1\n");
        ini.WriteString("A", "y", QString::fromUtf8("ä"));
        QString errMsg;
        QVERIFY(ini.SaveToFile(name, errMsg));
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[A]\r\nx=1\r\ny=\xC3\xA4\r\n"));
        // Only a.ini is in the folder, so the temporary file used for writing was not left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.ini"}));
    }

    // The encoding read is the encoding written, as long as every character fits it and the text reads
    // back the same; a new file is UTF-8.
    void keepsEncoding_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("value"); // written to [A] k; null: nothing changed
        QTest::addColumn<QByteArray>("written");
        // Windows-1252 text: its bytes after "Gr" are not valid UTF-8.
        const QByteArray ansi = "[A]\r\nSize=Gr\xF6\xDF"
                                "e\r\n";
        QTest::newRow("Windows-1252 unchanged") << ansi << QString() << ansi;
        // Every character fits Windows-1252, so the appended line is encoded like the rest.
        QTest::newRow("Windows-1252 with a value that fits")
            << ansi << QString::fromUtf8("Maß 5 €") << ansi + "k=Ma\xDF 5 \x80\r\n";
        // The new character does not fit Windows-1252, so the whole file, the old Size line
        // included, is written as UTF-8.
        QTest::newRow("Windows-1252 with a value that needs more")
            << ansi << QString::fromUtf8("Ω")
            << QByteArray("[A]\r\nSize=Gr\xC3\xB6\xC3\x9F"
                          "e\r\nk=\xCE\xA9\r\n");
        // "Ã¤" in Windows-1252 is the UTF-8 of "ä": written so, it would read back as the wrong text.
        QTest::newRow("Windows-1252 that would pass for UTF-8")
            << QByteArray("[A]\r\nk=\xFF\r\nx=\xC3\xA4\r\n") << QString::fromUtf8("1")
            << QByteArray("[A]\r\nk=1\r\nx=\xC3\x83\xC2\xA4\r\n");
        // Windows-1252 beginning with the bytes of a byte order mark would lose them when read again.
        QTest::newRow("Windows-1252 that begins like a byte order mark")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx=\xFF\r\n") << QString()
            << QByteArray("\xC3\xAF\xC2\xBB\xC2\xBFx=\xC3\xBF\r\n");
        QTest::newRow("UTF-8 stays UTF-8") << QByteArray("[A]\r\nSize=Gr\xC3\xB6\xC3\x9F"
                                                         "e\r\n")
                                           << QString::fromUtf8("ä")
                                           << QByteArray("[A]\r\nSize=Gr\xC3\xB6\xC3\x9F"
                                                         "e\r\nk=\xC3\xA4\r\n");
        // A byte order mark read in front of UTF-8 is written back when nothing changed.
        QTest::newRow("byte order mark kept") << QByteArray("\xEF\xBB\xBF[A]\r\nx=1\r\n") << QString()
                                              << QByteArray("\xEF\xBB\xBF[A]\r\nx=1\r\n");
        // An empty input followed by one write is a new file: UTF-8 without byte order mark.
        QTest::newRow("new file is UTF-8")
            << QByteArray() << QString::fromUtf8("ö") << QByteArray("[A]\r\nk=\xC3\xB6\r\n");
    }
    // Besides the exact bytes, the output is reparsed: Size must read as before, and k as written.
    void keepsEncoding() {
        QFETCH(QByteArray, file);
        QFETCH(QString, value);
        QFETCH(QByteArray, written);
        TMemIniFile ini;
        ini.LoadFromBytes(file);
        const QString before = ini.ReadString("A", "Size", QString());
        if (!value.isNull())
            ini.WriteString("A", "k", value);
        QCOMPARE(ini.ToBytes(), written);
        TMemIniFile reread;
        reread.LoadFromBytes(written);
        QCOMPARE(reread.ReadString("A", "Size", QString()), before);
        if (!value.isNull())
            QCOMPARE(reread.ReadString("A", "k", QString()), value);
    }

    // What is no INI file at all is refused with a message naming it, and the content stays as it was;
    // empty, blank and ordinary files are read.
    void loadsOrRefuses_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("size");    // grown to this size with NUL bytes; 0: as it is
        QTest::addColumn<QString>("reason"); // empty: read
        QTest::addColumn<QStringList>("sections");
        // One MiB of pseudo-random bytes: the top bits of a fixed-seed linear congruential
        // sequence, so every run sees the same bytes.
        QByteArray random(1 << 20, '\0');
        quint32 x = 12345;
        for (char& c : random)
            c = char((x = x * 1103515245u + 12345u) >> 24);
        const QStringList kept{"Kept"};
        QTest::newRow("random bytes") << random << qint64(0) << "Steuer- oder Nullzeichen" << kept;
        // The length is given as 10 so that the NUL byte inside the literal is kept instead of
        // ending it.
        QTest::newRow("NUL bytes in text")
            << QByteArray("[A]\r\nx=1\0\r\n", 10) << qint64(0) << "Steuer- oder Nullzeichen" << kept;
        QTest::newRow("control character")
            << QByteArray("[A]\r\nx=\x1B[0m\r\n") << qint64(0) << "Steuer- oder Nullzeichen" << kept;
        QTest::newRow("text without a section")
            << QByteArray("Dear user,\r\nx=1\r\n") << qint64(0) << "keinen Abschnitt" << kept;
        // Written as "[A]\r\n" and then grown with NUL bytes to one byte over MaxFileSize.
        QTest::newRow("larger than 4 MiB") << QByteArray("[A]\r\n") << TMemIniFile::MaxFileSize + 1
                                           << QString::fromUtf8("größer als 4 MiB") << kept;
        QTest::newRow("empty") << QByteArray() << qint64(0) << QString() << QStringList();
        QTest::newRow("blank lines and tabs")
            << QByteArray("\r\n \t\r\n") << qint64(0) << QString() << QStringList();
        // Entries ahead of the first header are accepted when a header follows; the "Dear user"
        // text has none and is refused.
        QTest::newRow("entries before the first section")
            << QByteArray("x=1\r\n[A]\r\n") << qint64(0) << QString() << QStringList{"A"};
        QTest::newRow("Windows-1252") << QByteArray("[Gr\xF6\xDF"
                                                    "e]\r\n")
                                      << qint64(0) << QString() << QStringList{QString::fromUtf8("Größe")};
    }
    // Writes the row's bytes to a real file so that LoadFromFile, with its size and content
    // checks, is exercised.
    void loadsOrRefuses() {
        QFETCH(QByteArray, file);
        QFETCH(qint64, size);
        QFETCH(QString, reason);
        QFETCH(QStringList, sections);
        QTemporaryDir dir;
        const QString name = dir.filePath("a.ini");
        {
            QFile out(name);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
            // resize pads the file with NUL bytes up to the row's size.
            if (size > 0)
                QVERIFY(out.resize(size));
        }
        TMemIniFile ini;
        // Content loaded before the call: it must survive a refusal and be replaced by an accepted
        // file.
        ini.LoadFromBytes("[Kept]\nx=1\n");
        QString errMsg;
        bool refused = !reason.isEmpty();
        // The third argument reports a refusal of the content, apart from the return value.
        QCOMPARE(ini.LoadFromFile(name, errMsg, &refused), reason.isEmpty());
        QCOMPARE(refused, !reason.isEmpty());
        if (!reason.isEmpty())
            QVERIFY2(errMsg.contains(name) && errMsg.contains(reason), qPrintable(errMsg));
        QCOMPARE(ini.Sections(), sections);
    }

    // A full disk (here: a file size limit, which binds root as well) fails the save and leaves the
    // old file as it was, with no temporary file left behind.
    void fullDiskKeepsOldFile() {
        QTemporaryDir dir;
        const QString name = dir.filePath("a.ini");
        const QByteArray old = "[Old]\r\nkept=1\r\n";
        {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        TMemIniFile ini;
        // The 4096-character value is far above the 1024 limit set below, so writing the file
        // cannot complete.
        ini.WriteString("Big", "value", QString(4096, u'x'));
        QString errMsg;
        bool saved_ok = true;
        {
            // The block ends the limit object's lifetime right after the save, so the reads
            // afterwards run outside its scope.
            const TFileSizeLimit full(1024);
            QVERIFY(full.Active());
            saved_ok = ini.SaveToFile(name, errMsg);
        }
        QVERIFY(!saved_ok);
        // The message begins with the file name and is longer than the name plus two characters,
        // so a reason follows it.
        QVERIFY2(errMsg.startsWith(name) && errMsg.size() > name.size() + 2, qPrintable(errMsg));
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The old bytes are unchanged and no temporary file remains next to them.
        QCOMPARE(file.readAll(), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.ini"}));
    }
};

// Builds main() with a QCoreApplication only. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
