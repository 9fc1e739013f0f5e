// The program settings window.
#include "settingsform.h"

#include "language.h"

#include "settingsframes.h"
#include "settingsmanager.h"
#include "translate.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {
// A bold label in the given colour that starts hidden; RebuildTree and btnSaveClick decide when it
// shows.
QLabel* NoticeLabel(const QString& text, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->hide();
    return label;
}

// A transparent pixmap of the error mark's size and pixel ratio, so items without an error keep
// the same indent as items with one.
QPixmap NoMark() {
    const QPixmap mark = ErrorMark();
    QPixmap blank(mark.size());
    blank.setDevicePixelRatio(mark.devicePixelRatio());
    blank.fill(Qt::transparent);
    return blank;
}

void ExpandAll(QTreeWidgetItem* item) {
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        ExpandAll(item->child(i));
}

// Position of an item counted through the whole tree, top to bottom; -1 for none.
int AbsoluteIndex(QTreeWidget* tree, const QTreeWidgetItem* wanted) {
    int index = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++index)
        if (*it == wanted)
            return index;
    return -1;
}

// Walks the same order as AbsoluteIndex, so the two convert in both directions; -1 or an index
// past the end gives null.
QTreeWidgetItem* ItemAt(QTreeWidget* tree, int wanted) {
    int index = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++index)
        if (index == wanted)
            return *it;
    return nullptr;
}
} // namespace

TFSettingsForm::TFSettingsForm(TSettingsManager& settings, QWidget* parent)
    : QDialog(parent), FSettings(settings), FSettingsAlive(&settings), Splitter(new QSplitter(this)),
      TreeView(new QTreeWidget(Splitter)), FrameContainer(new QScrollArea(Splitter)),
      FrameHolder(new QWidget(FrameContainer)), FrameLayout(new QVBoxLayout(FrameHolder)),
      lblDebug(NoticeLabel(QStringLiteral("DebugMode"), Qt::red, this)),
      lblSaved(NoticeLabel(QString(), QColor(0, 128, 0), this)),
      btnDump(new QPushButton(QStringLiteral("Dump Tree"), this)), btnSave(new QPushButton(this)),
      btnCancel(new QPushButton(this)), panDump(new QWidget(this)), memDump(new QPlainTextEdit(panDump)),
      btnDumpClose(new QPushButton(panDump)), SavedTimer(new QTimer(this)) {
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The device-independent size keeps the mark from being scaled on high-density screens.
    TreeView->setIconSize(ErrorMark().deviceIndependentSize().toSize());

    FrameContainer->setObjectName(QStringLiteral("FrameContainer"));
    FrameContainer->setWidgetResizable(true);
    FrameLayout->setContentsMargins(5, 5, 5, 5);
    FrameLayout->setSpacing(5);
    // This stretch stays the last layout item; TreeViewChange inserts panels before it so they
    // pack at the top.
    FrameLayout->addStretch(1);
    FrameContainer->setWidget(FrameHolder);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({220, 480});

    memDump->setReadOnly(true);
    memDump->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memDump->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memDump->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* dumpLayout = new QVBoxLayout(panDump);
    dumpLayout->setContentsMargins(0, 0, 0, 0);
    dumpLayout->addWidget(memDump, 1);
    auto* dumpButtons = new QHBoxLayout;
    dumpButtons->addStretch(1);
    dumpButtons->addWidget(btnDumpClose);
    dumpLayout->addLayout(dumpButtons);
    panDump->hide();

    // The debug mark and the saved notice share their place.
    auto* notices = new QGridLayout;
    notices->addWidget(lblDebug, 0, 0);
    notices->addWidget(lblSaved, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->addLayout(notices);
    bar->addStretch(1);
    bar->addWidget(btnDump);
    bar->addWidget(btnSave);
    bar->addWidget(btnCancel);
    btnDump->hide();
    // With auto-default off, Enter typed in a panel's field does not press one of these buttons.
    btnSave->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    btnDump->setAutoDefault(false);
    btnDumpClose->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Splitter, 3);
    layout->addWidget(panDump, 2);
    layout->addLayout(bar);

    lblDebug->setObjectName(QStringLiteral("lblDebug"));
    lblSaved->setObjectName(QStringLiteral("lblSaved"));
    btnDump->setObjectName(QStringLiteral("btnDump"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    panDump->setObjectName(QStringLiteral("panDump"));
    memDump->setObjectName(QStringLiteral("memDump"));
    btnDumpClose->setObjectName(QStringLiteral("btnDumpClose"));

    SavedTimer->setInterval(SavedNoticeMs);
    connect(SavedTimer, &QTimer::timeout, this, &TFSettingsForm::SavedTimerTimer);
    connect(TreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { TreeViewChange(current); });
    connect(btnSave, &QPushButton::clicked, this, &TFSettingsForm::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFSettingsForm::btnCancelClick);
    connect(btnDump, &QPushButton::clicked, this, &TFSettingsForm::btnDumpClick);
    connect(btnDumpClose, &QPushButton::clicked, this, &TFSettingsForm::btnDumpCloseClick);
    // A language change during SaveValues is only recorded, and btnSaveClick applies it once
    // saving is done; of several changes only the last one counts.
    connect(&FSettings, &TSettingsManager::LanguageChanged, this, [this](int lang) {
        if (FSaving)
            FPendingLanguage = lang;
        else
            ApplyLanguage(lang);
    });

    resize(760, 480);
    SetTexts();
    // A tree that was switched before the window existed is shown in its language at once.
    ApplyLanguage(FSettings.language());
}

TFSettingsForm::~TFSettingsForm() {
    // Also removed here, since the window can be destroyed while shown and the filter was
    // installed on the whole application.
    qApp->removeEventFilter(this);
    // The panels are widgets of this window but belong to the nodes: free them before the window goes.
    if (FSettingsAlive)
        FSettings.ResetFrames();
}

bool TFSettingsForm::Execute() {
    // Returns whether Save was pressed at least once in this showing, even if the window was
    // closed afterwards; FormShow resets the flag each time.
    exec();
    return FSaved;
}

TGroupNode* TFSettingsForm::GroupOf(const QTreeWidgetItem* item) {
    // Items keep their group node's address as a quintptr under GroupRole; a null item or one
    // without that data gives null.
    return item ? reinterpret_cast<TGroupNode*>(item->data(0, GroupRole).value<quintptr>()) : nullptr;
}

QStringList TFSettingsForm::DumpTree() const {
    return FSettings.DumpTree();
}

void TFSettingsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        // Ctrl+D is seen before any field of the window can take it.
        qApp->installEventFilter(this);
        FormShow();
    }
}

