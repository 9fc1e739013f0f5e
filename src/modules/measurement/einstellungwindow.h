// TfEinstellung, the device settings window ("Geräteeinstellungen", client id 1): system, communication and
// analog output settings of the instrument and its ten measuring presets; the logic is TDeviceSettings.
#pragma once

#include "devicesettings.h"
#include "orvform.h"

#include <QPointer>

#include <functional>

class QCheckBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TForm1;
class TSpinSelector;

class TfEinstellung : public TOrvForm, private TDeviceSettingsOwner {
    Q_OBJECT
public:
    TfEinstellung(TShellContext& context, TModuleHost& host, QWidget* parent = nullptr);

    // The status line, for the window and its core alike.
    using TOrvForm::ShowStatus;
    void ShowStatus(const QString& text, bool alarm) override { TOrvForm::ShowStatus(text, alarm); }
    void SetOnOffLine(bool online) override;
    void TimerEvent(int interval) override;
    void RXData(int status, int tag, const QString& data) override;
    void SwitchLanguage() override;

    TDeviceSettings& Core() { return FCore; }
    // The file dialog of export and import; tests answer it without a dialog. Arguments: save (export) or
    // open, title, folder, proposed name, filter; the chosen file or empty.
    using TFileChooser = std::function<QString(bool save, const QString& title, const QString& folder,
                                               const QString& name, const QString& filter)>;
    void SetFileChooser(TFileChooser chooser) { FChooseFile = std::move(chooser); }

    QTabWidget* pcSettings;
    QWidget *tsSystem, *tsKommunikation, *tsAnaOut, *tsPreset;
    TSpinSelector *tsDisplay, *tsSprache, *tsZeitformat, *tsDatumsformat, *tsTouchlautstaerke,
        *tsSignallautstaerke, *tsRS232Baud;
    QCheckBox *cbTonAlarm, *cbNetDHCP;
    QDateEdit* dtpIMDate;
    QTimeEdit* dtpIMTime;
    QPushButton *btnUhrRead, *btnUhrSet, *btnUhrSync, *btnManualLogInterval;
    QLineEdit *eManualLogInterval, *eNetIPAddress, *eNetPrefixLen, *eNetGateway, *eNetHostname, *eNetCommPort,
        *eNetCommPW, *eNetCommPWRepeat, *eFTPPW, *eFTPPWRepeat;
    QPushButton *btnNetSet, *btnNetHostname, *btnNetCommPortSet, *btnNetCommPWSet, *btnFTPPWSet;
    QLineEdit *eAnaOutBottomVoltage, *eAnaOutBottomCurrent, *eAnaOutBottomIons, *eAnaOutTopVoltage,
        *eAnaOutTopCurrent, *eAnaOutTopIons;
    QPushButton *btnAnaOutBottomSet, *btnAnaOutTopSet;
    QTreeWidget* lvPreset;
    QLineEdit *ePresNr, *ePresBez, *ePresMeasuringDur, *ePresPauseDur, *ePresLogInterval,
        *ePresZeroAdjInterval;
    QSpinBox* sePresCycleCount;
    QCheckBox *cbPresAutoOff, *cbPresLogPauses, *cbPresZeroAdjustPerCycle;
    QPushButton *btnPresSave, *btnExport, *btnImport, *btnAct, *btnClose;
    QStatusBar* stb1;

    // The preset entry the editor shows (ePresNr's tag), -1 for none.
    int SelectedPreset() const { return FSelected; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSystemTab();
    void BuildCommunicationTab();
    void BuildAnalogTab();
    void BuildPresetTab();
    // Sets a widget's text now and after every language switch.
    void Text(QWidget* widget, const char* msgid);
    QLineEdit* Edit(int maxLength);
    // A labelled line of a group's grid from column on: caption, field and an optional button.
    void Row(QGridLayout* grid, int row, const char* msgid, QWidget* field, QWidget* button = nullptr,
             int column = 0);
    void Retranslate();
    void ApplyLinkState();
    void ApplyView(const TDeviceSettingsView& view);
    void ClearPresets();
    void UpdatePresetRow(int number);
    void lvPresetSelectionChanged();
    void FillPresetEditor();
    // A field left with focus; false when its check failed and the focus goes back.
    bool CheckLeftField(QLineEdit* edit);
    void Refocus(QWidget* widget);
    void btnPresSaveClick();
    void btnExportClick();
    void btnImportClick();
    void btnAnaOutSetClick(int point);
    QString ChooseFile(bool save, const QString& title, const QString& folder, const QString& name,
                       const QString& filter);

    TModuleHost& FHost;
    TDeviceSettings FCore;
    TFileChooser FChooseFile;
    int FSelected = -1;
    QList<std::function<void()>> FTexts;
    QList<QLineEdit*> FCheckedEdits; // edits whose text is checked on leaving
};
