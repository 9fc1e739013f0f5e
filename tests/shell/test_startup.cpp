// Command line, configuration file choice and the main window's stored-geometry limits.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "startup.h"

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("service");
        QTest::addColumn<QString>("config");
        QTest::newRow("none") << QStringList{} << false << "";
        QTest::newRow("-C joined") << QStringList{"-Cmy.ini"} << false << "my.ini";
        QTest::newRow("-C separate") << QStringList{"-C", "my.ini"} << false << "my.ini";
        QTest::newRow("-c joined") << QStringList{"-cmy.ini"} << false << "my.ini";
        QTest::newRow("-c separate") << QStringList{"-c", "my.ini"} << false << "my.ini";
        QTest::newRow("-C last") << QStringList{"-C"} << false << "";
        QTest::newRow("Service") << QStringList{"Service"} << true << "";
        QTest::newRow("service lower") << QStringList{"service"} << true << "";
        QTest::newRow("SERVICE and -C") << QStringList{"SERVICE", "-C", "a.ini"} << true << "a.ini";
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

    void iniChoice() {
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("my.ini"));
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString fallback = QDir(dir.path()).filePath(QStringLiteral("Ventrolab.ini"));
        QCOMPARE(ChooseIniFile(existing, dir.path()), existing);
        QCOMPARE(ChooseIniFile(dir.filePath(QStringLiteral("missing.ini")), dir.path()), fallback);
        QCOMPARE(ChooseIniFile(QString(), dir.path()), fallback);
        // Two characters are too short to be a file name.
        QDir::setCurrent(dir.path());
        QFile shortName(QStringLiteral("a1"));
        QVERIFY(shortName.open(QIODevice::WriteOnly));
        shortName.close();
        QCOMPARE(ChooseIniFile(QStringLiteral("a1"), dir.path()), fallback);
    }

    void geometry_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("left");
        QTest::addColumn<QRect>("expected");
        // Current window 600x400 at (10,20); screen 1000x800.
        QTest::newRow("all used") << 500 << 700 << 30 << 40 << QRect(40, 30, 700, 500);
        QTest::newRow("top -39 used") << 500 << 700 << -39 << -39 << QRect(-39, -39, 700, 500);
        QTest::newRow("top -40 centres") << 500 << 700 << -40 << -40 << QRect(150, 150, 700, 500);
        QTest::newRow("height 180 ignored") << 180 << 700 << 0 << 0 << QRect(0, 0, 700, 400);
        QTest::newRow("height 181 used") << 181 << 700 << 0 << 0 << QRect(0, 0, 700, 181);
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
        QCOMPARE(RestoreMainGeometry(current, height, width, top, left, QRect(0, 0, 1000, 800)), expected);
    }

    void versionText() {
        const QString v = ProgramVersionText();
        QCOMPARE(v.split(QLatin1Char('.')).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
