// The Intel HEX reader: record types, the line rules and their order, addresses inside and outside the image.
#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include "hexfile.h"

namespace {
// One record with its checksum; upper-case digits.
QByteArray Record(int type, int address, const QByteArray& data) {
    // Record layout: count, address high and low byte, type, data, then the checksum.
    QByteArray bytes;
    // The count is one byte, so data longer than 255 bytes would be truncated here.
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes += data;
    unsigned sum = 0;
    for (char c : bytes)
        sum += static_cast<unsigned char>(c);
    // Two's complement of the byte sum. Example: the end record's bytes 00 00 00 01 sum to 1,
    // giving 0xFF as in End; the outer % 256 turns a sum of 256 into 00.
    bytes.append(char((256 - sum % 256) % 256));
    return ':' + bytes.toHex().toUpper() + "\r\n";
}
QByteArray Linear(int high) {
    // The upper 16 address bits as four hex digits. Example: 0x0800 gives bytes 08 00.
    return Record(0x04, 0, QByteArray::fromHex(QByteArray::number(high, 16).rightJustified(4, '0')));
}
QByteArray Segment(int value) {
    // Same encoding as Linear, for record type 02.
    return Record(0x02, 0, QByteArray::fromHex(QByteArray::number(value, 16).rightJustified(4, '0')));
}
QByteArray Data(int address, const QByteArray& data) {
    return Record(0x00, address, data);
}
const QByteArray End = ":00000001FF\r\n";
// Image offset 0 is address 0x0800C000.
const QByteArray Base = Linear(0x0800);

// Offset into the image and the bytes expected there.
struct TProbe {
    int Offset;
    QByteArray Bytes;
};
} // namespace
// Lets these types be QTest data columns.
Q_DECLARE_METATYPE(THexResult::TError)
Q_DECLARE_METATYPE(QList<TProbe>)

class TestHexFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void read_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<THexResult::TError>("error");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("lastBlock");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QList<TProbe>>("probes");
        const QByteArray four = QByteArray::fromHex("01020304");
        QTest::newRow("data at the image start") << Base + Data(0xC000, four) + End << THexResult::Ok << 4
                                                 << 0 << QString() << QList<TProbe>{{0, four}};
        QTest::newRow("lower-case digits") << (Base + Data(0xC000, four) + End).toLower() << THexResult::Ok
                                           << 4 << 0 << QString() << QList<TProbe>{{0, four}};
        QTest::newRow("last record begins at a block boundary")
            << Base + Data(0xC000, four) + Data(0xC300, "\x55") + End << THexResult::Ok << 0x301 << 3
            << QString() << QList<TProbe>{{0x300, "\x55"}};
        QTest::newRow("gaps stay 0xFF")
            << Base + Data(0xC000, four) + Data(0xC008, four) + End << THexResult::Ok << 12 << 0 << QString()
            << QList<TProbe>{{4, QByteArray(4, char(0xFF))}, {8, four}, {12, QByteArray(4, char(0xFF))}};
        QTest::newRow("linear address") << Linear(0x0801) + Data(0x0010, four) + End << THexResult::Ok
                                        << 0x4014 << 0x40 << QString() << QList<TProbe>{{0x4010, four}};
        QTest::newRow("start linear address ignored")
            << Base + Record(0x05, 0, QByteArray::fromHex("0800C1F5")) + Data(0xC000, four) + End
            << THexResult::Ok << 4 << 0 << QString() << QList<TProbe>{{0, four}};
        QTest::newRow("100-byte image") << Base + Data(0xC000, QByteArray(100, 'x')) + End << THexResult::Ok
                                        << 100 << 0 << QString() << QList<TProbe>{{99, "x"}, {100, "\xFF"}};
        QTest::newRow("no end record")
            << Base + Data(0xC000, four) << THexResult::Ok << 4 << 0 << QString() << QList<TProbe>{{0, four}};
        QTest::newRow("nothing read after the end record")
            << Base + Data(0xC000, four) + End + Data(0xC004, four) + "garbage\r\n"
            << THexResult::Ok << 4 << 0 << QString() << QList<TProbe>{{4, QByteArray(4, char(0xFF))}};
        QTest::newRow("LF line ends") << QByteArray(Base + Data(0xC000, four) + End).replace("\r\n", "\n")
                                      << THexResult::Ok << 4 << 0 << QString() << QList<TProbe>{};
        // 0x0820BFFF - 0x0800C000 = 0x1FFFFF, the last byte; size 0x200000, last block 0x1FFFFF /
        // 256 = 8191.
        QTest::newRow("whole image") << Base + Data(0xC000, "\x01") + Linear(0x0820) + Data(0xBFFF, "\x02") +
                                            End
                                     << THexResult::Ok << 0x200000 << 8191 << QString()
                                     << QList<TProbe>{{0x1FFFFF, "\x02"}};

        const QString rectype = QStringLiteral("HEX-Datei enthält nicht unterstütztes Feld: RECTYPE");
        QTest::newRow("type 03") << Base + Record(0x03, 0, QByteArray::fromHex("00001234")) + End
                                 << THexResult::UnsupportedRecord << 0 << -1 << rectype << QList<TProbe>{};
        // No end record, yet the record type alone fails the file.
        QTest::newRow("type 06") << Base + Record(0x06, 0, four) << THexResult::UnsupportedRecord << 0 << -1
                                 << rectype << QList<TProbe>{};
        const QString invalid = QStringLiteral("HEX-Datei enthält ungültige Zeichen");
        QTest::newRow("character that is no digit")
            << Base + ":0400000001020G04F5\r\n"
            << THexResult::InvalidCharacters << 0 << -1 << invalid << QList<TProbe>{};
        QTest::newRow("no colon") << Base + Data(0xC000, four).replace(':', '0')
                                  << THexResult::InvalidCharacters << 0 << -1 << invalid << QList<TProbe>{};
        QTest::newRow("blank inside the line")
            << Base + ":04C00000 01020304 2D\r\n"
            << THexResult::InvalidCharacters << 0 << -1 << invalid << QList<TProbe>{};
        // Only the length rule comes before the character rule.
        QTest::newRow("even length before characters")
            << Base + ":0400XYZ\r\n"
            << THexResult::Malformed << 0 << -1 << QString() << QList<TProbe>{};
        QTest::newRow("empty line") << Base + "\r\n" + Data(0xC000, four) + End << THexResult::Malformed << 0
                                    << -1 << QString() << QList<TProbe>{};
        QTest::newRow("too short") << Base + ":0\r\n"
                                   << THexResult::Malformed << 0 << -1 << QString() << QList<TProbe>{};
        // Correct would be 32: 04 + C0 + 01 + 02 + 03 + 04 = 0xCE, and 256 - 0xCE = 0x32.
        QTest::newRow("checksum") << Base + ":04C000000102030433\r\n"
                                  << THexResult::Malformed << 0 << -1 << QString() << QList<TProbe>{};
        QTest::newRow("count does not fit the length")
            << Base + ":05C000000102030431\r\n"
            << THexResult::Malformed << 0 << -1 << QString() << QList<TProbe>{};
        QTest::newRow("extended address of one byte")
            << Record(0x04, 0, "\x08") << THexResult::Malformed << 0 << -1 << QString() << QList<TProbe>{};
        // 600 digits are 300 bytes, more than a record of 255 data bytes can hold.
        QTest::newRow("longer than any record")
            << ":" + QByteArray(600, '0') << THexResult::Malformed << 0 << -1 << QString() << QList<TProbe>{};
        // 1200 characters, even and long; the Z is still reported as an invalid character.
        QTest::newRow("long line with a stray character")
            << ":" + QByteArray(600, '0') + "Z" + QByteArray(599, '0') << THexResult::InvalidCharacters << 0
            << -1 << invalid << QList<TProbe>{};

        QTest::newRow("below the image")
            << Base + Data(0xBFFF, four) << THexResult::OutsideImage << 0 << -1
            << QStringLiteral("HEX-Datei enthält Daten außerhalb des Firmwarebereichs (Adresse 0x0800BFFF)")
            << QList<TProbe>{};
        QTest::newRow("running past the end")
            << Linear(0x0820) + Data(0xBFFE, four) << THexResult::OutsideImage << 0 << -1
            << QStringLiteral("HEX-Datei enthält Daten außerhalb des Firmwarebereichs (Adresse 0x0820BFFE)")
            << QList<TProbe>{};
        // A segment base reaches 1 MiB at most, far below the instrument's memory.
        QTest::newRow("segment address")
            << Segment(0x1000) + Data(0x0010, four) << THexResult::OutsideImage << 0 << -1
            << QStringLiteral("HEX-Datei enthält Daten außerhalb des Firmwarebereichs (Adresse 0x00010010)")
            << QList<TProbe>{};
        QTest::newRow("no data") << Base + End << THexResult::NoData << 0 << -1
                                 << QStringLiteral("HEX-Datei enthält keine Daten") << QList<TProbe>{};
        QTest::newRow("empty file") << QByteArray() << THexResult::NoData << 0 << -1
                                    << QStringLiteral("HEX-Datei enthält keine Daten") << QList<TProbe>{};
    }
    void read() {
        QFETCH(QByteArray, text);
        QFETCH(THexResult::TError, error);
        QBuffer buffer(&text);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        TFirmwareImage image;
        // The zeros show that gaps are refilled with 0xFF by ReadHex itself.
        image.Bytes.fill('\0'); // what an earlier file left
        const THexResult result = ReadHex(buffer, image);
        QCOMPARE(result.Error, error);
        QTEST(HexErrorText(result), "detail");
        // The buffer keeps its full size even when reading fails.
        QCOMPARE(image.Bytes.size(), TFirmwareImage::kSize);
        // Size, last block and probes are only checked for Ok; the error rows' values are not
        // used.
        if (error != THexResult::Ok)
            return;
        QTEST(image.Size, "size");
        QTEST(image.LastBlock(), "lastBlock");
        QFETCH(QList<TProbe>, probes);
        for (const TProbe& probe : probes)
            QCOMPARE(image.Bytes.mid(probe.Offset, probe.Bytes.size()), probe.Bytes);
    }

    void files() {
        TFirmwareImage image;
        QCOMPARE(ReadHexFile(QStringLiteral("/nonexistent/fw.hex"), image).Error, THexResult::Unreadable);
        QTemporaryDir dir;
        // A directory is as unreadable as a missing path.
        QCOMPARE(ReadHexFile(dir.path(), image).Error, THexResult::Unreadable);
        QFile file(dir.filePath(QStringLiteral("fw.hex")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Base + Data(0xC000, "\x11\x22") + End);
        file.close();
        QVERIFY(ReadHexFile(file.fileName(), image).ok());
        // The third byte lies beyond the data and reads 0xFF.
        QCOMPARE(image.Bytes.left(3), QByteArray("\x11\x22\xFF"));
    }
};

// Test main without a GUI application.
QTEST_GUILESS_MAIN(TestHexFile)
#include "test_hexfile.moc"
