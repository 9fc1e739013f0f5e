// The bootloader's byte protocol: 0x55 0xAA 0x0B is answered with 62 bytes; after 0x58 0x02 come blocks of a
// 16-bit number (low byte first) and 256 data bytes, each answered 0x00; 0xFF 0xFF 0x03 asks for the checksum
// (1 + every byte of the blocks after the first, modulo 256); 0x04 0x52 starts the firmware.
#include "bootloader.h"

#include <algorithm>
#include <cstring>

namespace {
// The three command sequences of the Command state, matched byte by byte; a partial match waits
// for further bytes.
const QByteArray kIdentify("\x55\xAA\x0B", 3);
const QByteArray kWrite("\x58\x02", 2);
const QByteArray kRun("\x04\x52", 2);

// Padded with zeros to kAnswerBytes, so the answer has 62 bytes; resize would also cut a longer
// text to that length.
QByteArray IdentityAnswer() {
    QByteArray answer("QT552V3 Bootloader 1.04 (simuliert)");
    answer.resize(TSimBootloader::kAnswerBytes, '\0');
    return answer;
}
// One Intel HEX record: count, 16-bit address high byte first, type, data, then the two's
// complement of the byte sum, as uppercase hex between ':' and CRLF. The end record's sum is 1, so
// its checksum is FF.
QByteArray HexRecord(int type, quint32 address, const char* data, int count) {
    QByteArray bytes;
    bytes.append(char(count));
    bytes.append(char(address >> 8 & 0xFF));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data, count);
    unsigned sum = 0;
    for (char c : bytes)
        sum += static_cast<unsigned char>(c);
    bytes.append(char(-sum & 0xFF));
    return ':' + bytes.toHex().toUpper() + "\r\n";
}
} // namespace

QByteArray SimHexFile(const QByteArray& image) {
    constexpr quint32 base = 0x0800C000;
    QByteArray text;
    // A full record takes 45 characters (':' 1, count 2, address 4, type 2, data 32, checksum 2,
    // CRLF 2); the 64 leave room for the address and end records.
    text.reserve(image.size() / 16 * 45 + 64);
    // address >> 16 never reaches ~0u, so the first data record is always preceded by an extended
    // linear address record (type 04). Offset 0 gives 0x0800C000 and the value 08 00; offset
    // 0x4000 reaches 0x08010000 and writes 08 01.
    quint32 high = ~0u;
    for (qsizetype offset = 0; offset < image.size(); offset += 16) {
        const quint32 address = base + quint32(offset);
        if (address >> 16 != high) {
            high = address >> 16;
            const char value[2] = {char(high >> 8), char(high & 0xFF)};
            text += HexRecord(0x04, 0, value, 2);
        }
        // The last record is shorter when the image size is no multiple of 16.
        text += HexRecord(0x00, address & 0xFFFF, image.constData() + offset,
                          int(std::min<qsizetype>(16, image.size() - offset)));
    }
    text += ":00000001FF\r\n";
    return text;
}

TSimBootloader::TSimBootloader(const TSimBootFaults& faults)
    : FFaults(faults), FImage(kImageSize, char(0xFF)) {
    FBlock.reserve(2 + kBlockSize);
}

// Only the simulator-thread state starts over, so a Silent bootloader answers again; image, block
// list and counters stay, and no lock is taken.
void TSimBootloader::Reset() {
    FState = Command;
    FCommand.clear();
    FBlock.clear();
}

bool TSimBootloader::Startable() const {
    std::lock_guard lock(FLock);
    for (int i = 0; i < kBlockSize; ++i)
        if (FImage.at(i) != char(0xFF))
            return true;
    return false;
}

TSimBootFaults TSimBootloader::Faults() const {
    std::lock_guard lock(FLock);
    return FFaults;
}

void TSimBootloader::SetFaults(const TSimBootFaults& faults) {
    std::lock_guard lock(FLock);
    FFaults = faults;
}

