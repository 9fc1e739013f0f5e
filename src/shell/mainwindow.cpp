#include "mainwindow.h"

#include "codepage.h"
#include "commlog.h"
#include "deviceselect.h"
#include "language.h"
#include "messagesink.h"
#include "questionbox.h"
#include "settingscatalogue.h"
#include "settingsform.h"
#include "settingsmanager.h"
#include "startup.h"
#include "statusbar.h"
#include "statuspanel.h"
#include "sysmeld.h"
#include "textformat.h"
#include "translate.h"
#include "warnform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kTimer1Ms = 50;
constexpr auto kSlowPoll = std::chrono::seconds(6);
constexpr auto kFastPoll = std::chrono::seconds(1);
// A lost port and a failed order wake the supervisor at once; the presence re-check of a connected
// instrument needs no 5 ms rhythm on top of that.
constexpr int kWatchMs = 250;

QMap<int, TForm1::TWindowFactory>& Factories() {
    static QMap<int, TForm1::TWindowFactory> factories;
    return factories;
}

QString WinPos(int id, const char* item) {
    return QStringLiteral("WinPos/Client_%1/%2").arg(id).arg(QLatin1String(item));
}

// Breaks a long path into lines of at most width characters for a message box.
QString Wrapped(const QString& text, int width) {
    QString out;
    for (qsizetype i = 0; i < text.size(); i += width) {
        if (i)
            out += QLatin1Char('\n');
        out += text.mid(i, width);
    }
    return out;
}
} // namespace

void TForm1::RegisterWindow(int clientID, TWindowFactory factory) { Factories()[clientID] = std::move(factory); }

TForm1::TForm1(const QStringList& args, QWidget* parent)
    : QMainWindow(parent), FSettings(std::make_unique<TSettingsManager>()),
      FSupervisor(*this, FLink, DefaultDeviceDiscovery()) {
    BuildSettingsCatalogue(*FSettings);
    FContext = std::make_unique<TShellContext>(TShellContext{*FSettings, FClients});
    FCommLog = std::make_unique<TCommLog>(*FSettings);

    FMdiArea = new QMdiArea;
    FStatusPanel = new TStatusPanel;
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FStatusPanel);
    layout->addWidget(FMdiArea, 1);
    setCentralWidget(central);

    FStatus = new TStatusBar(this);
    FStatus->StatusBarInit(kTimer1Ms, statusBar());
    FSysMeld = new TfSysMeld(*FContext, this);
    FSink = std::make_unique<TMessageSink>(*FStatus, *FSysMeld);
    FWindows[TfSysMeld::SysMeldClientID] = FSysMeld;
    FDeviceSelect = new TfDeviceSelect(DefaultDeviceDiscovery(), this);
    FSettingsForm = new TFSettingsForm(*FSettings, this);

    Timer1.setInterval(kTimer1Ms);
    Timer2.setSingleShot(true);
    Timer2.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(&Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);

    FVersionText = ProgramVersionText();
    FCommLog->SetVersionText(FVersionText);
    FCommLog->SetStatusReceiver([this](const QString& text) { FStatus->StatusShowText(text); });
    FLink.SetLogger([this](const QString& sender, const QByteArray& data) {
        FCommLog->LogLine(sender, FromAnsi(data));
    });
    FLink.Port().SetTransmitIndicator([this] {
        FStatus->StatusTxActivity();
        WakeTimer1();
    });
    connect(&FLink.Port(), &TfRS232::portLost, this, [this] { ScheduleSupervisor(0); });
    FSupervisor.SetWatchInterval(kWatchMs);

    const TCommandLine cmd = ParseCommandLine(args);
    FServiceMode = cmd.ServiceMode;
    FDecoder.SetServiceMode(FServiceMode);
    CreateMenus();
    mnuService2->menuAction()->setVisible(FServiceMode);
    FIniFile = ChooseIniFile(cmd.ConfigFile, QDir::currentPath());
    FSettings->SetStr(QStringLiteral("General/IniFile"), FIniFile);

    ApplyStatusView(FDecoder.ResetStatusPanel());
    Retranslate();
    UpdateCaption();
}

TForm1::~TForm1() {
    Timer1.stop();
    Timer2.stop();
    FLink.Stop();
}

