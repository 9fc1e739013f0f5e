// The device settings window: controls wired to TDeviceSettings.
#include "einstellungwindow.h"

#include "framing.h"
#include "presetfile.h"
#include "spinselector.h"
#include "translate.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Texts "0" to "last" inclusive, so Numbers(10) gives eleven items whose positions 0..10 equal
// their values.
QStringList Numbers(int last) {
    QStringList texts;
    for (int i = 0; i <= last; ++i)
        texts << QString::number(i);
    return texts;
}

// Translates at call time, so Retranslate calls it again to rebuild the selector texts after a
// language switch.
QStringList Translated(const char* const* msgids, int count) {
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << _(msgids[i]);
    return texts;
}

// A group box with a grid: label in column 0, controls right of it.
QGridLayout* Grid(QGroupBox* box) {
    // Column 3 takes all the spare width. Labels (0), fields (1) and buttons (2) therefore keep
    // their natural size at the left.
    auto* grid = new QGridLayout(box);
    grid->setColumnStretch(3, 1);
    return grid;
}
} // namespace

// The window passes itself as the owner, so the core's status texts land in this window's status
// line. The tabs are built before Retranslate so that every text closure exists when it runs. The
// event filter goes on only after all children exist; widgets created later get no Enter handling
// or leave check.
TfEinstellung::TfEinstellung(TShellContext& context, TModuleHost& host, QWidget* parent)
    : TOrvForm(context, parent), FHost(host), FCore(host, *this) {
    FClientID = TDeviceSettings::ClientID;
    setObjectName(QStringLiteral("fEinstellung"));
    // Each entry of FTexts re-applies one translated text; Retranslate runs them all again after a
    // language switch.
    FTexts << [this] { setWindowTitle(_("Geräteeinstellungen")); };

    auto* layout = new QVBoxLayout(this);
    pcSettings = new QTabWidget(this);
    layout->addWidget(pcSettings, 1);
    BuildSystemTab();
    BuildCommunicationTab();
    BuildAnalogTab();
    BuildPresetTab();

    auto* buttons = new QHBoxLayout;
    btnAct = new QPushButton(this);
    btnAct->setObjectName(QStringLiteral("btnAct"));
    Text(btnAct, N_("&Aktualisieren"));
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    Text(btnClose, N_("&Schließen"));
    buttons->addStretch(1);
    buttons->addWidget(btnAct);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    stb1 = new QStatusBar(this);
    stb1->setSizeGripEnabled(false);
    layout->addWidget(stb1);
    layout->setContentsMargins(6, 6, 6, 0);
    AttachStatusBar(stb1);

    // The refresh button triggers a full poll, including languages and presets, on the next timer
    // tick.
    connect(btnAct, &QPushButton::clicked, this, [this] { FCore.Restart(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    Retranslate();
    // Enter moves on to the next control from anywhere in the window.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // Runs last because it touches widgets of every tab.
    ApplyLinkState();
}

// Stores msgid itself, not a copy, so only static texts such as N_ literals may be passed. Widgets
// that are not buttons, labels or group boxes get no text.
void TfEinstellung::Text(QWidget* widget, const char* msgid) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        FTexts << [button, msgid] { button->setText(_(msgid)); };
    else if (auto* label = qobject_cast<QLabel*>(widget))
        FTexts << [label, msgid] { label->setText(_(msgid)); };
    else if (auto* box = qobject_cast<QGroupBox*>(widget))
        FTexts << [box, msgid] { box->setTitle(_(msgid)); };
}

// The label goes in the given column, the field right of it and the optional button right of that.
// Column 2 thus places a second label and field pair in columns 2 and 3.
void TfEinstellung::Row(QGridLayout* grid, int row, const char* msgid, QWidget* field, QWidget* button,
                        int column) {
    auto* label = new QLabel(this);
    Text(label, msgid);
    grid->addWidget(label, row, column);
    grid->addWidget(field, row, column + 1);
    if (button)
        grid->addWidget(button, row, column + 2);
}

// A maxLength of 0 or less leaves the QLineEdit default length.
QLineEdit* TfEinstellung::Edit(int maxLength) {
    auto* edit = new QLineEdit(this);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// The page widget gets its parent only when addTab takes it in. The controls are created with the
// window as parent, and the layouts move them into their group boxes.
void TfEinstellung::BuildSystemTab() {
    tsSystem = new QWidget;
    tsSystem->setObjectName(QStringLiteral("tsSystem"));
    auto* page = new QGridLayout(tsSystem);
    const auto selector = [this](const char* name, const QStringList& items) {
        auto* s = new TSpinSelector(items, this);
        s->setObjectName(QLatin1String(name));
        return s;
    };

    auto* display = new QGroupBox(this);
    Text(display, N_("Anzeige"));
    auto* g = Grid(display);
    tsDisplay = selector("tsDisplay", Numbers(10));
    // These two entries stand until a languages reply supplies the instrument's list through the
    // view.
    tsSprache = selector("tsSprache", {QStringLiteral("English"), QStringLiteral("Deutsch")});
    // Left empty here; Retranslate fills the time and date format selectors with translated texts.
    tsZeitformat = selector("tsZeitformat", {});
    tsDatumsformat = selector("tsDatumsformat", {});
    Row(g, 0, N_("Helligkeit"), tsDisplay);
    Row(g, 1, N_("Sprache"), tsSprache);
    Row(g, 2, N_("Zeitformat"), tsZeitformat);
    Row(g, 3, N_("Datumsformat"), tsDatumsformat);
    page->addWidget(display, 0, 0);

    auto* sounds = new QGroupBox(this);
    Text(sounds, N_("Töne"));
    g = Grid(sounds);
    tsTouchlautstaerke = selector("tsTouchlautstaerke", Numbers(10));
    tsSignallautstaerke = selector("tsSignallautstaerke", Numbers(10));
    cbTonAlarm = new QCheckBox(this);
    cbTonAlarm->setObjectName(QStringLiteral("cbTonAlarm"));
    Text(cbTonAlarm, N_("bei Alarm"));
    Row(g, 0, N_("Tastenton"), tsTouchlautstaerke);
    Row(g, 1, N_("Signallautstärke"), tsSignallautstaerke);
    Row(g, 2, N_("Signalton"), cbTonAlarm);
    page->addWidget(sounds, 0, 1);

    auto* clock = new QGroupBox(this);
    Text(clock, N_("Uhr des Geräts"));
    g = Grid(clock);
    dtpIMDate = new QDateEdit(this);
    dtpIMDate->setObjectName(QStringLiteral("dtpIMDate"));
    dtpIMDate->setCalendarPopup(true);
    dtpIMTime = new QTimeEdit(this);
    dtpIMTime->setObjectName(QStringLiteral("dtpIMTime"));
    dtpIMTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    btnUhrRead = new QPushButton(this);
    btnUhrSet = new QPushButton(this);
    btnUhrSync = new QPushButton(this);
    Text(btnUhrRead, N_("Lesen"));
    Text(btnUhrSet, N_("Setzen"));
    Text(btnUhrSync, N_("Auf Systemzeit stellen"));
    Row(g, 0, N_("Datum"), dtpIMDate);
    Row(g, 1, N_("Uhrzeit"), dtpIMTime);
    auto* clockButtons = new QHBoxLayout;
    clockButtons->addWidget(btnUhrRead);
    clockButtons->addWidget(btnUhrSet);
    clockButtons->addWidget(btnUhrSync);
    clockButtons->addStretch(1);
    g->addLayout(clockButtons, 2, 0, 1, 4);
    page->addWidget(clock, 1, 0);

    auto* logging = new QGroupBox(this);
    Text(logging, N_("Manuelles Loggen"));
    g = Grid(logging);
    eManualLogInterval = Edit(20);
    eManualLogInterval->setObjectName(QStringLiteral("eManualLogInterval"));
    btnManualLogInterval = new QPushButton(this);
    Text(btnManualLogInterval, N_("Setzen"));
    Row(g, 0, N_("Logintervall"), eManualLogInterval, btnManualLogInterval);
    page->addWidget(logging, 1, 1);
    page->setRowStretch(2, 1);
    // Only edits in FCheckedEdits are checked when the user leaves them.
    FCheckedEdits << eManualLogInterval;

    const auto btn = [](QPushButton* b, const char* name) { b->setObjectName(QLatin1String(name)); };
    btn(btnUhrRead, "btnUhrRead");
    btn(btnUhrSet, "btnUhrSet");
    btn(btnUhrSync, "btnUhrSync");
    btn(btnManualLogInterval, "btnManualLogInterval");

    connect(tsDisplay, &TSpinSelector::Changed, this, [this](int p) { FCore.SendBrightness(p); });
    connect(tsSprache, &TSpinSelector::Changed, this, [this](int p) { FCore.SendLanguage(p); });
    connect(tsZeitformat, &TSpinSelector::Changed, this, [this](int p) { FCore.SendTimeFormat(p); });
    connect(tsDatumsformat, &TSpinSelector::Changed, this, [this](int p) { FCore.SendDateFormat(p); });
    connect(tsTouchlautstaerke, &TSpinSelector::Changed, this, [this](int p) { FCore.SendTouchVolume(p); });
    connect(tsSignallautstaerke, &TSpinSelector::Changed, this, [this](int p) { FCore.SendSignalVolume(p); });
    // clicked, not toggled: only the user's click sends.
    connect(cbTonAlarm, &QCheckBox::clicked, this, [this](bool on) { FCore.SendAlarmTone(on); });
    connect(btnUhrRead, &QPushButton::clicked, this, [this] { FCore.ReadClock(); });
    // Sends what the two editors hold now, not the last values read from the instrument.
    connect(btnUhrSet, &QPushButton::clicked, this,
            [this] { FCore.SendClock(dtpIMDate->date(), dtpIMTime->time()); });
    connect(btnUhrSync, &QPushButton::clicked, this, [this] { FCore.SyncClock(); });
    connect(btnManualLogInterval, &QPushButton::clicked, this,
            [this] { FCore.SendLogInterval(eManualLogInterval->text()); });
    // Added without a title. Retranslate sets the titles by index 0..3, so the Build calls must
    // keep this tab order.
    pcSettings->addTab(tsSystem, QString());
}

void TfEinstellung::BuildCommunicationTab() {
    tsKommunikation = new QWidget;
    tsKommunikation->setObjectName(QStringLiteral("tsKommunikation"));
    auto* page = new QGridLayout(tsKommunikation);
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        Text(b, N_("Setzen"));
        return b;
    };
    const auto password = [this](const char* name) {
        // Limits typing to the instrument's password length.
        QLineEdit* e = Edit(TDeviceSettings::PasswordLength);
        e->setObjectName(QLatin1String(name));
        e->setEchoMode(QLineEdit::Password);
        return e;
    };

    auto* serial = new QGroupBox(this);
    Text(serial, N_("Serielle Schnittstelle (RS232)"));
    auto* g = Grid(serial);
    tsRS232Baud = new TSpinSelector(TDeviceSettings::BaudRates, this);
    tsRS232Baud->setObjectName(QStringLiteral("tsRS232Baud"));
    Row(g, 0, N_("Baudrate"), tsRS232Baud);
    page->addWidget(serial, 0, 0);

    auto* net = new QGroupBox(this);
    Text(net, N_("Netzwerk"));
    g = Grid(net);
    cbNetDHCP = new QCheckBox(this);
    cbNetDHCP->setObjectName(QStringLiteral("cbNetDHCP"));
    Text(cbNetDHCP, N_("DHCP verwenden"));
    eNetIPAddress = Edit(15);
    eNetIPAddress->setObjectName(QStringLiteral("eNetIPAddress"));
    eNetPrefixLen = Edit(2);
    eNetPrefixLen->setObjectName(QStringLiteral("eNetPrefixLen"));
    // Digits only; together with the two-character limit this allows at most "99" here. The prefix
    // range is left to the core's check.
    eNetPrefixLen->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    eNetGateway = Edit(15);
    eNetGateway->setObjectName(QStringLiteral("eNetGateway"));
    btnNetSet = button("btnNetSet");
    eNetHostname = Edit(TDeviceSettings::HostnameLength);
    eNetHostname->setObjectName(QStringLiteral("eNetHostname"));
    btnNetHostname = button("btnNetHostname");
    // Column 1 puts the checkbox under the fields, with no label to its left.
    g->addWidget(cbNetDHCP, 0, 1);
    Row(g, 1, N_("IP-Adresse"), eNetIPAddress);
    Row(g, 2, N_("Subnetzpräfixlänge"), eNetPrefixLen);
    Row(g, 3, N_("Gateway"), eNetGateway, btnNetSet);
    Row(g, 4, N_("Hostname"), eNetHostname, btnNetHostname);
    page->addWidget(net, 1, 0, 2, 1);

    auto* remote = new QGroupBox(this);
    Text(remote, N_("Fernsteuerung über Netzwerk"));
    g = Grid(remote);
    eNetCommPort = Edit(5);
    eNetCommPort->setObjectName(QStringLiteral("eNetCommPort"));
    btnNetCommPortSet = button("btnNetCommPortSet");
    eNetCommPW = password("eNetCommPW");
    eNetCommPWRepeat = password("eNetCommPWRepeat");
    btnNetCommPWSet = button("btnNetCommPWSet");
    Row(g, 0, N_("Port"), eNetCommPort, btnNetCommPortSet);
    Row(g, 1, N_("Neues Passwort"), eNetCommPW);
    Row(g, 2, N_("Passwort wiederholen"), eNetCommPWRepeat, btnNetCommPWSet);
    page->addWidget(remote, 0, 1, 2, 1);

    auto* files = new QGroupBox(this);
    Text(files, N_("Dateiserver"));
    g = Grid(files);
    eFTPPW = password("eFTPPW");
    eFTPPWRepeat = password("eFTPPWRepeat");
    btnFTPPWSet = button("btnFTPPWSet");
    Row(g, 0, N_("Neues Passwort"), eFTPPW);
    Row(g, 1, N_("Passwort wiederholen"), eFTPPWRepeat, btnFTPPWSet);
    page->addWidget(files, 2, 1);
    page->setRowStretch(3, 1);

    // The selector's position is ignored; the baud rate goes to the core as its text.
    connect(tsRS232Baud, &TSpinSelector::Changed, this, [this] { FCore.SendBaud(tsRS232Baud->Text()); });
    connect(btnNetSet, &QPushButton::clicked, this, [this] {
        FCore.SendNetwork(cbNetDHCP->isChecked(), eNetIPAddress->text(), eNetPrefixLen->text(),
                          eNetGateway->text());
    });
    connect(btnNetHostname, &QPushButton::clicked, this, [this] {
        // The focus moves back only when the send failed and an alarm is shown. A false result
        // with an empty status line leaves the focus where it is.
        if (!FCore.SendHostname(eNetHostname->text()) && !StatusText().isEmpty())
            eNetHostname->setFocus();
    });
    connect(btnNetCommPortSet, &QPushButton::clicked, this,
            [this] { FCore.SendCommPort(eNetCommPort->text()); });
    // A password sent is not kept in the window.
    connect(btnNetCommPWSet, &QPushButton::clicked, this, [this] {
        // The fields are cleared only on success. After a failed check both texts stay so they can
        // be corrected.
        if (FCore.SendCommPassword(eNetCommPW->text(), eNetCommPWRepeat->text())) {
            eNetCommPW->clear();
            eNetCommPWRepeat->clear();
        }
    });
    connect(btnFTPPWSet, &QPushButton::clicked, this, [this] {
        if (FCore.SendFtpPassword(eFTPPW->text(), eFTPPWRepeat->text())) {
            eFTPPW->clear();
            eFTPPWRepeat->clear();
        }
    });
    pcSettings->addTab(tsKommunikation, QString());
}

void TfEinstellung::BuildAnalogTab() {
    tsAnaOut = new QWidget;
    tsAnaOut->setObjectName(QStringLiteral("tsAnaOut"));
    auto* page = new QHBoxLayout(tsAnaOut);
    page->setAlignment(Qt::AlignTop);
    // Creates one box for an analog point and stores its widgets through the reference parameters
    // into the member pointers.
    const auto point = [this, page](const char* title, const char* prefix, QLineEdit*& voltage,
                                    QLineEdit*& current, QLineEdit*& ions, QPushButton*& set) {
        auto* box = new QGroupBox(this);
        Text(box, title);
        auto* g = Grid(box);
        const auto row = [this, g](int r, const char* caption, const char* unit, QLineEdit* edit) {
            auto* l = new QLabel(this);
            Text(l, caption);
            g->addWidget(l, r, 0);
            g->addWidget(edit, r, 1);
            // The unit label is never re-translated, since it goes through no Text call.
            g->addWidget(new QLabel(QString::fromUtf8(unit), this), r, 2);
        };
        const QRegularExpression digits(QStringLiteral("[0-9]*"));
        voltage = Edit(8);
        voltage->setObjectName(QLatin1String(prefix) + QStringLiteral("Voltage"));
        // Current shows "%.1f" (up to "20.0"), so it takes the decimal separator too.
        current = Edit(4);
        current->setObjectName(QLatin1String(prefix) + QStringLiteral("Current"));
        ions = Edit(5);
        ions->setObjectName(QLatin1String(prefix) + QStringLiteral("Ions"));
        ions->setValidator(new QRegularExpressionValidator(digits, ions));
        set = new QPushButton(this);
        // The button name comes from the edit prefix without its leading "e". For example,
        // "eAnaOutBottom" gives "btnAnaOutBottomSet".
        set->setObjectName(QStringLiteral("btn") + QLatin1String(prefix).mid(1) + QStringLiteral("Set"));
        Text(set, N_("Setzen"));
        row(0, N_("Spannung"), "V", voltage);
        row(1, N_("Strom"), "mA", current);
        row(2, N_("Ionenkonzentration"), "kIonen/cm³", ions);
        g->addWidget(set, 3, 1);
        page->addWidget(box);
        // All three fields are checked when left: voltage and current recompute each other, and
        // ions checks its range.
        FCheckedEdits << voltage << current << ions;
    };
    point(N_("Untere Grenze"), "eAnaOutBottom", eAnaOutBottomVoltage, eAnaOutBottomCurrent, eAnaOutBottomIons,
          btnAnaOutBottomSet);
    point(N_("Obere Grenze"), "eAnaOutTop", eAnaOutTopVoltage, eAnaOutTopCurrent, eAnaOutTopIons,
          btnAnaOutTopSet);
    // Point 0 is the lower limit and 1 the upper, the same numbering the view's Analog.Point uses.
    connect(btnAnaOutBottomSet, &QPushButton::clicked, this, [this] { btnAnaOutSetClick(0); });
    connect(btnAnaOutTopSet, &QPushButton::clicked, this, [this] { btnAnaOutSetClick(1); });
    pcSettings->addTab(tsAnaOut, QString());
}

void TfEinstellung::BuildPresetTab() {
    tsPreset = new QWidget;
    tsPreset->setObjectName(QStringLiteral("tsPreset"));
    auto* page = new QVBoxLayout(tsPreset);
    lvPreset = new QTreeWidget(this);
    lvPreset->setObjectName(QStringLiteral("lvPreset"));
    lvPreset->setRootIsDecorated(false);
    lvPreset->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvPreset->setSelectionMode(QAbstractItemView::SingleSelection);
    lvPreset->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The column count follows the title list. UpdatePresetRow writes the preset number in column
    // 0 and the row texts from column 1 on.
    lvPreset->setColumnCount(int(PresetColumnTitles().size()));
    lvPreset->header()->setStretchLastSection(false);
    page->addWidget(lvPreset, 1);

    auto* editor = new QGroupBox(this);
    Text(editor, N_("Voreinstellung bearbeiten"));
    auto* g = new QGridLayout(editor);
    const auto check = [this](const char* name, const char* msgid) {
        auto* c = new QCheckBox(this);
        c->setObjectName(QLatin1String(name));
        Text(c, msgid);
        return c;
    };
    // No length limit, and read-only: it only shows the selected preset's number.
    ePresNr = Edit(0);
    ePresNr->setObjectName(QStringLiteral("ePresNr"));
    ePresNr->setReadOnly(true);
    ePresBez = Edit(PresetNameLength);
    ePresBez->setObjectName(QStringLiteral("ePresBez"));
    // A typed ";" is swallowed: it separates the fields of the preset command.
    ePresBez->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^;]*")), ePresBez));
    sePresCycleCount = new QSpinBox(this);
    sePresCycleCount->setObjectName(QStringLiteral("sePresCycleCount"));
    sePresCycleCount->setRange(TPresetLimits::MinCycles, TPresetLimits::MaxCycles);
    ePresMeasuringDur = Edit(20);
    ePresMeasuringDur->setObjectName(QStringLiteral("ePresMeasuringDur"));
    ePresPauseDur = Edit(20);
    ePresPauseDur->setObjectName(QStringLiteral("ePresPauseDur"));
    ePresLogInterval = Edit(20);
    ePresLogInterval->setObjectName(QStringLiteral("ePresLogInterval"));
    ePresZeroAdjInterval = Edit(20);
    ePresZeroAdjInterval->setObjectName(QStringLiteral("ePresZeroAdjInterval"));
    cbPresAutoOff = check("cbPresAutoOff", N_("Autom. Abschalten"));
    cbPresLogPauses = check("cbPresLogPauses", N_("Pausen mitloggen"));
    cbPresZeroAdjustPerCycle = check("cbPresZeroAdjustPerCycle", N_("Einmal pro Zyklus"));
    Row(g, 0, N_("Nr."), ePresNr);
    // Column 2 puts this label and field in columns 2 and 3, beside the number.
    Row(g, 0, N_("Bezeichnung"), ePresBez, nullptr, 2);
    Row(g, 1, N_("Zyklen"), sePresCycleCount);
    g->addWidget(cbPresAutoOff, 1, 3);
    Row(g, 2, N_("Messdauer"), ePresMeasuringDur);
    Row(g, 2, N_("Pausendauer"), ePresPauseDur, nullptr, 2);
    Row(g, 3, N_("Logintervall"), ePresLogInterval);
    g->addWidget(cbPresLogPauses, 3, 3);
    Row(g, 4, N_("Nullabgleich alle"), ePresZeroAdjInterval);
    g->addWidget(cbPresZeroAdjustPerCycle, 4, 3);
    g->setColumnStretch(3, 1);
    page->addWidget(editor);
    FCheckedEdits << ePresMeasuringDur << ePresPauseDur << ePresLogInterval << ePresZeroAdjInterval;

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char* name, const char* msgid) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        Text(b, msgid);
        buttons->addWidget(b);
        return b;
    };
    btnPresSave = button("btnPresSave", N_("Speichern"));
    buttons->addStretch(1);
    btnExport = button("btnExport", N_("Export nach Datei"));
    btnImport = button("btnImport", N_("Import aus Datei"));
    page->addLayout(buttons);

    connect(lvPreset, &QTreeWidget::itemSelectionChanged, this, &TfEinstellung::lvPresetSelectionChanged);
    // Writes straight into the selected entry. FillPresetEditor blocks this signal while it loads
    // a preset, so showing values never writes them back.
    connect(sePresCycleCount, &QSpinBox::valueChanged, this,
            [this](int v) { FCore.SetPresetCycles(FSelected, v); });
    // clicked rather than toggled, so the setChecked calls in FillPresetEditor do not write into
    // the entry.
    connect(cbPresAutoOff, &QCheckBox::clicked, this,
            [this](bool on) { FCore.SetPresetFlag(FSelected, &TPreSet::autoPoweroff, on); });
    connect(cbPresLogPauses, &QCheckBox::clicked, this,
            [this](bool on) { FCore.SetPresetFlag(FSelected, &TPreSet::logPauses, on); });
    connect(cbPresZeroAdjustPerCycle, &QCheckBox::clicked, this,
            [this](bool on) { FCore.SetPresetFlag(FSelected, &TPreSet::zeroAdjustPerCycle, on); });
    connect(btnPresSave, &QPushButton::clicked, this, &TfEinstellung::btnPresSaveClick);
    connect(btnExport, &QPushButton::clicked, this, &TfEinstellung::btnExportClick);
    connect(btnImport, &QPushButton::clicked, this, &TfEinstellung::btnImportClick);
    pcSettings->addTab(tsPreset, QString());
    // Brings the editor fields into line with FSelected before the window is first shown.
    FillPresetEditor();
}

