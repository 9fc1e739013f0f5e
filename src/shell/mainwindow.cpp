/*
 * The main window holds an MDI area under a status panel, with menus, two tool bars, a status bar,
 * and a session that has this window as its host. Device windows come from factories registered
 * per client id: OpenWindow creates one, records it, registers it with the session and unregisters
 * it on destruction, or brings the existing one back. Settings are applied on the first show and
 * again after the settings editor saves. Closing stores the geometry and open flags, closes the
 * device windows, writes the configuration file unless it was refused, and stops the session.
 */
#include "mainwindow.h"

#include "codepage.h"
#include "commlog.h"
#include "deviceselect.h"
#include "language.h"
#include "messagesink.h"
#include "programicon.h"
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
#include "windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {
// A function-local static is built at its first use, so RegisterWindow works whatever order static
// objects are initialised in.
QMap<int, TForm1::TWindowFactory>& Factories() {
    static QMap<int, TForm1::TWindowFactory> factories;
    return factories;
}

// For example WinPos(3, "Open") gives "WinPos/Client_3/Open".
QString WinPos(int id, const char* item) {
    return QStringLiteral("WinPos/Client_%1/%2").arg(id).arg(QLatin1String(item));
}

// Breaks a long path into lines of at most width characters for a message box.
QString Wrapped(const QString& text, int width) {
    // Cuts at fixed positions, not at separators: a 100-character path with width 45 gives lines
    // of 45, 45 and 10 characters.
    QString out;
    for (qsizetype i = 0; i < text.size(); i += width) {
        if (i)
            out += QLatin1Char('\n');
        out += text.mid(i, width);
    }
    return out;
}
} // namespace

// A second factory for the same id replaces the first. Registration has to come before the main
// window is built: CreateMenus disables the action of every id that has no factory at that time,
// and only UpdateServiceMenus looks again, and only for the service ids.
void TForm1::RegisterWindow(int clientID, TWindowFactory factory) {
    Factories()[clientID] = std::move(factory);
}

TForm1::TForm1(const QStringList& args, QWidget* parent)
    : QMainWindow(parent), FSession(*this, ParseCommandLine(args).ServiceMode) {
    FContext = std::make_unique<TShellContext>(TShellContext{FSession.Settings(), FSession.Clients()});
    setWindowIcon(ProgramIcon());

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
    FStatus->StatusBarInit(TSession::kTickMs, statusBar());
    FSysMeld = new TfSysMeld(*FContext, this);
    FSink = std::make_unique<TMessageSink>(*FStatus, *FSysMeld);
    // The system messages window is built here rather than by a factory, and it is registered with
    // the session under its own client id; for that id OpenWindow only shows and raises it.
    FWindows[TfSysMeld::SysMeldClientID] = FSysMeld;
    FSession.SetClient(TfSysMeld::SysMeldClientID, FSysMeld);
    FDeviceSelect = new TfDeviceSelect(DefaultDeviceDiscovery(), this);
    FSettingsForm = new TFSettingsForm(FSession.Settings(), this);

    // The command line was already parsed once, for the session's service mode; this parse
    // supplies the configuration file name.
    const TCommandLine cmd = ParseCommandLine(args);
    CreateMenus();
    mnuService2->menuAction()->setVisible(ServiceMode());
    // The file used can differ from the one named with -C; FIniProblem records why and is reported
    // by the first ApplySettings, once the language is set.
    FIniFile = ChooseIniFile(cmd.ConfigFile, QDir::currentPath(), &FIniProblem);
    FNamedIniFile = cmd.ConfigFile;
    Settings().SetStr(QStringLiteral("General/IniFile"), FIniFile);

    // The status panel starts from the decoder's reset view before any reply has arrived.
    StatusViewChanged(FSession.Decoder().ResetStatusPanel());
    Retranslate();
    UpdateCaption();
    // Whoever switches the language (the settings, the settings editor on saving), every window follows.
    connect(&TLanguage::Instance(), &TLanguage::languageChanged, this, [this] {
        Retranslate();
        for (const auto& window : FWindows)
            if (window)
                window->SwitchLanguage();
    });
}

