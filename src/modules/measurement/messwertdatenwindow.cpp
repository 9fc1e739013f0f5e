// The measurement data window: file list, buttons, field selection, progress, pop-up menu, save dialog.
#include "messwertdatenwindow.h"

#include "modulehost.h"
#include "settingsframes.h"
#include "translate.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {
// The parent takes ownership; the object name lets the button be found by name.
QPushButton* NewButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    return button;
}
} // namespace

// Builds the widgets and wires every button and menu action to its handler; the transfer and the
// spreadsheet export get this window as their client, and the final StateChanged sets the first
// enabled and visible states from the transfer.
TfMesswertdaten::TfMesswertdaten(TShellContext& context, TModuleHost& host, QWidget* parent,
                                 TDataTransfer::TNow now)
    : TOrvForm(context, parent), FHost(host), FTransfer(host, *this, std::move(now)),
      FSpreadsheet(host, *this) {
    // ClientId is the transfer's client id, so this window and TDataTransfer answer to the same
    // id.
    FClientID = ClientId;
    setObjectName(QStringLiteral("fMesswertdaten"));
    setMinimumSize(560, 360);

    lvDatei = new QTreeWidget(this);
    lvDatei->setObjectName(QStringLiteral("lvDatei"));
    lvDatei->setColumnCount(4);
    lvDatei->setRootIsDecorated(false);
    lvDatei->setUniformRowHeights(true);
    lvDatei->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvDatei->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDatei->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting by column 0 in ascending order keeps the list by name; with section clicks off the
    // user cannot change that, so the last row is the last name.
    lvDatei->setSortingEnabled(true);
    lvDatei->sortByColumn(0, Qt::AscendingOrder);
    lvDatei->header()->setSectionsClickable(false); // always by name
    lvDatei->header()->setStretchLastSection(false);
    // The name takes what is left; a long one is elided rather than pushing size and date out of sight.
    lvDatei->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        lvDatei->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    lvDatei->setTextElideMode(Qt::ElideMiddle);
    lvDatei->setContextMenuPolicy(Qt::CustomContextMenu);

    btnLadeQT552 = NewButton(this, "btnLadeQT552");
    btnDelFile = NewButton(this, "btnDelFile");
    btnClearFiles = NewButton(this, "btnClearFiles");
    btnText = NewButton(this, "btnText");
    btnEXCEL = NewButton(this, "btnEXCEL");
    btnAbbruch = NewButton(this, "btnAbbruch");
    pbLaden = new QProgressBar(this);
    pbLaden->setObjectName(QStringLiteral("pbLaden"));
    grpFields = new QGroupBox(this);
    clBMeasureFields = new QListWidget(grpFields);
    clBMeasureFields->setObjectName(QStringLiteral("clBMeasureFields"));
    // One checkable row per selection entry, in the order of MeasureFieldNames; all start checked
    // until showEvent loads the stored selection.
    for (int i = 0; i < MeasureFieldCount; ++i) {
        auto* item = new QListWidgetItem(clBMeasureFields);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    auto* fieldLayout = new QVBoxLayout(grpFields);
    fieldLayout->addWidget(clBMeasureFields);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    DateinachExcel1 = PopupMenu1->addAction(QString());
    DateiineineTextDateikonvertieren1 = PopupMenu1->addAction(QString());
    Dateilschen1 = PopupMenu1->addAction(QString());

    stb1 = new QStatusBar(this);
    stb1->setObjectName(QStringLiteral("stb1"));
    stb1->setSizeGripEnabled(false);
    AttachStatusBar(stb1);

    panButtons = new QWidget(this);
    panButtons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* buttons = new QVBoxLayout(panButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The five file buttons stack above the field list, which takes the remaining height of the
    // column.
    for (QPushButton* b : {btnLadeQT552, btnDelFile, btnClearFiles, btnText, btnEXCEL})
        buttons->addWidget(b);
    buttons->addWidget(grpFields, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(lvDatei, 1);
    top->addWidget(panButtons);
    auto* progress = new QHBoxLayout;
    progress->addWidget(pbLaden, 1);
    progress->addWidget(btnAbbruch);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 0);
    main->addLayout(top, 1);
    main->addLayout(progress);
    main->addWidget(stb1);

    connect(btnLadeQT552, &QPushButton::clicked, this, [this] { btnLadeQT552Click(); });
    connect(btnDelFile, &QPushButton::clicked, this, [this] { btnDelFileClick(); });
    connect(btnClearFiles, &QPushButton::clicked, this, [this] { btnClearFilesClick(); });
    connect(btnText, &QPushButton::clicked, this, [this] { btnTextClick(); });
    connect(btnEXCEL, &QPushButton::clicked, this, [this] { btnEXCELClick(); });
    connect(btnAbbruch, &QPushButton::clicked, this, [this] { btnAbbruchClick(); });
    // The pop-up menu's three actions run the same handlers as the buttons, so both paths export
    // and delete alike.
    connect(DateinachExcel1, &QAction::triggered, this, [this] { btnEXCELClick(); });
    connect(DateiineineTextDateikonvertieren1, &QAction::triggered, this, [this] { btnTextClick(); });
    connect(Dateilschen1, &QAction::triggered, this, [this] { btnDelFileClick(); });
    // PopupMenu1Popup sets captions and enabled states from the current selection before the menu
    // opens at the click, mapped from viewport to screen coordinates.
    connect(lvDatei, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu1Popup();
        PopupMenu1->popup(lvDatei->viewport()->mapToGlobal(pos));
    });

    // Retranslate also fixes the button column's width, so it runs only after all buttons and the
    // list exist.
    Retranslate();
    StateChanged();
}

TfMesswertdaten::~TfMesswertdaten() = default;

void TfMesswertdaten::Retranslate() {
    setWindowTitle(_("Messwertverarbeitung"));
    lvDatei->setHeaderLabels({_("Dateiname"), _("Datensätze"), _("Dateigröße"), _("Datum")});
    btnLadeQT552->setText(_("Von &QT552V3 laden"));
    btnDelFile->setText(_("Datei löschen"));
    btnClearFiles->setText(_("&Alle Dateien löschen"));
    btnText->setText(_("in Textdatei"));
    btnEXCEL->setText(_("nach EXCEL"));
    btnAbbruch->setText(_("Abbruch"));
    grpFields->setTitle(_("Exportierte Felder"));
    // The captions are msgids, translated here so a language switch relabels the same rows.
    for (int i = 0; i < MeasureFieldCount; ++i)
        clBMeasureFields->item(i)->setText(_(MeasureFieldNames[size_t(i)]));
    DateinachExcel1->setText(_("Messwerte nach Excel"));
    DateiineineTextDateikonvertieren1->setText(_("Messwerte in Textdatei"));
    Dateilschen1->setText(_("Datei löschen"));
    // The button column is as wide as its widest text needs, in either language.
    int width = 0;
    for (QPushButton* b : {btnLadeQT552, btnDelFile, btnClearFiles, btnText, btnEXCEL})
        width = std::max(width, b->sizeHint().width());
    const QMargins margins = grpFields->layout()->contentsMargins();
    // The field list also needs room for its widest caption, both frame edges, a vertical scroll
    // bar and the group box margins, plus 8 pixels.
    width = std::max(width, clBMeasureFields->sizeHintForColumn(0) + 2 * clBMeasureFields->frameWidth() +
                                clBMeasureFields->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                margins.left() + margins.right() + 8);
    panButtons->setFixedWidth(width);
    // Sizes carry the decimal separator of the program language.
    for (int i = 0; i < lvDatei->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvDatei->topLevelItem(i);
        item->setText(2, SizeText(item->data(2, SizeRole).toString(), QLocale()));
    }
}

void TfMesswertdaten::SwitchLanguage() {
    Retranslate();
}

void TfMesswertdaten::ShowStatus(const QString& text, bool alarm) {
    TOrvForm::ShowStatus(text, alarm);
}

// Only the first non-spontaneous show since the last close reloads; a show sent by the window
// system, such as a restore, or a repeated show keeps the list and the checks as they are.
void TfMesswertdaten::showEvent(QShowEvent* event) {
    TOrvForm::showEvent(event);
    if (event->spontaneous() || FShown)
        return;
    FShown = true;
    lvDatei->clear();
    // The stored selection is loaded into the decoder before the checks are set from it, and the
    // directory is read only when the host is online.
    FTransfer.LoadFieldSelection();
    FieldSelectionToChecks();
    FTransfer.SetOnOffLine(FHost.IsOnline());
    if (FHost.IsOnline())
        FTransfer.LoadDirectory();
}

void TfMesswertdaten::closeEvent(QCloseEvent* event) {
    // The checks go to the decoder first so the saved selection is what the user last ticked;
    // clearing FShown makes the next show reload.
    ChecksToFieldSelection();
    FTransfer.SaveFieldSelection();
    FShown = false;
    TOrvForm::closeEvent(event);
}

void TfMesswertdaten::FieldSelectionToChecks() {
    const TFieldSelection& selection = FTransfer.Decoder().Selection();
    for (int i = 0; i < MeasureFieldCount; ++i)
        clBMeasureFields->item(i)->setCheckState(selection[size_t(i)] ? Qt::Checked : Qt::Unchecked);
}

void TfMesswertdaten::ChecksToFieldSelection() {
    TFieldSelection selection{};
    for (int i = 0; i < MeasureFieldCount; ++i)
        selection[size_t(i)] = clBMeasureFields->item(i)->checkState() == Qt::Checked;
    FTransfer.Decoder().SetSelection(selection);
}

// --- notifications ---

void TfMesswertdaten::SetOnOffLine(bool online) {
    FTransfer.SetOnOffLine(online);
}

void TfMesswertdaten::TimerEvent(int interval) {
    FTransfer.TimerEvent(interval);
}

void TfMesswertdaten::RXData(int status, int tag, const QString& data) {
    FTransfer.RXData(status, tag, data);
}

// --- what the transfer reports ---

void TfMesswertdaten::DirectoryCleared() {
    lvDatei->clear();
}

void TfMesswertdaten::DirectoryEntryAdded(const TDirEntry& entry) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, entry.Name);
    item->setText(1, entry.Records);
    item->setData(2, SizeRole, entry.Size);
    item->setText(2, SizeText(entry.Size, QLocale()));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(3, entry.Date);
    lvDatei->addTopLevelItem(item);
}