// Runs every stored text closure, then the texts kept outside FTexts: tab titles, format selectors
// and column titles. It also redraws the row of each loaded entry whose number is positive.
void TfEinstellung::Retranslate() {
    for (const auto& apply : FTexts)
        apply();
    pcSettings->setTabText(0, _("System"));
    pcSettings->setTabText(1, _("Kommunikation"));
    pcSettings->setTabText(2, _("Analogausgang"));
    pcSettings->setTabText(3, _("Sequenz-Voreinstellungen"));
    tsZeitformat->SetItems(Translated(TDeviceSettings::TimeFormats, 2));
    tsDatumsformat->SetItems(Translated(TDeviceSettings::DateFormats, 2));
    lvPreset->setHeaderLabels(PresetColumnTitles());
    for (const TPreSet& p : FCore.Presets())
        if (p.ilfdNr > 0)
            UpdatePresetRow(p.ilfdNr);
}

void TfEinstellung::SwitchLanguage() {
    TOrvForm::SwitchLanguage();
    Retranslate();
}

// Each showing starts over. The next tick polls everything, the preset list is emptied until the
// presets are read again, the System tab comes to the front, and the controls follow the host's
// link state.
void TfEinstellung::showEvent(QShowEvent* event) {
    TOrvForm::showEvent(event);
    FCore.Restart();
    ClearPresets();
    pcSettings->setCurrentWidget(tsSystem);
    SetOnOffLine(FHost.IsOnline());
}

