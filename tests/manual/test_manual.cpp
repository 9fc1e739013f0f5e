// The manuals cover the program: every window it has appears in both manuals under the caption the user sees,
// with a picture of each of its tab pages; every picture a manual shows was rendered and is in its PDF; the
// main window's "Benutzerhandbuch" opens the manual of the active language; every command of the
// command-line program is in both manuals.
#include "clioptions.h"
#include "discovery.h"
#include "language.h"
#include "mainwindow.h"
#include "manualwindows.h"
#include "registermodules.h"
#include "sysmeld.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
const QString SourceDir = QStringLiteral(VENTROLAB_MANUAL_SOURCE_DIR);
const QString BuildDir = QStringLiteral(VENTROLAB_MANUAL_BUILD_DIR);

struct TManual {
    QString Language; // "de", "en"
    QString Markdown;
    QString Pdf; // the file's name beside the program
};

TManual Manual(const QByteArray& language) {
    if (language == "de")
        return {QStringLiteral("de"), QStringLiteral("Ventrolab_Handbuch.md"),
                QStringLiteral("Ventrolab_Handbuch.pdf")};
    return {QStringLiteral("en"), QStringLiteral("Ventrolab_Manual.md"),
            QStringLiteral("Ventrolab_Manual.pdf")};
}

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The pictures a manual shows, as named in its text.
QStringList PicturesShown(const QString& markdown) {
    QStringList names;
    static const QRegularExpression image(QStringLiteral("!\\[[^\\]]*\\]\\(pictures/([^)\\s]+)\\.png\\)"));
    for (auto it = image.globalMatch(markdown); it.hasNext();)
        names << it.next().captured(1);
    names.removeDuplicates();
    return names;
}

// A rendered picture is more than an empty frame: a window with content has many colours.
bool LooksRendered(const QString& path) {
    const QImage image(path);
    if (image.width() < 100 || image.height() < 60)
        return false;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size() > 8;
}

// The caption of the dialog an action shows, as the user sees it.
QString ModalCaption(QAction* action) {
    QString caption;
    QTimer::singleShot(200, [&caption] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            caption = dialog->windowTitle();
            dialog->close();
        }
    });
    action->trigger();
    return caption;
}

// A program started offline in service mode, in the manual's language, with every window registered.
struct TProgram {
    QTemporaryDir Dir;
    std::unique_ptr<TForm1> Window;
    explicit TProgram(const QString& language) {
        const QString ini = ManualProgramFolder(Dir, language == QLatin1String("en"));
        if (ini.isEmpty())
            qFatal("cannot write the configuration file in %s", qPrintable(Dir.path()));
        Window = std::make_unique<TForm1>(QStringList{QStringLiteral("-C"), ini, QStringLiteral("Service")});
        Window->show();
        // Settings and language are applied at the first show.
        if (!QTest::qWaitForWindowExposed(Window.get()))
            qFatal("the main window was not shown");
    }
    ~TProgram() { Window->CloseWithoutConfirmation(); }
};
} // namespace

class TestManual : public QObject {
    Q_OBJECT
public:
    QUrl FOpened;

public Q_SLOTS:
    void OpenUrl(const QUrl& url) { FOpened = url; }

private Q_SLOTS:
    void initTestCase() {
        TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
        RegisterModuleWindows();
    }

