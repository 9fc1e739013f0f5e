// The settings tree's fixed texts in four languages, the language names and the error it raises.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <stdexcept>

// Language indices of every four-entry text row.
inline constexpr int kLangGerman = 0;
inline constexpr int kLangEnglish = 1;
inline constexpr int kLangCount = 4;

enum class TSettingsMsg {
    DuplicateIdentifier,  // %s identifier, %s parent path
    NoSubnode,            // %s group path, %s searched path
    CannotReturnType,     // %s type word
    CannotSetType,        // %s type word
    IllegalPosition,      // %d x, %d y
    CannotAccess,         // %s leftover path
    TextTooLong,          // %d maxLength
    TooLarge,             // %d limit
    TooSmall,             // %d limit
    NotAnInteger,         // editor input
    TooLargeFloat,        // %.*f limit
    TooSmallFloat,        // %.*f limit
    NotAFloat,            // editor input and file entries
    CoordinateNotInteger, // %s "X" or "Y"
    TooManyParameters,
    PathTooLong,
    CoordinatesTwice,
    OutOfRange,
    OnlyYNegative,
    NoSuchX,            // %s type word, %d x
    CannotAccessAs,     // %s name, %s type word
    ComPortNotInteger,  // %s field label
    NotAValidSelection, // %s text
    FileMissing,
    DirectoryMissing,
    // Texts of the settings editor window.
    WindowCaption,
    SaveButton,
    CloseButton,
    SavedNotice,
    CloseQuestion,
    // Field labels of the serial-port editor panel.
    BaudRateLabel,
    TimeoutLabel,
    ReadIntervalLabel,
    LogCommunicationLabel,
};

// Texts that exist in German only.
inline constexpr const char* kMsgNoCaption = "Mindestens eine Beschreibung muss angegeben werden";
inline constexpr const char* kMsgNegativeLanguage = "Sprachindex muss >= 0 sein";
inline constexpr const char* kMsgElementCount = "Ungültige Anzahl an Elementen";

// Type words of the "cannot return/set a value of type" messages.
inline constexpr const char* kTypeBoolean = "Boolean";
inline constexpr const char* kTypeFloat = "Float";
inline constexpr const char* kTypeInteger = "Integer";
inline constexpr const char* kTypeString = "String";

// The row's text for lang; an index outside 0..3 gives the German text.
QString SettingsText(TSettingsMsg id, int lang);
// The row's text with its %s, %d and %.*f placeholders replaced in order by the already formatted args.
QString SettingsText(TSettingsMsg id, int lang, std::initializer_list<QString> args);

// "Deutsch", "English", "Français", "Enspañol"; empty outside 0..3.
QString LanguageName(int lang);

// "True" or "False", as Boolean values read as text.
QString BoolText(bool value);

// A float as "%.*f" in the user's number format (decimal separator of QLocale(), no grouping).
QString FormatLocaleFloat(long double value, int decimals);

// A programming error of settings access (unknown path, wrong type, duplicate node); the text is in the
// language of the node or owner that raised it.
class TSettingsError : public std::runtime_error {
public:
    explicit TSettingsError(const QString& message);
    QString Message() const { return FMessage; }

private:
    QString FMessage;
};
