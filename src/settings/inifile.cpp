// An in-memory INI file that keeps what it does not know, and the number formats of its entries.
#include "inifile.h"

#include "codepage.h"
#include "savefile.h"
#include "textformat.h"
#include "translate.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace {
QString FileError(const QString& fileName, const QString& error) {
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), error);
}

// Names of sections and keys compare without regard to case. Names equal ignoring case have equal lengths,
// which rules out most before comparing, and most that match are spelt the same.
bool SameName(QStringView a, QStringView b) {
    return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
}

// A bit that names equal ignoring case share, from their length and last two characters; a set of names is
// the OR of their bits, so a name whose bit is missing from the set is none of them. Only ASCII folds
// plainly (a few other characters fold to ASCII letters), so any other character there stands for all bits.
quint64 NameBits(QStringView name) {
    const qsizetype size = name.size();
    if (size == 0)
        return 1; // an empty name is a name too ("[]")
    const char16_t* end = name.utf16() + size;
    char16_t last = end[-1];
    char16_t before = size > 1 ? end[-2] : u' ';
    if ((last | before) >= 0x80)
        return ~quint64(0);
    if (last >= u'A' && last <= u'Z')
        last += u'a' - u'A';
    if (before >= u'A' && before <= u'Z')
        before += u'a' - u'A';
    return quint64(1) << ((quint64(size) * 31 + quint64(last) * 7 + before) & 63);
}

// Copies a line with its CR LF to out; gives the end.
QChar* PutLine(QChar* out, QStringView line) {
    if (!line.isEmpty())
        std::memcpy(out, line.data(), size_t(line.size()) * sizeof(QChar));
    out += line.size();
    *out++ = u'\r';
    *out++ = u'\n';
    return out;
}

// A kept answer whether items[i] is the first of its name (1 yes, 0 no, -1 not known yet), worked out once
// by comparing with the items above it; items without a name (nameOf gives a null view) are never equal.
template <typename Item, typename NameOf>
bool FirstOfItsName(const Item* items, qsizetype i, qint8& first, NameOf nameOf) {
    if (first < 0) {
        first = 1;
        const QStringView name = nameOf(items[i]);
        for (qsizetype j = 0; j < i && first > 0; ++j) {
            const QStringView other = nameOf(items[j]);
            if (!other.isNull() && SameName(other, name))
                first = 0;
        }
    }
    return first > 0;
}

bool IsBlank(QStringView line) {
    return line.trimmed().isEmpty();
}

bool HasLineBreak(QStringView value) {
    return value.contains(u'\r') || value.contains(u'\n');
}

