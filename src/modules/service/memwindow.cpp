// The memory monitor window: target, address, count and values above, the request log below, wired to
// TMemMon.
#include "memwindow.h"

#include "modulehost.h"
#include "spinselector.h"
#include "translate.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// These captions are the first five table columns, and they line up with the order TRow::Columns
// returns.
const char* const Headers[] = {N_("Nr."), N_("R/W"), N_("Speicher"), N_("Adresse"), N_("Anzahl")};
constexpr int HeaderWidths[] = {36, 36, 72, 64, 64};
constexpr int DataWidth = 38;
} // namespace

TfMem::TfMem(TShellContext& context, TModuleHost& host, QWidget* parent)
    : TFieldWindow(context, host, TMemMon::ClientID, N_("Speichermonitor"), parent), FCore(host) {
    setObjectName(QStringLiteral("TfMem"));
    UseFields(FCore);

    tsTarget = new TSpinSelector(this);
    tsTarget->setObjectName(QStringLiteral("tsTarget"));
    connect(tsTarget, &TSpinSelector::Changed, this,
            [this](int position) { FCore.SetTargetPosition(position); });
    QLineEdit* anz = NewEdit(TMemMon::Anz, "eAnz", TInputRule::Digits);
    // Two digits are enough, because Read clamps the count to at most MaxCount (20). The width
    // allows four digits plus a margin.
    anz->setMaxLength(2);
    anz->setMaximumWidth(anz->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);

    auto* grid = new QGridLayout;
    grid->addWidget(Label(N_("Speicher")), 0, 0);
    grid->addWidget(tsTarget, 0, 1);
    grid->addWidget(Label(N_("Adresse")), 0, 2);
    QLineEdit* adr = NewEdit(TMemMon::Adr, "eAdr");
    // The minimum width fits a hex address such as "$00000000".
    adr->setMinimumWidth(adr->fontMetrics().horizontalAdvance(QStringLiteral("$00000000")) + 12);
    grid->addWidget(adr, 0, 3);
    grid->addWidget(Label(N_("Anzahl")), 0, 4);
    grid->addWidget(anz, 0, 5);
    grid->addWidget(Label(N_("Zeichen (max. 19)")), 0, 6);
    btnRead = Button("btnRead", N_("Lesen"), [this] { FCore.Read(); });
    grid->addWidget(btnRead, 0, 7);
    grid->addWidget(Label(N_("Daten")), 1, 0);
    grid->addWidget(NewEdit(TMemMon::WriteVal, "eWrite"), 1, 1, 1, 5);
    grid->addWidget(Label(N_("Max. 19 Zeichen mit Semikolon trennen")), 1, 6);
    btnWrite = Button("btnWrite", N_("Schreiben"), [this] { FCore.Write(); });
    grid->addWidget(btnWrite, 1, 7);
    cbHex = new QCheckBox(this);
    cbHex->setObjectName(QStringLiteral("cbHex"));
    FTexts.Add(cbHex, N_("Daten im Hex-Format"));
    connect(cbHex, &QCheckBox::toggled, this, [this](bool on) { FCore.SetHex(on); });
    grid->addWidget(cbHex, 2, 1, 1, 3);
    grid->addWidget(Label(N_("Hex-Format: $ voranstellen")), 2, 4, 1, 2);
    grid->addWidget(Label(N_("Beispiel 0xEF: $EF")), 2, 6);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(6, 1);

    // There are five fixed columns plus one per data byte, 25 in total.
    lvMem = new QTableWidget(0, 5 + TMemMon::MaxCount, this);
    lvMem->setObjectName(QStringLiteral("lvMem"));
    lvMem->setShowGrid(true);
    lvMem->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMem->setSelectionMode(QAbstractItemView::SingleSelection);
    lvMem->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMem->verticalHeader()->hide();
    // The same row height, font height + 4, is used in the minimum height computed below.
    lvMem->verticalHeader()->setDefaultSectionSize(lvMem->fontMetrics().height() + 4);
    // Room for ten requests, so the log is never a sliver.
    lvMem->setMinimumHeight(lvMem->horizontalHeader()->sizeHint().height() +
                            10 * (lvMem->fontMetrics().height() + 4) +
                            lvMem->horizontalScrollBar()->sizeHint().height() + 4);
    for (int c = 0; c < lvMem->columnCount(); ++c)
        lvMem->setColumnWidth(c, c < 5 ? HeaderWidths[c] : DataWidth);
    // A double click loads the row into the fields and focuses Read or Write, according to the
    // kind of request the row holds.
    connect(lvMem, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const TMemMon::TRecall recall = FCore.RecallRow(row);
        if (recall != TMemMon::RecallNone)
            (recall == TMemMon::RecallWrite ? btnWrite : btnRead)->setFocus();
    });

    auto* bottom = new QHBoxLayout;
    btnClear = Button(
        "btnClear", N_("Löschen"), [this] { FCore.Clear(); }, false);
    bottom->addWidget(btnClear);
    bottom->addStretch();
    auto* close = Button(
        "btnClose", N_("S&chließen"), [this] { this->close(); }, false);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lvMem, 1);
    layout->addLayout(bottom);

    // Texts and headers are set first. The listener is attached before FieldsChanged draws the
    // first state.
    FTexts.Apply();
    HeaderTexts();
    FCore.SetListener(this);
    FieldsChanged();
}