// Regaining activation re-reads the link state, which may have changed while another window was
// active.
void TfEinstellung::changeEvent(QEvent* event) {
    TOrvForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        SetOnOffLine(FHost.IsOnline());
}

void TfEinstellung::SetOnOffLine(bool online) {
    FCore.SetOnOffLine(online);
    ApplyLinkState();
}

// Reads the link state from the host on each call. The analog set buttons are not in this list
// because that command is sent offline too. Save also needs a selected preset. Export stays
// possible offline while presets are loaded.
void TfEinstellung::ApplyLinkState() {
    const bool online = FHost.IsOnline();
    for (QWidget* w : std::initializer_list<QWidget*>{
             btnAct, tsSprache, tsZeitformat, tsDatumsformat, btnUhrRead, btnUhrSet, tsTouchlautstaerke,
             cbTonAlarm, tsSignallautstaerke, tsDisplay, btnUhrSync, btnManualLogInterval, btnNetSet,
             btnNetHostname, btnNetCommPortSet, btnNetCommPWSet, tsRS232Baud, btnImport, btnFTPPWSet})
        w->setEnabled(online);
    btnPresSave->setEnabled(online && FSelected >= 0);
    btnExport->setEnabled(online || !FCore.Presets().isEmpty());
}

// A true result means a full poll emptied the core's presets, so the list and the editor are
// emptied to match.
void TfEinstellung::TimerEvent(int) {
    if (FCore.TimerEvent())
        ClearPresets();
}

