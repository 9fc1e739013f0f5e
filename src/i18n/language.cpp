// The program language: gettext catalogue binding, run-time switching, Qt's translator and QLocale's default.
#include "language.h"

#include "programfiles.h"
#include "translate.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

#include <clocale>
#include <libintl.h>

// glibc's catalogue generation counter; raising it makes gettext drop the translations it has cached.
extern "C" int _nl_msg_cat_cntr;

namespace {
const QString German = QStringLiteral("de_DE");
const QString English = QStringLiteral("en_US");
} // namespace

TLanguage& TLanguage::Instance() {
    static TLanguage instance;
    return instance;
}

void TLanguage::Setup(const QString& programDir) {
    const QByteArray dir = QFile::encodeName(ProgramFilePath(programDir, QStringLiteral("locale")));
    bindtextdomain(TextDomain, dir.constData());
    bind_textdomain_codeset(TextDomain, "UTF-8");
    textdomain(TextDomain);
    // gettext ignores LANGUAGE while LC_MESSAGES is "C"; "C.UTF-8" keeps the untranslated texts but honours
    // it.
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    SwitchTo(FCurrent);
}

void TLanguage::SwitchTo(const QString& name) {
    FCurrent = name == English ? English : German;
    qputenv("LANGUAGE", FCurrent.toLatin1());
    ++_nl_msg_cat_cntr;

    const bool wantQtGerman = FCurrent == German && QCoreApplication::instance() != nullptr;
    if (wantQtGerman && !FQtTranslatorInstalled) {
        if (FQtTranslator == nullptr) {
            FQtTranslator = new QTranslator(this);
            if (!FQtTranslator->load(QStringLiteral("qtbase_de"),
                                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                qWarning(
                    "Qt's German translations (qtbase_de.qm) were not found; Qt's own texts stay English");
        }
        if (!FQtTranslator->isEmpty())
            FQtTranslatorInstalled = QCoreApplication::installTranslator(FQtTranslator);
    } else if (!wantQtGerman && FQtTranslatorInstalled) {
        QCoreApplication::removeTranslator(FQtTranslator);
        FQtTranslatorInstalled = false;
    }

    QLocale::setDefault(Locale());
    Q_EMIT languageChanged();
}

QLocale TLanguage::Locale() const {
    return QLocale(QString(FCurrent).replace(QLatin1Char('_'), QLatin1Char('-')));
}

QString TLanguage::LanguageNameForIndex(int progLang) {
    return progLang == 1 ? English : German;
}
