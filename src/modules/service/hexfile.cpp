// Intel HEX records 00, 01, 02, 04 and 05, as the instrument's firmware files use them.
#include "hexfile.h"

#include "textformat.h"
#include "translate.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The longest possible record: the colon, then two hex digits each for the count, the two address
// bytes, the type, 255 data bytes and the checksum, so 1 + 2 * 260 = 521 characters.
constexpr qint64 kMaxRecordChars = 2 * 255 + 11;

// Accepts both upper and lower case; -1 marks any other character, which TLine::Take and ReadHex
// test for.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One line without its line end (LF, CR LF or a CR before the end of the file). A line longer than any
// record is not kept whole: its length and whether it holds a character other than a hexadecimal digit are
// all the rules need of it.
struct TLine {
    QByteArray Text;
    qint64 Length = 0;
    bool NonHex = false;         // after the first character
    bool CarriageReturn = false; // seen and held back: it ends the line unless more follows

    // A held CR followed by another character is taken as an ordinary character and so sets
    // NonHex. CR LF never reaches here because Next ends the line at the LF, dropping the held CR.
    // A CR at the end of the file is never taken.
    void Add(char c) {
        if (CarriageReturn) {
            CarriageReturn = false;
            Take('\r');
        }
        if (c == '\r')
            CarriageReturn = true;
        else
            Take(c);
    }
    // Only the first 522 characters are stored, enough for ReadHex to see a line is too long;
    // Length still counts every character.
    void Take(char c) {
        if (Length > 0 && HexDigit(c) < 0)
            NonHex = true;
        if (Length <= kMaxRecordChars)
            Text.append(c);
        ++Length;
    }
};

class TLineReader {
public:
    explicit TLineReader(QIODevice& in) : FIn(in) {}
    // False only when the input is exhausted before any character; an empty line ("\n") yields
    // true with Length 0, which ReadHex rejects as Malformed. A read error (-1) is treated like
    // the end.
    bool Next(TLine& line) {
        line = TLine();
        bool any = false;
        for (;;) {
            if (FPos == FFill) {
                FFill = FIn.read(FBuffer.data(), qint64(FBuffer.size()));
                FPos = 0;
                if (FFill <= 0) {
                    FFill = 0;
                    return any;
                }
            }
            any = true;
            const char c = FBuffer[std::size_t(FPos++)];
            if (c == '\n')
                return true;
            line.Add(c);
        }
    }

private:
    QIODevice& FIn;
    // Kept across calls, so characters read past one line's end are used by the next call.
    std::array<char, 65536> FBuffer{};
    qint64 FPos = 0;
    qint64 FFill = 0;
};

} // namespace

void TFirmwareImage::Clear() {
    Bytes.fill(char(0xFF), kSize);
    Size = 0;
}

THexResult ReadHex(QIODevice& in, TFirmwareImage& image) {
    image.Clear();
    THexResult result;
    quint64 base = 0;
    const auto fail = [&](THexResult::TError error) {
        result.Error = error;
        return result;
    };
    TLineReader reader(in);
    TLine line;
    // Room for (521 - 1) / 2 = 260 bytes, the most a line that passed the length check can decode
    // to.
    std::array<unsigned char, (kMaxRecordChars - 1) / 2> bytes{};
    while (reader.Next(line)) {
        ++result.Line;
        // A record is the colon plus whole byte pairs, so its length must be odd and at least 3.
        if (line.Length < 3 || line.Length % 2 == 0)
            return fail(THexResult::Malformed);
        // Tested before the length limit, so an overlong line with a stray character reports
        // InvalidCharacters.
        if (line.Text.at(0) != ':' || line.NonHex)
            return fail(THexResult::InvalidCharacters);
        // Too long for its count whatever the sum says.
        if (line.Length > kMaxRecordChars)
            return fail(THexResult::Malformed);
        const int n = int(line.Length - 1) / 2;
        unsigned sum = 0;
        for (int i = 0; i < n; ++i) {
            bytes[std::size_t(i)] = static_cast<unsigned char>(HexDigit(line.Text[1 + 2 * i]) * 16 +
                                                               HexDigit(line.Text[2 + 2 * i]));
            sum += bytes[std::size_t(i)];
        }
        // Every byte including the trailing checksum must add up to 0 modulo 256.
        if (sum % 256 != 0)
            return fail(THexResult::Malformed);
        const int count = bytes[0];
        // Example: a count of 16 needs 2 * 16 + 11 = 43 characters.
        if (line.Length != 2 * count + 11)
            return fail(THexResult::Malformed);
        const quint64 address = quint64(bytes[1]) << 8 | bytes[2];
        const unsigned char* data = bytes.data() + 4;
        switch (bytes[3]) {
        case 0x00: {
            if (count == 0)
                break;
            // Example: a type 04 record with 0800 sets base 0x08000000; address 0xC000 then gives
            // 0x0800C000, offset 0.
            const quint64 first = base + address;
            if (first < TFirmwareImage::kBase ||
                first + count > quint64(TFirmwareImage::kBase) + TFirmwareImage::kSize) {
                result.Address = first;
                return fail(THexResult::OutsideImage);
            }
            const int offset = int(first - TFirmwareImage::kBase);
            std::memcpy(image.Bytes.data() + offset, data, std::size_t(count));
            // Bytes between records keep 0xFF; Size only grows, so records may come in any order.
            image.Size = std::max(image.Size, offset + count);
            break;
        }
        case 0x01:
            // Lines after the end-of-file record are never read.
            return image.Size > 0 ? result : fail(THexResult::NoData);
        case 0x02:
        case 0x04:
            if (count != 2)
                return fail(THexResult::Malformed);
            // Type 02 shifts its value by 4 bits, type 04 by 16: 04 with 0800 gives 0x08000000.
            base = (quint64(data[0]) << 8 | data[1]) << (bytes[3] == 0x02 ? 4 : 16);
            break;
        case 0x05:
            break;
        // Type 03 lands here too.
        default:
            return fail(THexResult::UnsupportedRecord);
        }
    }
    // A text without an end-of-file record is accepted if it held data.
    return image.Size > 0 ? result : fail(THexResult::NoData);
}

THexResult ReadHexFile(const QString& path, TFirmwareImage& image) {
    QFile file(path);
    // A directory is reported as Unreadable, and the image is cleared as ReadHex would have done.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        image.Clear();
        THexResult result;
        result.Error = THexResult::Unreadable;
        return result;
    }
    return ReadHex(file, image);
}

QString HexErrorText(const THexResult& result) {
    switch (result.Error) {
    case THexResult::InvalidCharacters:
        return _("HEX-Datei enthält ungültige Zeichen");
    case THexResult::UnsupportedRecord:
        return _("HEX-Datei enthält nicht unterstütztes Feld: RECTYPE");
    case THexResult::OutsideImage:
        // The address is shown as 0x and eight upper-case hex digits, e.g. 0x0800BFF0.
        return FormatText(_("HEX-Datei enthält Daten außerhalb des Firmwarebereichs (Adresse %s)"),
                          {QStringLiteral("0x") +
                           QStringLiteral("%1").arg(result.Address, 8, 16, QLatin1Char('0')).toUpper()});
    case THexResult::NoData:
        return _("HEX-Datei enthält keine Daten");
    case THexResult::Unreadable:
        return _("Firmwaredatei kann nicht gelesen werden");
    case THexResult::Ok:
    case THexResult::Malformed:
        break;
    }
    return {};
}
