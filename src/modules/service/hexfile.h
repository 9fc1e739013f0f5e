// The firmware image the bootloader is sent, and the Intel HEX reader that fills it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QIODevice;

// The instrument's program memory as the bootloader writes it, in 256-byte blocks. Bytes no data record
// writes stay 0xFF.
struct TFirmwareImage {
    static constexpr quint32 kBase = 0x0800C000; // instrument address of the first byte
    static constexpr int kSize = 0x200000;
    static constexpr int kBlockSize = 256;

    TFirmwareImage() : Bytes(kSize, char(0xFF)) {}

    QByteArray Bytes;
    int Size = 0; // just past the highest byte a data record wrote
    // -1 while the image is empty.
    int LastBlock() const { return Size > 0 ? (Size + kBlockSize - 1) / kBlockSize - 1 : -1; }
    QByteArray Block(int n) const { return Bytes.mid(qsizetype(n) * kBlockSize, kBlockSize); }
    void Clear();
};

struct THexResult {
    enum TError {
        Ok,
        Malformed,         // length, checksum or byte count wrong: no message of its own
        InvalidCharacters, // "HEX-Datei enthält ungültige Zeichen"
        UnsupportedRecord, // type 03 or unknown
        OutsideImage,      // a data record below the image or beyond its end
        NoData,            // no data record at all
        Unreadable,        // the file cannot be opened or read
    };
    TError Error = Ok;
    int Line = 0;        // where reading stopped, from 1
    quint64 Address = 0; // OutsideImage: the record's first address
    bool ok() const { return Error == Ok; }
};

// Reads a HEX text up to its end-of-file record (or its end) into image, which is cleared first. image.Size
// tells the bytes to send; on failure the image holds what was read up to the faulty line.
THexResult ReadHex(QIODevice& in, TFirmwareImage& image);
THexResult ReadHexFile(const QString& path, TFirmwareImage& image);

// The detail message of a failed read in the current language; empty where the format has none.
QString HexErrorText(const THexResult& result);