void TfEinstellung::RXData(int status, int tag, const QString& data) {
    ApplyView(FCore.RXData(status, tag, data));
}

// Only fields that the reply set are applied; every other control keeps its value.
void TfEinstellung::ApplyView(const TDeviceSettingsView& v) {
    if (v.Brightness)
        tsDisplay->SetPosition(*v.Brightness);
    if (v.Date)
        dtpIMDate->setDate(*v.Date);
    if (v.Time)
        dtpIMTime->setTime(*v.Time);
    if (v.TouchVolume)
        tsTouchlautstaerke->SetPosition(*v.TouchVolume);
    if (v.SignalVolume)
        tsSignallautstaerke->SetPosition(*v.SignalVolume);
    if (v.AlarmTone)
        cbTonAlarm->setChecked(*v.AlarmTone);
    if (v.DateFormat)
        tsDatumsformat->SetPosition(*v.DateFormat);
    if (v.LogInterval)
        eManualLogInterval->setText(*v.LogInterval);
    // Must come before the language position: the position is checked against the count of the
    // list just set.
    if (v.Languages)
        tsSprache->SetItems(*v.Languages);
    if (v.Language && *v.Language >= 0 && *v.Language < tsSprache->Count())
        tsSprache->SetPosition(*v.Language);
    if (v.TimeFormat)
        tsZeitformat->SetPosition(*v.TimeFormat);
    if (v.Baud)
        tsRS232Baud->SetText(*v.Baud);
    if (v.Dhcp)
        cbNetDHCP->setChecked(*v.Dhcp);
    if (v.IpAddress)
        eNetIPAddress->setText(*v.IpAddress);
    if (v.PrefixLength)
        eNetPrefixLen->setText(QString::number(*v.PrefixLength));
    if (v.Gateway)
        eNetGateway->setText(*v.Gateway);
    if (v.Hostname)
        eNetHostname->setText(*v.Hostname);
    if (v.Port)
        eNetCommPort->setText(QString::number(*v.Port));
    if (v.Analog) {
        // Point 0 fills the lower box, any other value the upper box.
        const bool lower = v.Analog->Point == 0;
        (lower ? eAnaOutBottomVoltage : eAnaOutTopVoltage)->setText(v.Analog->Voltage);
        (lower ? eAnaOutBottomIons : eAnaOutTopIons)->setText(QString::number(v.Analog->Ions));
        (lower ? eAnaOutBottomCurrent : eAnaOutTopCurrent)->setText(v.Analog->Current);
    }
    if (v.PresetNumber > 0)
        UpdatePresetRow(v.PresetNumber);
}

