// An in-memory INI file that keeps what it does not know, and the number formats of its entries.
#include "inifile.h"

#include "codepage.h"
#include "savefile.h"
#include "textformat.h"
#include "translate.h"

#include <QDir>
#include <QFile>

#include <charconv>
#include <limits>

namespace {
QString FileError(const QString& fileName, const QString& error) {
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), error);
}

bool IsBlank(const QString& line) {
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
    FSections.clear();
    FText.clear();
    FLastSection = -1;
    FAnsi = false;
    FBom = false;
}

void TMemIniFile::LoadFromBytes(const QByteArray& bytes) {
    Clear();
    FText = DecodeText(bytes, &FAnsi, &FBom);
    const QString& text = FText;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        // A line refers into the text read instead of owning a copy; a write detaches it.
        const QString line = QString::fromRawData(text.constData() + start, end - start);
        start = end;
        if (start < text.size() && text.at(start) == u'\r')
            ++start;
        if (start < text.size() && text.at(start) == u'\n')
            ++start;

        const QStringView trimmed = QStringView(line).trimmed();
        const qsizetype close = trimmed.indexOf(u']');
        if (trimmed.startsWith(u'[') && close > 0) {
            FSections.append({trimmed.mid(1, close - 1).trimmed().toString(), true, line, {}});
            continue;
        }
        if (FSections.isEmpty())
            FSections.append({QString(), false, QString(), {}});
        TLine entry{line, 0};
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && !trimmed.startsWith(u';') && !trimmed.startsWith(u'#') &&
            !QStringView(line).left(eq).trimmed().isEmpty())
            entry.KeyLen = eq;
        FSections.last().Lines.append(std::move(entry));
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
    QByteArray bytes;
    if (file.size() > MaxFileSize) {
        refusal = _("Die Datei %s ist größer als 4 MiB und keine Konfigurationsdatei; sie wird weder gelesen "
                    "noch überschrieben");
    } else {
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            errMsg = FileError(fileName, file.errorString());
            return false;
        }
        refusal = RefusalText(bytes);
    }
    if (!refusal.isEmpty()) {
        errMsg = FormatText(refusal, {QDir::toNativeSeparators(fileName)});
        if (refused)
            *refused = true;
        return false;
    }
    LoadFromBytes(bytes);
    return true;
}

QString TMemIniFile::RefusalText(const QByteArray& bytes) {
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 && u != '\t' && u != '\r' && u != '\n')
            return _(
                "Die Datei %s enthält Steuer- oder Nullzeichen und ist keine Konfigurationsdatei; sie wird "
                "weder gelesen noch überschrieben");
    }
    // Blank text is an empty file; anything else needs at least one line that opens a section.
    TMemIniFile ini;
    ini.LoadFromBytes(bytes);
    bool blank = true;
    for (const TSection& section : ini.FSections) {
        if (section.HasHeader)
            return {};
        for (const TLine& line : section.Lines)
            blank = blank && IsBlank(line.Text);
    }
    if (blank)
        return {};
    return _(
        "Die Datei %s enthält keinen Abschnitt wie [settings/General] und ist keine Konfigurationsdatei; "
        "sie wird weder gelesen noch überschrieben");
}