TForm1::~TForm1() {
    // Stopped first, so no session timer reaches a window while the windows go.
    FSession.Stop();
    // The device windows go while the session they are registered with still exists.
    for (int id = 0; id < ClientCount; ++id)
        FSession.SetClient(id, nullptr);
    delete centralWidget();
}

TOrvForm* TForm1::ClientWindow(int clientID) const {
    // Out-of-range ids give null instead of indexing past the table.
    if (clientID < 0 || clientID >= ClientCount)
        return nullptr;
    return FWindows[clientID].data();
}

// The caption is kept untranslated (N_ only marks it) and becomes the action's text in
// Retranslate; until then the action has no text.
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
    // Menu titles start empty as well; their menu actions are retranslated with the other
    // captions.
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

    // The tool bar's own captions differ from the menu's in their accelerators. The service group has a row
    // of its own: in one row the German captions need some 1300 pixels, more than a 1024-pixel screen has.
    FToolBar = addToolBar(QString());
    // addToolBarBreak puts the service tool bar on its own row below this one.
    FToolBar->setObjectName(QStringLiteral("ToolBar1"));
    addToolBarBreak();
    FServiceToolBar = addToolBar(QString());
    FServiceToolBar->setObjectName(QStringLiteral("ToolBar2"));
    for (QToolBar* bar : {FToolBar, FServiceToolBar}) {
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Neither bar can be moved, floated or hidden through its toggle action.
        bar->toggleViewAction()->setEnabled(false);
    }
    // Each button is a proxy that triggers the menu action and copies its enabled and visible
    // state on every change. The factory check at the end and UpdateServiceMenus therefore govern
    // the buttons too, which is why that check runs only after the proxies are connected.
    const auto tool = [&](QToolBar* bar, QAction* action, const char* caption) {
        auto* proxy = new QAction(this);
        connect(proxy, &QAction::triggered, action, &QAction::trigger);
        connect(action, &QAction::changed, proxy, [proxy, action] {
            proxy->setEnabled(action->isEnabled());
            proxy->setVisible(action->isVisible());
        });
        FCaptions.append({proxy, caption});
        bar->addAction(proxy);
    };
    tool(FToolBar, actSysmeld, N_("&Systemmeldungen"));
    FToolBar->addSeparator();
    tool(FToolBar, actGeraeteeinstell, N_("&Geräteeinstellungen"));
    tool(FToolBar, actMesswertanzeige, N_("Mess&wertanzeige"));
    tool(FToolBar, actFernsteuerung, N_("&Fernsteuerung"));
    tool(FToolBar, actMesswertdaten, N_("&Messwertverarbeitung"));
    FToolBar->addSeparator();
    tool(FToolBar, actBeenden, N_("&Beenden"));
    tool(FServiceToolBar, actJustage, N_("&Justagedaten"));
    tool(FServiceToolBar, actTextkonfig, N_("&Konfiguration über Textdateien"));
    tool(FServiceToolBar, actFWakutalisierung, N_("F&irmwareaktualisierung"));
    tool(FServiceToolBar, actFehlerspeicher, N_("F&ehlerspeicher"));

    connect(actSysmeld, &QAction::triggered, this, &TForm1::actSysmeldExecute);
    connect(actProgeinstell, &QAction::triggered, this, &TForm1::actProgeinstellExecute);
    connect(actDeviceSelect, &QAction::triggered, this, &TForm1::actDeviceSelectExecute);
    connect(actBeenden, &QAction::triggered, this, &QWidget::close);
    connect(actJustage, &QAction::triggered, this, &TForm1::actJustageExecute);
    connect(actHandbuch, &QAction::triggered, this, &TForm1::actHandbuchExecute);
    connect(actUeber, &QAction::triggered, this, &TForm1::actUeberExecute);
    const std::pair<QAction*, int> windows[] = {
        {actGeraeteeinstell, 1},  {actFernsteuerung, 2},   {actZaehler, 3},
        {actFWakutalisierung, 4}, {actTextkonfig, 6},      {actSpeichermon, 7},
        {actMesswertdaten, 9},    {actFehlerspeicher, 10}, {actMesswertanzeige, 11},
    };
    // The id is copied into the lambda, which opens the window of that client id.
    for (const auto& [action, id] : windows) {
        FWindowActions[id] = action;
        const int clientID = id;
        connect(action, &QAction::triggered, this, [this, clientID] { OpenWindow(clientID); });
    }
    // The adjustment data action joins the table for enabling and visibility but is not connected
    // to OpenWindow; its own handler asks for confirmation first outside service mode.
    FWindowActions[8] = actJustage;
    // Windows this build does not have yet stay visible but cannot be chosen.
    for (int id = 0; id < ClientCount; ++id)
        if (FWindowActions[id] && !Factories().contains(id))
            FWindowActions[id]->setEnabled(false);
}