TOrvForm* TForm1::ClientWindow(int clientID) const {
    if (clientID < 0 || clientID >= ClientCount)
        return nullptr;
    return FWindows[clientID].data();
}

QAction* TForm1::NewAction(const char* caption, const QKeySequence& key) {
    auto* action = new QAction(this);
    action->setShortcut(key);
    FCaptions.append({action, caption});
    return action;
}

void TForm1::CreateMenus() {
    actSysmeld = NewAction(N_("&Systemmeldungen"), Qt::Key_F3);
    actProgeinstell = NewAction(N_("&Programmeinstellungen"));
    actDeviceSelect = NewAction(N_("&Gerät auswählen..."));
    actBeenden = NewAction(N_("&Beenden"));
    actGeraeteeinstell = NewAction(N_("&Geräteeinstellungen"), Qt::Key_F2);
    actMesswertanzeige = NewAction(N_("&Messwertanzeige"));
    actFernsteuerung = NewAction(N_("&Fernsteuerung"), Qt::Key_F4);
    actMesswertdaten = NewAction(N_("M&esswertverarbeitung"), Qt::Key_F6);
    actJustage = NewAction(N_("&Justagedaten"));
    actFWakutalisierung = NewAction(N_("&Firmwareaktualisierung"));
    actTextkonfig = NewAction(N_("&Konfiguration über Textdateien"));
    actFehlerspeicher = NewAction(N_("F&ehlerspeicher"));
    actZaehler = NewAction(N_("&Zählerstände"));
    actSpeichermon = NewAction(N_("&Speichermonitor"));
    actHandbuch = NewAction(N_("&Benutzerhandbuch"), Qt::Key_F1);
    actUeber = NewAction(N_("Üb&er Ventrolab"));

    QMenuBar* bar = menuBar();
    const auto menu = [&](const char* caption) {
        QMenu* m = bar->addMenu(QString());
        FCaptions.append({m->menuAction(), caption});
        return m;
    };
    QMenu* mnuDatei = menu(N_("&Datei"));
    mnuDatei->addAction(actSysmeld);
    mnuDatei->addSeparator();
    mnuDatei->addAction(actProgeinstell);
    mnuDatei->addAction(actDeviceSelect);
    mnuDatei->addSeparator();
    mnuDatei->addAction(actBeenden);
    QMenu* mnuModule = menu(N_("&Module"));
    mnuModule->addActions({actGeraeteeinstell, actMesswertanzeige, actFernsteuerung, actMesswertdaten});
    mnuService = menu(N_("&Service"));
    mnuService->addActions({actJustage, actFWakutalisierung, actTextkonfig, actFehlerspeicher});
    mnuService2 = menu(N_("S&ervice2"));
    mnuService2->addActions({actZaehler, actSpeichermon});
    QMenu* mnuInfo = menu(N_("&Info"));
    mnuInfo->addActions({actHandbuch, actUeber});
    mnuFenster = menu(N_("&Fenster"));
    actOffeneFenster = mnuFenster->addAction(QString());
    actOffeneFenster->setEnabled(false);
    FCaptions.append({actOffeneFenster, N_("&Offene Fenster")});

    // The tool bar's own captions differ from the menu's in their accelerators.
    FToolBar = addToolBar(QString());
    FToolBar->setObjectName(QStringLiteral("ToolBar1"));
    FToolBar->setMovable(false);
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto tool = [&](QAction* action, const char* caption) {
        auto* proxy = new QAction(this);
        connect(proxy, &QAction::triggered, action, &QAction::trigger);
        connect(action, &QAction::changed, proxy, [proxy, action] {
            proxy->setEnabled(action->isEnabled());
            proxy->setVisible(action->isVisible());
        });
        FCaptions.append({proxy, caption});
        FToolBar->addAction(proxy);
    };
    tool(actSysmeld, N_("&Systemmeldungen"));
    FToolBar->addSeparator();
    tool(actGeraeteeinstell, N_("&Geräteeinstellungen"));
    tool(actMesswertanzeige, N_("Mess&wertanzeige"));
    tool(actFernsteuerung, N_("&Fernsteuerung"));
    tool(actMesswertdaten, N_("&Messwertverarbeitung"));
    FToolBar->addSeparator();
    tool(actJustage, N_("&Justagedaten"));
    tool(actTextkonfig, N_("&Konfiguration über Textdateien"));
    tool(actFWakutalisierung, N_("F&irmwareaktualisierung"));
    tool(actFehlerspeicher, N_("F&ehlerspeicher"));
    FToolBar->addSeparator();
    tool(actBeenden, N_("&Beenden"));

    connect(actSysmeld, &QAction::triggered, this, &TForm1::actSysmeldExecute);
    connect(actProgeinstell, &QAction::triggered, this, &TForm1::actProgeinstellExecute);
    connect(actDeviceSelect, &QAction::triggered, this, &TForm1::actDeviceSelectExecute);
    connect(actBeenden, &QAction::triggered, this, &QWidget::close);
    connect(actJustage, &QAction::triggered, this, &TForm1::actJustageExecute);
    connect(actHandbuch, &QAction::triggered, this, &TForm1::actHandbuchExecute);
    connect(actUeber, &QAction::triggered, this, &TForm1::actUeberExecute);
    const std::pair<QAction*, int> windows[] = {
        {actGeraeteeinstell, 1}, {actFernsteuerung, 2}, {actZaehler, 3},        {actFWakutalisierung, 4},
        {actTextkonfig, 6},      {actSpeichermon, 7},   {actMesswertdaten, 9}, {actFehlerspeicher, 10},
        {actMesswertanzeige, 11},
    };
    for (const auto& [action, id] : windows) {
        FWindowActions[id] = action;
        const int clientID = id;
        connect(action, &QAction::triggered, this, [this, clientID] { OpenWindow(clientID); });
    }
    FWindowActions[8] = actJustage;
    // Windows this build does not have yet stay visible but cannot be chosen.
    for (int id = 0; id < ClientCount; ++id)
        if (FWindowActions[id] && !Factories().contains(id))
            FWindowActions[id]->setEnabled(false);
}

