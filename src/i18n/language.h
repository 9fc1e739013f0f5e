// The program language: binds the gettext catalogues, switches between German and English at run time
// together with Qt's own texts and the number and date formats.
#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

class QTranslator;

class TLanguage : public QObject {
    Q_OBJECT
public:
    static TLanguage& Instance();

    // Binds the domain "default" to <programDir>/locale (or the installed one, see ProgramFilePath). Call once the Q(Core)Application exists,
    // because its construction resets the C library's locale categories.
    void Setup(const QString& programDir);

    // "de_DE" or "en_US" (anything else is taken as "de_DE"); emits languageChanged() after every switch.
    void SwitchTo(const QString& name);

    QString Current() const { return FCurrent; }
    // The locale of the program language; also QLocale's default after SwitchTo.
    QLocale Locale() const;

    // "General/ProgLang": 0 "de_DE", 1 "en_US", any other value "de_DE".
    static QString LanguageNameForIndex(int progLang);

Q_SIGNALS:
    void languageChanged();

private:
    TLanguage() = default;
    QString FCurrent = QStringLiteral("de_DE");
    QTranslator* FQtTranslator = nullptr;
    bool FQtTranslatorInstalled = false;
};