// After a walk that reported entries, the last row in name order becomes the only selected and
// current row and is scrolled into view.
void TfMesswertdaten::DirectoryWalkEnded(bool anyEntry) {
    if (!anyEntry)
        return;
    lvDatei->setFocus();
    QTreeWidgetItem* last = lvDatei->topLevelItem(lvDatei->topLevelItemCount() - 1);
    lvDatei->clearSelection();
    lvDatei->setCurrentItem(last);
    last->setSelected(true);
    lvDatei->scrollToItem(last);
}

// Load and the four file buttons follow the transfer's flags; while a walk runs the cancel button
// and progress bar show and the field list is disabled, so the checks cannot change during the
// walk.
void TfMesswertdaten::StateChanged() {
    const TDataTransfer::TControls c = FTransfer.Controls();
    btnLadeQT552->setEnabled(c.Load);
    for (QPushButton* b : {btnDelFile, btnClearFiles, btnText, btnEXCEL})
        b->setEnabled(c.Files);
    btnAbbruch->setVisible(c.Walking);
    pbLaden->setVisible(c.Walking);
    clBMeasureFields->setEnabled(!c.Walking);
}

// QProgressBar takes int, so both bounds are capped at INT_MAX, and the value never exceeds the
// maximum: value 7 with maximum 5 shows a full bar.
void TfMesswertdaten::ProgressChanged(qint64 value, qint64 maximum) {
    pbLaden->setRange(0, int(std::min<qint64>(maximum, INT_MAX)));
    pbLaden->setValue(int(std::min<qint64>(std::min(value, maximum), INT_MAX)));
}

