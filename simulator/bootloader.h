// The simulated instrument's bootloader: its USB identity, the raw byte protocol of the firmware update and
// the program memory it writes, with the faults tests need.
#pragma once

#include <QByteArray>
#include <QList>

#include <mutex>

struct TSimBootFaults {
    int NakBlock = -1;        // this block number is answered 0x15 instead of 0x00, and not written
    int SilentFromBlock = -1; // this block number and everything after it get no answer
    bool BadChecksum = false; // the checksum byte is one too high
    bool Absent = false;      // "SAR;" is answered, but the instrument never turns into its bootloader
};

struct TSimBlockWrite {
    int Number = 0;
    bool Blank = false; // all 256 bytes 0xFF
    bool operator==(const TSimBlockWrite&) const = default;
};

// An Intel HEX file that puts image at the bootloader's first address (0x0800C000), 16 bytes a record, for
// tests and benchmarks of the firmware update.
QByteArray SimHexFile(const QByteArray& image);

class TSimBootloader {
public:
    static constexpr int kVid = 1155;
    static constexpr int kPid = 41658;
    static constexpr const char* kSerial = "00000000001A";
    static constexpr int kImageSize = 0x200000;
    static constexpr int kBlockSize = 256;
    static constexpr int kAnswerBytes = 62;

    explicit TSimBootloader(const TSimBootFaults& faults = {});

    // A new appearance: the protocol starts over (the memory stays).
    void Reset();
    // One received byte, on the simulator's thread; returns the bytes to answer with (mostly none). run is
    // set when the run sequence 0x04 0x52 arrived.
    QByteArray Byte(char c, bool& run);
    // Whether the memory holds a program to start: block 0 is not blank.
    bool Startable() const;

    // Thread-safe.
    TSimBootFaults Faults() const;
    void SetFaults(const TSimBootFaults& faults);
    QByteArray Image() const;
    // The blocks written since the last 0x58 0x02, in order.
    QList<TSimBlockWrite> Blocks() const;
    // How often the run sequence arrived.
    int Runs() const;
    // Bytes that were no part of any sequence (something else wrote to the port).
    int StrayBytes() const;

private:
    enum TState { Command, BlockNumber, BlockData, EndCommand, Silent };
    QByteArray BlockDone();

    // Simulator thread only.
    TState FState = Command;
    QByteArray FCommand;
    QByteArray FBlock; // number low, high, then data
    unsigned char FSum = 0;
    bool FFirstBlock = true;

    mutable std::mutex FLock; // the members below
    TSimBootFaults FFaults;
    QByteArray FImage;
    QList<TSimBlockWrite> FBlocks;
    int FRuns = 0;
    int FStray = 0;
};