// Only the five fixed captions are translated. D1–D20 are built as they are. This runs again on
// every language switch.
void TfMem::HeaderTexts() {
    QStringList headers;
    for (const char* h : Headers)
        headers << _(h);
    for (int d = 1; d <= TMemMon::MaxCount; ++d)
        headers << QStringLiteral("D%1").arg(d);
    lvMem->setHorizontalHeaderLabels(headers);
}

// The selector gets its items before LoadSettings sets the stored position. Each show made by the
// program starts with an empty log.
void TfMem::showEvent(QShowEvent* event) {
    TOrvForm::showEvent(event);
    if (event->spontaneous())
        return;
    QStringList names;
    for (const TMemMon::TTarget& t : TMemMon::Targets())
        names << QString::fromLatin1(t.Name);
    tsTarget->SetItems(names);
    FCore.LoadSettings();
    SetOnOffLine(FHost.IsOnline());
    FCore.Clear();
}

// The settings are stored before the base class handles the close.
void TfMem::closeEvent(QCloseEvent* event) {
    FCore.StoreSettings();
    TOrvForm::closeEvent(event);
}

void TfMem::SetOnOffLine(bool online) {
    EnableLinkButtons(online);
}

void TfMem::RXData(int status, int tag, const QString& data) {
    FCore.RXData(status, tag, data);
}

void TfMem::SwitchLanguage() {
    TFieldWindow::SwitchLanguage();
    HeaderTexts();
}

// The selector's text takes the colour of the target, the same colour the target's rows get in the
// table.
void TfMem::ShowTarget() {
    const int position = FCore.TargetPosition();
    if (tsTarget->Position() != position)
        tsTarget->SetPosition(position);
    QPalette palette = tsTarget->palette();
    palette.setColor(QPalette::Text, TMemMon::Targets()[position].Colour);
    tsTarget->setPalette(palette);
}

// If the log has at least as many rows as the table shows, only the last shown row and the new
// rows are redrawn. For example, with 5 shown and 6 in the log, rows 4 and 5 are redrawn. If the
// log is shorter, as after Clear, every row is redrawn from 0.
void TfMem::ShowTable() {
    const QVector<TMemMon::TRow>& rows = FCore.Rows();
    // Requests are only appended, and replies only fill the newest row: the rows above it stay as shown.
    const int shown = lvMem->rowCount();
    const int first = shown <= rows.size() ? std::max(shown - 1, 0) : 0;
    lvMem->setRowCount(int(rows.size()));
    for (int r = first; r < rows.size(); ++r) {
        const QStringList columns = rows[r].Columns();
        const QColor colour = TMemMon::Targets()[rows[r].Position].Colour;
        for (int c = 0; c < lvMem->columnCount(); ++c) {
            QTableWidgetItem* item = lvMem->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                lvMem->setItem(r, c, item);
            }
            // value(c) gives an empty text past the end of the row, which blanks data cells a
            // reused row no longer has.
            item->setText(columns.value(c));
            item->setForeground(colour);
            // Numbers are formatted right-aligned ("%3d"); in a proportional font only the cell can align
            // them.
            if (c != 1 && c != 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // The table scrolls to the newest request.
    if (!rows.isEmpty())
        lvMem->scrollToItem(lvMem->item(int(rows.size()) - 1, 0));
}

void TfMem::FieldsChanged() {
    ShowEdits();
    // The checkbox is set only when it differs from the core's hex flag.
    if (cbHex->isChecked() != FCore.Hex())
        cbHex->setChecked(FCore.Hex());
    ShowTarget();
    ShowTable();
}
