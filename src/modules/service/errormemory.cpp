// The error memory: "TIF" rows, the read sequence, the export and the clearing.
#include "errormemory.h"

#include "framing.h"
#include "modulehost.h"
#include "order.h"
#include "textformat.h"
#include "translate.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>

namespace {
// Reply fields are split on ";". Index 1 is the reply code, such as "TIF" or "TII", and the data
// fields follow it.
const QString Sep = QStringLiteral(";");
// An entry number of 65535 marks a slot with no entry, and DecodeErrMemEntry yields nothing for
// it.
const int NoEntry = 65535;

struct TEventText {
    int Type;
    const char* Text;
};
// Event types and their texts, marked with N_ and translated only at lookup in EventText. Types 3
// and 146 share one text. Any type not listed here is shown as "Unbekannt".
const TEventText EventTexts[] = {
    {1, N_("Justagedaten Peripherie fehlerhaft")},
    {3, N_("Barometrischer Sensor gestört")},
    {5, N_("5-Volt-Versorgung fehlerhaft")},
    {6, N_("Display-Controller gestört")},
    {7, N_("Keine SD-Karte erkannt")},
    {128, N_("Abbruch wegen geringer Akkukapazität")},
    {130, N_("Prüfsumme T_EEP_CONF fehlerhaft")},
    {131, N_("Prüfsumme T_EEP_SYS_DEV fehlerhaft")},
    {132, N_("Ungültige Spracheinstellung")},
    {133, N_("Prüfsumme T_EEP_NET fehlerhaft")},
    {141, N_("Prüfsummenfehler Offsetwerte im Backup-RAM")},
    {142, N_("Prüfsummenfehler Logdaten im Backup-RAM")},
    {143, N_("Manuelles Löschen")},
    {144, N_("Lüfterfehler")},
    {145, N_("Verschlussfehler")},
    {146, N_("Barometrischer Sensor gestört")},
    {147, N_("Geringe Spannung der RTC-Batterie")},
    {148, N_("Fehlerspeicher-Reset nach Prüfsummenfehler")},
    {149, N_("Fehler beim Nullabgleich")},
    {150, N_("SD-Karte: Fehler beim Schreiben")},
    {151, N_("SD-Karte: Fehler beim Synchronisieren")},
};

// ok is sticky: once it is false, GetField is skipped and an empty field comes back. A whole run
// of reads can then be checked once at the end.
QString Field(const QString& reply, int index, bool& ok) {
    QString field;
    ok = ok && GetField(reply, Sep, field, index);
    return field;
}

// This also fails when the text is not an integer. The value is then toInt's 0, and ok being false
// tells the caller to ignore it.
int IntField(const QString& reply, int index, bool& ok) {
    bool parsed = false;
    const int value = Field(reply, index, ok).toInt(&parsed);
    ok = ok && parsed;
    return value;
}

// The system's long time format without a time zone: the instrument's clock has none.
QString LongTimeFormat(const QLocale& locale) {
    QString format;
    bool quoted = false;
    // Apostrophes toggle quoting and are kept. Only an unquoted 't' is dropped. For example,
    // "HH:mm:ss t" becomes "HH:mm:ss " and is trimmed to "HH:mm:ss".
    for (const QChar c : locale.timeFormat(QLocale::LongFormat)) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            format += c;
    }
    return format.trimmed();
}

