// What the service windows share: the colour a value field shows for its state, the rules for what may be
// typed into decimal and date fields, and the parsing of typed and received numbers.
#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The life of a value field: read pending (aqua), set queued (sky blue), filled from a valid reply (money
// green), refused or failed (red), and edited by the user (the window's own colour).
enum class TFieldState { Normal, Pending, Queued, Valid, Failed };

// The background of a field; an invalid colour for Normal, where the window keeps its own.
QColor FieldColour(TFieldState state);

// One value field of a service core: its text as shown and its state.
struct TServiceField {
    QString Text;
    TFieldState State = TFieldState::Normal;
};

// What a service core reports to the window above it.
class TFieldListener {
public:
    virtual ~TFieldListener() = default;
    // Texts, states or other shown data changed: the window reads them again.
    virtual void FieldsChanged() = 0;
    // The window's status line; alarm shows it in red.
    virtual void StatusChanged(const QString& text, bool alarm) = 0;
    // Refused input: the keyboard focus goes to this field (the core's own field number).
    virtual void FocusField(int field) = 0;
};

// Which characters a field takes. Digits: 0-9 only, others dropped silently. Decimal: 0-9 "." "," "-",
// a typed "." or "," becomes the decimal point. MonthYear: 0-9 and "/".
enum class TInputRule { Free, Digits, Decimal, MonthYear };

struct TKeyVerdict {
    bool Accept = true;
    QChar Replacement;             // the character to insert instead of the typed one (decimal point)
    const char* Refusal = nullptr; // msgid of the alarm text for a refused key, if the rule has one
};

// key: the typed character; "\b" (Backspace) and "\r" (Enter) always pass.
TKeyVerdict CheckKey(TInputRule rule, QChar key, QChar decimalPoint);

// The decimal point of numbers on screen and in typed input (the user's locale).
QChar ScreenDecimalPoint();
// value with decimals places and the screen decimal point.
QString ScreenDecimal(double value, int decimals);

// Typed decimal: optional sign, digits with "." or "," as the decimal point (either is taken, as the input
// filter turns both into the locale's point); surrounding blanks ignored.
std::optional<double> ParseTypedDecimal(const QString& text);
// Typed decimal times 10^decimals, rounded to the nearest integer with halves to even, exactly on the typed
// digits (1013,25 with one place is 10132); nothing when it is no number or has more than 17 digits.
std::optional<qint64> ParseTypedScaled(const QString& text, int decimals);
// Typed integer: optional sign and decimal digits; with hexDollar also "$" and hexadecimal digits.
std::optional<qint64> ParseTypedInteger(const QString& text, bool hexDollar = false);
// The same, limited to the range of int.
std::optional<int> ParseTypedInt(const QString& text, bool hexDollar = false);
