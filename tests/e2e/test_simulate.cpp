// "ventrolab --simulate" as a user starts it: the simulated instrument lives exactly as long as the program,
// also when the program is killed without a chance to clean up.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
// The children of a process, from /proc.
QList<qint64> Children(qint64 pid) {
    QList<qint64> children;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + QStringLiteral("/children")));
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& child : file.readAll().split(' '))
                if (!child.trimmed().isEmpty())
                    children.append(child.trimmed().toLongLong());
    }
    return children;
}

QStringList CommandLine(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    QStringList args;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& arg : file.readAll().split('\0'))
            args.append(QString::fromLocal8Bit(arg));
    return args;
}

// Gone, or a zombie nobody has reaped yet: either way it runs no more.
bool Running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}
} // namespace

class TestSimulate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void simulatorEndsWithKilledProgram() {
        QTemporaryDir work;
        QProcess program;
        program.setWorkingDirectory(work.path());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ventrolab")),
            {QStringLiteral("--simulate"), QStringLiteral("-C"), work.filePath(QStringLiteral("v.ini"))});
        QVERIFY(program.waitForStarted());

        // The simulator is the program's child; its device folder is named on its command line.
        qint64 simulator = 0;
        QString deviceDir;
        QVERIFY(WaitFor(
            [&] {
                for (qint64 child : Children(program.processId())) {
                    const QStringList args = CommandLine(child);
                    const qsizetype at = args.indexOf(QStringLiteral("--device-dir"));
                    if (at >= 0 && at + 1 < args.size()) {
                        simulator = child;
                        deviceDir = args.at(at + 1);
                    }
                }
                return simulator != 0 &&
                       !QDir(deviceDir).entryList({QStringLiteral("*.device")}, QDir::Files).isEmpty();
            },
            30000));

        QCOMPARE(::kill(pid_t(program.processId()), SIGKILL), 0);
        QVERIFY(program.waitForFinished(5000));
        const bool ended = WaitFor([&] { return !Running(simulator); }, 2000);
        if (!ended) // an orphan would keep the test's output open
            ::kill(pid_t(simulator), SIGKILL);
        QVERIFY2(ended, "the simulator outlived the program");
        QVERIFY2(!QFileInfo::exists(deviceDir), qPrintable(deviceDir + QStringLiteral(" is left behind")));
    }
};

QTEST_GUILESS_MAIN(TestSimulate)
#include "test_simulate.moc"
