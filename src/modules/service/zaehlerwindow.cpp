// The counters window: production data fields on the left, the two counter lists on the right, wired to
// TZaehler.
#include "zaehlerwindow.h"

#include "modulehost.h"
#include "textformat.h"
#include "translate.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

// Builds the whole window in one pass: a left column of edits with their buttons, a right row with
// the two counter lists, and a bottom row with the read and close buttons. Each button only
// forwards to one FCore method, so the counter logic stays in TZaehler and the window only shows
// and collects values.
TfZaehler::TfZaehler(TShellContext& context, TModuleHost& host, QWidget* parent)
    : TFieldWindow(context, host, TZaehler::ClientID, N_("Zählerstände"), parent), FCore(host) {
    setObjectName(QStringLiteral("TfZaehler"));
    UseFields(FCore);

    auto* left = new QVBoxLayout;
    {
        auto* grid = new QGridLayout;
        grid->addWidget(Label(N_("Serien-Nr.")), 0, 0);
        grid->addWidget(AddEdit(TZaehler::SerNr, "eSerNr", TZaehler::SerNrMaxLength), 0, 1);
        grid->addWidget(Button("btnSetSerNr", N_("Schreiben"), [this] { FCore.SetSerNr(); }), 0, 2);
        grid->addWidget(Label(N_("MAC-Adresse")), 1, 0);
        grid->addWidget(AddEdit(TZaehler::MACAddr, "eMACAddr", TZaehler::MACLength), 1, 1);
        grid->addWidget(Button("btnMACAddr", N_("Schreiben"), [this] { FCore.SetMACAddr(); }), 1, 2);
        grid->addWidget(Button("btnMACAddrGenerate", N_("Generieren"), [this] { FCore.GenerateMAC(); }), 1,
                        3);
        grid->setColumnStretch(1, 1);
        // Widened to the advance of a full colon-separated address plus 16 pixels, so all 17
        // characters stay visible whatever width the grid's stretch would give the column.
        Edit(TZaehler::MACAddr)
            ->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00:00:00:00:00:00")) + 16);
        left->addLayout(grid);
    }
    {
        QGroupBox* g = Group(N_("Betriebsstundenzähler"));
        auto* grid = new QGridLayout(g);
        // A max length of 0 leaves the edit unlimited, because AddEdit sets a limit only for
        // positive values.
        grid->addWidget(AddEdit(TZaehler::BSZ, "eBSZ", 0), 0, 0);
        grid->addWidget(Button("btnBSZ", N_("Schreiben"), [this] { FCore.SetBSZ(); }), 0, 1);
        grid->addWidget(Label(N_("Eingabeformat: hh:mm:ss")), 1, 0, 1, 2);
        grid->setColumnStretch(0, 1);
        left->addWidget(g);
    }
    {
        QGroupBox* g = Group(N_("Personalisierung"));
        auto* grid = new QGridLayout(g);
        const char* captions[] = {N_("Zeile 1"), N_("Zeile 2"), N_("Zeile 3"), N_("Zeile 4")};
        for (int line = 0; line < 4; ++line) {
            grid->addWidget(Label(captions[line]), line, 0);
            grid->addWidget(AddEdit(TZaehler::TField(TZaehler::Perso1 + line),
                                    QStringLiteral("ePerso%1").arg(line + 1).toLatin1().constData(),
                                    TZaehler::PersoMaxLength),
                            line, 1);
        }
        grid->addWidget(Button("btnSetPerso", N_("Schreiben"), [this] { FCore.SetPerso(); }), 4, 1,
                        Qt::AlignRight);
        grid->setColumnStretch(1, 1);
        left->addWidget(g);
    }
    {
        QGroupBox* g = Group(N_("Servofahrweg (Inkremente)"));
        auto* row = new QHBoxLayout(g);
        row->addWidget(AddEdit(TZaehler::ServoInkr, "eServoInkr", 0), 1);
        row->addWidget(Button("btnServoInkrSpeichern", N_("Speichern"), [this] { FCore.SetServoInkr(); }));
        left->addWidget(g);
    }
    {
        QGroupBox* g = Group(N_("Vorverstärkernummer"));
        auto* row = new QHBoxLayout(g);
        // The only edit built with digitsOnly, so it gets TInputRule::Digits instead of
        // TInputRule::Free.
        row->addWidget(AddEdit(TZaehler::PreAmpNo, "ePreAmpNo", 0, true), 1);
        row->addWidget(Button("btnPreAmpNo", N_("Schreiben"), [this] { FCore.SetPreAmpNo(); }));
        left->addWidget(g);
    }
    left->addStretch();

    auto* right = new QHBoxLayout;
    // Both counter lists are built from this table, so each gets the same tree, a clear button and
    // a save button, differing only in list, title and object names.
    const struct {
        TZaehler::TList List;
        const char* Title;
        const char* Name;
        const char* Clear;
        const char* Save;
    } lists[] = {
        {TZaehler::AdjustmentList, N_("Justagezähler"), "lvJC", "btnJustageNullen", "btnJustageSpeichern"},
        {TZaehler::EventList, N_("Ereigniszähler"), "lvEC", "btnEventZaehlerNullen",
         "btnEventzaehlerSpeichern"}};
    for (const auto& l : lists) {
        QGroupBox* g = Group(l.Title);
        auto* column = new QVBoxLayout(g);
        column->addWidget(AddList(l.List, l.Name), 1);
        auto* buttons = new QHBoxLayout;
        // Copied out of the loop element so the lambdas capture the list by value; the table is
        // local to the constructor and is gone by the time a button is clicked.
        const TZaehler::TList which = l.List;
        buttons->addWidget(Button(l.Clear, N_("Nullen"), [this, which] { FCore.ClearList(which); }));
        buttons->addStretch();
        buttons->addWidget(Button(l.Save, N_("Speichern"), [this, which] { FCore.SaveList(which); }));
        column->addLayout(buttons);
        right->addWidget(g, 1);
    }

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Button("btnReadCounter", N_("Zähler lesen"), [this] { FCore.ReadCounters(); }));
    bottom->addStretch();
    bottom->addWidget(Button(
        "btnClose", N_("&Schließen"), [this] { close(); }, false));
    stb1 = StatusLine();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    layout->addWidget(stb1);

    // The order matters: the listener is set before FieldsChanged fills the edits and both lists,
    // and the link buttons start disabled until showEvent passes the host's online state to
    // SetOnOffLine.
    FTexts.Apply();
    FCore.SetListener(this);
    FieldsChanged();
    EnableLinkButtons(false);
}

