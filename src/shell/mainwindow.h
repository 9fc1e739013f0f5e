// TForm1, the main window: menu, status panel, the device windows as MDI children, status polling,
// the connection supervisor and the routing of finished orders.
#pragma once

#include "clienttable.h"
#include "connectionsupervisor.h"
#include "devicelink.h"
#include "modulehost.h"
#include "orvform.h"
#include "statusdecoder.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <chrono>
#include <functional>
#include <memory>

class QAction;
class QMdiArea;
class QMenu;
class QToolBar;
class TCommLog;
class TMessageSink;
class TSettingsManager;
class TStatusBar;
class TStatusPanel;
class TfSysMeld;
class TfDeviceSelect;
class TFSettingsForm;

class TForm1 : public QMainWindow, public TModuleHost, private TSupervisorHost {
    Q_OBJECT
public:
    // Creates a device window of one client id; registered by the modules that provide one.
    using TWindowFactory = std::function<TOrvForm*(TShellContext& context, TForm1& main)>;

    // args: the command-line parameters without the program name.
    explicit TForm1(const QStringList& args, QWidget* parent = nullptr);
    ~TForm1() override;

    static void RegisterWindow(int clientID, TWindowFactory factory);

    // The one way to the instrument.
    void SendCommand(int sender, const QString& command, int tag) override;
    void SetOnOffline(bool online);
    void SuspendConnection();
    void ResumeConnection();
    // The device-state display shows state (the firmware update shows its own while it runs).
    void ShowDeviceState(int state);
    void ProcessFinishedOrder(const TOrder& order);
    void ShowDeviceDebugMsg(const QString& msg);

    // Message sink.
    void ShowMessageLine(const QString& text, const QColor& colour) override;
    void ShowInfo(const QString& text) override;
    void ShowAlarmMessage(const QString& text, bool alarm) override;
    // A modal message box over the active window.
    int Ask(const TQuestion& question) override;

    // Program-wide state device windows read.
    bool IsOnline() const override { return FOnline; }
    bool ServiceMode() const override { return FServiceMode; }
    bool TrafficSuspended() const override { return FLink.TrafficSuspended(); }
    QString VersionText() const override { return FVersionText; }
    QString IniFile() const { return FIniFile; }
    const TStatusDecoder& Status() const override { return FDecoder; }
    TSettingsManager& Settings() override { return *FSettings; }
    TClientTable& RClient() { return FClients; }
    TDeviceLink& Link() { return FLink; }
    TConnectionSupervisor& Supervisor() { return FSupervisor; }
    TStatusBar& StatusBarPanels() { return *FStatus; }
    TfSysMeld& SysMeld() { return *FSysMeld; }
    TfDeviceSelect& DeviceSelect() { return *FDeviceSelect; }
    TFSettingsForm& SettingsForm() { return *FSettingsForm; }
    TStatusPanel& StatusPanel() { return *FStatusPanel; }
    TOrvForm* ClientWindow(int clientID) const;

    // Opens a device window, or brings it to the front when it is open.
    void OpenWindow(int clientID);
    // Loads the settings from the configuration file (unless load is false) and applies them.
    void ApplySettings(bool first, bool load = true);
    // Closes without the confirmation question (session end, SIGTERM).
    void CloseWithoutConfirmation();
    bool WriteSettings(QString& error);

    QAction* actSysmeld;
    QAction* actProgeinstell;
    QAction* actDeviceSelect;
    QAction* actBeenden;
    QAction* actGeraeteeinstell;
    QAction* actMesswertanzeige;
    QAction* actFernsteuerung;
    QAction* actMesswertdaten;
    QAction* actJustage;
    QAction* actFWakutalisierung;
    QAction* actTextkonfig;
    QAction* actFehlerspeicher;
    QAction* actZaehler;
    QAction* actSpeichermon;
    QAction* actHandbuch;
    QAction* actUeber;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // TSupervisorHost
    bool Online() const override { return FOnline; }
    void GoOffline() override { SetOnOffline(false); }
    void ShowPort(const QString& port) override;
    void Info(const QString& text) override { ShowInfo(text); }
    void PermissionProblem(const QString& port, const QString& advice) override;

    void CreateMenus();
    QAction* NewAction(const char* caption, const QKeySequence& key = {});
    void Retranslate();
    void UpdateCaption();
    void UpdateServiceMenus();
    void ApplyStatusView(const TStatusView& view);
    void RestoreGeometry();
    void ReopenWindows();
    template <typename F> void ForEachVisibleWindow(F f);

    void Timer1Timer();
    void Timer2Timer();
    int NextTimer1Interval();
    void WakeTimer1();
    void ScheduleSupervisor(int ms);

    void actSysmeldExecute();
    void actProgeinstellExecute();
    void actDeviceSelectExecute();
    void actJustageExecute();
    void actHandbuchExecute();
    void actUeberExecute();

    std::unique_ptr<TSettingsManager> FSettings;
    TClientTable FClients{};
    std::unique_ptr<TShellContext> FContext;
    TDeviceLink FLink;
    TConnectionSupervisor FSupervisor;
    TStatusDecoder FDecoder;
    std::unique_ptr<TCommLog> FCommLog;
    std::unique_ptr<TMessageSink> FSink;
    TStatusBar* FStatus = nullptr;
    TStatusPanel* FStatusPanel = nullptr;
    TfSysMeld* FSysMeld = nullptr;
    TfDeviceSelect* FDeviceSelect = nullptr;
    TFSettingsForm* FSettingsForm = nullptr;
    QMdiArea* FMdiArea = nullptr;
    QToolBar* FToolBar = nullptr;
    QMenu* mnuService = nullptr;
    QMenu* mnuService2 = nullptr;
    QMenu* mnuFenster = nullptr;
    QAction* actOffeneFenster = nullptr;
    std::array<QPointer<TOrvForm>, ClientCount> FWindows;
    std::array<QAction*, ClientCount> FWindowActions{};
    QList<QPair<QObject*, const char*>> FCaptions; // menus and actions with their German msgid

    QTimer Timer1;
    QTimer Timer2;
    bool FOnline = false;
    bool FServiceMode = false;
    bool FFirstShown = false;
    bool FConfirmExit = true;
    bool FClosing = false;
    QString FIniFile;
    QString FVersionText;
    using TClock = std::chrono::steady_clock;
    TClock::time_point FNextSlow{};
    TClock::time_point FNextFast{};
};