// Selection is cleared before the items, and FSelected set to -1 before the editor is refilled.
// This way the editor is emptied and disabled, and ApplyLinkState disables Save.
void TfEinstellung::ClearPresets() {
    lvPreset->clearSelection();
    lvPreset->clear();
    FSelected = -1;
    FillPresetEditor();
    for (int c = 0; c < lvPreset->columnCount(); ++c)
        lvPreset->resizeColumnToContents(c);
    ApplyLinkState();
}

// Takes a preset number 1..10 and does nothing for an entry the core has not loaded. An existing
// row is found by its caption; otherwise a new row is appended. Rows therefore stay in the order
// the replies first arrived, not sorted by number.
void TfEinstellung::UpdatePresetRow(int number) {
    const int index = number - 1;
    if (!FCore.HasPreset(index))
        return;
    const QString caption = QString::number(number);
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < lvPreset->topLevelItemCount() && !row; ++i)
        if (lvPreset->topLevelItem(i)->text(0) == caption)
            row = lvPreset->topLevelItem(i);
    if (!row) {
        row = new QTreeWidgetItem(lvPreset, QStringList(caption));
        row->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    }
    const QStringList cells = PresetRowTexts(FCore.Presets().at(index));
    for (int c = 0; c < cells.size(); ++c)
        row->setText(c + 1, cells.at(c));
    for (int c = 0; c < lvPreset->columnCount(); ++c)
        lvPreset->resizeColumnToContents(c);
    // A reply for the preset being edited reloads the editor, replacing any unsaved changes in its
    // fields.
    if (index == FSelected)
        FillPresetEditor();
    ApplyLinkState();
}

