// The gettext wrapper every user-interface text goes through (domain "default", German msgids, UTF-8).
#pragma once

#include <QString>

// The gettext domain of all program texts; catalogues are locale/<lang>/LC_MESSAGES/default.mo.
inline constexpr const char* TextDomain = "default";

// Translation of msgid in the current program language; the msgid itself when the catalogue lacks it.
QString _(const char* msgid);

// Marks a text of a static table for the catalogue; it is translated with _() where it is shown.
#define N_(s) s

// Plural form of a text for the count n, as the catalogue's Plural-Forms rule picks it.
QString ngettext_(const char* singular, const char* plural, unsigned long n);
