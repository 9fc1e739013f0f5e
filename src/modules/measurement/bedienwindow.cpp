// The remote control window.
#include "bedienwindow.h"

#include "mainwindow.h"
#include "translate.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Creates a value label that shows "---" until PresetsChanged or SequenceChanged writes a text
// through SetText. The mouse can select its text, so a shown value can be copied.
QLabel* NewValue(QWidget* parent, const char* name) {
    auto* label = new QLabel(QStringLiteral("---"), parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Writes only when the text without CRs differs from what the label already shows. PresetsChanged
// and SequenceChanged run on every core notification and language switch, so unchanged labels are
// not touched. Example: "a\r\nb" becomes "a\nb", and a label already showing "a\nb" is left alone.
void SetText(QLabel* label, const QString& text) {
    // The zero-adjust summary breaks its line with CR LF; a label breaks at the LF alone.
    const QString shown = QString(text).remove(QLatin1Char('\r'));
    if (label->text() != shown)
        label->setText(shown);
}
} // namespace

// Every widget is built before SwitchLanguage runs at the end, because SwitchLanguage sets the
// text of each caption and action and then pulls the preset and sequence state from FCore. FCore
// gets this window as its view.
TfBedien::TfBedien(TShellContext& context, TForm1& main, QWidget* parent)
    : TOrvForm(context, parent), FCore(main, *this) {
    FClientID = TRemoteControl::ClientID;
    setObjectName(QStringLiteral("fBedien"));

    // Start and Stop carry tag 0 and the keys F4 and F5. The three mode actions carry their mode
    // number as data, which the handler connected below passes to SetMode. Switching off has no
    // key.
    actStart = NewAction(0, Qt::Key_F4);
    actStop = NewAction(0, Qt::Key_F5);
    actMessen = NewAction(TRemoteControl::ModeMeasuring);
    actStandby = NewAction(TRemoteControl::ModeStandby);
    actNullabgleich = NewAction(TRemoteControl::ModeZeroAdjust);
    actAusschalten = NewAction(0);

    FPresetBox = new QGroupBox(this);
    cbPreset = new QComboBox(FPresetBox);
    cbPreset->setObjectName(QStringLiteral("cbPreset"));
    // The combo box asks for room for 24 characters, not for its longest preset name, so a long
    // name does not widen the window.
    cbPreset->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbPreset->setMinimumContentsLength(24);
    // Lets eventFilter see the combo box's key presses before the combo box handles them.
    cbPreset->installEventFilter(this);
    btnAktPresets = new QPushButton(FPresetBox);
    btnAktPresets->setObjectName(QStringLiteral("btnAktPresets"));
    lblPresCycles = NewValue(FPresetBox, "lblPresCycles");
    lblPresMeasuringDur = NewValue(FPresetBox, "lblPresMeasuringDur");
    lblPresPauseDur = NewValue(FPresetBox, "lblPresPauseDur");
    lblPresAutoOff = NewValue(FPresetBox, "lblPresAutoOff");
    lblPresLogInterval = NewValue(FPresetBox, "lblPresLogInterval");
    lblPresLogPauses = NewValue(FPresetBox, "lblPresLogPauses");
    lblPresAutoZeroAdjust = NewValue(FPresetBox, "lblPresAutoZeroAdjust");
    auto* presetGrid = new QGridLayout(FPresetBox);
    presetGrid->addWidget(cbPreset, 0, 0, 1, 2);
    presetGrid->addWidget(btnAktPresets, 0, 2);
    // This order must match the column titles PresetColumnTitles gives after its first two
    // entries, because SwitchLanguage captions row i with title i + 2.
    const QList<QLabel*> values{lblPresCycles,      lblPresMeasuringDur, lblPresPauseDur,      lblPresAutoOff,
                                lblPresLogInterval, lblPresLogPauses,    lblPresAutoZeroAdjust};
    // Row 0 holds the combo box and the refresh button, so value i goes in row i + 1. Its caption
    // sits in column 0 and the value spans columns 1 and 2. Example: lblPresCycles is in row 1 and
    // lblPresAutoZeroAdjust in row 7.
    for (qsizetype i = 0; i < values.size(); ++i) {
        auto* caption = new QLabel(FPresetBox);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        values.at(i)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        FPresetCaptions.append(caption);
        presetGrid->addWidget(caption, int(i) + 1, 0);
        presetGrid->addWidget(values.at(i), int(i) + 1, 1, 1, 2);
    }
    presetGrid->setColumnStretch(1, 1);
    // Room for the two lines of the zero-adjust summary whether or not a preset is selected.
    lblPresAutoZeroAdjust->setMinimumHeight(2 * lblPresAutoZeroAdjust->fontMetrics().lineSpacing());

    FSequenceBox = new QGroupBox(this);
    lblSeqState = NewValue(FSequenceBox, "lblSeqState");
    lblSeqCurrentCycle = NewValue(FSequenceBox, "lblSeqCurrentCycle");
    lblSeqCycleCount = NewValue(FSequenceBox, "lblSeqCycleCount");
    FSeqStateCaption = new QLabel(FSequenceBox);
    FSeqCycleCaption = new QLabel(FSequenceBox);
    FSeqCountCaption = new QLabel(FSequenceBox);
    auto* sequenceGrid = new QGridLayout(FSequenceBox);
    sequenceGrid->addWidget(FSeqStateCaption, 0, 0);
    sequenceGrid->addWidget(lblSeqState, 0, 1);
    sequenceGrid->addWidget(FSeqCycleCaption, 1, 0);
    sequenceGrid->addWidget(lblSeqCurrentCycle, 1, 1);
    sequenceGrid->addWidget(FSeqCountCaption, 2, 0);
    sequenceGrid->addWidget(lblSeqCycleCount, 2, 1);
    sequenceGrid->setColumnStretch(1, 1);

    // Each button takes its text, tooltip and enabled state from its action, so SequenceChanged
    // only needs to enable or disable the actions. The buttons expand horizontally and share the
    // width of their row.
    const auto button = [this](QAction* action, const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        FActionButtons.append(b);
        return b;
    };
    auto* run = new QHBoxLayout;
    run->addWidget(button(actStart, "btnStart"));
    run->addWidget(button(actStop, "btnStop"));
    auto* modes = new QHBoxLayout;
    modes->addWidget(button(actMessen, "btnMessen"));
    modes->addWidget(button(actStandby, "btnStandby"));
    modes->addWidget(button(actNullabgleich, "btnNullabgleich"));
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(button(actAusschalten, "btnAusschalten"));
    bottom->addStretch(1);
    bottom->addWidget(btnClose);

    stb1 = new QStatusBar(this);
    stb1->setSizeGripEnabled(false);

    // Top to bottom: preset group, Start/Stop row, sequence group, mode row, a stretch that takes
    // any extra height, then the switch-off/close row and the status bar.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FPresetBox);
    layout->addLayout(run);
    layout->addWidget(FSequenceBox);
    layout->addLayout(modes);
    layout->addStretch(1);
    layout->addLayout(bottom);
    layout->addWidget(stb1);
    // Its messages (started, refused) would otherwise never be seen.
    AttachStatusBar(stb1);

    // activated fires only on a user's choice, not on the setCurrentIndex in PresetsChanged, so a
    // refresh does not select a preset again.
    connect(cbPreset, &QComboBox::activated, this, &TfBedien::cbPresetSelect);
    connect(btnAktPresets, &QPushButton::clicked, this, [this] { FCore.ReloadPresets(); });
    connect(actStart, &QAction::triggered, this, [this] { FCore.Start(); });
    connect(actStop, &QAction::triggered, this, [this] { FCore.Stop(); });
    for (QAction* mode : {actMessen, actStandby, actNullabgleich})
        connect(mode, &QAction::triggered, this, [this, mode] { FCore.SetMode(mode->data().toInt()); });
    connect(actAusschalten, &QAction::triggered, this, [this] { FCore.SwitchOff(); });
    // Closing goes through closeEvent, which clears FShown so the next opening loads again.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    SwitchLanguage();
    // Sized after SwitchLanguage, so the size hint reflects the real captions.
    resize(sizeHint());
}

// The shortcut fires only while the focus is in this window or one of its children. Each action
// goes into ActionManager1, which SequenceChanged enables and disables as a group.
QAction* TfBedien::NewAction(int tag, const QKeySequence& key) {
    auto* action = new QAction(this);
    action->setData(tag);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    ActionManager1.append(action);
    return action;
}

void TfBedien::showEvent(QShowEvent* event) {
    TOrvForm::showEvent(event);
    // Once per opening: restoring a minimised window shows it again but reloads nothing.
    if (!event->spontaneous() && !FShown) {
        FShown = true;
        FCore.Show();
    }
}

// Matches the full key combination, modifiers included, against the Start and Stop shortcuts only.
// Example: F5 returns actStop, while Shift+F5 and any other key return nullptr.
QAction* TfBedien::ActionForKey(const QKeyEvent& key) const {
    const QKeySequence pressed(key.keyCombination());
    for (QAction* action : {actStart, actStop})
        if (action->shortcut() == pressed)
            return action;
    return nullptr;
}

// Start and Stop keep their keys while this window has the focus, although the main window uses F4 to open
// it: the window takes the key before any shortcut is looked for.
void TfBedien::closeEvent(QCloseEvent* event) {
    // Lets the next non-spontaneous show call FCore.Show again.
    FShown = false;
    TOrvForm::closeEvent(event);
}

bool TfBedien::event(QEvent* event) {
    // Accepting the override tells Qt to deliver the key as an ordinary key press instead of
    // matching it against shortcuts. That press reaches keyPressEvent or eventFilter, which
    // trigger the action.
    if (event->type() == QEvent::ShortcutOverride && ActionForKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return TOrvForm::event(event);
}

void TfBedien::keyPressEvent(QKeyEvent* event) {
    // Triggers Start or Stop directly. Other keys get the base handling.
    if (QAction* action = ActionForKey(*event)) {
        action->trigger();
        return;
    }
    TOrvForm::keyPressEvent(event);
}

bool TfBedien::eventFilter(QObject* watched, QEvent* event) {
    // The combo box would open its list on F4.
    if (watched == cbPreset && event->type() == QEvent::KeyPress) {
        if (QAction* action = ActionForKey(*static_cast<QKeyEvent*>(event))) {
            action->trigger();
            // Returning true swallows the key, so the list stays shut and the action fires only
            // once.
            return true;
        }
    }
    return TOrvForm::eventFilter(watched, event);
}

void TfBedien::SwitchLanguage() {
    setWindowTitle(_("Fernsteuerung"));
    FPresetBox->setTitle(_("Voreinstellung"));
    FSequenceBox->setTitle(_("Probenahme"));
    cbPreset->setPlaceholderText(_("--- Programm wählen ---"));
    btnAktPresets->setText(_("Aktualisieren"));
    const QStringList titles = PresetColumnTitles(); // "Nr.", "Bezeichnung", then one per summary label
    // QStringList::value returns an empty string past the end, so a short title list gives a
    // caption of just ":" rather than an out-of-range read.
    for (qsizetype i = 0; i < FPresetCaptions.size(); ++i)
        FPresetCaptions.at(i)->setText(titles.value(i + 2) + QLatin1Char(':'));
    FSeqStateCaption->setText(_("Status") + QLatin1Char(':'));
    FSeqCycleCaption->setText(_("Aktueller Zyklus:"));
    FSeqCountCaption->setText(_("Anzahl Zyklen:"));
    actStart->setText(_("Start"));
    actStart->setToolTip(_("Probenahme starten"));
    actStop->setText(_("Stop"));
    actStop->setToolTip(_("Probenahme beenden"));
    actMessen->setText(_("Messen"));
    actStandby->setText(_("Bereitschaft"));
    actNullabgleich->setText(_("Nullabgleich"));
    actAusschalten->setText(_("Ausschalten"));
    btnClose->setText(_("Schließen"));
    // Summary and sequence texts come from the core, so they are fetched again to appear in the
    // new language.
    PresetsChanged();
    SequenceChanged();
    // Long captions of another language widen the window instead of being cut.
    setMinimumSize(layout()->minimumSize());
}

// Rebuilds the combo box only when its items differ from the core's list, which keeps the current
// entry and any open list intact otherwise. The signal blockers keep clear, addItems and
// setCurrentIndex from emitting combo signals. An index of -1 leaves no item selected and shows
// the placeholder text.
void TfBedien::PresetsChanged() {
    const QStringList items = FCore.Items();
    QStringList shown;
    for (int i = 0; i < cbPreset->count(); ++i)
        shown << cbPreset->itemText(i);
    if (shown != items) {
        const QSignalBlocker block(cbPreset);
        cbPreset->clear();
        cbPreset->addItems(items);
    }
    if (cbPreset->currentIndex() != FCore.Selected()) {
        const QSignalBlocker block(cbPreset);
        cbPreset->setCurrentIndex(FCore.Selected());
    }
    const TPresetSummaryTexts summary = FCore.Summary();
    SetText(lblPresCycles, summary.Cycles);
    SetText(lblPresMeasuringDur, summary.MeasuringDur);
    SetText(lblPresPauseDur, summary.PauseDur);
    SetText(lblPresAutoOff, summary.AutoOff);
    SetText(lblPresLogInterval, summary.LogInterval);
    SetText(lblPresLogPauses, summary.LogPauses);
    SetText(lblPresAutoZeroAdjust, summary.AutoZeroAdjust);
}

// Runs whenever the core reports a sequence change and on each language switch.
void TfBedien::SequenceChanged() {
    SetText(lblSeqState, FCore.SequenceStateText());
    SetText(lblSeqCurrentCycle, FCore.SequenceCycleText());
    SetText(lblSeqCycleCount, FCore.SequenceCountText());
    btnAktPresets->setEnabled(FCore.ControlsEnabled());
    // ActionManager1 also holds the three mode actions. The loop below sets them again from
    // ModesEnabled, so for them ModesEnabled alone decides.
    for (QAction* action : ActionManager1)
        action->setEnabled(FCore.ControlsEnabled());
    for (QAction* mode : {actMessen, actStandby, actNullabgleich})
        mode->setEnabled(FCore.ModesEnabled());
}

// The index is a combo box row, which numbers the same as the core's Items list the box was filled
// from.
void TfBedien::cbPresetSelect(int index) {
    FCore.Select(index);
}

void TfBedien::SetOnOffLine(bool online) {
    FCore.SetOnOffLine(online);
}

// Timer ticks and replies go to the core unchanged, and the core reports back through the view
// methods.
void TfBedien::TimerEvent(int interval) {
    FCore.TimerEvent(interval);
}

void TfBedien::RXData(int status, int tag, const QString& data) {
    FCore.RXData(status, tag, data);
}
