/*
 * Builds and checks the instrument's text frames. FrameCommand encodes a command in the
 * single-byte code page and appends ";", a zero-padded byte-sum checksum and CR LF. VerifyReply
 * reads the last five characters of a received line as decimal digits and compares them with the
 * sum over the rest of the line. The field helpers then read a verified reply's ";"-separated
 * fields, and the remaining functions format text for logs and the display.
 */
#include "framing.h"

#include "codepage.h"

int ComputeChecksum(const QByteArray& text) {
    int sum = 0;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    return sum;
}

QByteArray FrameCommand(const QString& command) {
    // The ";" is appended before summing, so the separator counts in the checksum: "AB" sums
    // 65+66+59 = 190 and becomes "AB;00190\r\n".
    QByteArray text = ToAnsi(command);
    text.append(';');
    const int sum = ComputeChecksum(text);
    // rightJustified pads but never truncates, so a sum above 99999 is written with six or more
    // digits.
    text.append(QByteArray::number(sum).rightJustified(5, '0'));
    text.append("\r\n");
    return text;
}

bool IsReplyLine(const QByteArray& line) {
    // A ';' at index 3 means exactly three characters stand before the separator.
    return line.size() >= 5 && line.at(3) == ';' && !line.startsWith("TIM");
}

bool CarriesSecret(QByteArrayView text) {
    static constexpr const char* kSecretCodes[] = {"SSK;", "SSF;", "TSK;", "TSF;"};
    for (const char* code : kSecretCodes)
        if (text.startsWith(code))
            return true;
    return false;
}

QString TReplyCheck::ErrorText() const {
    const QString hidden = QStringLiteral("*****");
    switch (Result) {
    case NotNumeric:
        return QStringLiteral("Checksum is not numeric: ") + (Secret ? hidden : QString::fromLatin1(Digits));
    case Mismatch:
        if (Secret)
            return QStringLiteral("Checksum Mismatch! Expected: %1 - Got: %1").arg(hidden);
        return QStringLiteral("Checksum Mismatch! Expected: %1 - Got: %2").arg(Received).arg(Computed);
    default:
        return {};
    }
}

TReplyCheck VerifyReply(const QByteArray& line) {
    TReplyCheck check;
    // Lines of up to four bytes stay TooShort. A five-byte line is all checksum, so its text is
    // empty and its expected sum is 0.
    if (line.size() <= 4)
        return check;
    check.Secret = CarriesSecret(line);
    check.Digits = line.right(5);
    bool numeric = !check.Digits.isEmpty();
    int value = 0;
    for (char c : check.Digits) {
        // Only the digits 0 to 9 are accepted, so a sign or a blank among the five makes the check
        // NotNumeric.
        if (c < '0' || c > '9') {
            numeric = false;
            break;
        }
        value = value * 10 + (c - '0');
    }
    if (!numeric) {
        check.Result = TReplyCheck::NotNumeric;
        return check;
    }
    // The sum covers everything before the digits, including the ';' that FrameCommand also
    // counts.
    const QByteArray text = line.left(line.size() - 5);
    check.Received = value;
    check.Computed = ComputeChecksum(text);
    if (check.Received != check.Computed) {
        check.Result = TReplyCheck::Mismatch;
        return check;
    }
    check.Result = TReplyCheck::Good;
    // Text is filled only on success, so a failed check carries no reply text.
    check.Text = text;
    return check;
}

bool GetField(const QString& text, const QString& separators, QString& field, int& index) {
    if (text.isEmpty() || separators.isEmpty())
        return false;
    // Counting: n separators give n+1 fields, so "a;b;" counts 3, with an empty last field.
    if (index == 0) {
        int count = 1;
        for (QChar c : text)
            if (separators.contains(c))
                ++count;
        index = count;
        return true;
    }
    const bool withRest = index < 0;
    const int wanted = withRest ? -index : index;
    int number = 1;
    qsizetype start = 0;
    // The loop runs one past the end so the last field, which has no separator behind it, is
    // closed too. For "A;B;C", index 2 gives "B" and index -2 gives "B;C".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        if (!atEnd && !separators.contains(text.at(i)))
            continue;
        if (number == wanted) {
            field = withRest ? text.mid(start) : text.mid(start, i - start);
            index = wanted;
            return true;
        }
        ++number;
        start = i + 1;
    }
    return false;
}

std::optional<QString> ReplyField(const QString& reply, int number) {
    QString field;
    // GetField writes the found number back into its index argument, so it works on a copy.
    int index = number;
    if (!GetField(reply, QStringLiteral(";"), field, index))
        return std::nullopt;
    return field;
}

std::optional<int> ReplyIntField(const QString& reply, int number) {
    const std::optional<QString> field = ReplyField(reply, number);
    if (!field)
        return std::nullopt;
    bool ok = false;
    // An empty or blank field fails toInt, so it yields nothing rather than 0.
    const int value = field->trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString EscapeControlChars(const QByteArray& text) {
    QString out;
    out.reserve(text.size());
    for (char b : text) {
        const auto c = static_cast<unsigned char>(b);
        // CR LF, for example, become "<13><10>".
        if (c < 32 || c > 126) {
            out += QLatin1Char('<');
            out += QString::number(c);
            out += QLatin1Char('>');
        } else {
            out += QLatin1Char(static_cast<char>(c));
        }
    }
    return out;
}

QString FlagText(bool flag) { return flag ? QStringLiteral("1") : QStringLiteral("0"); }

QString FormatDuration(int seconds, bool hoursAlways) {
    const auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    // 3725 s gives "01:02 h:m", with the seconds dropped; 125 s gives "02:05 m:s".
    if (hoursAlways || seconds >= 3600)
        return two(seconds / 3600) + QLatin1Char(':') + two((seconds % 3600) / 60) + QStringLiteral(" h:m");
    return two(seconds / 60) + QLatin1Char(':') + two(seconds % 60) + QStringLiteral(" m:s");
}