QByteArray TMemIniFile::ToBytes() const {
    qsizetype size = 0;
    for (const TSection& section : FSections) {
        if (section.HasHeader)
            size += section.Header.size() + 2;
        for (const TLine& line : section.Lines)
            size += line.Text.size() + 2;
    }
    QString text;
    text.reserve(size);
    const QLatin1String lineEnd("\r\n");
    for (const TSection& section : FSections) {
        if (section.HasHeader) {
            text += section.Header;
            text += lineEnd;
        }
        for (const TLine& line : section.Lines) {
            text += line.Text;
            text += lineEnd;
        }
    }
    if (FAnsi) {
        // Windows-1252 only where it reads back as the same text: every character has a code there, and
        // the bytes pass neither for UTF-8 (as pure ASCII they are the same in both) nor begin like a
        // byte order mark.
        const QByteArray ansi = ToAnsi(text);
        if (DecodeText(ansi) == text)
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

const TMemIniFile::TSection* TMemIniFile::FindSection(const QString& name) const {
    // A tree reads and writes its keys section by section: the last section found is asked first. It is the
    // first of its name, since sections are only appended after it, and forgotten when one is removed.
    const auto matches = [&](const TSection& section) {
        return section.HasHeader && section.Name.compare(name, Qt::CaseInsensitive) == 0;
    };
    if (FLastSection >= 0 && FLastSection < FSections.size() && matches(FSections.at(FLastSection)))
        return &FSections.at(FLastSection);
    for (qsizetype i = 0; i < FSections.size(); ++i) {
        if (matches(FSections.at(i))) {
            FLastSection = i;
            return &FSections.at(i);
        }
    }
    return nullptr;
}

TMemIniFile::TSection* TMemIniFile::FindSection(const QString& name) {
    // Through the non-const list, so that a copy sharing the sections is detached before it is written.
    const TSection* found = std::as_const(*this).FindSection(name);
    return found ? &FSections[found - FSections.constData()] : nullptr;
}

qsizetype TMemIniFile::FindLine(const TSection& section, const QString& key) {
    for (qsizetype i = 0; i < section.Lines.size(); ++i) {
        const TLine& line = section.Lines.at(i);
        if (line.KeyLen > 0 && line.Key().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList TMemIniFile::Sections() const {
    QStringList names;
    for (const TSection& section : FSections)
        if (section.HasHeader)
            names.append(section.Name);
    return names;
}

QStringList TMemIniFile::Keys(const QString& section) const {
    QStringList keys;
    if (const TSection* found = FindSection(section))
        for (const TLine& line : found->Lines)
            if (line.KeyLen > 0)
                keys.append(line.Key().toString());
    return keys;
}

bool TMemIniFile::SectionExists(const QString& section) const {
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString& section, const QString& key) const {
    return Value(section, key).has_value();
}

const TMemIniFile::TLine* TMemIniFile::FindEntry(const QString& section, const QString& key) const {
    const TSection* found = FindSection(section);
    if (!found)
        return nullptr;
    const qsizetype i = FindLine(*found, key);
    return i < 0 ? nullptr : &found->Lines.at(i);
}

std::optional<QString> TMemIniFile::Value(const QString& section, const QString& key) const {
    if (const TLine* line = FindEntry(section, key))
        return line->Value();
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

void TMemIniFile::WriteText(const QString& section, const QString& key, QStringView value) {
    if (HasLineBreak(value)) {
        const QString oneLine = OneLine(value);
        WriteText(section, key, oneLine);
        return;
    }
    TSection* found = FindSection(section);
    if (!found) {
        if (!FSections.isEmpty()) {
            TSection& last = FSections.last();
            if (last.Lines.isEmpty() ? last.HasHeader : !IsBlank(last.Lines.last().Text))
                last.Lines.append({QString(), 0});
        }
        FSections.append({section, true, QLatin1Char('[') + section + QLatin1Char(']'), {}});
        FLastSection = FSections.size() - 1;
        found = &FSections.last();
    }
    const qsizetype i = FindLine(*found, key);
    if (i >= 0) {
        TLine& line = found->Lines[i];
        if (line.ValueView() != value) {
            line.Text.truncate(line.KeyLen + 1);
            line.Text += value;
        }
        return;
    }
    qsizetype at = found->Lines.size();
    while (at > 0 && IsBlank(found->Lines.at(at - 1).Text))
        --at;
    QString text;
    text.reserve(key.size() + 1 + value.size());
    text += key;
    text += u'=';
    text += value;
    found->Lines.insert(at, {text, key.size()});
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
    for (TSection& section : FSections)
        if (section.HasHeader && (section.Lines.isEmpty() || !IsBlank(section.Lines.last().Text)))
            section.Lines.append({QString(), 0});
}

void TMemIniFile::DeleteKey(const QString& section, const QString& key) {
    if (TSection* found = FindSection(section)) {
        const qsizetype i = FindLine(*found, key);
        if (i >= 0)
            found->Lines.removeAt(i);
    }
}

void TMemIniFile::EraseSection(const QString& section) {
    for (qsizetype i = 0; i < FSections.size(); ++i) {
        if (FSections.at(i).HasHeader && FSections.at(i).Name.compare(section, Qt::CaseInsensitive) == 0) {
            FSections.removeAt(i);
            FLastSection = -1;
            return;
        }
    }
}

bool ParseIniInteger(QStringView text, int& value) {
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-'))
        negative = t.at(i++) == u'-';
    int base = 10;
    if (t.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    } else if (i < t.size() && t.at(i) == u'$') {
        base = 16;
        ++i;
    }
    if (i >= t.size())
        return false;
    constexpr qint64 kLimit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        int digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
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
