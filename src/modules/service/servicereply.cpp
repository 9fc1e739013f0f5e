// Field access for service replies, on top of the shared field splitter.
#include "servicereply.h"

#include "framing.h"

#include <QRegularExpression>

QString ReplyCode(const QString& data) {
    return data.left(3);
}

std::optional<QString> ReplyRaw(const QString& data, int field) {
    QString text;
    // Field numbers below 1 are refused before GetField is called; a copy of field is passed
    // because GetField takes the index by reference and may change it.
    int index = field;
    if (field < 1 || !GetField(data, QStringLiteral(";"), text, index))
        return std::nullopt;
    return text;
}

std::optional<QString> ReplyText(const QString& data, int field) {
    std::optional<QString> text = ReplyRaw(data, field);
    // An empty field counts as no value: field 3 of "TLP;0;;" gives "" from ReplyRaw but nullopt
    // here.
    return text && !text->isEmpty() ? text : std::nullopt;
}

std::optional<int> ReplyInt(const QString& data, int field) {
    // The text is trimmed first, so " 12 " passes; the pattern allows at most 10 digits, and
    // toInt's ok flag still rejects a match beyond int range, e.g. "9999999999".
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]{1,10}$"));
    const std::optional<QString> text = ReplyText(data, field);
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    bool ok = false;
    const int value = pattern.match(t).hasMatch() ? t.toInt(&ok) : 0;
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> ReplyDecimal(const QString& data, int field) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    const std::optional<QString> text = ReplyText(data, field);
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    bool ok = false;
    const double value = pattern.match(t).hasMatch() ? t.toDouble(&ok) : 0;
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<QDate> ReplyDate(const QString& data, int field) {
    const std::optional<QString> text = ReplyText(data, field);
    if (!text)
        return std::nullopt;
    // "d.M.yyyy" takes one- or two-digit day and month, e.g. "5.3.2020"; an impossible day such as
    // 31.2. gives an invalid date and so nullopt.
    const QDate date = QDate::fromString(text->trimmed(), QStringLiteral("d.M.yyyy"));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}