void TForm1::Retranslate() {
    for (const auto& [object, caption] : FCaptions) {
        if (auto* action = qobject_cast<QAction*>(object))
            action->setText(_(caption));
    }
    FToolBar->setWindowTitle(_("Werkzeugleiste"));
    FStatusPanel->Retranslate();
    ApplyStatusView(FDecoder.Retranslated());
    UpdateCaption();
}

void TForm1::UpdateCaption() {
    const QString serial = FDecoder.SerialNumber();
    if (FOnline && !serial.isEmpty())
        setWindowTitle(serial + QStringLiteral(" - Ventrolab"));
    else
        setWindowTitle(QStringLiteral("Ventrolab"));
}

void TForm1::UpdateServiceMenus() {
    const bool on = FSettings->GetBool(QStringLiteral("General/ServiceModules")) || FServiceMode;
    mnuService->menuAction()->setVisible(on);
    mnuService->menuAction()->setEnabled(on);
    for (int id : {8, 4, 6, 10}) {
        FWindowActions[id]->setVisible(on);
        FWindowActions[id]->setEnabled(on && Factories().contains(id));
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FFirstShown)
        return;
    FFirstShown = true;
    FLink.Start([this](const TOrder& order) { ProcessFinishedOrder(order); },
                [this](const QString& msg) { ShowDeviceDebugMsg(msg); });
    ApplySettings(true);
}

void TForm1::ApplySettings(bool first, bool load) {
    Timer1.stop();
    Timer2.stop();
    QString error;
    if (load && QFileInfo::exists(FIniFile) && !FSettings->ReadFromFile(FIniFile, error))
        ShowMessageLine(FormatText(_("Konfiguration konnte nicht gelesen werden: %s"), {error}), Qt::red);
    FSettings->SetStr(QStringLiteral("General/IniFile"), FIniFile);
    FConfirmExit = FSettings->GetBool(QStringLiteral("General/ConfirmExit"));
    const bool logging = FSettings->GetBool(QStringLiteral("General/Logging"));
    FLink.SetLogging(logging);
    FSupervisor.SetIds(FSettings->GetInt(QStringLiteral("Connection/Main/USB_VID")),
                       FSettings->GetInt(QStringLiteral("Connection/Main/USB_PID")));
    if (first) {
        FDeviceSelect->SetUnknownSerNo(QStringLiteral("[QT552V3]"));
        FSupervisor.ResetDevice();
    }
    UpdateServiceMenus();
    if (first) {
        RestoreGeometry();
        ReopenWindows();
    }
    TLanguage::Instance().SwitchTo(
        TLanguage::LanguageNameForIndex(FSettings->GetInt(QStringLiteral("General/ProgLang"))));
    Retranslate();
    for (const auto& window : FWindows)
        if (window)
            window->SwitchLanguage();
    SetOnOffline(false);
    ResumeConnection();
    Timer1.start();
}