QString OneLine(QStringView view) {
    QString value = view.toString();
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

// The shortest general form with up to 15 significant digits; nothing when it does not fit.
std::to_chars_result FormatIniFloatChars(char* buf, size_t size, long double value) {
    std::to_chars_result result = std::to_chars(buf, buf + size, value, std::chars_format::general, 15);
    if (result.ec != std::errc())
        result.ptr = buf;
    return result;
}

// Numbers are formatted on the stack: most writes of a whole tree find the same text already there.
struct TNumberText {
    char16_t Chars[64];
    qsizetype Size = 0;
    explicit TNumberText(std::to_chars_result result, const char* begin) {
        for (const char* c = begin; c != result.ptr; ++c)
            Chars[Size++] = char16_t(*c);
    }
    QStringView View() const { return QStringView(Chars, Size); }
};
// The text of a file as it is read: without byte order marks, UTF-8 or else Windows-1252 (ansi).
QString DecodeText(const QByteArray& bytes, bool* ansi = nullptr, bool* bom = nullptr) {
    // A byte order mark says nothing once the rest turns out not to be UTF-8; dropped first, it
    // cannot end up as "ï»¿" in front of the first section.
    const bool mark = bytes.startsWith("\xEF\xBB\xBF");
    bool windows = false;
    QString text = DecodeUtf8OrAnsi(mark ? bytes.mid(3) : bytes, &windows);
    // A doubled mark is noise as well.
    while (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (ansi)
        *ansi = windows;
    if (bom)
        *bom = mark && !windows;
    return text;
}
} // namespace

void TMemIniFile::Clear() {
    FSectionBits = 0;
    FSections.clear();
    FLines.clear();
    FText.clear();
    // A block no copy shares is kept for the text written next.
    if (!FStore.empty() && FStore.back().Data.use_count() == 1) {
        TTextBlock kept = std::move(FStore.back());
        kept.Size = 0;
        FStore.clear();
        FStore.push_back(std::move(kept));
    } else {
        FStore.clear();
    }
    FLastSection = -1;
    FAnsi = false;
    FBom = false;
}

TMemIniFile::TLine TMemIniFile::MakeLine(QStringView text) {
    TLine line{text.data(), text.size()};
    const QStringView trimmed = text.trimmed();
    if (trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
        return line;
    const qsizetype eq = text.indexOf(u'=');
    if (eq <= 0)
        return line;
    const QStringView key = text.left(eq).trimmed();
    if (key.isEmpty())
        return line;
    line.KeyLen = eq;
    line.KeyFrom = key.data() - text.data();
    line.KeySize = key.size();
    return line;
}

void TMemIniFile::LoadFromBytes(const QByteArray& bytes) {
    Clear();
    FText = DecodeText(bytes, &FAnsi, &FBom);
    const QStringView text(FText);
    FLines.reserve(size_t(text.count(u'\n')) + 1);
    // Line ends are found by Qt's own search, not char by char.
    qsizetype nextCr = text.indexOf(u'\r');
    qsizetype nextLf = text.indexOf(u'\n');
    qsizetype start = 0;
    while (start < text.size()) {
        if (nextCr >= 0 && nextCr < start)
            nextCr = text.indexOf(u'\r', start);
        if (nextLf >= 0 && nextLf < start)
            nextLf = text.indexOf(u'\n', start);
        qsizetype end = text.size();
        if (nextCr >= 0)
            end = nextCr;
        if (nextLf >= 0 && nextLf < end)
            end = nextLf;
        const QStringView line(text.data() + start, end - start);
        start = end;
        if (start < text.size() && text.at(start) == u'\r')
            ++start;
        if (start < text.size() && text.at(start) == u'\n')
            ++start;

        const QStringView trimmed = line.trimmed();
        const qsizetype close = trimmed.indexOf(u']');
        if (trimmed.startsWith(u'[') && close > 0) {
            AddSection(trimmed.mid(1, close - 1).trimmed(), true, line);
            continue;
        }
        if (FSections.empty())
            AddSection(QStringView(), false, QStringView());
        FLines.push_back(MakeLine(line));
        TSection& section = FSections.back();
        ++section.Count;
        AddKeyBits(section, FLines.back());
    }
}

bool TMemIniFile::LoadFromFile(const QString& fileName, QString& errMsg, bool* refused) {
    if (refused)
        *refused = false;
    QFile file(fileName);
    if (!file.exists()) {
        Clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        errMsg = FileError(fileName, file.errorString());
        return false;
    }
    // Checked before reading: a huge file would cost its size several times over in memory.
    QString refusal;
    TMemIniFile read;
    if (file.size() > MaxFileSize) {
        refusal = _("Die Datei %s ist größer als 4 MiB und keine Konfigurationsdatei; sie wird weder gelesen "
                    "noch überschrieben");
    } else {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            errMsg = FileError(fileName, file.errorString());
            return false;
        }
        refusal = RefusalText(bytes, read);
    }
    if (!refusal.isEmpty()) {
        errMsg = FormatText(refusal, {QDir::toNativeSeparators(fileName)});
        if (refused)
            *refused = true;
        return false;
    }
    *this = std::move(read);
    return true;
}

QString TMemIniFile::RefusalText(const QByteArray& bytes, TMemIniFile& ini) {
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 && u != '\t' && u != '\r' && u != '\n')
            return _(
                "Die Datei %s enthält Steuer- oder Nullzeichen und ist keine Konfigurationsdatei; sie wird "
                "weder gelesen noch überschrieben");
    }
    // Blank text is an empty file; anything else needs at least one line that opens a section.
    ini.LoadFromBytes(bytes);
    for (const TSection& section : ini.FSections)
        if (section.HasHeader)
            return {};
    bool blank = true;
    for (const TLine& line : ini.FLines)
        blank = blank && IsBlank(line.Text());
    if (blank)
        return {};
    return _(
        "Die Datei %s enthält keinen Abschnitt wie [settings/General] und ist keine Konfigurationsdatei; "
        "sie wird weder gelesen noch überschrieben");
}

