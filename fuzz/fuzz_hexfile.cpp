// Arbitrary firmware files through the HEX reader: no crash, and a file read as good gives an image whose
// size lies inside the buffer, with nothing written beyond it.
#include "hexfile.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFirmwareImage image;
    QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    const THexResult result = ReadHex(buffer, image);
    (void)HexErrorText(result);
    if (image.Bytes.size() != TFirmwareImage::kSize || image.Size < 0 || image.Size > TFirmwareImage::kSize)
        abort();
    if (result.ok()) {
        if (image.Size == 0 || image.LastBlock() != (image.Size - 1) / TFirmwareImage::kBlockSize)
            abort();
        for (qsizetype i = image.Size; i < image.Bytes.size(); ++i)
            if (image.Bytes.at(i) != char(0xFF))
                abort();
    }
    return 0;
}
