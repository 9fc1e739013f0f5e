// The device window base: geometry memory, the client table's isOpen flag, freeing MDI children, status line.
#include <QTest>

#include "orvform.h"
#include "settingscatalogue.h"
#include "settingsmanager.h"

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// Exists only to give a form a client id, which is written into FClientID after the base
// constructor has run.
class TTestForm : public TOrvForm {
public:
    TTestForm(TShellContext& context, int clientId, QWidget* parent = nullptr) : TOrvForm(context, parent) {
        FClientID = clientId;
    }
};

// Reads the four integers kept under WinPos/Client_<id>/. For example, id 3 reads
// WinPos/Client_3/Left, Top, Width and Height.
QRect StoredGeometry(const TSettingsManager& settings, int id) {
    const QString group = QStringLiteral("WinPos/Client_%1/").arg(id);
    return {settings.GetInt(group + "Left"), settings.GetInt(group + "Top"), settings.GetInt(group + "Width"),
            settings.GetInt(group + "Height")};
}

// Writes the same four keys that StoredGeometry reads, so a test can decide where a form will
// open.
void StoreGeometry(TSettingsManager& settings, int id, const QRect& geometry) {
    const QString group = QStringLiteral("WinPos/Client_%1/").arg(id);
    settings.SetInt(group + "Left", geometry.left());
    settings.SetInt(group + "Top", geometry.top());
    settings.SetInt(group + "Width", geometry.width());
    settings.SetInt(group + "Height", geometry.height());
}

// Renders the widget into an image and scans it for a strongly red pixel (red above 200, green and
// blue below 80). It returns at the first hit and false if none is found.
bool HasRed(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                return true;
        }
    return false;
}

// Declaration order matters here: Context is initialised from Settings and Clients, so those two
// must be constructed first. The catalogue is built before any form reads the settings.
struct TFixture {
    TSettingsManager Settings;
    TClientTable Clients;
    TShellContext Context{Settings, Clients};
    TFixture() { BuildSettingsCatalogue(Settings); }
};

// How the window is placed, shown and closed.
enum TPlacement { TopLevel, MdiByForm, MdiByFrame };
} // namespace

class TestOrvForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void geometry_data() {
        QTest::addColumn<int>("placement");
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("expected");
        // A top-level window keeps its inner rectangle, and its frame (2 pixels on the offscreen platform) on
        // the 800x600 screen; a child window takes its place in the main window as stored.
        const QRect r(40, 30, 300, 200);
        QTest::newRow("top-level") << int(TopLevel) << r << r;
        // The stored place lies off the screen. The window is pulled back to the screen's corner
        // and keeps its stored size.
        QTest::newRow("top-level, off screen")
            << int(TopLevel) << QRect(-500, -40, 120, 60) << QRect(0, 2, 120, 60);
        QTest::newRow("MDI child shown and closed by itself") << int(MdiByForm) << r << r;
        QTest::newRow("MDI child shown and closed by its frame")
            << int(MdiByFrame) << QRect(5, 7, 250, 180) << QRect(5, 7, 250, 180);
        // Unlike a top-level window, an MDI child takes a negative stored position unchanged.
        QTest::newRow("MDI child, no limits")
            << int(MdiByForm) << QRect(-50, -20, 250, 180) << QRect(-50, -20, 250, 180);
    }
    void geometry() {
        QFETCH(int, placement);
        QFETCH(QRect, stored);
        QFETCH(QRect, expected);
        const int id = 3;
        TFixture f;
        StoreGeometry(f.Settings, id, stored);
        QMdiArea area;
        area.resize(900, 700);
        auto* form = new TTestForm(f.Context, id);
        // The QPointer becomes null once the form is deleted, which lets the test tell whether
        // closing destroyed the form or only hid it.
        QPointer<TOrvForm> alive(form);
        QWidget* frame = form;
        if (placement != TopLevel) {
            area.show();
            // addSubWindow wraps the form in a QMdiSubWindow. From here on, frame is that wrapper,
            // and its geometry is the one compared and stored.
            frame = area.addSubWindow(form);
        }

        // MdiByFrame shows the window through its sub-window, the other placements through the
        // form itself.
        if (placement == MdiByFrame)
            frame->show();
        else
            form->show();
        QCOMPARE(frame->geometry(), expected);
        QVERIFY(f.Clients[id].isOpen);
        // Client 4 was never opened, so only the shown form's entry may be flagged open.
        QVERIFY(!f.Clients[4].isOpen);

        const QRect moved(60, 50, 320, 230);
        // The new geometry goes onto the frame before closing. After the close, the stored values
        // must equal this rectangle.
        frame->setGeometry(moved);
        if (placement == MdiByFrame)
            frame->close();
        else
            form->close();
        QCOMPARE(StoredGeometry(f.Settings, id), moved);
        QVERIFY(!f.Clients[id].isOpen);

        // Runs pending deferred deletions, so that a closed MDI child's deletion becomes visible
        // through the QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (placement == TopLevel) {
            // A top-level window is only hidden; shown again it takes its stored place.
            QVERIFY(alive);
            QVERIFY(!form->isVisible());
            // Moves the form away first. If it then reappears at moved, that proves showing it
            // read the stored geometry again.
            form->move(0, 0);
            form->show();
            QCOMPARE(form->geometry(), moved);
            QVERIFY(f.Clients[id].isOpen);
            // The form survived its close, so it is deleted by hand.
            delete form;
        } else {
            // Closing an MDI child destroys it, and its sub-window leaves the area.
            QVERIFY(!alive);
            QVERIFY(area.subWindowList().isEmpty());
        }
    }

    // A window whose content scrolls has a tiny minimum: never sized by its user it opens at the size its
    // layout prefers, a size the user chose stays.
    void firstOpenAtPreferredSize_data() {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<bool>("preferred");
        QTest::newRow("catalogue default") << QSize(kDefaultWindowWidth, kDefaultWindowHeight) << true;
        QTest::newRow("chosen by the user") << QSize(420, 260) << false;
    }
    void firstOpenAtPreferredSize() {
        QFETCH(QSize, stored);
        QFETCH(bool, preferred);
        TFixture f;
        // Only the stored size varies between rows; the position stays at (20,20).
        StoreGeometry(f.Settings, 3, QRect(QPoint(20, 20), stored));
        TTestForm form(f.Context, 3);
        auto* layout = new QVBoxLayout(&form);
        auto* area = new QScrollArea;
        auto* page = new QWidget;
        // The scroll area's content asks for at least 500x350. The preferred row checks that the
        // form's size hint is at least that large.
        page->setMinimumSize(500, 350);
        area->setWidget(page);
        layout->addWidget(area);
        form.show();
        if (preferred) {
            // At the catalogue's default size, the form opens at its size hint instead of the
            // stored size.
            QCOMPARE(form.size(), form.sizeHint());
            QVERIFY(form.width() >= 500 && form.height() >= 350);
        } else {
            QCOMPARE(form.size(), stored);
        }
    }

    // Records every client's stored geometry first. After a form with id -1 is shown, resized and
    // closed, none of those values may change and no client may be flagged open.
    void withoutClientIdNothingIsRemembered() {
        TFixture f;
        QList<QRect> before;
        for (int id = 0; id < ClientCount; ++id)
            before << StoredGeometry(f.Settings, id);
        TTestForm form(f.Context, -1);
        form.resize(123, 77);
        form.show();
        // The size given before show is kept, because nothing stored is loaded over it.
        QCOMPARE(form.size(), QSize(123, 77));
        form.resize(150, 90);
        form.close();
        for (int id = 0; id < ClientCount; ++id) {
            QCOMPARE(StoredGeometry(f.Settings, id), before.at(id));
            QVERIFY(!f.Clients[id].isOpen);
        }
    }

    void doubleClickClearsAlarm_data() {
        QTest::addColumn<bool>("onBar");
        QTest::newRow("on the status line") << false;
        QTest::newRow("on the bar") << true;
    }
    void doubleClickClearsAlarm() {
        QFETCH(bool, onBar);
        TFixture f;
        TTestForm form(f.Context, 2);
        // The bar is placed in the form's layout before it is attached. After attaching, the test
        // expects a child widget named statusLine inside the bar.
        auto* bar = new QStatusBar(&form);
        (new QVBoxLayout(&form))->addWidget(bar);
        form.AttachStatusBar(bar);
        form.show();
        // Waits until the window is exposed, so that grab() renders real pixels.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* line = bar->findChild<QWidget*>(QStringLiteral("statusLine"));
        QVERIFY(line != nullptr);

        // The second argument marks the text as an alarm, so the status line must show red.
        form.ShowStatus(QStringLiteral("Eingabe ungültig"), true);
        QVERIFY(HasRed(line));
        // A double click on either the status line or the bar around it must clear both the text
        // and the alarm.
        QTest::mouseDClick(onBar ? static_cast<QWidget*>(bar) : line, Qt::LeftButton);
        QCOMPARE(form.StatusText(), QString());
        QVERIFY(!form.StatusAlarm());

        // Without the alarm argument the text is plain, so no red may appear.
        form.ShowStatus(QStringLiteral("Eingabe gespeichert"));
        QVERIFY(!HasRed(line));
    }
};

QTEST_MAIN(TestOrvForm)
#include "test_orvform.moc"