QByteArray TMemIniFile::ToBytes() const {
    qsizetype size = 0;
    for (const TSection& section : FSections)
        if (section.HasHeader)
            size += section.Header.size() + 2;
    for (const TLine& line : FLines)
        size += line.Size + 2;
    QString text(size, Qt::Uninitialized);
    QChar* out = text.data();
    for (const TSection& section : FSections) {
        if (section.HasHeader)
            out = PutLine(out, section.Header);
        for (qsizetype i = section.First; i < section.First + section.Count; ++i)
            out = PutLine(out, FLines[size_t(i)].Text());
    }
    if (FAnsi) {
        // Windows-1252 only where it reads back as the same text: every character has a code there (then
        // the bytes decode as Windows-1252 to the text again), and the bytes neither begin like a byte order
        // mark nor pass for UTF-8 (as pure ASCII they are the same in both).
        bool lossless = false;
        const QByteArray ansi = ToAnsi(text, &lossless);
        if (lossless && !ansi.startsWith("\xEF\xBB\xBF") && (!ansi.isValidUtf8() || DecodeText(ansi) == text))
            return ansi;
    }
    return FBom ? "\xEF\xBB\xBF" + text.toUtf8() : text.toUtf8();
}

bool TMemIniFile::SaveToFile(const QString& fileName, QString& errMsg) const {
    QString error;
    if (SaveFileWhole(fileName, ToBytes(), error))
        return true;
    errMsg = FileError(fileName, error);
    return false;
}

QStringView TMemIniFile::Keep(std::initializer_list<QStringView> parts) {
    qsizetype size = 0;
    for (QStringView part : parts)
        size += part.size();
    // A block shared with a copy of the file is never written to again: the copy's lines may use the rest.
    if (FStore.empty() || FStore.back().Data.use_count() != 1 ||
        FStore.back().Capacity - FStore.back().Size < size) {
        constexpr qsizetype kBlockSize = 1024;
        const qsizetype capacity = std::max(size, kBlockSize);
        FStore.push_back({std::make_shared_for_overwrite<QChar[]>(size_t(capacity)), 0, capacity});
    }
    TTextBlock& block = FStore.back();
    QChar* begin = block.Data.get() + block.Size;
    QChar* out = begin;
    for (QStringView part : parts) {
        if (!part.isEmpty())
            std::memcpy(out, part.data(), size_t(part.size()) * sizeof(QChar));
        out += part.size();
    }
    block.Size += size;
    return {begin, size};
}

qsizetype TMemIniFile::FindSectionIndex(QStringView name) const {
    // A tree reads and writes its keys section by section: the last section found is asked first, then the
    // one after it. The last one found is the first of its name (found from the top, known to be the first,
    // or appended), and forgotten when a section is removed.
    const auto count = qsizetype(FSections.size());
    const TSection* sections = FSections.data();
    if (FLastSection >= 0 && FLastSection < count && sections[FLastSection].HasHeader &&
        SameName(sections[FLastSection].Name, name))
        return FLastSection;
    if ((FSectionBits & NameBits(name)) == 0)
        return -1;
    const qsizetype next = FLastSection + 1;
    if (next > 0 && next < count && sections[next].HasHeader && SameName(sections[next].Name, name) &&
        FirstOfName(next)) {
        FLastSection = next;
        return next;
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (sections[i].HasHeader && SameName(sections[i].Name, name)) {
            FLastSection = i;
            return i;
        }
    }
    return -1;
}

bool TMemIniFile::FirstOfName(qsizetype i) const {
    return FirstOfItsName(FSections.data(), i, FSections[size_t(i)].FirstOfName,
                          [](const TSection& s) { return s.HasHeader ? s.Name : QStringView(); });
}

void TMemIniFile::AddKeyBits(TSection& section, TLine& line) {
    if (line.KeyLen == 0)
        return;
    const quint64 bits = NameBits(line.Key());
    // Most keys are known to be the first of their name here already, without comparing any.
    if ((section.KeyBits & bits) == 0)
        line.FirstOfKey = 1;
    section.KeyBits |= bits;
}

bool TMemIniFile::FirstOfKey(const TSection& section, qsizetype i) const {
    const TLine* lines = FLines.data() + section.First;
    return FirstOfItsName(lines, i, lines[i].FirstOfKey,
                          [](const TLine& l) { return l.KeyLen > 0 ? l.Key() : QStringView(); });
}

qsizetype TMemIniFile::FindLine(const TSection& section, QStringView key) const {
    // Plain loops without lambdas: every key of a file is looked up here, and a capturing lambda that is not
    // inlined costs a stack frame with poisoned guard zones under AddressSanitizer.
    const TLine* lines = FLines.data() + section.First;
    // After the last key the next pass over the section begins.
    const qsizetype next = section.Next < section.Count ? section.Next : 0;
    if (next < section.Count) {
        const TLine& line = lines[next];
        if (line.KeyLen > 0 && SameName(line.Key(), key) && FirstOfKey(section, next)) {
            section.Next = next + 1;
            return next;
        }
    }
    if ((section.KeyBits & NameBits(key)) == 0)
        return -1;
    for (qsizetype i = 0; i < section.Count; ++i) {
        if (lines[i].KeyLen > 0 && SameName(lines[i].Key(), key)) {
            section.Next = i + 1;
            return i;
        }
    }
    return -1;
}