void TFSettingsForm::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        qApp->removeEventFilter(this);
}

// Each showing starts outside debug mode, with no save recorded and no notice shown.
void TFSettingsForm::FormShow() {
    FDebugMode = false;
    FSaved = false;
    SavedTimer->stop();
    lblSaved->hide();
    RebuildTree();
}

void TFSettingsForm::RebuildTree() {
    lblDebug->setVisible(FDebugMode);
    btnDump->setVisible(FDebugMode);
    panDump->hide();
    FShownNodes.clear();
    {
        // Blocked so clearing the tree does not report a current-item change into TreeViewChange
        // with items about to be deleted.
        const QSignalBlocker block(TreeView);
        TreeView->clear();
    }
    // Every panel goes, also those of nodes that the new view leaves out, so that no hidden panel keeps an
    // old entry that a later save would store.
    FSettings.ResetFrames();
    FillTreeView(nullptr, *FSettings.settingsTree());
    // Only the first top-level item and its subtree are expanded.
    if (QTreeWidgetItem* first = TreeView->topLevelItem(0))
        ExpandAll(first);
    UpdateErrorStates();
}

QString TFSettingsForm::Label(const TSettingsNode& node) const {
    // Nodes without a caption stay out of the view, except in debug mode, where their identifier
    // stands in.
    if (node.caption().isEmpty() && FDebugMode)
        return node.identifier();
    return node.caption();
}

// Only group nodes with a label get an item; when one is skipped the recursion stops there, so its
// whole subtree is left out too.
void TFSettingsForm::FillTreeView(QTreeWidgetItem* parent, TSettingsNode& node) {
    const QString label = Label(node);
    auto* group = dynamic_cast<TGroupNode*>(&node);
    if (label.isEmpty() || !group)
        return;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView);
    item->setText(0, label);
    item->setData(0, GroupRole, QVariant::fromValue(reinterpret_cast<quintptr>(group)));
    item->setData(0, StateRole, 0);
    item->setIcon(0, NoMark());
    for (const auto& child : group->children())
        FillTreeView(item, *child);
}

// OnFrameExit runs before each panel is hidden; the panels are only taken out of the layout, not
// deleted, because their nodes keep them.
void TFSettingsForm::DetachFrames() {
    for (TValueNode* node : std::as_const(FShownNodes)) {
        node->OnFrameExit();
        if (QWidget* panel = FrameWidget(node->frame())) {
            FrameLayout->removeWidget(panel);
            panel->hide();
        }
    }
    FShownNodes.clear();
}

// A group without children leaves the current panels in place. Otherwise every shown panel is
// detached and each labelled value child gets its panel through GetFrame; child groups get none.
// Updates are held off so the swap paints once.
void TFSettingsForm::TreeViewChange(QTreeWidgetItem* item) {
    TGroupNode* group = GroupOf(item);
    if (!group || group->children().empty())
        return;
    FrameHolder->setUpdatesEnabled(false);
    DetachFrames();
    const TFrameFactory factory = [this](TValueNode& node, const QString& caption) {
        // Each new panel gets a callback to UpdateErrorStates, so the tree's marks follow edits as
        // they are made.
        return CreateNodeFrame(node, caption, FrameHolder, [this] { UpdateErrorStates(); });
    };
    for (const auto& child : group->children()) {
        const QString label = Label(*child);
        auto* node = dynamic_cast<TValueNode*>(child.get());
        if (label.isEmpty() || !node)
            continue;
        QWidget* panel = FrameWidget(node->GetFrame(label, factory));
        if (!panel)
            continue;
        // Below the panels added before, above the closing stretch.
        FrameLayout->insertWidget(FrameLayout->count() - 1, panel);
        panel->show();
        FShownNodes.append(node);
    }
    FrameHolder->setUpdatesEnabled(true);
}

