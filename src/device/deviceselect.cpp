/*
 * Shows the instruments found for one vendor and product id and lets the user pick one. GetDevice
 * scans, runs the dialog modally and copies the chosen entry back. The Connect button is enabled
 * only while a list item is selected, and a double-click on an item accepts the dialog through
 * that button.
 */
#include "deviceselect.h"

#include "translate.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

QString DeviceListText(const TUSBDev& device, const QString& unknownSerNo) {
    QString serial = device.serialNo;
    if (serial.endsWith(QLatin1String("00001A")) || serial.contains(QLatin1Char('&')))
        serial = unknownSerNo;
    return QStringLiteral("%1 (%2)").arg(serial, device.comPort);
}

TfDeviceSelect::TfDeviceSelect(TDeviceDiscovery& discovery, QWidget* parent)
    : QDialog(parent), FDiscovery(discovery) {
    setObjectName(QStringLiteral("fDeviceSelect"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    lblDevices = new QLabel;
    lbDevices = new QListWidget;
    lbDevices->setObjectName(QStringLiteral("lbDevices"));
    auto* buttons = new QDialogButtonBox;
    btnCancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    btnConnect = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    // Return always means "Verbinden", wherever the focus is.
    btnCancel->setAutoDefault(false);
    btnConnect->setDefault(true);
    btnConnect->setEnabled(false);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnConnect, &QPushButton::clicked, this, &QDialog::accept);
    connect(lbDevices, &QListWidget::itemSelectionChanged, this, &TfDeviceSelect::lbDevicesClick);
    connect(lbDevices, &QListWidget::itemDoubleClicked, this, &TfDeviceSelect::lbDevicesDblClick);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDevices);
    layout->addWidget(lbDevices);
    layout->addWidget(buttons);
    Retranslate();
}

void TfDeviceSelect::Retranslate() {
    setWindowTitle(_("Geräteauswahl"));
    lblDevices->setText(_("Erkannte Geräte:"));
    btnCancel->setText(_("Abbrechen"));
    btnConnect->setText(_("Verbinden"));
}

void TfDeviceSelect::GetDevice(int vid, int pid, TUSBDev& device) {
    // Cleared first, so a cancelled dialog, or one closed with nothing selected, leaves comPort
    // empty.
    device.comPort.clear();
    FDeviceList = FDiscovery.FindUsbSerialDevices(vid, pid);
    FillList();
    // The texts are set again before each showing.
    Retranslate();
    if (exec() == QDialog::Accepted) {
        const int row = lbDevices->currentRow();
        // The row is bounds-checked against the scanned list, and the current item must still be
        // selected, since a current row can remain after the selection is cleared.
        if (row >= 0 && row < FDeviceList.size() && lbDevices->currentItem()->isSelected())
            device = FDeviceList.at(row);
    }
}

void TfDeviceSelect::FillList() {
    lbDevices->clear();
    for (const TUSBDev& d : FDeviceList)
        lbDevices->addItem(DeviceListText(d, FUnknownSerNo));
    btnConnect->setEnabled(false);
}

void TfDeviceSelect::showEvent(QShowEvent* event) {
    // The list is refilled on every showing, which also disables Connect until the user selects
    // again.
    FillList();
    QDialog::showEvent(event);
    if (parentWidget()) {
        // Centred on the owner's top-level window once the base class has shown the dialog.
        const QRect owner = parentWidget()->window()->geometry();
        move(owner.center() - rect().center());
    }
}

void TfDeviceSelect::lbDevicesClick() { btnConnect->setEnabled(!lbDevices->selectedItems().isEmpty()); }

void TfDeviceSelect::lbDevicesDblClick() {
    // Re-checking first makes a double-click that leaves nothing selected do nothing.
    lbDevicesClick();
    if (btnConnect->isEnabled())
        btnConnect->click();
}
