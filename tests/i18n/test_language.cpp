// Switching the program language through the real gettext catalogue built beside the test program.
#include "language.h"
#include "translate.h"

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void textsFollowLanguage_data();
    void textsFollowLanguage();
    void localeFollowsLanguage();
    void qtButtonsGermanWhileGerman();
    void pluralFormsWithoutCatalogueEntry_data();
    void pluralFormsWithoutCatalogueEntry();
    void emptyTextStaysEmpty();
    void languageNameForIndex_data();
    void languageNameForIndex();
};

void TestLanguage::initTestCase() {
    // The catalogue used here is the one built beside the test program.
    TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
}

void TestLanguage::cleanup() {
    // German is restored after each test, because the tests start from German texts and must not
    // depend on the order they run in.
    TLanguage::Instance().SwitchTo(QStringLiteral("de_DE"));
}

void TestLanguage::textsFollowLanguage_data() {
    QTest::addColumn<QByteArray>("msgid");
    QTest::addColumn<QString>("english");
    QTest::newRow("plain") << QByteArray("Bereitschaft") << QStringLiteral("Ready");
    // The msgid is looked up as its UTF-8 bytes, and the German text is those bytes decoded.
    QTest::newRow("umlaut in msgid") << QByteArray("Motorstörung") << QStringLiteral("Motor fault");
    // A msgid without an entry comes back unchanged in English as well.
    QTest::newRow("not in catalogue") << QByteArray("Kein Eintrag") << QStringLiteral("Kein Eintrag");
}

void TestLanguage::textsFollowLanguage() {
    QFETCH(QByteArray, msgid);
    QFETCH(QString, english);
    TLanguage& language = TLanguage::Instance();
    QSignalSpy changed(&language, &TLanguage::languageChanged);
    // German is the source language, so the German text is the msgid itself.
    const QString german = QString::fromUtf8(msgid);

    QCOMPARE(_(msgid.constData()), german);
    language.SwitchTo(QStringLiteral("en_US"));
    QCOMPARE(language.Current(), QStringLiteral("en_US"));
    QCOMPARE(_(msgid.constData()), english);
    language.SwitchTo(QStringLiteral("de_DE"));
    QCOMPARE(_(msgid.constData()), german);
    // gettext caches translations; a second round trip shows the cache is flushed every time.
    language.SwitchTo(QStringLiteral("en_US"));
    QCOMPARE(_(msgid.constData()), english);
    // There are three switches (English, German, English), and each emits languageChanged once.
    QCOMPARE(changed.count(), 3);
}

void TestLanguage::localeFollowsLanguage() {
    TLanguage& language = TLanguage::Instance();
    // For 5 March 2024, the German short format is "05.03.24", and 1.5 is written with a decimal
    // comma.
    const QDate date(2024, 3, 5);
    language.SwitchTo(QStringLiteral("en_US"));
    QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
    QCOMPARE(QLocale().toString(1.5), QStringLiteral("1.5"));
    const QString englishDate = QLocale().toString(date, QLocale::ShortFormat);
    language.SwitchTo(QStringLiteral("de_DE"));
    QCOMPARE(QLocale().name(), QStringLiteral("de_DE"));
    // After a switch, the language's Locale equals the default QLocale, so widgets using the
    // default locale follow the language.
    QCOMPARE(language.Locale(), QLocale());
    QCOMPARE(QLocale().toString(1.5), QStringLiteral("1,5"));
    QCOMPARE(QLocale().toString(date, QLocale::ShortFormat), QStringLiteral("05.03.24"));
    QVERIFY(englishDate != QLocale().toString(date, QLocale::ShortFormat));
}

// Qt's own button texts follow the language too. The new text appears only after posted events are
// delivered, so the change reaches the existing button through a queued event.
void TestLanguage::qtButtonsGermanWhileGerman() {
    TLanguage& language = TLanguage::Instance();
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    language.SwitchTo(QStringLiteral("en_US"));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    language.SwitchTo(QStringLiteral("de_DE"));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
}

void TestLanguage::pluralFormsWithoutCatalogueEntry_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    // Neither language has an entry for these words. Both therefore get the German words: the
    // singular for 1, the plural for 0 and 2.
    for (const QString& language : {QStringLiteral("de_DE"), QStringLiteral("en_US")}) {
        QTest::addRow("%s 1", qPrintable(language)) << language << 1 << QStringLiteral("Datei");
        QTest::addRow("%s 0", qPrintable(language)) << language << 0 << QStringLiteral("Dateien");
        QTest::addRow("%s 2", qPrintable(language)) << language << 2 << QStringLiteral("Dateien");
    }
}

void TestLanguage::pluralFormsWithoutCatalogueEntry() {
    QFETCH(QString, language);
    QFETCH(int, count);
    QFETCH(QString, expected);
    TLanguage::Instance().SwitchTo(language);
    // ngettext_ takes an unsigned long count, so the int from the data column is converted.
    QCOMPARE(ngettext_("Datei", "Dateien", static_cast<unsigned long>(count)), expected);
}

void TestLanguage::emptyTextStaysEmpty() {
    // gettext would answer the catalogue header.
    TLanguage::Instance().SwitchTo(QStringLiteral("en_US"));
    QCOMPARE(_(""), QString());
}

void TestLanguage::languageNameForIndex_data() {
    QTest::addColumn<int>("progLang");
    QTest::addColumn<QString>("name");
    // Only index 1 selects English. Any other index, including 2 and -1, falls back to German.
    QTest::newRow("0") << 0 << QStringLiteral("de_DE");
    QTest::newRow("1") << 1 << QStringLiteral("en_US");
    QTest::newRow("2") << 2 << QStringLiteral("de_DE");
    QTest::newRow("-1") << -1 << QStringLiteral("de_DE");
}

void TestLanguage::languageNameForIndex() {
    QFETCH(int, progLang);
    QFETCH(QString, name);
    QCOMPARE(TLanguage::LanguageNameForIndex(progLang), name);
}

QTEST_MAIN(TestLanguage)
#include "test_language.moc"