void TfEinstellung::lvPresetSelectionChanged() {
    const QList<QTreeWidgetItem*> rows = lvPreset->selectedItems();
    // The row's caption names its preset: rows follow the order the replies came in.
    FSelected = rows.isEmpty() ? -1 : rows.first()->text(0).toInt() - 1;
    // A caption that names no loaded entry leaves nothing selected.
    if (!FCore.HasPreset(FSelected))
        FSelected = -1;
    FillPresetEditor();
    ApplyLinkState();
}

// With no selection every field is emptied and disabled. Otherwise the fields show the entry as
// stored in the core, durations formatted by PresetDurationText.
void TfEinstellung::FillPresetEditor() {
    const bool selected = FSelected >= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{
             ePresNr, ePresBez, sePresCycleCount, ePresMeasuringDur, ePresPauseDur, ePresLogInterval,
             ePresZeroAdjInterval, cbPresAutoOff, cbPresLogPauses, cbPresZeroAdjustPerCycle})
        w->setEnabled(selected);
    // Blocks valueChanged until the end of the function, so the setValue calls below do not call
    // SetPresetCycles.
    const QSignalBlocker block(sePresCycleCount);
    if (!selected) {
        for (QLineEdit* e :
             {ePresNr, ePresBez, ePresMeasuringDur, ePresPauseDur, ePresLogInterval, ePresZeroAdjInterval})
            e->clear();
        // QSpinBox clamps 0 into the cycle range, so the empty editor shows the lowest allowed
        // count.
        sePresCycleCount->setValue(0);
        cbPresAutoOff->setChecked(false);
        cbPresLogPauses->setChecked(false);
        cbPresZeroAdjustPerCycle->setChecked(false);
        return;
    }
    const TPreSet& p = FCore.Presets().at(FSelected);
    ePresNr->setText(QString::number(p.ilfdNr));
    ePresBez->setText(p.strBez);
    sePresCycleCount->setValue(p.cycleCount);
    ePresMeasuringDur->setText(TDeviceSettings::PresetDurationText(p, TPresetDuration::Measuring));
    ePresPauseDur->setText(TDeviceSettings::PresetDurationText(p, TPresetDuration::Pause));
    ePresLogInterval->setText(TDeviceSettings::PresetDurationText(p, TPresetDuration::LogInterval));
    ePresZeroAdjInterval->setText(
        TDeviceSettings::PresetDurationText(p, TPresetDuration::ZeroAdjustInterval));
    cbPresAutoOff->setChecked(p.autoPoweroff);
    cbPresLogPauses->setChecked(p.logPauses);
    cbPresZeroAdjustPerCycle->setChecked(p.zeroAdjustPerCycle);
}