void TForm1::RestoreGeometry() {
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect r = RestoreMainGeometry(geometry(), FSettings->GetInt(WinPos(0, "Height")),
                                        FSettings->GetInt(WinPos(0, "Width")), FSettings->GetInt(WinPos(0, "Top")),
                                        FSettings->GetInt(WinPos(0, "Left")), screen);
    resize(r.size());
    move(r.topLeft());
}

void TForm1::ReopenWindows() {
    QList<int> reopen;
    for (int id = 0; id < ClientCount; ++id) {
        if (FSettings->GetBool(WinPos(id, "Open")))
            reopen.append(id);
        FClients[id].isOpen = false;
    }
    if (FSysMeld->isVisible())
        FClients[TfSysMeld::SysMeldClientID].isOpen = true;
    const bool serviceModules = FSettings->GetBool(QStringLiteral("General/ServiceModules")) || FServiceMode;
    for (int id : {1, 2, 9, 11})
        if (reopen.contains(id))
            OpenWindow(id);
    if (serviceModules)
        for (int id : {4, 6, 10})
            if (reopen.contains(id))
                OpenWindow(id);
    if (FServiceMode)
        for (int id : {3, 7, 8})
            if (reopen.contains(id))
                OpenWindow(id);
}

void TForm1::OpenWindow(int clientID) {
    if (clientID <= 0 || clientID >= ClientCount)
        return;
    if (clientID == TfSysMeld::SysMeldClientID) {
        FSysMeld->show();
        FSysMeld->raise();
        return;
    }
    TOrvForm* window = FWindows[clientID];
    if (!FClients[clientID].isOpen || !window) {
        const auto factory = Factories().value(clientID);
        if (!factory)
            return;
        window = factory(*FContext, *this);
        FWindows[clientID] = window;
        QMdiSubWindow* sub = FMdiArea->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->SetOnOffLine(FOnline);
        WakeTimer1();
        return;
    }
    QWidget* frame = window->parentWidget() ? window->parentWidget() : window;
    if (frame->isMinimized())
        frame->showNormal();
    frame->show();
    frame->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
        FMdiArea->setActiveSubWindow(sub);
    WakeTimer1();
}

template <typename F> void TForm1::ForEachVisibleWindow(F f) {
    for (const auto& window : FWindows)
        if (window && window->isVisible())
            f(*window);
}

void TForm1::SendCommand(int sender, const QString& command, int tag) { FLink.SendCommand(sender, command, tag); }

void TForm1::SetOnOffline(bool online) {
    FOnline = online;
    FStatus->StatusSetOnline(online);
    if (online) {
        FDecoder.ForgetSerialNumber();
        SendCommand(0, QStringLiteral("GIN"), 0);
        FNextSlow = TClock::time_point{};
        WakeTimer1();
        TStatusView view;
        view.DevStatusShown = true;
        ApplyStatusView(view);
    } else {
        ApplyStatusView(FDecoder.ResetStatusPanel());
    }
    UpdateCaption();
    ForEachVisibleWindow([online](TOrvForm& w) { w.SetOnOffLine(online); });
}

void TForm1::SuspendConnection() {
    FLink.SetTrafficSuspended(true);
    FLink.ClearOrders();
    FSupervisor.Suspend();
    FStatus->StatusSetOnline(false);
}

void TForm1::ResumeConnection() {
    FSupervisor.Resume();
    FLink.SetTrafficSuspended(false);
    ScheduleSupervisor(0);
}

void TForm1::ShowDeviceState(int state) {
    ApplyStatusView(FDecoder.ShowDeviceState(state));
}