void TForm1::Retranslate() {
    // Every entry in FCaptions is an action, since menus are stored by their menu action; each
    // caption is looked up in the current language at this call.
    for (const auto& [object, caption] : FCaptions) {
        if (auto* action = qobject_cast<QAction*>(object))
            action->setText(_(caption));
    }
    FToolBar->setWindowTitle(_("Werkzeugleiste"));
    FServiceToolBar->setWindowTitle(_("Werkzeugleiste"));
    FStatusPanel->Retranslate();
    FSession.Retranslate();
    UpdateCaption();
}

void TForm1::UpdateCaption() {
    // The serial number appears in the title only while online and known; otherwise the title is
    // just the program name.
    const QString serial = Status().SerialNumber();
    if (IsOnline() && !serial.isEmpty())
        setWindowTitle(serial + QStringLiteral(" - Ventrolab"));
    else
        setWindowTitle(QStringLiteral("Ventrolab"));
}

void TForm1::UpdateServiceMenus() {
    // Service modules show when the setting asks for them or in service mode. Ids 8, 4, 6 and 10
    // are adjustment data, firmware update, text configuration and error memory, and each one is
    // enabled only if a factory exists for it.
    const bool on = Settings().GetBool(QStringLiteral("General/ServiceModules")) || ServiceMode();
    mnuService->menuAction()->setVisible(on);
    mnuService->menuAction()->setEnabled(on);
    for (int id : {8, 4, 6, 10}) {
        FWindowActions[id]->setVisible(on);
        FWindowActions[id]->setEnabled(on && Factories().contains(id));
    }
    FServiceToolBar->setVisible(on);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Later show events, such as after minimising, change nothing; the session starts before the
    // first settings are applied.
    if (FFirstShown)
        return;
    FFirstShown = true;
    FSession.Start();
    ApplySettings(true);
}

void TForm1::ApplySettings(bool first, bool load) {
    // Timers stay paused while the settings change.
    FSession.PauseTimers();
    QString error;
    bool refused = false;
    // A missing file leaves the settings in memory as they are; a failed read is shown in red in
    // the message line.
    if (load && QFileInfo::exists(FIniFile) && !Settings().ReadFromFile(FIniFile, error, &refused))
        ShowMessageLine(FormatText(_("Konfiguration konnte nicht gelesen werden: %s"), {error}), Qt::red);
    // A file that is no configuration file is never overwritten, not even at exit.
    if (load)
        FIniRefused = refused;
    // The read may have stored another path under this key, so it is set back to the file in use.
    // Only a read updates FIniRefused, so applying the settings in memory keeps the earlier
    // verdict.
    Settings().SetStr(QStringLiteral("General/IniFile"), FIniFile);
    FConfirmExit = Settings().GetBool(QStringLiteral("General/ConfirmExit"));
    if (first)
        FDeviceSelect->SetUnknownSerNo(QStringLiteral("[QT552V3]"));
    UpdateServiceMenus();
    // Geometry and reopened windows are applied only the first time, so a later apply keeps the
    // user's layout; windows reopened here are retranslated by the language switch that follows.
    if (first) {
        RestoreGeometry();
        ReopenWindows();
    }
    // The switch retranslates this window and every device window (see the constructor).
    TLanguage::Instance().SwitchTo(
        TLanguage::LanguageNameForIndex(Settings().GetInt(QStringLiteral("General/ProgLang"))));
    FSession.ApplyConnectionSettings(first);
    // Said once the language is known: the file named with -C was not used.
    if (first && FIniProblem != TIniChoiceProblem::None)
        ShowMessageLine(IniChoiceProblemText(FIniProblem, FNamedIniFile, FIniFile), Qt::red);
}