// Enter or Return on any widget of this window moves the focus on and is consumed. A focus-out
// from a changed, checked edit runs its check.
bool TfEinstellung::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            isAncestorOf(qobject_cast<QWidget*>(watched))) {
            // Cleared first, so the alarm of the field's leave check stays readable.
            TOrvForm::ShowStatus(QString(), false);
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving for another window or a menu is no leaving of the field.
        // Only what the user typed is checked: a field left untouched must not rewrite its coupled field.
        if (edit && edit->isModified() && FCheckedEdits.contains(edit) &&
            reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // A passing check clears the modified flag, so leaving the field again unchanged does
            // not repeat the check. A failing check pulls the focus back.
            if (CheckLeftField(edit))
                edit->setModified(false);
            else
                Refocus(edit);
        }
    }
    // Every event still goes on to the base filter, so the edit itself also receives its
    // focus-out.
    return TOrvForm::eventFilter(watched, event);
}

void TfEinstellung::Refocus(QWidget* widget) {
    // Deferred until the running focus change is complete, otherwise it would be overridden. With
    // the widget as context, the call is dropped if the widget is destroyed first.
    QTimer::singleShot(0, widget, [widget] { widget->setFocus(); });
}

// Chooses the check by the edit that was left. Remaining edits of FCheckedEdits reach the ions
// check at the end, and only the two ions fields are left by then. Returns whether the field may
// be left.
bool TfEinstellung::CheckLeftField(QLineEdit* edit) {
    const QString text = edit->text();
    if (edit == eManualLogInterval) {
        // An empty log interval may be left unchecked; nothing is sent until the set button is
        // pressed.
        if (text.isEmpty())
            return true;
        const TDurationResult r = FCore.CheckLogInterval(text);
        if (r.Valid)
            edit->setText(FormatDuration(r.Seconds, false));
        return r.Valid;
    }
    const std::pair<QLineEdit*, TPresetDuration> durations[] = {
        {ePresMeasuringDur, TPresetDuration::Measuring},
        {ePresPauseDur, TPresetDuration::Pause},
        {ePresLogInterval, TPresetDuration::LogInterval},
        {ePresZeroAdjInterval, TPresetDuration::ZeroAdjustInterval}};
    for (const auto& [field, which] : durations)
        if (edit == field) {
            // Without a selected preset there is no entry to write, so the text passes unchecked.
            if (text.isEmpty() || FSelected < 0)
                return true;
            // On success the entry already holds the new duration, and the returned text replaces
            // what was typed. On failure the entry is unchanged and the alarm is in the status
            // line.
            const std::optional<QString> shown = FCore.SetPresetDuration(FSelected, which, text);
            if (shown)
                edit->setText(*shown);
            return shown.has_value();
        }
    if (edit == eAnaOutBottomVoltage || edit == eAnaOutTopVoltage) {
        // A valid voltage rewrites the current field of the same point; after an alarm the current
        // is left as it was.
        const std::optional<QString> current = FCore.CurrentForVoltage(text);
        if (current)
            (edit == eAnaOutBottomVoltage ? eAnaOutBottomCurrent : eAnaOutTopCurrent)->setText(*current);
        return current.has_value();
    }
    if (edit == eAnaOutBottomCurrent || edit == eAnaOutTopCurrent) {
        const std::optional<QString> voltage = FCore.VoltageForCurrent(text);
        if (voltage)
            (edit == eAnaOutBottomCurrent ? eAnaOutBottomVoltage : eAnaOutTopVoltage)->setText(*voltage);
        return voltage.has_value();
    }
    return FCore.CheckIons(text);
}

