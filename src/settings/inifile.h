// An in-memory INI file that keeps what it does not know, and the number formats of its entries.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// Loads a whole INI file, reads and changes entries in memory and writes the whole file back.
// Unknown sections, keys, comments and blank lines survive a load and save unchanged and in place;
// a changed key is rewritten where it stands, a new key is appended to its section (after the
// section's last non-blank line), a new section to the end of the file. Section names and keys
// compare without regard to case and keep the spelling they were first written with; the first of
// two equal sections or keys is the one read and written.
// A section appended to a file that does not end in a blank line gets one in front of it.
// Reading decodes UTF-8, or Windows-1252 when the file is not valid UTF-8. Writing keeps the encoding
// read: Windows-1252 stays Windows-1252 unless a character has no code there (then the file becomes
// UTF-8), UTF-8 stays UTF-8 (with its byte order mark, if it had one); a new file is UTF-8. Line ends are
// CR LF. Section names and keys come from the program: no line breaks, "]" or "=".
class TMemIniFile {
public:
    // A configuration file is a few KiB; anything this large is no INI file.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    // A missing file reads as empty. A file that exists but cannot be read, or that is no INI file at
    // all (larger than MaxFileSize, with NUL bytes or other control characters, or text without a single
    // section line), gives false with a message naming the file and leaves the content unchanged;
    // refused then says it is no INI file, which must never be overwritten.
    bool LoadFromFile(const QString& fileName, QString& errMsg, bool* refused = nullptr);
    void LoadFromBytes(const QByteArray& bytes);
    QByteArray ToBytes() const;
    // Writes through a temporary file in the same folder that replaces the old file only when
    // complete, so a failure leaves the old file intact; false with the platform's error text.
    bool SaveToFile(const QString& fileName, QString& errMsg) const;
    void Clear();

    QStringList Sections() const;
    QStringList Keys(const QString& section) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    std::optional<QString> Value(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // An integer as ParseIniInteger reads it; def when missing or not an integer.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // Any integer but 0 is true; def when missing or not an integer.
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    // Line breaks inside value become blanks, so a value cannot add lines of its own to the file.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteFloat(const QString& section, const QString& key, long double value);

    // Ends every section with an empty line, as files rebuilt whole by other INI writers have them.
    void EndSectionsWithBlankLine();

    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);

private:
    // A line is a view of text the file holds (the text read, or its store of written text), so reading,
    // copying and rewriting a file move no characters around and allocate little.
    struct TLine {
        const QChar* Data = nullptr;
        qsizetype Size = 0;
        qsizetype KeyLen = 0;  // length of the part before "="; 0 for a line that is no entry
        qsizetype KeyFrom = 0; // the key without the blanks around it
        qsizetype KeySize = 0;
        // Whether no line above it in its section has an equal key: 1 yes, 0 no, -1 not known yet. Only keys
        // are added below a section's keys, and removing lines makes no key the first that was not, so a
        // known answer stays true (or, for 0, errs on the side of searching).
        mutable qint8 FirstOfKey = -1;
        QStringView Text() const { return {Data, Size}; }
        QStringView Key() const { return {Data + KeyFrom, KeySize}; }
        // Only for an entry, which has its "=" at KeyLen.
        QStringView ValueView() const { return {Data + KeyLen + 1, Size - KeyLen - 1}; }
    };
    // The file's lines are one list; a section is the range of them below its header.
    struct TSection {
        QStringView Name;
        bool HasHeader = true; // false only for the lines before the first section
        QStringView Header;
        qsizetype First = 0;
        qsizetype Count = 0;
        // Whether no section above has an equal name, as TLine::FirstOfKey.
        mutable qint8 FirstOfName = -1;
        // A tree reads and writes a section's keys in the order they stand: the line after the last one
        // found is tried first, and taken when it is the first of its key.
        mutable qsizetype Next = 0;
        // NameBits of every key in the section: a key whose bit is missing is not there.
        quint64 KeyBits = 0;
    };
    // Written text: blocks that only grow and are never moved. A copy of the file shares them, and then
    // neither writes to a shared block again, so a line keeps its text as long as any copy needs it.
    struct TTextBlock {
        std::shared_ptr<QChar[]> Data;
        qsizetype Size = 0;
        qsizetype Capacity = 0;
    };

    qsizetype FindSectionIndex(QStringView name) const;
    qsizetype FindLine(const TSection& section, QStringView key) const;
    const TLine* FindEntry(const QString& section, const QString& key) const;
    // The message (with a %s for the file name) why bytes are no INI file; empty when they are one, which
    // ini then holds (read once, not again after the check).
    static QString RefusalText(const QByteArray& bytes, TMemIniFile& ini);
    void WriteText(const QString& section, const QString& key, QStringView value);
    // The parts one after another, kept in the store.
    QStringView Keep(std::initializer_list<QStringView> parts);
    static TLine MakeLine(QStringView text);
    // Below every key of the section: a key inserted above one would make that one no longer the first.
    void InsertLine(qsizetype sectionIndex, qsizetype at, TLine line);
    void AddSection(QStringView name, bool hasHeader, QStringView header);
    static void AddKeyBits(TSection& section, TLine& line);
    bool FirstOfKey(const TSection& section, qsizetype i) const;
    bool FirstOfName(qsizetype i) const;
    void RemoveLines(qsizetype from, qsizetype count);

    // NameBits of every section name.
    quint64 FSectionBits = 0;
    std::vector<TSection> FSections;
    std::vector<TLine> FLines;
    // The text as read: unchanged lines refer into it, so it is never changed while they exist (a copy of
    // the file shares it, which keeps it alive as long as any copy's lines need it).
    QString FText;
    std::vector<TTextBlock> FStore;
    mutable qsizetype FLastSection = -1;
    bool FAnsi = false; // read as Windows-1252
    bool FBom = false;  // read with a UTF-8 byte order mark
};

// Integer text as the INI file holds it: blanks around, an optional sign, decimal digits or
// hexadecimal digits after "0x" (or "$"); false when it is none or does not fit 32 bits.
bool ParseIniInteger(QStringView text, int& value);
// Float text with "." as decimal separator, blanks around, optional sign and exponent, whatever the
// locale; false for anything else (also for "inf" and "nan").
bool ParseIniFloat(const QString& text, long double& value);
// The shortest general form with up to 15 significant digits and ".": 1.0 gives "1", 0.5 gives "0.5".
QString FormatIniFloat(long double value);