// Without a screen, the window is placed as if on a 1024 × 768 screen.
void TForm1::RestoreGeometry() {
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const int titleBar = TitleBarAllowance(this);
    // Without a stored size the window takes most of the screen, not the size its contents ask for.
    const QRect r =
        RestoreMainGeometry(DefaultMainGeometry(screen, titleBar), Settings().GetInt(WinPos(0, "Height")),
                            Settings().GetInt(WinPos(0, "Width")), Settings().GetInt(WinPos(0, "Top")),
                            Settings().GetInt(WinPos(0, "Left")), screen);
    // The inner rectangle, as it is stored at exit; the title bar stays on a screen.
    setGeometry(KeepTitleBarOnScreen(r, AvailableScreens(), titleBar));
}

void TForm1::ReopenWindows() {
    // Every stored Open flag is read first, then each isOpen is cleared, so OpenWindow creates
    // each window anew instead of looking for an existing one.
    QList<int> reopen;
    for (int id = 0; id < ClientCount; ++id) {
        if (Settings().GetBool(WinPos(id, "Open")))
            reopen.append(id);
        RClient()[id].isOpen = false;
    }
    // The system messages window counts as open if it is already visible.
    if (FSysMeld->isVisible())
        RClient()[TfSysMeld::SysMeldClientID].isOpen = true;
    const bool serviceModules = Settings().GetBool(QStringLiteral("General/ServiceModules")) || ServiceMode();
    // Ordinary device windows always reopen, 4, 6 and 10 only with service modules, and 3, 7 and 8
    // only in service mode, so the adjustment window never reopens past its warning dialog.
    for (int id : {1, 2, 9, 11})
        if (reopen.contains(id))
            OpenWindow(id);
    if (serviceModules)
        for (int id : {4, 6, 10})
            if (reopen.contains(id))
                OpenWindow(id);
    if (ServiceMode())
        for (int id : {3, 7, 8})
            if (reopen.contains(id))
                OpenWindow(id);
}

void TForm1::OpenWindow(int clientID) {
    // Id 0 is the main window itself and is never opened as a child.
    if (clientID <= 0 || clientID >= ClientCount)
        return;
    if (clientID == TfSysMeld::SysMeldClientID) {
        FSysMeld->show();
        FSysMeld->raise();
        return;
    }
    TOrvForm* window = FWindows[clientID];
    // A window is created when its id is not flagged open or when no window is recorded for it;
    // without a factory nothing happens.
    if (!RClient()[clientID].isOpen || !window) {
        const auto factory = Factories().value(clientID);
        if (!factory)
            return;
        window = factory(*FContext, *this);
        FWindows[clientID] = window;
        FSession.SetClient(clientID, window);
        // The session must never call a window that is gone, whoever deleted it.
        TSessionClient* client = window;
        // The conversion to the session's interface happens while the window is whole, and the
        // handler only compares pointers, so a newer window registered under the same id is not
        // unregistered when the old one goes.
        connect(window, &QObject::destroyed, this, [this, clientID, client] {
            if (FSession.Client(clientID) == client)
                FSession.SetClient(clientID, nullptr);
        });
        QMdiSubWindow* sub = FMdiArea->addSubWindow(window);
        // Closing the frame deletes it together with the window, which fires the destroyed handler
        // above.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        // A new window learns the current online state at once.
        window->SetOnOffLine(IsOnline());
        FSession.WakePolling();
        return;
    }
    // An existing window is brought back through its MDI frame and restored first if it is
    // minimised.
    QWidget* frame = window->parentWidget() ? window->parentWidget() : window;
    if (frame->isMinimized())
        frame->showNormal();
    frame->show();
    frame->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
        FMdiArea->setActiveSubWindow(sub);
    FSession.WakePolling();
}

