// The instrument chooser, driven as a user would: listing, selecting, double-clicking, cancelling.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "deviceselect.h"

namespace {
// A device directory with one file per instrument; the port must exist for the instrument to be present.
struct TDevices {
    // Dir is declared before Discovery and outlives it. The constructor points Discovery at the
    // directory once both exist.
    QTemporaryDir Dir;
    TDeviceDiscovery Discovery{QStringLiteral("/nonexistent-sysfs")};
    TDevices() { Discovery.SetDeviceDir(Dir.path()); }
    // The empty port file is created before the device file that names it. A failed QVERIFY here
    // only leaves Add, but it still marks the test as failed.
    void Add(const QString& file, const QString& serial) {
        const QString port = Dir.filePath(file + QStringLiteral(".port"));
        QFile p(port);
        QVERIFY(p.open(QIODevice::WriteOnly));
        QFile f(Dir.filePath(file + QStringLiteral(".device")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("vid=1155\npid=41657\nserial=%1\nport=%2\n").arg(serial, port).toUtf8());
    }
};

// Runs action on the dialog once it is shown modally.
void WhenShown(const std::function<void(TfDeviceSelect&)>& action) {
    // The timer is armed before GetDevice enters its modal loop, so it fires inside that loop. If
    // no TfDeviceSelect is modal by then, the action is skipped, and the variables the test checks
    // keep their starting values.
    QTimer::singleShot(50, [action] {
        if (auto* dlg = qobject_cast<TfDeviceSelect*>(QApplication::activeModalWidget()))
            action(*dlg);
    });
}
} // namespace

class TestDeviceSelect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The serials "6&1-1.2" and "20200000001A" are shown as the given unknown name. "20200000001a"
    // differs only in the case of its last letter and is shown as it is.
    void listText_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("text");
        QTest::newRow("serial") << "552V3-0417" << "552V3-0417 (/dev/ttyACM0)";
        QTest::newRow("instance name with &") << "6&1-1.2" << "[QT552V3] (/dev/ttyACM0)";
        QTest::newRow("placeholder suffix") << "20200000001A" << "[QT552V3] (/dev/ttyACM0)";
        QTest::newRow("suffix case matters") << "20200000001a" << "20200000001a (/dev/ttyACM0)";
    }
    void listText() {
        QFETCH(QString, serial);
        QFETCH(QString, text);
        TUSBDev d{1155, 41657, serial, QStringLiteral("/dev/ttyACM0")};
        QCOMPARE(DeviceListText(d, QStringLiteral("[QT552V3]")), text);
    }

    // With an empty directory, the list stays empty and Connect is disabled. The disabled click
    // must neither close the dialog nor fill the result, and Cancel must clear the comPort that
    // was preset to "old".
    void noInstrument() {
        TDevices devices;
        TfDeviceSelect dlg(devices.Discovery);
        bool connectEnabled = true;
        int rows = -1;
        WhenShown([&](TfDeviceSelect& d) {
            rows = d.lbDevices->count();
            connectEnabled = d.btnConnect->isEnabled();
            d.btnConnect->click(); // disabled: nothing happens
            d.btnCancel->click();
        });
        TUSBDev result;
        result.comPort = QStringLiteral("old");
        dlg.GetDevice(1155, 41657, result);
        QCOMPARE(rows, 0);
        QVERIFY(!connectEnabled);
        QVERIFY(result.comPort.isEmpty());
    }

    // Row 1 is file "b" only because files are listed in name order. The row shows the
    // unknown-serial name, but the result must carry the real serial and the port of "b".
    void serialLessInstrumentAndDoubleClick() {
        TDevices devices;
        devices.Add(QStringLiteral("a"), QStringLiteral("552V3-0001"));
        devices.Add(QStringLiteral("b"), QStringLiteral("6&1-1.4"));
        TfDeviceSelect dlg(devices.Discovery);
        dlg.SetUnknownSerNo(QStringLiteral("[QT552V3]"));
        QStringList texts;
        WhenShown([&](TfDeviceSelect& d) {
            for (int i = 0; i < d.lbDevices->count(); ++i)
                texts << d.lbDevices->item(i)->text();
            QListWidgetItem* item = d.lbDevices->item(1);
            const QRect r = d.lbDevices->visualItemRect(item);
            QTest::mouseClick(d.lbDevices->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(d.lbDevices->viewport(), Qt::LeftButton, {}, r.center());
        });
        TUSBDev result;
        dlg.GetDevice(1155, 41657, result);
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts.at(1).startsWith(QLatin1String("[QT552V3] (")));
        QCOMPARE(result.serialNo, QStringLiteral("6&1-1.4"));
        QVERIFY(result.comPort.endsWith(QLatin1String("b.port")));
    }

    // Selecting a row enables Connect, but Cancel still returns an empty port.
    void cancelWithSelection() {
        TDevices devices;
        devices.Add(QStringLiteral("a"), QStringLiteral("552V3-0001"));
        TfDeviceSelect dlg(devices.Discovery);
        bool enabledAfterSelect = false;
        WhenShown([&](TfDeviceSelect& d) {
            d.lbDevices->setCurrentRow(0);
            enabledAfterSelect = d.btnConnect->isEnabled();
            d.btnCancel->click();
        });
        TUSBDev result;
        dlg.GetDevice(1155, 41657, result);
        QVERIFY(enabledAfterSelect);
        QVERIFY(result.comPort.isEmpty());
    }

    // Return accepts the dialog through its default button, with row 1 ("b") selected.
    void connectWithSelection() {
        TDevices devices;
        devices.Add(QStringLiteral("a"), QStringLiteral("552V3-0001"));
        devices.Add(QStringLiteral("b"), QStringLiteral("552V3-0002"));
        TfDeviceSelect dlg(devices.Discovery);
        WhenShown([&](TfDeviceSelect& d) {
            d.lbDevices->setCurrentRow(1);
            QTest::keyClick(&d, Qt::Key_Return); // "Verbinden" is the default button
        });
        TUSBDev result;
        dlg.GetDevice(1155, 41657, result);
        QCOMPARE(result.serialNo, QStringLiteral("552V3-0002"));
    }
};

// QTEST_MAIN builds the QApplication that the widgets and the modal dialog need.
QTEST_MAIN(TestDeviceSelect)
#include "test_deviceselect.moc"
