// The program's own files beside the program (build folder) or in the installed data folder: which one wins,
// and the catalogue found in an installed tree.
#include "language.h"
#include "programfiles.h"
#include "translate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestProgramFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() {
        // catalogueOfAnInstalledProgram points the language at a temporary tree that is deleted
        // afterwards, so the test program's own folder is set up again here.
        TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
        TLanguage::Instance().SwitchTo(QStringLiteral("de_DE"));
    }

    void programFilePath_data() {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("expected");
        // Each row says which copies exist, beside the program in bin or in share/ventrolab, and
        // which path is expected, relative to the prefix.
        QTest::newRow("beside the program") << true << false << "bin/Ventrolab_Handbuch.pdf";
        QTest::newRow("installed") << false << true << "share/ventrolab/Ventrolab_Handbuch.pdf";
        QTest::newRow("both: the program's own folder wins") << true << true << "bin/Ventrolab_Handbuch.pdf";
        // If neither copy exists, a path is still returned: the one in bin.
        QTest::newRow("neither: where the program looked first")
            << false << false << "bin/Ventrolab_Handbuch.pdf";
    }
    void programFilePath() {
        QFETCH(bool, beside);
        QFETCH(bool, installed);
        QFETCH(QString, expected);
        QTemporaryDir prefix;
        const QDir root(prefix.path());
        // ProgramFilePath is given only the bin folder. The installed case still expects
        // <prefix>/share/ventrolab, so that folder is found from the parent of bin.
        QVERIFY(root.mkpath(QStringLiteral("bin")) && root.mkpath(QStringLiteral("share/ventrolab")));
        // Opening for writing creates an empty file. The file is closed when the QFile goes out of
        // scope.
        const auto touch = [&root](const QString& path) {
            QFile f(root.filePath(path));
            return f.open(QIODevice::WriteOnly);
        };
        if (beside)
            QVERIFY(touch(QStringLiteral("bin/Ventrolab_Handbuch.pdf")));
        if (installed)
            QVERIFY(touch(QStringLiteral("share/ventrolab/Ventrolab_Handbuch.pdf")));
        QCOMPARE(
            ProgramFilePath(root.filePath(QStringLiteral("bin")), QStringLiteral("Ventrolab_Handbuch.pdf")),
            root.filePath(expected));
    }

    // Installed as /usr/bin/ventrolab, the program has the system's /usr/bin/locale beside it.
    void systemProgramOfTheSameNameBesideTheProgram() {
        QTemporaryDir prefix;
        const QDir root(prefix.path());
        QVERIFY(root.mkpath(QStringLiteral("bin")) && root.mkpath(QStringLiteral("share/ventrolab/locale")));
        // bin/locale is a plain file standing in for the system program, while
        // share/ventrolab/locale is a folder. The expected path shows the folder is chosen over
        // the file.
        QFile program(root.filePath(QStringLiteral("bin/locale")));
        QVERIFY(program.open(QIODevice::WriteOnly));
        QCOMPARE(ProgramFilePath(root.filePath(QStringLiteral("bin")), QStringLiteral("locale")),
                 root.filePath(QStringLiteral("share/ventrolab/locale")));
    }

    // An installed program (<prefix>/bin, catalogues in <prefix>/share/ventrolab/locale) speaks English.
    void catalogueOfAnInstalledProgram() {
        QTemporaryDir prefix;
        const QDir root(prefix.path());
        const QString messages = QStringLiteral("share/ventrolab/locale/en_US/LC_MESSAGES");
        QVERIFY(root.mkpath(QStringLiteral("bin")) && root.mkpath(messages));
        // The English catalogue built beside the test is copied into the installed layout under
        // LC_MESSAGES as default.mo.
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/locale/en_US/LC_MESSAGES/default.mo",
                            root.filePath(messages + "/default.mo")));
        TLanguage::Instance().Setup(root.filePath(QStringLiteral("bin")));
        TLanguage::Instance().SwitchTo(QStringLiteral("en_US"));
        // "Ready" can only come from the copied catalogue, so this shows Setup found
        // share/ventrolab/locale from the bin folder.
        QCOMPARE(_("Bereitschaft"), QStringLiteral("Ready"));
    }
};

QTEST_GUILESS_MAIN(TestProgramFiles)
#include "test_programfiles.moc"