// A minimised MDI child is hidden by the toolkit but still open: it keeps its ticks and replies.
template <typename F> void TForm1::ForEachOpenWindow(F f) {
    // Both must hold: a recorded window that is not flagged open is skipped, and so is an open
    // flag with no window.
    for (int id = 0; id < ClientCount; ++id)
        if (TOrvForm* window = FWindows[id]; window && RClient()[id].isOpen)
            f(*window);
}

void TForm1::OnlineChanged(bool online) {
    FStatus->StatusSetOnline(online);
    UpdateCaption();
}

void TForm1::StatusViewChanged(const TStatusView& view) {
    FStatusPanel->Apply(view);
    if (view.RefreshCaption)
        UpdateCaption();
}

void TForm1::Tick() {
    FStatus->StatusTick();
}

void TForm1::TransmitActivity() {
    FStatus->StatusTxActivity();
}

bool TForm1::NeedsTicks() const {
    // Ticks are wanted only while the transmit panel shows activity.
    return FStatus->Panel(TStatusBar::PanelTransmit).State == spsActive;
}

void TForm1::ShowLogStatus(const QString& text) {
    FStatus->StatusShowText(text);
}

void TForm1::ShowMessageLine(const QString& text, const QColor& colour) {
    FSink->ShowMessageLine(text, colour);
}
void TForm1::ShowInfo(const QString& text) {
    FSink->ShowInfo(text);
}
void TForm1::ShowAlarmMessage(const QString& text, bool alarm) {
    FSink->ShowAlarmMessage(text, alarm);
}

int TForm1::Ask(const TQuestion& question) {
    // The question box is parented on the active window, a modal dialog for instance, so it stays
    // above it; with none active, the main window is used.
    return AskWithMessageBox(QApplication::activeWindow() ? QApplication::activeWindow() : this, question);
}

void TForm1::ShowPort(const QString& port) {
    FStatus->StatusShowPort(port);
}

void TForm1::PermissionProblem(const QString& port, const QString& advice) {
    // The advice already names the port; the system messages window is brought up so the red line
    // is seen.
    Q_UNUSED(port);
    ShowMessageLine(advice, Qt::red);
    FSysMeld->show();
    FSysMeld->raise();
}

void TForm1::actSysmeldExecute() {
    // A toggle: a shown, not minimised window is closed, otherwise it is restored, raised and
    // activated; either way the main window is activated afterwards.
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
    // A cancelled edit changes nothing; after a successful save, the file is read back and
    // applied.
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
    // The dialog looks for devices with the configured vendor and product ids; an empty port means
    // nothing was chosen.
    FDeviceSelect->GetDevice(Settings().GetInt(QStringLiteral("Connection/Main/USB_VID")),
                             Settings().GetInt(QStringLiteral("Connection/Main/USB_PID")), device);
    if (device.comPort.isEmpty())
        return;
    FSession.ChooseDevice(device);
}

void TForm1::actJustageExecute() {
    // Outside service mode, the warning dialog must be accepted before the adjustment window
    // opens.
    if (!ServiceMode()) {
        TfWarn warn(this);
        if (warn.exec() != QDialog::Accepted)
            return;
    }
    OpenWindow(8);
}

void TForm1::actHandbuchExecute() {
    // The file name is translated, so each language can have its own manual beside the program.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(_("Ventrolab_Handbuch.pdf"));
    if (QFileInfo::exists(path)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        return;
    }
    // The path is wrapped into lines of 45 characters so a long path does not widen the message
    // box.
    QMessageBox::critical(
        this, _("Fehler"),
        FormatText(_("Die Handbuchdatei \"%s\" wurde nicht gefunden."), {Wrapped(path, 45)}));
}