QByteArray TSimBootloader::Image() const {
    std::lock_guard lock(FLock);
    return FImage;
}

QList<TSimBlockWrite> TSimBootloader::Blocks() const {
    std::lock_guard lock(FLock);
    return FBlocks;
}

int TSimBootloader::Runs() const {
    std::lock_guard lock(FLock);
    return FRuns;
}

int TSimBootloader::StrayBytes() const {
    std::lock_guard lock(FLock);
    return FStray;
}

QByteArray TSimBootloader::Byte(char c, bool& run) {
    run = false;
    switch (FState) {
    case Silent:
        return {};
    case Command:
        FCommand.append(c);
        if (FCommand == kIdentify) {
            FCommand.clear();
            return IdentityAnswer();
        }
        if (FCommand == kWrite) {
            FCommand.clear();
            FState = BlockNumber;
            FSum = 1;
            FFirstBlock = true;
            std::lock_guard lock(FLock);
            FBlocks.clear();
            return {};
        }
        if (FCommand == kRun) {
            FCommand.clear();
            run = true;
            std::lock_guard lock(FLock);
            ++FRuns;
            return {};
        }
        // Anything else is dropped up to the start of a sequence it may still become.
        while (!FCommand.isEmpty() && !kIdentify.startsWith(FCommand) && !kWrite.startsWith(FCommand) &&
               !kRun.startsWith(FCommand)) {
            // Example: 0x55 then 0x58 gives 55 58, no prefix of any sequence; dropping 0x55 leaves
            // 58, the start of the write sequence, and counts one stray byte.
            FCommand.remove(0, 1);
            std::lock_guard lock(FLock);
            ++FStray;
        }
        return {};
    case BlockNumber:
        FBlock.append(c);
        if (FBlock.size() < 2)
            return {};
        // Block number 0xFFFF ends the write. The next byte must be 0x03 to get the checksum; any
        // other byte is dropped and commands are read again.
        if (FBlock == QByteArray("\xFF\xFF", 2)) {
            FBlock.clear();
            FState = EndCommand;
            return {};
        }
        FState = BlockData;
        return {};
    case BlockData:
        FBlock.append(c);
        // FBlock keeps the two number bytes, so a block is complete at 258 bytes.
        if (FBlock.size() < 2 + kBlockSize)
            return {};
        return BlockDone();
    case EndCommand: {
        FState = Command;
        if (c != 0x03)
            return {};
        const bool bad = Faults().BadChecksum;
        return QByteArray(1, char(FSum + (bad ? 1 : 0)));
    }
    }
    return {};
}

QByteArray TSimBootloader::BlockDone() {
    // Low byte first: the bytes 0x01 0x02 give block 513.
    const int number = static_cast<unsigned char>(FBlock.at(0)) | static_cast<unsigned char>(FBlock.at(1))
                                                                      << 8;
    const QByteArray data = FBlock.mid(2);
    FState = BlockNumber;
    std::lock_guard lock(FLock);
    // Silent lasts until Reset; this block is neither written nor listed.
    if (number == FFaults.SilentFromBlock) {
        FState = Silent;
        FBlock.clear();
        return {};
    }
    // Blocks past the memory are refused: with 0x200000 bytes the highest accepted number is 8191.
    const bool inside = (number + 1) * kBlockSize <= kImageSize;
    if (number == FFaults.NakBlock || !inside) {
        FBlock.clear();
        return QByteArray(1, '\x15');
    }
    std::memcpy(FImage.data() + number * kBlockSize, data.constData(), kBlockSize);
    FBlocks.append({number, data.count(char(0xFF)) == kBlockSize});
    // The sum takes in the number bytes as well as the data, for every accepted block but the
    // first after the write command; refused blocks neither add to it nor end that exemption.
    if (!FFirstBlock)
        for (char b : FBlock)
            FSum = static_cast<unsigned char>(FSum + static_cast<unsigned char>(b));
    FFirstBlock = false;
    FBlock.clear();
    return QByteArray(1, '\0');
}