std::optional<QString> TfMesswertdaten::ChooseSaveFile(const TSaveRequest& request) {
    // On the heap: the window (its parent) may go while the dialog's event loop runs.
    QPointer<QFileDialog> dialog = new QFileDialog(this, request.Title);
    dialog->setObjectName(QStringLiteral("dlgSaveText"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(FileDialogFilters(request.Filter));
    dialog->setDefaultSuffix(request.DefaultSuffix);
    if (!request.Folder.isEmpty())
        dialog->setDirectory(request.Folder);
    dialog->selectFile(request.ProposedName);
    // exec runs a nested event loop; if the window is destroyed meanwhile it deletes the dialog as
    // its child, the QPointer becomes null and nothing of the dialog is read.
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    // The dialog is deleted here once the files are copied out, since the window that owns it
    // stays open.
    delete dialog.data();
    // Cancelling, or accepting with no file, yields no name.
    if (!accepted || files.isEmpty())
        return std::nullopt;
    return files.first();
}

// --- controls ---

QList<TDirEntry> TfMesswertdaten::SelectedEntries() const {
    // Rows in list order whose selection is set; the size is the raw text under SizeRole, not the
    // localised cell.
    QList<TDirEntry> entries;
    for (int i = 0; i < lvDatei->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvDatei->topLevelItem(i);
        if (item->isSelected())
            entries.append({item->text(0), item->text(1), item->data(2, SizeRole).toString(), item->text(3)});
    }
    return entries;
}

void TfMesswertdaten::btnLadeQT552Click() {
    FTransfer.LoadDirectory();
}

// Names are trimmed before deletion, so padding in the list's name text does not reach the
// transfer.
void TfMesswertdaten::btnDelFileClick() {
    QStringList names;
    for (const TDirEntry& entry : SelectedEntries())
        names.append(entry.Name.trimmed());
    FTransfer.DeleteFiles(names);
}

void TfMesswertdaten::btnClearFilesClick() {
    FTransfer.DeleteAllFiles();
}

// The current checks reach the decoder before the export starts, even if the window has not been
// closed since they changed.
void TfMesswertdaten::btnTextClick() {
    ChecksToFieldSelection();
    FTransfer.StartTextExport(SelectedEntries());
}

void TfMesswertdaten::btnEXCELClick() {
    ChecksToFieldSelection();
    FSpreadsheet.Start(FTransfer, SelectedEntries());
}

void TfMesswertdaten::btnAbbruchClick() {
    FTransfer.Abort();
}

// The delete caption depends on how many rows are selected; the two exports need exactly one
// selected row, deleting at least one.
void TfMesswertdaten::PopupMenu1Popup() {
    const int selected = int(SelectedEntries().size());
    // Like the buttons, nothing while offline or while a walk runs.
    const bool files = FTransfer.Controls().Files;
    Dateilschen1->setText(TDataTransfer::DeleteMenuCaption(selected));
    DateinachExcel1->setEnabled(files && selected == 1);
    DateiineineTextDateikonvertieren1->setEnabled(files && selected == 1);
    Dateilschen1->setEnabled(files && selected > 0);
}