// "dd.mm.yyyy" and "hh:mm:ss" as the locale writes them; a well-formed text that is no real date or time
// is shown as received.
QString DateTimeText(const QString& date, const QString& time, const QLocale& locale, bool& ok) {
    static const QRegularExpression datePattern(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    static const QRegularExpression timePattern(QStringLiteral("^(\\d{1,2}):(\\d{1,2}):(\\d{1,2})$"));
    const QRegularExpressionMatch d = datePattern.match(date);
    const QRegularExpressionMatch t = timePattern.match(time);
    // If either pattern fails to match, ok turns false and the whole entry is rejected by
    // DecodeErrMemEntry.
    ok = ok && d.hasMatch() && t.hasMatch();
    if (!ok)
        return {};
    // QDate takes year, month, day, so the date captures are read in reverse: "31.02.2020" matches
    // the pattern but is no valid date, so it stays as received.
    const QDate qd(d.captured(3).toInt(), d.captured(2).toInt(), d.captured(1).toInt());
    const QTime qt(t.captured(1).toInt(), t.captured(2).toInt(), t.captured(3).toInt());
    return (qd.isValid() ? locale.toString(qd, QLocale::ShortFormat) : date) + QLatin1Char(' ') +
           (qt.isValid() ? locale.toString(qt, LongTimeFormat(locale)) : time);
}

QString EventText(int type) {
    for (const TEventText& e : EventTexts)
        if (e.Type == type)
            return _(e.Text);
    return _("Unbekannt");
}

QString InfoText(int type, const int (&p)[4], const QLocale& locale) {
    switch (type) {
    case 132:
    case 150:
    case 151:
        return QString::number(p[0]);
    case 147: {
        QLocale plain = locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        // The battery voltage is p[0] * 256 + p[1] in hundredths of a volt. For example, p = {1,
        // 44} gives 300, which is "3.00 V", with the decimal mark set by the locale.
        return plain.toString((qint64(p[0]) * 256 + p[1]) / 100.0, 'f', 2) + QStringLiteral(" V");
    }
    case 149: {
        QString where;
        switch (p[1]) {
        case 1:
            where = _("Oben");
            break;
        case 2:
            where = _("Unten");
            break;
        case 3:
            where = _("Zeitüb.");
            break;
        default:
            where = QString::number(p[1]);
        }
        // For example, p = {1, 2, 17} gives "Pos. - Unten - 17". A p[1] outside 1..3 is shown as
        // its number.
        return (p[0] != 0 ? _("Pos.") : _("Neg.")) + QStringLiteral(" - ") + where + QStringLiteral(" - ") +
               QString::number(p[2]);
    }
    case 1:
    case 3:
    case 5:
    case 6:
    case 7:
    case 128:
    case 130:
    case 131:
    case 133:
    case 141:
    case 142:
    case 143:
    case 144:
    case 145:
    case 146:
    case 148:
        // These types carry no extra information, so their info column stays empty.
        return {};
    default:
        // An unknown type shows all four raw parameters.
        return QStringLiteral("%1, %2, %3, %4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
    }
}
} // namespace

std::optional<TErrMemRow> DecodeErrMemEntry(const QString& reply, const QLocale& locale) {
    bool ok = true;
    ok = Field(reply, 1, ok) == QLatin1String("TIF");
    // Field 2 is not read. The entry number in field 3 decides whether a row exists at all.
    const int entry = IntField(reply, 3, ok);
    if (!ok || entry == NoEntry)
        return std::nullopt;
    const QString date = Field(reply, 4, ok);
    const QString time = Field(reply, 5, ok);
    const QString dateTime = DateTimeText(date, time, locale, ok);
    const int valid = IntField(reply, 6, ok);
    const int type = IntField(reply, 7, ok);
    const int source = IntField(reply, 8, ok);
    const int entryClass = IntField(reply, 9, ok);
    const int seconds = IntField(reply, 10, ok);
    // A negative operating time is rejected along with any missing or malformed field from 3 to
    // 10.
    if (!ok || seconds < 0)
        return std::nullopt;
    int p[4];
    for (int i = 0; i < 4; ++i) {
        bool present = true;
        // Parameters in fields 11 to 14 are optional. Each one has its own flag, so a missing or
        // malformed parameter becomes 0 without rejecting the row.
        p[i] = IntField(reply, 11 + i, present);
        if (!present)
            p[i] = 0;
    }

    TErrMemRow row;
    if (valid == 0) {
        const QString unknown = QStringLiteral("???");
        row.Caption = unknown;
        row.Columns = {unknown, _("(Lesefehler)"), unknown, unknown, QString()};
        return row;
    }
    // A source of 2 is the device; any other source is channel source + 1, so source 0 gives
    // "Kanal 1". Hours do not wrap: 3725 seconds gives "01:02:05", and 360000 seconds gives
    // "100:00:00".
    row.Caption = QString::number(entry);
    row.ImageIndex = entryClass;
    row.Columns = {dateTime, EventText(type) + QStringLiteral(" (%1)").arg(type),
                   source == 2 ? _("Gerät")
                               : FormatText(_("Kanal %d"), {QString::number(qint64(source) + 1)}),
                   QString::asprintf("%.2d:%.2d:%.2d", seconds / 3600, seconds / 60 % 60, seconds % 60),
                   InfoText(type, p, locale)};
    return row;
}

QStringList ErrMemColumnCaptions() {
    // Six captions: "Nr." for the row caption, then one for each of the five TErrMemRow columns.
    return {_("Nr."), _("Datum & Zeit"), _("Ereignis"), _("Quelle"), _("Betr.zeit"), _("Zus. Info")};
}

QColor ErrMemClassColour(int entryClass) {
    switch (entryClass) {
    case 0:
        return QColor(0, 128, 0);
    case 1:
        return QColor(255, 0, 0);
    case 2:
        return QColor(0xDB, 0xA8, 0x00); // the instrument maker's 0x00A8DB, blue-green-red
    default:
        return QColor(0, 0, 0);
    }
}

TErrorMemory::TErrorMemory(TModuleHost& host, TErrorMemoryView& view)
    : FHost(host), FView(view), FLocale(QLocale::system()) {}

void TErrorMemory::ResetReadState() {
    // With FNext below FLowest, TimerEvent sends nothing until a "TII" reply sets a new range.
    FNext = -1;
    FLowest = 0;
}

void TErrorMemory::Read() {
    // A read still running would otherwise go on adding the old range to the new table.
    ResetReadState();
    FRows.clear();
    FView.RowsCleared();
    // Tag 1 marks the read sequence. The "TII" reply sets the range that the timer then walks.
    FHost.SendCommand(ClientID, QStringLiteral("GII"), 1);
}

void TErrorMemory::ClearAll() {
    if (FHost.Ask(TQuestion::YesNo(_("Fehlerspeicher"), _("Wirklich alle Einträge löschen?"),
                                   TQuestion::Warning, TQuestion::No)) == TQuestion::Yes)
        FHost.SendCommand(ClientID, QStringLiteral("SHD;417;382"), 0);
}

QString ErrMemExportLine(const TErrMemRow& row) {
    // For example: "12; 1; <date & time>; <event>; <source>; <time>; <info>".
    return row.Caption + QStringLiteral("; ") + QString::number(row.ImageIndex) + QStringLiteral("; ") +
           row.Columns.join(QStringLiteral("; "));
}

void TErrorMemory::Export() {
    const QString dashes = QStringLiteral("-----");
    const QStringList captions = ErrMemColumnCaptions();
    FHost.ShowInfo(dashes + QLatin1Char(' ') + _("Beginn Fehlerspeicher") + QLatin1Char(' ') + dashes);
    // The header puts "Typ" second, matching the class number that ErrMemExportLine writes after
    // the caption.
    FHost.ShowInfo(captions.first() + QStringLiteral("; ") + _("Typ") + QStringLiteral("; ") +
                   captions.mid(1).join(QStringLiteral("; ")));
    for (const TErrMemRow& row : FRows)
        FHost.ShowMessageLine(ErrMemExportLine(row), ErrMemClassColour(row.ImageIndex));
    FHost.ShowInfo(dashes + QLatin1Char(' ') + _("Ende Fehlerspeicher") + QLatin1Char(' ') + dashes);
    FHost.ShowInfo(_("Fehlerspeicher exportiert"));
    FView.ShowSystemMessages();
}

void TErrorMemory::TimerEvent(int) {
    // Each tick requests one entry, counting down from FNext to FLowest. The interval is ignored.
    if (FNext < FLowest)
        return;
    FHost.SendCommand(ClientID, QStringLiteral("GIF;") + QString::number(FNext), 1);
    --FNext;
}

void TErrorMemory::RXData(int status, int, const QString& data) {
    QString code;
    int index = 1;
    // The result of GetField is not checked: if the field is missing, code stays empty and matches
    // none of the codes below.
    GetField(data, Sep, code, index);
    if (code == QLatin1String("TIF")) {
        // Evaluated whatever the order's status: a row needs well-formed fields anyway.
        if (std::optional<TErrMemRow> row = DecodeErrMemEntry(data, FLocale)) {
            FRows.append(*row);
            FView.RowAdded(FRows.last());
        }
        return;
    }
    // Replies other than "TIF" are only acted on once the order has been answered.
    if (status != TOrder::stAnswered)
        return;
    if (code == QLatin1String("TII")) {
        bool ok = true;
        const int highest = IntField(data, 2, ok);
        if (ok) {
            FNext = highest;
            // The range is at most MaxEntriesRead entries and never goes below 0. For example,
            // highest 200 gives lowest 72 (129 requests), and highest 50 gives lowest 0 (51
            // requests). A malformed highest leaves the range as it was.
            FLowest = std::max<qint64>(qint64(highest) - (MaxEntriesRead - 1), 0);
        }
    } else if (code == QLatin1String("THD")) {
        Read();
    }
}