    void everyWindowIsInTheManual_data() {
        QTest::addColumn<QByteArray>("language");
        QTest::newRow("German") << QByteArray("de");
        QTest::newRow("English") << QByteArray("en");
    }
    // Each window by the caption the user sees and by its pictures, one per tab page; the client ids that
    // have no window in the program yet are named, not failed.
    void everyWindowIsInTheManual() {
        QFETCH(QByteArray, language);
        const TManual manual = Manual(language);
        const QString text = ReadText(QDir(SourceDir).filePath(manual.Markdown));
        QVERIFY2(!text.isEmpty(), qPrintable(manual.Markdown));
        const QStringList shown = PicturesShown(text);
        TProgram p(manual.Language);
        TForm1& w = *p.Window;

        QMap<QString, QString> windows; // picture -> caption
        windows[QStringLiteral("main")] = QString();
        windows[PictureName(TfSysMeld::SysMeldClientID)] = w.SysMeld().windowTitle();
        windows[QStringLiteral("settings")] = ModalCaption(w.actProgeinstell);
        windows[QStringLiteral("deviceselect")] = ModalCaption(w.actDeviceSelect);
        QList<int> missing;
        for (const int id : ManualDeviceWindows()) {
            w.OpenWindow(id);
            TOrvForm* form = w.ClientWindow(id);
            if (!form) {
                missing << id;
                continue;
            }
            windows[PictureName(id)] = form->windowTitle();
            if (auto* tabs = form->findChild<QTabWidget*>())
                for (int i = 1; i < tabs->count(); ++i)
                    if (tabs->isTabVisible(i))
                        windows[PictureName(id, i)] =
                            form->windowTitle() + QStringLiteral(": ") + tabs->tabText(i);
        }
        if (!missing.isEmpty()) {
            QStringList ids;
            for (int id : missing)
                ids << QString::number(id);
            qInfo("client ids without a window in the program yet (no picture, no manual section needed): %s",
                  qPrintable(ids.join(QStringLiteral(", "))));
        }

        QStringList faults;
        for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
            const QString caption = QString(it.value()).remove(QLatin1Char('&'));
            const QString windowCaption = caption.section(QStringLiteral(": "), 0, 0);
            if (!windowCaption.isEmpty() && !text.contains(windowCaption))
                faults << QStringLiteral("caption \"%1\" not in the manual").arg(windowCaption);
            if (!shown.contains(it.key()))
                faults << QStringLiteral("no picture of %1 (%2.png)")
                              .arg(caption.isEmpty() ? it.key() : caption, it.key());
            const QString picture =
                QDir(BuildDir).filePath(manual.Language + "/pictures/" + it.key() + ".png");
            if (!LooksRendered(picture))
                faults << QStringLiteral("%1 was not rendered").arg(picture);
        }
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void everyPictureShownWasRenderedIntoThePdf_data() { everyWindowIsInTheManual_data(); }
    void everyPictureShownWasRenderedIntoThePdf() {
        QFETCH(QByteArray, language);
        const TManual manual = Manual(language);
        const QStringList shown = PicturesShown(ReadText(QDir(SourceDir).filePath(manual.Markdown)));
        QVERIFY(!shown.isEmpty());
        for (const QString& name : shown) {
            const QString picture = QDir(BuildDir).filePath(manual.Language + "/pictures/" + name + ".png");
            QVERIFY2(LooksRendered(picture), qPrintable(picture));
        }
        QFile pdf(QDir(QCoreApplication::applicationDirPath()).filePath(manual.Pdf));
        QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(pdf.fileName()));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        // Object dictionaries stay uncompressed: every picture is an image object there (a picture with an
        // alpha channel adds its mask).
        QVERIFY2(bytes.count("/Subtype /Image") >= shown.size(),
                 qPrintable(QStringLiteral("%1 images for %2 pictures")
                                .arg(bytes.count("/Subtype /Image"))
                                .arg(shown.size())));
    }

    void everyCommandLineCommandIsInTheManual_data() { everyWindowIsInTheManual_data(); }
    // The command-line program's commands as its usage names them, each in the manual's table as `command`.
    void everyCommandLineCommandIsInTheManual() {
        QFETCH(QByteArray, language);
        const QString text = ReadText(QDir(SourceDir).filePath(Manual(language).Markdown));
        const QString usage =
            CliUsage().section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
        static const QRegularExpression command(QStringLiteral("^  ([a-z]+)"),
                                                QRegularExpression::MultilineOption);
        QStringList missing;
        int commands = 0;
        for (auto it = command.globalMatch(usage); it.hasNext();) {
            const QString name = it.next().captured(1);
            ++commands;
            if (!text.contains(QStringLiteral("| `") + name))
                missing << name;
        }
        QVERIFY2(commands > 0, qPrintable(usage));
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    void helpMenuOpensTheManualOfTheLanguage_data() { everyWindowIsInTheManual_data(); }
    void helpMenuOpensTheManualOfTheLanguage() {
        QFETCH(QByteArray, language);
        const TManual manual = Manual(language);
        TProgram p(manual.Language);
        FOpened.clear();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "OpenUrl");
        p.Window->actHandbuch->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QVERIFY2(FOpened.isLocalFile(), qPrintable(FOpened.toString()));
        QCOMPARE(QFileInfo(FOpened.toLocalFile()).fileName(), manual.Pdf);
        QVERIFY(QFileInfo::exists(FOpened.toLocalFile()));
    }
};

QTEST_MAIN(TestManual)
#include "test_manual.moc"