// StateRole holds the last state each item showed, so an icon is replaced only when its group's
// error state changes.
void TFSettingsForm::UpdateErrorStates() {
    const QPixmap mark = ErrorMark();
    const QPixmap none = NoMark();
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it) {
        const TGroupNode* group = GroupOf(*it);
        const int state = group && group->HasError(false) ? 1 : 0;
        if ((*it)->data(0, StateRole).toInt() != state) {
            (*it)->setData(0, StateRole, state);
            (*it)->setIcon(0, state ? mark : none);
        }
    }
}

void TFSettingsForm::btnSaveClick() {
    // FSaving makes the language handler defer; FPendingLanguage -1 means no change arrived during
    // the save.
    FSaving = true;
    FPendingLanguage = -1;
    FSettings.SaveValues();
    FSaving = false;
    if (FPendingLanguage >= 0)
        ApplyLanguage(FPendingLanguage);
    UpdateErrorStates();
    FSaved = true;
    // Uses FLanguage after a deferred switch, so the notice is in the language just saved.
    lblSaved->setText(SettingsText(TSettingsMsg::SavedNotice, FLanguage));
    lblSaved->show();
    SavedTimer->start();
}

void TFSettingsForm::SavedTimerTimer() {
    lblSaved->hide();
    // Stopped on its first timeout, so the notice shows once per save for SavedNoticeMs.
    SavedTimer->stop();
}

void TFSettingsForm::btnCancelClick() {
    close();
}

void TFSettingsForm::reject() {
    // Escape ends here, and so does a close of the dialog; the window closes only if
    // FormCloseQuery agrees.
    if (FormCloseQuery())
        QDialog::reject();
}

bool TFSettingsForm::FormCloseQuery() {
    // An entry typed but not yet left (closing with Escape) is checked like one that was left.
    for (TValueNode* node : std::as_const(FShownNodes))
        node->OnFrameExit();
    // Without errors the window closes at once; otherwise the question defaults to No, which keeps
    // the window open.
    if (!FSettings.HasError())
        return true;
    QString question = SettingsText(TSettingsMsg::CloseQuestion, FLanguage);
    // The text is normalised to plain line feeds before the message box shows it.
    question.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

bool TFSettingsForm::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses aimed at widgets of this window are looked at; other windows' keys pass on.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Exactly Ctrl: Ctrl+Shift+D and the like are left alone.
        if (key->key() == Qt::Key_D && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            if (!key->isAutoRepeat())
                FormKeyDown();
            // Swallowed even on auto-repeat, so holding Ctrl+D neither types into a field nor
            // toggles repeatedly.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Toggles debug mode and rebuilds, which shows or hides caption-less nodes, the debug mark and the
// dump button; with no current item afterwards no group is selected.
void TFSettingsForm::FormKeyDown() {
    FDebugMode = !FDebugMode;
    RebuildTree();
    TreeView->setCurrentItem(nullptr);
}

void TFSettingsForm::btnDumpClick() {
    memDump->setPlainText(FSettings.DumpTree().join(u'\n'));
    panDump->show();
}

void TFSettingsForm::btnDumpCloseClick() {
    panDump->hide();
}

// A different language goes through the manager, whose LanguageChanged signal reaches
// ApplyLanguage through the handler set up in the constructor; the same language is applied here
// directly.
void TFSettingsForm::SetLanguage(int lang) {
    if (FSettings.language() != lang)
        FSettings.SetLanguage(lang); // the tree's notice switches the window
    else
        ApplyLanguage(lang);
}

void TFSettingsForm::ApplyLanguage(int lang) {
    if (lang == FLanguage)
        return;
    FLanguage = lang;
    // Saved, the language holds at once for every open window and dialog, the toolkit's own included
    // (this window's questions and the folder chooser).
    if (FLanguageSwitched || isVisible())
        TLanguage::Instance().SwitchTo(TLanguage::LanguageNameForIndex(lang));
    FLanguageSwitched = true;
    // The selection is carried over by position in the tree, not by node: an item at index 4
    // becomes the item at index 4 of the rebuilt tree, which is the same group only if the same
    // nodes are shown.
    const int position = AbsoluteIndex(TreeView, TreeView->currentItem());
    RebuildTree();
    if (QTreeWidgetItem* item = ItemAt(TreeView, position))
        TreeView->setCurrentItem(item);
    SetTexts();
}

void TFSettingsForm::SetTexts() {
    // Until a language has been applied the title comes from _; after that all texts come from
    // SettingsText for FLanguage.
    setWindowTitle(FLanguageSwitched ? SettingsText(TSettingsMsg::WindowCaption, FLanguage)
                                     : _("Programmeinstellungen"));
    btnSave->setText(SettingsText(TSettingsMsg::SaveButton, FLanguage));
    btnCancel->setText(SettingsText(TSettingsMsg::CloseButton, FLanguage));
    btnDumpClose->setText(SettingsText(TSettingsMsg::CloseButton, FLanguage));
}