QLineEdit* TfZaehler::AddEdit(TZaehler::TField field, const char* name, int maxLength, bool digitsOnly) {
    QLineEdit* edit = NewEdit(field, name, digitsOnly ? TInputRule::Digits : TInputRule::Free);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// Stores the tree in lvJC or lvEC by list, which is where List() finds it, so it must run once per
// list before ShowList or RowClicked use that list.
QTreeWidget* TfZaehler::AddList(TZaehler::TList list, const char* name) {
    auto* tree = new QTreeWidget(this);
    tree->setObjectName(QLatin1String(name));
    tree->setRootIsDecorated(false);
    tree->setColumnCount(3);
    tree->setColumnWidth(0, 130);
    tree->setColumnWidth(1, 60);
    tree->setColumnWidth(2, 80);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setMinimumWidth(220);
    connect(tree, &QTreeWidget::itemClicked, this,
            [this, list](QTreeWidgetItem* item) { RowClicked(list, item); });
    (list == TZaehler::AdjustmentList ? lvJC : lvEC) = tree;
    return tree;
}

// Maps the clicked item to its top-level row index and looks that row up in FCore.Rows; this works
// only while ShowList keeps the item count equal to the row count, and the range check drops any
// click that does not match a row.
void TfZaehler::RowClicked(TZaehler::TList list, QTreeWidgetItem* item) {
    QTreeWidget* tree = List(list);
    const int row = tree->indexOfTopLevelItem(item);
    if (row < 0 || row >= FCore.Rows(list).size())
        return;
    const TZaehler::TCounterRow& r = FCore.Rows(list)[row];
    // The dialog is prefilled with the row's current count; on cancel ok stays false and nothing
    // changes, on OK the text goes to EditRowCount as typed.
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, _("Zählerwert "), FormatText(_("%s eingeben"), {_(r.Caption)}),
                              QLineEdit::Normal, r.Count, &ok);
    if (ok)
        FCore.EditRowCount(list, row, text);
}

// Reuses the existing items: surplus ones are deleted from the end, missing ones appended, then
// every row's three columns are rewritten. With 5 items and 3 rows, items 4 and 3 are deleted and
// items 0 to 2 are refilled.
void TfZaehler::ShowList(TZaehler::TList list) {
    QTreeWidget* tree = List(list);
    const QVector<TZaehler::TCounterRow>& rows = FCore.Rows(list);
    // Set on every refresh, so the headers pass through _ each time the lists are shown.
    tree->setHeaderLabels({_("Parameter"), _("Anzahl"), _("Datum")});
    while (tree->topLevelItemCount() > rows.size())
        delete tree->takeTopLevelItem(tree->topLevelItemCount() - 1);
    while (tree->topLevelItemCount() < rows.size())
        tree->addTopLevelItem(new QTreeWidgetItem);
    for (int n = 0; n < rows.size(); ++n) {
        QTreeWidgetItem* item = tree->topLevelItem(n);
        item->setText(0, _(rows[n].Caption));
        item->setText(1, rows[n].Count);
        item->setText(2, rows[n].Date);
        // The colour is derived from the count text alone and applied to all three columns of the
        // row.
        const QColor colour = TZaehler::RowColour(rows[n].Count);
        for (int c = 0; c < 3; ++c)
            item->setForeground(c, colour);
    }
    // The captions of both languages are longer than the design's 130 pixels in places.
    tree->resizeColumnToContents(0);
    // Fits the column to its contents but never below 130 pixels: contents of 100 give 130,
    // contents of 170 keep 170.
    tree->setColumnWidth(0, std::max(tree->columnWidth(0), 130));
}

void TfZaehler::showEvent(QShowEvent* event) {
    TOrvForm::showEvent(event);
    // Only a show caused by the program, not one from the window system, takes over the host's
    // online state.
    if (!event->spontaneous())
        SetOnOffLine(FHost.IsOnline());
}

void TfZaehler::SetOnOffLine(bool online) {
    // The link buttons are switched before FCore hears of the new state.
    EnableLinkButtons(online);
    FCore.SetOnOffLine(online);
}

void TfZaehler::RXData(int status, int tag, const QString& data) {
    FCore.RXData(status, tag, data);
}

// Refreshes the edits and both lists together, both after construction and whenever this
// notification arrives.
void TfZaehler::FieldsChanged() {
    ShowEdits();
    ShowList(TZaehler::AdjustmentList);
    ShowList(TZaehler::EventList);
}
