// TfDeviceSelect: the dialog in which the user chooses one of several attached instruments.
#pragma once

#include "discovery.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// The list entry of one instrument: "serial (port)", with unknownSerNo for a serial number that is none
// (an instance name containing "&", or one ending in "00001A").
QString DeviceListText(const TUSBDev& device, const QString& unknownSerNo);

class TfDeviceSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfDeviceSelect(TDeviceDiscovery& discovery, QWidget* parent = nullptr);

    // Lists the instruments with these ids and asks; device.comPort stays empty when nothing was chosen.
    void GetDevice(int vid, int pid, TUSBDev& device);

    void SetUnknownSerNo(const QString& text) { FUnknownSerNo = text; }
    QString UnknownSerNo() const { return FUnknownSerNo; }
    const TUSBDevArray& DeviceList() const { return FDeviceList; }

    QLabel* lblDevices;
    QListWidget* lbDevices;
    QPushButton* btnCancel;
    QPushButton* btnConnect;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillList();
    void lbDevicesClick();
    void lbDevicesDblClick();
    void Retranslate();

    TDeviceDiscovery& FDiscovery;
    TUSBDevArray FDeviceList;
    QString FUnknownSerNo = QStringLiteral("???");
};
