// The installed program as a process: SIGTERM ends it in order even when nobody can answer a question.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Waits up to ms for pid to end; its exit status, or -1 when it is still running.
int WaitForExit(pid_t pid, int ms) {
    QElapsedTimer t;
    t.start();
    int status = 0;
    while (t.elapsed() < ms) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        QTest::qWait(50);
    }
    return -1;
}
} // namespace

class TestProgramExit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The configuration cannot be written (an ordinary user's program, a file of root's): the failure goes
    // to stderr and the messages instead of a box nobody answers, and the process ends.
    void sigtermWithUnwritableConfiguration() {
        if (geteuid() != 0)
            QSKIP("needs root to run the program as another user");
        QTemporaryDir dir;
        QVERIFY(chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString ini = dir.filePath(QStringLiteral("root.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[settings/General]\r\nConfirmExit=1\r\n");
        f.close();
        const QString devices = dir.filePath(QStringLiteral("devices"));
        QVERIFY(QDir().mkpath(devices));
        const QByteArray program = QFile::encodeName(QCoreApplication::applicationDirPath() + "/ventrolab");
        const QByteArray iniPath = QFile::encodeName(ini);
        const QByteArray errPath = QFile::encodeName(dir.filePath(QStringLiteral("stderr.txt")));
        const QByteArray deviceDir = "VENTROLAB_DEVICE_DIR=" + QFile::encodeName(devices);
        const QByteArray home = "HOME=" + QFile::encodeName(dir.path());

        const pid_t pid = fork();
        if (pid == 0) {
            const int err = open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (err < 0 || dup2(err, STDERR_FILENO) < 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(97);
            const char* env[] = {"QT_QPA_PLATFORM=offscreen",   deviceDir.constData(),  home.constData(),
                                 "ASAN_OPTIONS=detect_leaks=0", "XDG_RUNTIME_DIR=/tmp", nullptr};
            execle(program.constData(), program.constData(), "-C", iniPath.constData(), nullptr, env);
            _exit(98);
        }
        QVERIFY(pid > 0);
        QTest::qWait(3000); // started, window shown, settings read
        QCOMPARE(WaitForExit(pid, 0), -1);
        kill(pid, SIGTERM);
        const int status = WaitForExit(pid, 20000);
        if (status == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        QVERIFY2(status != -1, "still running 20 s after SIGTERM");
        QVERIFY(WIFEXITED(status));
        QFile errors(QString::fromLocal8Bit(errPath));
        QVERIFY(errors.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(errors.readAll());
        QVERIFY2(text.contains(QStringLiteral("Konfiguration konnte nicht gespeichert werden")),
                 qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestProgramExit)
#include "test_programexit.moc"