QStringList TMemIniFile::Sections() const {
    QStringList names;
    for (const TSection& section : FSections)
        if (section.HasHeader)
            names.append(section.Name.toString());
    return names;
}

QStringList TMemIniFile::Keys(const QString& section) const {
    QStringList keys;
    const qsizetype found = FindSectionIndex(section);
    if (found < 0)
        return keys;
    const TSection& s = FSections[size_t(found)];
    for (qsizetype i = s.First; i < s.First + s.Count; ++i)
        if (FLines[size_t(i)].KeyLen > 0)
            keys.append(FLines[size_t(i)].Key().toString());
    return keys;
}

bool TMemIniFile::SectionExists(const QString& section) const {
    return FindSectionIndex(section) >= 0;
}

bool TMemIniFile::ValueExists(const QString& section, const QString& key) const {
    return FindEntry(section, key) != nullptr;
}

const TMemIniFile::TLine* TMemIniFile::FindEntry(const QString& section, const QString& key) const {
    const qsizetype found = FindSectionIndex(section);
    if (found < 0)
        return nullptr;
    const TSection& s = FSections[size_t(found)];
    const qsizetype i = FindLine(s, key);
    return i < 0 ? nullptr : &FLines[size_t(s.First + i)];
}

std::optional<QString> TMemIniFile::Value(const QString& section, const QString& key) const {
    if (const TLine* line = FindEntry(section, key))
        return line->ValueView().toString();
    return std::nullopt;
}

QString TMemIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    return Value(section, key).value_or(def);
}

int TMemIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    int value = 0;
    const TLine* line = FindEntry(section, key);
    return line && ParseIniInteger(line->ValueView(), value) ? value : def;
}

bool TMemIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    WriteText(section, key, value);
}

void TMemIniFile::AddSection(QStringView name, bool hasHeader, QStringView header) {
    TSection section;
    section.Name = name;
    section.HasHeader = hasHeader;
    section.Header = header;
    section.First = qsizetype(FLines.size());
    // Lists grow in large steps: a file written from nothing gets its sections and lines one by one.
    if (FSections.size() == FSections.capacity())
        FSections.reserve(std::max<size_t>(16, FSections.size() * 2));
    FSections.push_back(section);
    if (hasHeader) {
        const quint64 bits = NameBits(name);
        if ((FSectionBits & bits) == 0)
            FSections.back().FirstOfName = 1;
        FSectionBits |= bits;
    }
}

void TMemIniFile::InsertLine(qsizetype sectionIndex, qsizetype at, TLine line) {
    TSection& section = FSections[size_t(sectionIndex)];
    AddKeyBits(section, line);
    if (FLines.size() == FLines.capacity())
        FLines.reserve(std::max<size_t>(64, FLines.size() * 2));
    FLines.insert(FLines.begin() + section.First + at, line);
    ++section.Count;
    for (size_t i = size_t(sectionIndex) + 1; i < FSections.size(); ++i)
        ++FSections[i].First;
}

void TMemIniFile::RemoveLines(qsizetype from, qsizetype count) {
    FLines.erase(FLines.begin() + from, FLines.begin() + from + count);
    for (TSection& section : FSections) {
        if (section.First >= from + count) {
            section.First -= count;
        } else if (section.First + section.Count > from) {
            section.Count -= count;
        }
    }
}

