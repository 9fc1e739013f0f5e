// An in-memory INI file that keeps what it does not know, and the number formats of its entries.
#include "inifile.h"

#include "codepage.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <charconv>
#include <limits>

namespace {
QString FileError(const QString& fileName, const QString& error) {
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), error);
}

bool IsBlank(const QString& line) {
    return line.trimmed().isEmpty();
}

QString OneLine(QString value) {
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}
} // namespace

void TMemIniFile::Clear() {
    FSections.clear();
}

void TMemIniFile::LoadFromBytes(const QByteArray& bytes) {
    Clear();
    // A byte order mark says nothing once the rest turns out not to be UTF-8; dropped first, it
    // cannot end up as "ï»¿" in front of the first section.
    QString text = DecodeUtf8OrAnsi(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    // A doubled mark is noise as well.
    while (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        const QString line = text.mid(start, end - start);
        start = end;
        if (start < text.size() && text.at(start) == u'\r')
            ++start;
        if (start < text.size() && text.at(start) == u'\n')
            ++start;

        const QString trimmed = line.trimmed();
        const qsizetype close = trimmed.indexOf(u']');
        if (trimmed.startsWith(u'[') && close > 0) {
            FSections.append({trimmed.mid(1, close - 1).trimmed(), true, line, {}});
            continue;
        }
        if (FSections.isEmpty())
            FSections.append({QString(), false, QString(), {}});
        TLine entry{line, 0};
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && !trimmed.startsWith(u';') && !trimmed.startsWith(u'#') && !IsBlank(line.left(eq)))
            entry.KeyLen = eq;
        FSections.last().Lines.append(entry);
    }
}

bool TMemIniFile::LoadFromFile(const QString& fileName, QString& errMsg) {
    QFile file(fileName);
    if (!file.exists()) {
        Clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        errMsg = FileError(fileName, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        errMsg = FileError(fileName, file.errorString());
        return false;
    }
    LoadFromBytes(bytes);
    return true;
}

QByteArray TMemIniFile::ToBytes() const {
    QString text;
    for (const TSection& section : FSections) {
        if (section.HasHeader)
            text += section.Header + QLatin1String("\r\n");
        for (const TLine& line : section.Lines)
            text += line.Text + QLatin1String("\r\n");
    }
    return text.toUtf8();
}

bool TMemIniFile::SaveToFile(const QString& fileName, QString& errMsg) const {
    QSaveFile file(fileName);
    // Unbuffered: a buffered QSaveFile takes a short write (the disk filled up after part of the
    // data) for success and commits the truncated file; written directly the shortfall shows.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        errMsg = FileError(fileName, file.errorString());
        return false;
    }
    const QByteArray bytes = ToBytes();
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int code = errno;
        errMsg =
            FileError(fileName, file.error() != QFileDevice::NoError || code == 0 ? file.errorString()
                                                                                  : qt_error_string(code));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        errMsg = FileError(fileName, file.errorString());
        return false;
    }
    return true;
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const QString& name) const {
    for (const TSection& section : FSections)
        if (section.HasHeader && section.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    return nullptr;
}

TMemIniFile::TSection* TMemIniFile::FindSection(const QString& name) {
    return const_cast<TSection*>(std::as_const(*this).FindSection(name));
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

std::optional<QString> TMemIniFile::Value(const QString& section, const QString& key) const {
    const TSection* found = FindSection(section);
    if (!found)
        return std::nullopt;
    const qsizetype i = FindLine(*found, key);
    if (i < 0)
        return std::nullopt;
    return found->Lines.at(i).Value();
}

QString TMemIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    return Value(section, key).value_or(def);
}

int TMemIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    int value = 0;
    const std::optional<QString> text = Value(section, key);
    return text && ParseIniInteger(*text, value) ? value : def;
}

bool TMemIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    TSection* found = FindSection(section);
    if (!found) {
        FSections.append({section, true, QLatin1Char('[') + section + QLatin1Char(']'), {}});
        found = &FSections.last();
    }
    const qsizetype i = FindLine(*found, key);
    if (i >= 0) {
        TLine& line = found->Lines[i];
        line.Text = line.Text.left(line.KeyLen + 1) + OneLine(value);
        return;
    }
    qsizetype at = found->Lines.size();
    while (at > 0 && IsBlank(found->Lines.at(at - 1).Text))
        --at;
    found->Lines.insert(at, {key + QLatin1Char('=') + OneLine(value), key.size()});
}

void TMemIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::WriteFloat(const QString& section, const QString& key, long double value) {
    WriteString(section, key, FormatIniFloat(value));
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
            return;
        }
    }
}

bool ParseIniInteger(const QString& text, int& value) {
    const QString t = text.trimmed();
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
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return ec == std::errc() ? QString::fromLatin1(buf, end - buf) : QString();
}
