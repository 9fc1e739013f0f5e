// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the undefined codes there map through unchanged.
#include "codepage.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr char16_t kHighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The code of a character from 0x80 up, or 0 when it has none.
char EncodeChar(char16_t c) {
    if (c >= 0xA0 && c <= 0xFF)
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighTable[i] == c)
            return static_cast<char>(0x80 + i);
    return 0;
}

// Whole files pass through the conversions: Qt converts the bulk as Latin-1, and only blocks of 32 bytes
// that are not all ASCII are looked at one by one.
constexpr qsizetype kBlockBytes = 32;
bool AsciiBlock(const void* block, quint64 mask) {
    quint64 words[kBlockBytes / 8];
    std::memcpy(words, block, sizeof words);
    return ((words[0] | words[1] | words[2] | words[3]) & mask) == 0;
}
bool AsciiBlock(const char16_t* chars) {
    return AsciiBlock(chars, 0xFF80FF80FF80FF80ULL);
}
bool AsciiBlock(const char* bytes) {
    return AsciiBlock(bytes, 0x8080808080808080ULL);
}
// Calls visit with the index of every element of the blocks that are not all ASCII.
template <typename Char, typename Visit>
void VisitNonAsciiBlocks(const Char* data, qsizetype size, Visit visit) {
    constexpr qsizetype kBlock = kBlockBytes / qsizetype(sizeof(Char));
    for (qsizetype i = 0; i < size;) {
        if (size - i >= kBlock && AsciiBlock(data + i)) {
            i += kBlock;
            continue;
        }
        for (const qsizetype end = std::min(size, i + kBlock); i < end; ++i)
            visit(i);
    }
}
} // namespace

QByteArray ToAnsi(const QString& text, bool* lossless) {
    QByteArray out = text.toLatin1();
    char* bytes = out.data();
    const auto* chars = reinterpret_cast<const char16_t*>(text.constData());
    bool exact = true;
    VisitNonAsciiBlocks(chars, text.size(), [&](qsizetype i) {
        const char16_t c = chars[i];
        if (c < 0x80)
            return;
        const char code = EncodeChar(c);
        exact = exact && code != 0;
        bytes[i] = code != 0 ? code : '?';
    });
    if (lossless)
        *lossless = exact;
    return out;
}

bool FitsAnsi(const QString& text) {
    bool lossless = false;
    ToAnsi(text, &lossless);
    return lossless;
}

QString FromAnsi(const QByteArray& bytes) {
    QString out = QString::fromLatin1(bytes);
    QChar* chars = out.data();
    const char* in = bytes.constData();
    VisitNonAsciiBlocks(in, bytes.size(), [&](qsizetype i) {
        const auto u = static_cast<unsigned char>(in[i]);
        if (u >= 0x80 && u < 0xA0)
            chars[i] = QChar(kHighTable[u - 0x80]);
    });
    return out;
}

QString DecodeUtf8OrAnsi(const QByteArray& bytes, bool* ansi) {
    // Qt's check decides exactly as its decoder does, without building a text that may be thrown away.
    const bool utf8 = bytes.isValidUtf8();
    if (ansi)
        *ansi = !utf8;
    return utf8 ? QString::fromUtf8(bytes) : FromAnsi(bytes);
}