void TForm1::actUeberExecute() {
    // A dialog of its own: a message box sizes itself to its text and cut the caption.
    QDialog box(this);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setWindowTitle(_("Über Ventrolab"));
    auto* icon = new QLabel(&box);
    icon->setPixmap(windowIcon().pixmap(48, 48));
    auto* name = new QLabel(QStringLiteral("<b>Ventrolab</b>"), &box);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    name->setFont(big);
    auto* text = new QLabel(FormatText(_("Version %s"), {VersionText()}) + QLatin1Char('\n') +
                                _("Steuer- und Serviceprogramm für das Luftionen-Messgerät QT552V3"),
                            &box);
    text->setObjectName(QStringLiteral("lblAboutText"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &box);
    connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(12);
    row->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(&box);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // At least 420 pixels wide, and wider when the title needs it: 160 pixels beyond the title's
    // width.
    box.setMinimumWidth(std::max(420, box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160));
    box.exec();
}

bool TForm1::WriteSettings(QString& error) {
    return Settings().SaveToFile(FIniFile, error);
}

void TForm1::ReportWriteFailure(const QString& error, bool ask) {
    // With ask, the user gets a warning box; without it, as in an unattended close, the text goes
    // to the alarm line and to stderr, with its line breaks turned into spaces.
    const QString text = _("Konfiguration konnte nicht gespeichert werden.\r\nFehlermeldung:\r\n") + error;
    if (ask) {
        QMessageBox::warning(this, QStringLiteral("Ventrolab"), text);
        return;
    }
    ShowAlarmMessage(QString(text).replace(QLatin1String("\r\n"), QLatin1String(" ")), false);
    fprintf(stderr, "ventrolab: %s\n",
            qPrintable(QString(text).replace(QLatin1String("\r\n"), QLatin1String(" "))));
}

void TForm1::CloseWithoutConfirmation() {
    // Cleared so closeEvent asks nothing, and so a failed write at exit is not put to the user in
    // a box.
    FConfirmExit = false;
    FUnattendedClose = true;
    // Closing inside a modal question's event loop would free the window whose handler waits for the answer:
    // answer the questions (as cancelled) and close once their loops have returned.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        // Each pass closes the active modal widget and tries again from the event loop, until none
        // is left.
        QTimer::singleShot(0, this, &TForm1::CloseWithoutConfirmation);
        return;
    }
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The question runs its own event loop, in which another close may begin; FClosing is checked
    // again afterwards so that this event is then ignored.
    if (FConfirmExit && !FClosing) {
        const auto answer =
            QMessageBox::question(this, QStringLiteral("Ventrolab"), _("Programm wirklich beenden?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes || FClosing) {
            event->ignore();
            return;
        }
    }
    // A close that arrives after closing has begun is accepted without doing the work again.
    if (FClosing) {
        event->accept();
        return;
    }
    FClosing = true;
    FSession.PauseTimers();
    // A maximised, minimised or full-screen window stores its normal geometry, so the next start
    // restores the ordinary size.
    const QRect g = isMaximized() || isMinimized() || isFullScreen() ? normalGeometry() : geometry();
    Settings().SetInt(WinPos(0, "Height"), g.height());
    Settings().SetInt(WinPos(0, "Width"), g.width());
    Settings().SetInt(WinPos(0, "Top"), g.top());
    Settings().SetInt(WinPos(0, "Left"), g.left());
    // The open flags are stored before the child windows are closed below.
    for (int id = 0; id < ClientCount; ++id)
        Settings().SetBool(WinPos(id, "Open"), RClient()[id].isOpen);
    // An MDI child closes with its frame, as when the user closes it; a minimised one stores its geometry
    // too.
    ForEachOpenWindow([](TOrvForm& w) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget()))
            sub->close();
        else
            w.close();
    });
    QString error;
    // A file refused as not being a configuration file is never written; a failed write is
    // reported in a box only when the close was not unattended.
    if (!FIniRefused && !WriteSettings(error))
        ReportWriteFailure(error, !FUnattendedClose);
    // Stopped last, after the settings have been written.
    FSession.Stop();
    event->accept();
}
