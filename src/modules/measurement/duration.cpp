// The duration parser of the preset editor and the manual logging interval.
#include "duration.h"

#include "framing.h"
#include "textformat.h"
#include "translate.h"

#include <algorithm>
#include <limits>

namespace {
// Far above every maximum in use and far below overflow: a longer number only has to fail the range check.
constexpr qint64 Saturation = qint64(1) << 40;

// Caps only upward, and each digit step multiplies an already capped value by ten, so even a very
// long digit string stays near 2^40 and cannot overflow qint64.
qint64 Saturate(qint64 value) {
    return std::min(value, Saturation);
}
} // namespace

// Digits build the current part until a colon, "h" or "m" ends it. Example in seconds form: "1:30"
// gives beforeColon 1 and current 30, no unit part, so 30 + 1 * 60 = 90 s. In minutes form the
// same text gives 90 * 60 = 5400 s. "1h 30m" adds 3600 and then 1800, also 5400 s.
TDurationResult ParseDuration(const QString& text, int minimum, TDurationForm form, int maximum) {
    qint64 total = 0;
    qint64 current = 0;
    qint64 beforeColon = 0;
    bool colonSeen = false;
    bool valid = true;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            current = Saturate(current * 10 + (c.unicode() - '0'));
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('s') || c == QLatin1Char('S')) {
        } else if (c == QLatin1Char(':')) {
            beforeColon = current;
            current = 0;
            colonSeen = true; // stays set for the rest of the text
        } else if (c == QLatin1Char('h') || c == QLatin1Char('H')) {
            total = Saturate(total + (colonSeen ? beforeColon * 3600 + current * 60 : current * 3600));
            beforeColon = current = 0;
        } else if (c == QLatin1Char('m') || c == QLatin1Char('M')) {
            total = Saturate(total + (colonSeen ? beforeColon * 60 + current : current * 60));
            beforeColon = current = 0;
        } else {
            valid = false;
        }
    }
    const bool minutes = form == TDurationForm::Minutes;
    // A total of zero means no unit part added anything, so the bare number or a:b is taken. In
    // minutes form that value is scaled from minutes to seconds.
    if (total == 0) {
        total = Saturate(current + beforeColon * 60);
        if (minutes)
            total = Saturate(total * 60);
    }

    TDurationResult result;
    // Clamped to int so that a saturated total still yields a result far above any maximum, and
    // the range check below then reports it.
    result.Seconds = int(std::min<qint64>(total, std::numeric_limits<int>::max()));
    // An unknown character ends the checks at once, so no range alarm covers the invalid-text
    // alarm.
    if (!valid) {
        result.Alarm = _("Kein gültiger Zeitwert");
        return result;
    }
    // Each later failing check overwrites Alarm. So "too large" wins over "too small", and both
    // win over the whole-minutes alarm.
    if (minutes && total % 60 != 0)
        result.Alarm = _("Zeitangabe darf keinen Sekundenanteil beinhalten");
    if (total < minimum)
        result.Alarm =
            FormatText(_("Wert muss größer oder gleich %s sein"), {FormatDuration(minimum, minutes)});
    if (total > maximum)
        result.Alarm =
            FormatText(_("Wert muss kleiner oder gleich %s sein"), {FormatDuration(maximum, minutes)});
    result.Valid = result.Alarm.isEmpty();
    return result;
}
