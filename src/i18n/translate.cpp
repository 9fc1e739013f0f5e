// The gettext wrapper: texts of the domain "default" as QString.
#include "translate.h"

#include <libintl.h>

QString _(const char* msgid) {
    // gettext answers an empty msgid with the catalogue header.
    if (msgid == nullptr || *msgid == '\0')
        return QString();
    return QString::fromUtf8(dgettext(TextDomain, msgid));
}

QString ngettext_(const char* singular, const char* plural, unsigned long n) {
    return QString::fromUtf8(dngettext(TextDomain, singular, plural, n));
}