// Only voltage and ions are sent; the current field is derived from the voltage and never
// transmitted.
void TfEinstellung::btnAnaOutSetClick(int point) {
    QLineEdit* voltage = point == 0 ? eAnaOutBottomVoltage : eAnaOutTopVoltage;
    QLineEdit* ions = point == 0 ? eAnaOutBottomIons : eAnaOutTopIons;
    FCore.SendAnalogPoint(point, voltage->text(), ions->text());
}

void TfEinstellung::btnPresSaveClick() {
    // The button is enabled only while a preset is selected, so FSelected is a loaded entry here.
    FCore.SavePreset(FSelected, ePresBez->text());
}

// When FChooseFile is set it replaces the dialog with the same arguments. Returns an empty string
// when the dialog is cancelled or selects nothing.
QString TfEinstellung::ChooseFile(bool save, const QString& title, const QString& folder, const QString& name,
                                  const QString& filter) {
    if (FChooseFile)
        return FChooseFile(save, title, folder, name, filter);
    QFileDialog dialog(this, title, folder, filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Appended when the typed name has no suffix, so saved and chosen files carry the preset file
    // extension.
    dialog.setDefaultSuffix(QLatin1String(PresetFileExtension));
    if (!name.isEmpty())
        dialog.selectFile(QDir(folder).filePath(name));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void TfEinstellung::btnExportClick() {
    const QString file = ChooseFile(true, _("Voreinstellungen exportieren"), FCore.PresetFolder(),
                                    FCore.ProposedExportName(), PresetFileFilter());
    // Nothing happens when no file was chosen. An export failure appears as an alarm from the
    // core.
    if (!file.isEmpty())
        FCore.ExportPresets(file);
}

void TfEinstellung::btnImportClick() {
    // The confirmation comes before the file dialog, so declining it opens no dialog.
    if (!FCore.ConfirmImport())
        return;
    const QString file = ChooseFile(false, _("Voreinstellungen importieren"), FCore.PresetFolder(), QString(),
                                    PresetFileFilter());
    if (!file.isEmpty())
        FCore.ImportPresets(file);
}
