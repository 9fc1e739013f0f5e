// TForm1, the main window: menu, status panel and status bar, the device windows as MDI children; the session
// below it polls, supervises the connection and routes the finished orders.
#pragma once

#include "modulehost.h"
#include "orvform.h"
#include "session.h"
#include "startup.h"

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

class TForm1 : public QMainWindow, public TModuleHost, private TSessionView {
    Q_OBJECT
public:
    // Creates a device window of one client id; registered by the modules that provide one.
    using TWindowFactory = std::function<TOrvForm*(TShellContext& context, TForm1& main)>;

    // args: the command-line parameters without the program name.
    explicit TForm1(const QStringList& args, QWidget* parent = nullptr);
    ~TForm1() override;

    static void RegisterWindow(int clientID, TWindowFactory factory);

    // The one way to the instrument.
    void SendCommand(int sender, const QString& command, int tag) override {
        FSession.SendCommand(sender, command, tag);
    }
    void SetOnOffline(bool online) { FSession.SetOnOffline(online); }
    void SuspendConnection() { FSession.SuspendConnection(); }
    void ResumeConnection() { FSession.ResumeConnection(); }
    void ProcessFinishedOrder(const TOrder& order) { FSession.ProcessFinishedOrder(order); }
    void ShowDeviceDebugMsg(const QString& msg) { FSession.ShowDeviceDebugMsg(msg); }

    // Message sink.
    void ShowMessageLine(const QString& text, const QColor& colour) override;
    void ShowInfo(const QString& text) override;
    void ShowAlarmMessage(const QString& text, bool alarm) override;
    // A modal message box over the active window.
    int Ask(const TQuestion& question) override;

    // Program-wide state device windows read.
    bool IsOnline() const override { return FSession.IsOnline(); }
    bool ServiceMode() const override { return FSession.ServiceMode(); }
    bool TrafficSuspended() const override { return FSession.TrafficSuspended(); }
    QString VersionText() const override { return FSession.VersionText(); }
    QString IniFile() const { return FIniFile; }
    const TStatusDecoder& Status() const override { return FSession.Status(); }
    TSettingsManager& Settings() override { return FSession.Settings(); }
    TClientTable& RClient() { return FSession.Clients(); }
    TSession& Session() { return FSession; }
    TDeviceLink& Link() { return FSession.Link(); }
    TConnectionSupervisor& Supervisor() { return FSession.Supervisor(); }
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
    // Closes without the confirmation question and without any other question (session end, SIGTERM).
    // While a modal question is open it is closed first and the program closes once its loop has returned.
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
    // TSessionView
    void StatusViewChanged(const TStatusView& view) override;
    void OnlineChanged(bool online) override;
    void ShowPort(const QString& port) override;
    void PermissionProblem(const QString& port, const QString& advice) override;
    void Tick() override;
    void TransmitActivity() override;
    bool NeedsTicks() const override;
    void ShowLogStatus(const QString& text) override;

    void CreateMenus();
    QAction* NewAction(const char* caption, const QKeySequence& key = {});
    void Retranslate();
    void UpdateCaption();
    void UpdateServiceMenus();
    void RestoreGeometry();
    void ReopenWindows();
    template <typename F> void ForEachOpenWindow(F f);
    // Reports that the configuration could not be written: a box when the user closes, the messages and
    // stderr when nobody may be there to answer.
    void ReportWriteFailure(const QString& error, bool ask);

    void actSysmeldExecute();
    void actProgeinstellExecute();
    void actDeviceSelectExecute();
    void actJustageExecute();
    void actHandbuchExecute();
    void actUeberExecute();

    TSession FSession;
    std::unique_ptr<TShellContext> FContext;
    std::unique_ptr<TMessageSink> FSink;
    TStatusBar* FStatus = nullptr;
    TStatusPanel* FStatusPanel = nullptr;
    TfSysMeld* FSysMeld = nullptr;
    TfDeviceSelect* FDeviceSelect = nullptr;
    TFSettingsForm* FSettingsForm = nullptr;
    QMdiArea* FMdiArea = nullptr;
    QToolBar* FToolBar = nullptr;
    QToolBar* FServiceToolBar = nullptr;
    QMenu* mnuService = nullptr;
    QMenu* mnuService2 = nullptr;
    QMenu* mnuFenster = nullptr;
    QAction* actOffeneFenster = nullptr;
    std::array<QPointer<TOrvForm>, ClientCount> FWindows;
    std::array<QAction*, ClientCount> FWindowActions{};
    QList<QPair<QObject*, const char*>> FCaptions; // menus and actions with their German msgid

    bool FFirstShown = false;
    bool FConfirmExit = true;
    bool FUnattendedClose = false;
    bool FClosing = false;
    QString FIniFile;
    QString FNamedIniFile;
    TIniChoiceProblem FIniProblem = TIniChoiceProblem::None;
    bool FIniRefused = false; // the configuration file is no INI file: read nothing, write nothing
};
