// The settings tree's fixed texts in four languages, the language names and the error it raises.
#include "settingstexts.h"

#include <QLocale>

#include <array>

namespace {
using TRow = std::array<const char*, kLangCount>;

// Filled into the French column of each row below that gives no French text of its own; kEs fills
// the Spanish column the same way.
constexpr const char* kFr = "Je ne parle pas français";
constexpr const char* kEs = "No halbo español";

// Indexed by TSettingsMsg.
constexpr TRow kRows[] = {
    {"Doppelter Identifier \"%s\" im Knoten %s", "Duplicate identifier \"%s\" in node %s", kFr, kEs},
    {"Knoten %s enthält keinen Unterknoten \"%s\"", "Node %s does not contain a subnode \"%s\"", kFr, kEs},
    {"Kann keinen Wert vom Typ %s zurückgeben", "Cannot return a value of type %s", kFr, kEs},
    {"Kann keinen Wert vom Typ %s setzen", "Cannot set value of type %s", kFr, kEs},
    {"Ungültiger Zugriff auf Position %d,%d", "Illegal acces to position %d,%d", kFr, kEs},
    {"Auf %s kann nicht zugegriffen werden", "Cannot access %s", kFr, kEs},
    {"Text muss kürzer als %d Zeichen sein.", "Text has to be shorter than %d characters", kFr, kEs},
    {"Wert muss kleiner als %d sein.", "Value has to be smaller than %d", kFr, kEs},
    {"Wert muss größer als %d sein.", "Value has to be greater than %d", kFr, kEs},
    {"Kein gültiger Integer-Wert", "Invalid integer value", kFr, kEs},
    {"Wert muss kleiner als %.*f sein.", "Value has to be smaller than %.*f", kFr, kEs},
    {"Wert muss größer als %.*f sein.", "Value has to be greater than %.*f", kFr, kEs},
    {"Kein gültiger Float-Wert", "Invalid float value", kFr, kEs},
    {"%s-Wert ist kein gültiger Integer", "%s value is not a valid integer", kFr, kEs},
    {"Zu viele Paramter", "Too many parameters", kFr, kEs},
    {"Pfad is zu lang", "Path is too long", kFr, kEs},
    {"Koordinaten dürfen nur entweder im Pfad ODER als Parameter übergeben werden",
     "Coordinates may only be given in the path OR as parameters", kFr, kEs},
    {"Zugriff außerhalb des gültigen Bereichs", "Access out of range", kFr, kEs},
    {"Zugriff nur mit y < 0 möglich", "Access only possible with y < 0", kFr, kEs},
    {"Kein %s mit x = %d vorhanden", "No %s present for x = %d", kFr, kEs},
    {"Auf %s kann nicht als %s zugegriffen werden", "Cannot access %s as %s", kFr, kEs},
    {"%s ist kein gültiger Integer-Wert", "%s is not a valid integer value", kFr, kEs},
    {"%s ist keine gültige Auswahl", "%s is not a valid selection", kFr, kEs},
    {"Datei existiert nicht", "File does not exist", kFr, kEs},
    {"Verzeichnis existiert nicht", "Directory does not exist", kFr, kEs},
    {"Einstellungen", "Settings", "Paramètres", "Configuración"},
    {"Speichern", "Save", "Enregistrer", "Guardar"},
    {"Schließen", "Close", "Fermer", "Cerrar"},
    {"Einstellungen gespeichert", "Settings saved", "Parmètres enregistré", "Guardare la configuración"},
    {"Aufgrund von fehlerhaften Eingaben konnten nicht alle Einstellungen gepeichert werden.\r\n\r\n"
     "Wirklich schließen?",
     "Due to erroneous input, not all settings could be saved.\r\n\r\nDo you really want to close?", kFr,
     kEs},
    {"Baud-Rate", "Baud rate", "Baud rate", "Baud rate"},
    {"Timeout", "Timeout", "Timeout", "Timeout"},
    {"Abfrageintervall", "Read interval", "Intervalle d'interrogation", "Intervalo de la interrogación"},
    {"Kommunikation aufzeichen", "Log communication", "Enregistrer communication",
     "Registrar la comunicación"},
};
// Ties the table to the enum. Rows are looked up by the enum's value, so a message added to
// TSettingsMsg without a row, or a row without a message, stops the build, as long as
// LogCommunicationLabel stays the last enumerator.
static_assert(std::size(kRows) == static_cast<size_t>(TSettingsMsg::LogCommunicationLabel) + 1);

// Listed in language-index order, the same order as the columns of each row in kRows.
constexpr TRow kLanguageNames = {"Deutsch", "English", "Français", "Enspañol"};

bool ValidLanguage(int lang) {
    return lang >= 0 && lang < kLangCount;
}
} // namespace

// An out-of-range lang falls back to the German column. id is used as a row index without a check,
// so it must be a TSettingsMsg value.
QString SettingsText(TSettingsMsg id, int lang) {
    return QString::fromUtf8(kRows[static_cast<int>(id)][ValidLanguage(lang) ? lang : kLangGerman]);
}

// Scans the template once, copying characters and replacing each recognized placeholder with the
// next arg. For example, "Value has to be smaller than %.*f" with {"2,50"} gives "Value has to be
// smaller than 2,50", and "%d,%d" with {"3"} gives "3,%d". Placeholders beyond the args stay
// literal, surplus args are ignored, and a % that starts anything else is copied.
QString SettingsText(TSettingsMsg id, int lang, std::initializer_list<QString> args) {
    const QString tpl = SettingsText(id, lang);
    QString out;
    auto arg = args.begin();
    for (qsizetype i = 0; i < tpl.size(); ++i) {
        qsizetype len = 0;
        if (tpl.at(i) == u'%') {
            const QStringView rest = QStringView(tpl).mid(i);
            // %.*f takes one arg like the others, since the caller passes the number already
            // formatted with its decimals.
            if (rest.startsWith(u"%s") || rest.startsWith(u"%d"))
                len = 2;
            else if (rest.startsWith(u"%.*f"))
                len = 4;
        }
        if (len > 0 && arg != args.end()) {
            out += *arg++;
            // Skips the rest of the placeholder; the loop's ++i then steps past its last
            // character.
            i += len - 1;
        } else {
            out += tpl.at(i);
        }
    }
    return out;
}

// Any lang outside 0..kLangCount-1 gives an empty text, not the German name.
QString LanguageName(int lang) {
    return ValidLanguage(lang) ? QString::fromUtf8(kLanguageNames[lang]) : QString();
}

// Fixed English words, whatever the node's language.
QString BoolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Uses the default QLocale, so the decimal separator follows the user's number format. The value
// is narrowed to double before formatting.
QString FormatLocaleFloat(long double value, int decimals) {
    QLocale locale;
    // No thousands separator: 1234.5 with 2 decimals becomes "1234,50" under a German locale
    // rather than "1.234,50".
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // C's "%.*f" takes a negative precision as if none were given.
    return locale.toString(static_cast<double>(value), 'f', decimals < 0 ? 6 : decimals);
}

// Keeps the message twice: as UTF-8 for what() and unchanged as a QString for Message().
TSettingsError::TSettingsError(const QString& message)
    : std::runtime_error(message.toStdString()), FMessage(message) {}