void TForm1::ApplyStatusView(const TStatusView& view) {
    FStatusPanel->Apply(view);
    if (!view.AlarmMessage.isEmpty())
        ShowAlarmMessage(view.AlarmMessage, true);
    if (!view.InfoMessage.isEmpty())
        ShowInfo(view.InfoMessage);
    if (view.GoOnline)
        SetOnOffline(true);
    if (view.RefreshCaption)
        UpdateCaption();
}

void TForm1::ProcessFinishedOrder(const TOrder& order) {
    if (order.Status != TOrder::stAnswered && order.Status != TOrder::stFailed)
        return;
    const QString text = FromAnsi(order.RXData);
    if (order.Sender == 0) {
        ApplyStatusView(FDecoder.DecodeStatusReply(order.Status, order.TXTag, text, FOnline));
    } else {
        if (TOrvForm* window = ClientWindow(order.Sender); window && window->isVisible())
            window->RXData(order.Status, order.TXTag, text);
        if (order.Status == TOrder::stAnswered &&
            (text.contains(QLatin1String("TIS")) || text.contains(QLatin1String("TAS")) ||
             text.contains(QLatin1String("TAH"))))
            ApplyStatusView(FDecoder.DecodeStatusReply(order.Status, order.TXTag, text, FOnline));
    }
    // The worker resets its error flag with the next order, which a window may have queued just now: decide
    // while the failed order is still the last one.
    if (order.Status == TOrder::stFailed && FOnline && FLink.ComError())
        SetOnOffline(false);
}

void TForm1::ShowDeviceDebugMsg(const QString& msg) {
    const QString text = msg.startsWith(QLatin1String("TIM")) ? msg.mid(4) : msg;
    ShowMessageLine(_("Gerät") + QStringLiteral(": ") + text, Qt::blue);
}

void TForm1::ShowMessageLine(const QString& text, const QColor& colour) { FSink->ShowMessageLine(text, colour); }
void TForm1::ShowInfo(const QString& text) { FSink->ShowInfo(text); }
void TForm1::ShowAlarmMessage(const QString& text, bool alarm) { FSink->ShowAlarmMessage(text, alarm); }

int TForm1::Ask(const TQuestion& question) {
    return AskWithMessageBox(QApplication::activeWindow() ? QApplication::activeWindow() : this, question);
}

void TForm1::ShowPort(const QString& port) { FStatus->StatusShowPort(port); }

void TForm1::PermissionProblem(const QString& port, const QString& advice) {
    Q_UNUSED(port);
    ShowMessageLine(advice, Qt::red);
    FSysMeld->show();
    FSysMeld->raise();
}

void TForm1::Timer1Timer() {
    Timer1.stop();
    FStatus->StatusTick();
    const auto now = TClock::now();
    if (FOnline && now >= FNextSlow) {
        for (const char* cmd : {"GIB", "GIE", "GIO"})
            SendCommand(0, QLatin1String(cmd), 0);
        FNextSlow = now + kSlowPoll;
    }
    if (now >= FNextFast) {
        if (FOnline) {
            SendCommand(0, QStringLiteral("GIS"), 0);
            SendCommand(0, QStringLiteral("GID"), 0);
        } else if (FLink.OrderCount() == 0 && !FLink.TrafficSuspended()) {
            SendCommand(0, QStringLiteral("GID"), 0);
        }
        FNextFast = now + kFastPoll;
    }
    ForEachVisibleWindow([](TOrvForm& w) { w.TimerEvent(kTimer1Ms); });
    if (!FClosing)
        Timer1.start(NextTimer1Interval());
}

// The 50 ms rhythm is needed only while a device window takes ticks or the transmit indicator is lit;
// otherwise the next poll deadline is the next thing to do, and an idle program stays asleep until then.
int TForm1::NextTimer1Interval() {
    bool busy = FStatus->Panel(TStatusBar::PanelTransmit).State == spsActive;
    ForEachVisibleWindow([&busy](TOrvForm&) { busy = true; });
    if (busy)
        return kTimer1Ms;
    auto next = FNextFast;
    if (FOnline)
        next = std::min(next, FNextSlow);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - TClock::now()).count() + 1;
    return static_cast<int>(std::clamp<qint64>(ms, kTimer1Ms, 1000));
}

void TForm1::WakeTimer1() {
    if (!FClosing && Timer1.isActive() && Timer1.remainingTime() > kTimer1Ms)
        Timer1.start(kTimer1Ms);
}

