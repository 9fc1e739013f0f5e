// Field colours, input rules and typed-number parsing of the service windows.
#include "fieldcolours.h"

#include "translate.h"

#include <QLocale>
#include <QRegularExpression>

#include <limits>

QColor FieldColour(TFieldState state) {
    switch (state) {
    case TFieldState::Pending:
        return QColor(0x00, 0xFF, 0xFF); // aqua
    case TFieldState::Queued:
        return QColor(0xA6, 0xCA, 0xF0); // sky blue
    case TFieldState::Valid:
        return QColor(0xC0, 0xDC, 0xC0); // money green
    case TFieldState::Failed:
        return QColor(0xFF, 0x00, 0x00);
    case TFieldState::Normal:
        break;
    }
    // A default-constructed QColor is invalid; PaintFieldState tests isValid and then leaves the
    // window's own palette in place.
    return {};
}

TKeyVerdict CheckKey(TInputRule rule, QChar key, QChar decimalPoint) {
    TKeyVerdict verdict;
    // Backspace, Enter and ASCII digits pass under every rule; the unicode() below 128 test sends
    // other scripts' digits, which isDigit also accepts, on to the rule.
    if (key == QLatin1Char('\b') || key == QLatin1Char('\r') || (key.isDigit() && key.unicode() < 128))
        return verdict;
    switch (rule) {
    case TInputRule::Free:
        return verdict;
    case TInputRule::Digits:
        // Refused without Refusal text, so the key filter drops the key with no status message.
        verdict.Accept = false;
        return verdict;
    case TInputRule::Decimal:
        if (key == QLatin1Char('.') || key == QLatin1Char(',')) {
            // Both separators become the screen point: with ',' as decimalPoint a typed '.' is
            // inserted as ','.
            verdict.Replacement = decimalPoint;
            return verdict;
        }
        if (key == QLatin1Char('-'))
            return verdict;
        verdict.Accept = false;
        verdict.Refusal = N_("Nur Zeichen \"0123456789.,\" möglich!");
        return verdict;
    case TInputRule::MonthYear:
        if (key == QLatin1Char('/'))
            return verdict;
        verdict.Accept = false;
        verdict.Refusal = N_("Nur Zeichen \"0123456789/\" möglich!");
        return verdict;
    }
    return verdict;
}

QChar ScreenDecimalPoint() {
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

QString ScreenDecimal(double value, int decimals) {
    // QString::number ignores the locale and always writes '.', so it is swapped: 3.14159 with 2
    // places under a ',' locale gives "3,14".
    QString text = QString::number(value, 'f', decimals);
    text.replace(QLatin1Char('.'), ScreenDecimalPoint());
    return text;
}

std::optional<double> ParseTypedDecimal(const QString& text) {
    // Accepts "12", "12.", ".5" and "-1,25"; rejects an empty text, a lone sign or separator,
    // exponents and a second separator.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)$"));
    QString t = text.trimmed();
    if (!pattern.match(t).hasMatch())
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<qint64> ParseTypedScaled(const QString& text, int decimals) {
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)([0-9]*)(?:[.,]([0-9]*))?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    const QString fraction = m.captured(3).leftJustified(decimals, QLatin1Char('0'));
    QString digits = m.captured(2) + fraction.left(decimals);
    while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        digits.remove(0, 1);
    // At most 17 digits stay below 10^17, far under the qint64 limit, so neither toLongLong nor
    // the rounding increment can overflow.
    if (digits.size() > 17)
        return std::nullopt;
    qint64 value = digits.toLongLong();
    // The places beyond decimals decide the rounding: "1013,25" with one place gives value 10132
    // and rest "5", nothing after it and 10132 even, so it stays 10132, while "1013,35" gives
    // 10134.
    const QString rest = fraction.mid(decimals);
    if (!rest.isEmpty()) {
        const bool beyondHalf = rest.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]")));
        if (rest[0] > QLatin1Char('5') || (rest[0] == QLatin1Char('5') && (beyondHalf || value % 2 != 0)))
            ++value;
    }
    // The sign is applied after rounding the magnitude, so "-2,5" with no places gives -2 and "-0"
    // gives 0.
    return m.captured(1) == QLatin1String("-") ? -value : value;
}

std::optional<qint64> ParseTypedInteger(const QString& text, bool hexDollar) {
    // At most 18 decimal or 15 hexadecimal digits, so every matching text fits in qint64 and
    // toLongLong cannot overflow.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    static const QRegularExpression hex(QStringLiteral("^[+-]?\\$[0-9A-Fa-f]{1,15}$"));
    const QString t = text.trimmed();
    bool ok = false;
    qint64 value = 0;
    if (decimal.match(t).hasMatch()) {
        value = t.toLongLong(&ok, 10);
    } else if (hexDollar && hex.match(t).hasMatch()) {
        QString digits = t;
        const bool negative = digits.startsWith(QLatin1Char('-'));
        // Sign and "$" are stripped because toLongLong does not read "$"; the sign is put back
        // after conversion.
        digits.remove(QRegularExpression(QStringLiteral("^[+-]?\\$")));
        value = digits.toLongLong(&ok, 16);
        if (negative)
            value = -value;
    }
    // ok stays false when neither pattern matches, which includes a "$" text while hexDollar is
    // off.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<int> ParseTypedInt(const QString& text, bool hexDollar) {
    const std::optional<qint64> value = ParseTypedInteger(text, hexDollar);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}
