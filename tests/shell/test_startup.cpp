// Command line, configuration file choice and the main window's stored-geometry limits.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "language.h"
#include "startup.h"

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Loads the translations from the program folder. The texts compared in iniChoiceText are
    // German until the test switches language.
    void initTestCase() { TLanguage::Instance().Setup(QCoreApplication::applicationDirPath()); }
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("service");
        QTest::addColumn<QString>("config");
        QTest::newRow("none") << QStringList{} << false << "";
        QTest::newRow("-C joined") << QStringList{"-Cmy.ini"} << false << "my.ini";
        QTest::newRow("-C separate") << QStringList{"-C", "my.ini"} << false << "my.ini";
        QTest::newRow("-c joined") << QStringList{"-cmy.ini"} << false << "my.ini";
        QTest::newRow("-c separate") << QStringList{"-c", "my.ini"} << false << "my.ini";
        // -C as the last argument has no file name after it, so no configuration file is set.
        QTest::newRow("-C last") << QStringList{"-C"} << false << "";
        QTest::newRow("Service") << QStringList{"Service"} << true << "";
        // The Service word is matched without regard to case and can be combined with -C.
        QTest::newRow("service lower") << QStringList{"service"} << true << "";
        QTest::newRow("SERVICE and -C") << QStringList{"SERVICE", "-C", "a.ini"} << true << "a.ini";
        // The word must match as a whole; a longer word is not service mode.
        QTest::newRow("Services is not Service") << QStringList{"Services"} << false << "";
        // The consumed file name is not read again as an option, even when it contains "-c".
        QTest::newRow("path with -c") << QStringList{"-C", "/tmp/my-config.ini"} << false << "/tmp/my-config.ini";
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(bool, service);
        QFETCH(QString, config);
        const TCommandLine cmd = ParseCommandLine(args);
        QCOMPARE(cmd.ServiceMode, service);
        QCOMPARE(cmd.ConfigFile, config);
    }

    // Named files, relative names, folders and missing files in a folder of their own; the program's current
    // folder stays where it is, relative names count from the working folder given.
    void iniChoice_data() {
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("chosen"); // relative to the working folder, empty for the fallback
        QTest::addColumn<int>("problem");
        using P = TIniChoiceProblem;
        // An @ in a name is replaced by the temporary folder's path, which turns the row into an
        // absolute name.
        QTest::newRow("relative file gets its full path") << "my.ini"
                                                          << "my.ini" << int(P::None);
        QTest::newRow("relative path in a subfolder") << "sub/../my.ini"
                                                      << "my.ini" << int(P::None);
        QTest::newRow("absolute file") << "@/my.ini"
                                       << "my.ini" << int(P::None);
        // A folder, or a file that does not exist, falls back to Ventrolab.ini and reports why.
        QTest::newRow("folder is not a file") << "conf.d" << QString() << int(P::NotAFile);
        QTest::newRow("absolute folder") << "@/conf.d" << QString() << int(P::NotAFile);
        QTest::newRow("missing file") << "missing.ini" << QString() << int(P::Missing);
        // With no name, or a name of only two characters, the fallback is used without a problem.
        // This holds even though a file called a1 exists.
        QTest::newRow("none named") << QString() << QString() << int(P::None);
        QTest::newRow("two characters are no name") << "a1" << QString() << int(P::None);
    }
    void iniChoice() {
        QFETCH(QString, named);
        QFETCH(QString, chosen);
        QFETCH(int, problem);
        QTemporaryDir dir;
        const QDir work(dir.path());
        // Creates my.ini and a1 as empty files and the folders conf.d and sub, so each row finds
        // exactly what it names.
        for (const char* file : {"my.ini", "a1"}) {
            QFile f(work.filePath(QString::fromLatin1(file)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(work.mkpath(QStringLiteral("conf.d")));
        QVERIFY(work.mkpath(QStringLiteral("sub")));
        named.replace(QLatin1Char('@'), dir.path());
        // Preset to Missing, so that rows expecting None prove ChooseIniFile writes the value.
        TIniChoiceProblem found = TIniChoiceProblem::Missing;
        const QString result = ChooseIniFile(named, dir.path(), &found);
        // The result always lies in the working folder: either the chosen name or Ventrolab.ini.
        // For example, "sub/../my.ini" must come back as <dir>/my.ini, with the ".." resolved.
        QCOMPARE(result, work.filePath(chosen.isEmpty() ? QStringLiteral("Ventrolab.ini") : chosen));
        QVERIFY(QFileInfo(result).isAbsolute());
        QCOMPARE(int(found), problem);
        // Called a second time without the out-parameter, it must return the same path.
        QCOMPARE(ChooseIniFile(named, dir.path()), result); // the problem is optional
    }

    void iniChoiceText() {
        // None gives empty text, whatever names are passed.
        QCOMPARE(IniChoiceProblemText(TIniChoiceProblem::None, QStringLiteral("x"), QStringLiteral("y")),
                 QString());
        QCOMPARE(IniChoiceProblemText(TIniChoiceProblem::NotAFile, QStringLiteral("/etc"),
                                      QStringLiteral("/home/u/Ventrolab.ini")),
                 QString::fromUtf8("\"/etc\" ist keine Datei; als Konfigurationsdatei wird "
                                   "\"/home/u/Ventrolab.ini\" verwendet"));
        // Switches to English to check the translated text, then back to German for the rest of
        // the run.
        TLanguage::Instance().SwitchTo(QStringLiteral("en_US"));
        QCOMPARE(IniChoiceProblemText(TIniChoiceProblem::Missing, QStringLiteral("a.ini"),
                                      QStringLiteral("b.ini")),
                 QStringLiteral("The configuration file \"a.ini\" does not exist; using \"b.ini\""));
        TLanguage::Instance().SwitchTo(QStringLiteral("de_DE"));
    }

    void geometry_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("left");
        QTest::addColumn<QRect>("expected");
        // Current window 600x400 at (10,20); screen 1000x800.
        QTest::newRow("all used") << 500 << 700 << 30 << 40 << QRect(40, 30, 700, 500);
        // A top and left of -39 are still taken as stored.
        QTest::newRow("top -39 used") << 500 << 700 << -39 << -39 << QRect(-39, -39, 700, 500);
        // At -40 the window is centred on the screen with its stored size: (1000-700)/2 = 150 and
        // (800-500)/2 = 150.
        QTest::newRow("top -40 centres") << 500 << 700 << -40 << -40 << QRect(150, 150, 700, 500);
        // A height of 180 or less is ignored, and the current height of 400 is kept. At 181 the
        // stored height is used.
        QTest::newRow("height 180 ignored") << 180 << 700 << 0 << 0 << QRect(0, 0, 700, 400);
        QTest::newRow("height 181 used") << 181 << 700 << 0 << 0 << QRect(0, 0, 700, 181);
        // A width of 480 or less is ignored, and the current width of 600 is kept. At 481 the
        // stored width is used.
        QTest::newRow("width 480 ignored") << 500 << 480 << 0 << 0 << QRect(0, 0, 600, 500);
        QTest::newRow("width 481 used") << 500 << 481 << 0 << 0 << QRect(0, 0, 481, 500);
    }
    void geometry() {
        QFETCH(int, height);
        QFETCH(int, width);
        QFETCH(int, top);
        QFETCH(int, left);
        QFETCH(QRect, expected);
        const QRect current(10, 20, 600, 400);
        // RestoreMainGeometry takes height, width, top and left in that order, unlike the order
        // QRect uses.
        QCOMPARE(RestoreMainGeometry(current, height, width, top, left, QRect(0, 0, 1000, 800)), expected);
    }

    void versionText() {
        const QString v = ProgramVersionText();
        // The version text must have exactly three parts separated by dots.
        QCOMPARE(v.split(QLatin1Char('.')).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