void TForm1::ScheduleSupervisor(int ms) {
    if (FClosing)
        return;
    if (ms < 0) {
        Timer2.stop();
        return;
    }
    if (Timer2.isActive() && Timer2.remainingTime() <= ms)
        return;
    Timer2.start(ms);
}

void TForm1::Timer2Timer() { ScheduleSupervisor(FSupervisor.Tick()); }

void TForm1::actSysmeldExecute() {
    if (FSysMeld->isVisible() && !FSysMeld->isMinimized()) {
        FSysMeld->close();
    } else {
        FSysMeld->showNormal();
        FSysMeld->raise();
        FSysMeld->activateWindow();
    }
    activateWindow();
}

void TForm1::actProgeinstellExecute() {
    if (!FSettingsForm->Execute())
        return;
    QString error;
    if (WriteSettings(error)) {
        ApplySettings(false);
        return;
    }
    // Reading the old file back would silently undo what the user just saved: apply what is in memory.
    QMessageBox::warning(this, QStringLiteral("Ventrolab"),
                         _("Konfiguration konnte nicht gespeichert werden.\r\nFehlermeldung:\r\n") + error);
    ApplySettings(false, false);
}

void TForm1::actDeviceSelectExecute() {
    TUSBDev device;
    FDeviceSelect->GetDevice(FSettings->GetInt(QStringLiteral("Connection/Main/USB_VID")),
                             FSettings->GetInt(QStringLiteral("Connection/Main/USB_PID")), device);
    if (device.comPort.isEmpty())
        return;
    SuspendConnection();
    SetOnOffline(false);
    ShowInfo(FormatText(_("Verbinde zu %s ..."), {device.comPort}));
    FSupervisor.Choose(device);
    ResumeConnection();
}

void TForm1::actJustageExecute() {
    if (!FServiceMode) {
        TfWarn warn(this);
        if (warn.exec() != QDialog::Accepted)
            return;
    }
    OpenWindow(8);
}

void TForm1::actHandbuchExecute() {
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(_("Ventrolab_Handbuch.pdf"));
    if (QFileInfo::exists(path)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        return;
    }
    QMessageBox::critical(this, _("Fehler"),
                          FormatText(_("Die Handbuchdatei \"%s\" wurde nicht gefunden."), {Wrapped(path, 45)}));
}

void TForm1::actUeberExecute() {
    QMessageBox box(this);
    box.setWindowTitle(_("Über Ventrolab"));
    box.setIconPixmap(windowIcon().pixmap(48, 48));
    box.setText(QStringLiteral("<b>Ventrolab</b>"));
    box.setInformativeText(FormatText(_("Version %s"), {FVersionText}) + QLatin1Char('\n') +
                           _("Steuer- und Serviceprogramm für das Luftionen-Messgerät QT552V3"));
    box.exec();
}

bool TForm1::WriteSettings(QString& error) { return FSettings->SaveToFile(FIniFile, error); }

void TForm1::CloseWithoutConfirmation() {
    FConfirmExit = false;
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (FConfirmExit && !FClosing) {
        const auto answer = QMessageBox::question(this, QStringLiteral("Ventrolab"), _("Programm wirklich beenden?"),
                                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    FClosing = true;
    Timer1.stop();
    Timer2.stop();
    const QRect g = geometry();
    FSettings->SetInt(WinPos(0, "Height"), g.height());
    FSettings->SetInt(WinPos(0, "Width"), g.width());
    FSettings->SetInt(WinPos(0, "Top"), g.top());
    FSettings->SetInt(WinPos(0, "Left"), g.left());
    for (int id = 0; id < ClientCount; ++id)
        FSettings->SetBool(WinPos(id, "Open"), FClients[id].isOpen);
    // An MDI child closes with its frame, as when the user closes it.
    ForEachVisibleWindow([](TOrvForm& w) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget()))
            sub->close();
        else
            w.close();
    });
    QString error;
    if (!WriteSettings(error))
        QMessageBox::warning(this, QStringLiteral("Ventrolab"),
                             _("Konfiguration konnte nicht gespeichert werden.\r\nFehlermeldung:\r\n") + error);
    FLink.Stop();
    FCommLog->LogClose();
    FLink.Port().PortOpen(QString());
    event->accept();
}
