/*
 * Walks the format once, copying characters and replacing each %s, %d or %f with the next argument
 * in order. A placeholder with no argument left, any other %-sequence and a trailing % are copied
 * unchanged.
 */
#include "textformat.h"

QString FormatText(const QString& format, const QStringList& args) {
    QString out;
    out.reserve(format.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar k = format.at(i + 1);
            if (k == QLatin1Char('%')) {
                out += c;
                ++i;
                continue;
            }
            if ((k == QLatin1Char('s') || k == QLatin1Char('d') || k == QLatin1Char('f')) &&
                next < args.size()) {
                out += args.at(next++);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