void TMemIniFile::WriteText(const QString& section, const QString& key, QStringView value) {
    if (HasLineBreak(value)) {
        const QString oneLine = OneLine(value);
        WriteText(section, key, oneLine);
        return;
    }
    qsizetype found = FindSectionIndex(section);
    if (found < 0) {
        if (!FSections.empty()) {
            const TSection& last = FSections.back();
            if (last.Count == 0 ? last.HasHeader : !IsBlank(FLines[size_t(last.First + last.Count - 1)].Text()))
                InsertLine(qsizetype(FSections.size()) - 1, last.Count, TLine());
        }
        const QStringView header = Keep({u"[", section, u"]"});
        AddSection(header.mid(1, section.size()), true, header);
        found = qsizetype(FSections.size()) - 1;
        FLastSection = found;
    }
    const TSection& s = FSections[size_t(found)];
    const qsizetype i = FindLine(s, key);
    if (i >= 0) {
        TLine& line = FLines[size_t(s.First + i)];
        if (line.ValueView() != value) {
            const TLine old = line;
            line.Size = old.KeyLen + 1 + value.size();
            line.Data = Keep({old.Text().left(old.KeyLen + 1), value}).data();
        }
        return;
    }
    qsizetype at = s.Count;
    while (at > 0 && IsBlank(FLines[size_t(s.First + at - 1)].Text()))
        --at;
    // The line is an entry of this key even where a file read back would take it for something else (a key
    // that begins like a comment): while the file is in memory, the key written is the key found.
    const QStringView text = Keep({key, u"=", value});
    const QStringView trimmedKey = text.left(key.size()).trimmed();
    TLine line{text.data(), text.size(), key.size(), trimmedKey.data() - text.data(), trimmedKey.size()};
    InsertLine(found, at, line);
}

void TMemIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    char digits[16];
    WriteText(section, key, TNumberText(std::to_chars(digits, digits + sizeof digits, value), digits).View());
}

void TMemIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteText(section, key, value ? u"1" : u"0");
}

void TMemIniFile::WriteFloat(const QString& section, const QString& key, long double value) {
    char digits[64];
    WriteText(section, key, TNumberText(FormatIniFloatChars(digits, sizeof digits, value), digits).View());
}

void TMemIniFile::EndSectionsWithBlankLine() {
    std::vector<TLine> lines;
    lines.reserve(FLines.size() + FSections.size());
    for (TSection& section : FSections) {
        const qsizetype first = qsizetype(lines.size());
        lines.insert(lines.end(), FLines.begin() + section.First, FLines.begin() + section.First + section.Count);
        if (section.HasHeader && (section.Count == 0 || !IsBlank(lines.back().Text())))
            lines.push_back(TLine());
        section.First = first;
        section.Count = qsizetype(lines.size()) - first;
    }
    FLines = std::move(lines);
}

void TMemIniFile::DeleteKey(const QString& section, const QString& key) {
    const qsizetype found = FindSectionIndex(section);
    if (found < 0)
        return;
    const TSection& s = FSections[size_t(found)];
    const qsizetype i = FindLine(s, key);
    if (i >= 0)
        RemoveLines(s.First + i, 1);
}

void TMemIniFile::EraseSection(const QString& section) {
    for (size_t i = 0; i < FSections.size(); ++i) {
        const TSection& s = FSections[i];
        if (s.HasHeader && SameName(s.Name, section)) {
            const qsizetype from = s.First;
            const qsizetype count = s.Count;
            FSections.erase(FSections.begin() + qsizetype(i));
            RemoveLines(from, count);
            FLastSection = -1;
            return;
        }
    }
}

bool ParseIniInteger(QStringView text, int& value) {
    // Every integer of a file passes here: plain pointer steps, no view arithmetic.
    const QStringView t = text.trimmed();
    const QChar* c = t.data();
    const QChar* const end = c + t.size();
    bool negative = false;
    if (c != end && (*c == u'+' || *c == u'-'))
        negative = *c++ == u'-';
    int base = 10;
    if (end - c >= 2 && *c == u'0' && (c[1] == u'x' || c[1] == u'X')) {
        base = 16;
        c += 2;
    } else if (c != end && *c == u'$') {
        base = 16;
        ++c;
    }
    if (c == end)
        return false;
    constexpr qint64 kLimit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    for (; c != end; ++c) {
        const char16_t u = c->unicode();
        int digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (base == 16 && u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > kLimit)
            return false;
    }
    if (!negative && magnitude == kLimit)
        return false;
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

bool ParseIniFloat(const QString& text, long double& value) {
    QByteArray t = text.trimmed().toLatin1();
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
            return false;
    if (t.startsWith('+'))
        t.remove(0, 1);
    if (t.isEmpty() || t.startsWith('+') || t.startsWith("-+"))
        return false;
    long double parsed = 0;
    const auto [end, ec] = std::from_chars(t.constData(), t.constData() + t.size(), parsed);
    if (ec != std::errc() || end != t.constData() + t.size())
        return false;
    value = parsed;
    return true;
}

QString FormatIniFloat(long double value) {
    char buf[64];
    const std::to_chars_result result = FormatIniFloatChars(buf, sizeof buf, value);
    return QString::fromLatin1(buf, result.ptr - buf);
}
