// ParseDuration: typed duration texts ("1:30", "1h 30m", "90") to seconds, the inverse of FormatDuration.
#pragma once

#include <QString>

// Seconds form: a bare number counts seconds, a bare a:b is minutes:seconds. Minutes form: a bare number
// counts minutes, a bare a:b is hours:minutes, and the result must be whole minutes.
enum class TDurationForm { Seconds, Minutes };

struct TDurationResult {
    bool Valid = false;
    int Seconds = 0; // also filled when a range check failed
    // The alarm for the status line when not valid (the last failing check); empty when valid, which
    // clears the status line.
    QString Alarm;
};

// Letters "h" and "m" close a part (after a colon, "a:b h" is a hours and b minutes, "a:b m" a minutes and
// b seconds); blanks and "s" are ignored; anything else makes the text invalid. Range alarms quote the
// limits with FormatDuration, in hours form for the minutes form. Texts are translated when built.
TDurationResult ParseDuration(const QString& text, int minimum, TDurationForm form, int maximum);
