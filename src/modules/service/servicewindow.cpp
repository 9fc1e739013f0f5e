// The error memory window: the table with its class icons and the buttons around TErrorMemory.
#include "servicewindow.h"

#include "modulehost.h"
#include "textformat.h"
#include "translate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Column widths where the table asks for them; "Ereignis" takes what is left.
constexpr int DateTimeWidth = 130;
// Smallest widths in pixels for these columns; FitColumns widens them when the sample text needs
// more.
constexpr int OperatingTimeWidth = 75;
constexpr int InfoWidth = 65;

// Class 0 a note (green disc, "i"), 1 an error (red disc, cross), 2 a warning (amber triangle, "!"); the
// colours are those of the export.
QPixmap DrawClassIcon(int entryClass, int size) {
    QPixmap pixmap(size, size);
    // A transparent fill leaves only the disc or triangle visible on any row background.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate is a fraction of size, so the 16, 24 and 32 pixel icons are the same
    // drawing; at 16 the mark pen is 2 pixels wide.
    const qreal s = size;
    const QColor colour = ErrMemClassColour(entryClass);
    // Black marks only on the amber triangle of class 2, white on the discs.
    QPen mark(entryClass == 2 ? Qt::black : Qt::white, s / 8, Qt::SolidLine, Qt::RoundCap);
    if (entryClass == 2) {
        QPainterPath triangle;
        triangle.moveTo(s / 2, s * 0.06);
        triangle.lineTo(s * 0.97, s * 0.92);
        triangle.lineTo(s * 0.03, s * 0.92);
        triangle.closeSubpath();
        p.fillPath(triangle, colour);
        p.setPen(mark);
        // The "!" is a bar from 36% to 62% of the height and a dot at 78%; the round cap turns
        // drawPoint into a dot of the pen's width.
        p.drawLine(QPointF(s / 2, s * 0.36), QPointF(s / 2, s * 0.62));
        p.drawPoint(QPointF(s / 2, s * 0.78));
        return pixmap;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Any class other than 1 reaches the "i" branch below; ClassIcon keeps values outside 0 to 2
    // away from here.
    p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
    p.setPen(mark);
    if (entryClass == 1) {
        p.drawLine(QPointF(s * 0.32, s * 0.32), QPointF(s * 0.68, s * 0.68));
        p.drawLine(QPointF(s * 0.68, s * 0.32), QPointF(s * 0.32, s * 0.68));
    } else {
        // The "i": a dot above, a bar below.
        p.drawPoint(QPointF(s / 2, s * 0.28));
        p.drawLine(QPointF(s / 2, s * 0.46), QPointF(s / 2, s * 0.74));
    }
    return pixmap;
}
} // namespace

QIcon TfService::ClassIcon(int entryClass) {
    // Built on first use and kept for the rest of the run, shared by every window that asks.
    static std::array<QIcon, 3> icons;
    // An out-of-range class gives a null icon, so the row shows none.
    if (entryClass < 0 || entryClass > 2)
        return {};
    QIcon& icon = icons[size_t(entryClass)];
    // Three pixmap sizes let Qt pick the one nearest to what the view draws.
    if (icon.isNull())
        for (int size : {16, 24, 32})
            icon.addPixmap(DrawClassIcon(entryClass, size));
    return icon;
}

TfService::TfService(TShellContext& context, TModuleHost& host, std::function<void()> showSystemMessages,
                     QWidget* parent)
    : TOrvForm(context, parent), FHost(host), FShowSystemMessages(std::move(showSystemMessages)),
      FCore(host, *this) {
    // The client id is set before any request can go out.
    FClientID = TErrorMemory::ClientID;
    setObjectName(QStringLiteral("TfService"));
    // The stored geometry starts out at 200 x 100, too small for the table.
    setMinimumSize(640, 300);

    lvErrMem = new QTreeWidget(this);
    lvErrMem->setRootIsDecorated(false);
    lvErrMem->setUniformRowHeights(true);
    lvErrMem->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // One column more than the row has: column 0 holds the caption with the class icon, which
    // shifts every row column index by 1.
    lvErrMem->setColumnCount(TErrMemRow::ColumnCount + 1);
    QHeaderView* header = lvErrMem->header();
    // Only the event column stretches; the others keep the widths FitColumns sets.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(1 + TErrMemRow::Event, QHeaderView::Stretch);

    btnErrMemRead = new QPushButton(this);
    btnErrMemExport = new QPushButton(this);
    btnClearErrMem = new QPushButton(this);
    btnClose = new QPushButton(this);
    connect(btnErrMemRead, &QPushButton::clicked, this, &TfService::btnErrMemReadClick);
    connect(btnErrMemExport, &QPushButton::clicked, this, &TfService::btnErrMemExportClick);
    connect(btnClearErrMem, &QPushButton::clicked, this, &TfService::btnClearErrMemClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnErrMemRead);
    buttons->addWidget(btnErrMemExport);
    buttons->addWidget(btnClearErrMem);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addWidget(lvErrMem, 1);
    layout->addLayout(buttons);
    layout->addWidget(statusBar);
    AttachStatusBar(statusBar);

    // Sets all texts and column widths; SwitchLanguage runs again on each language switch.
    SwitchLanguage();
}

void TfService::SwitchLanguage() {
    setWindowTitle(_("Fehlerspeicher"));
    lvErrMem->setHeaderLabels(ErrMemColumnCaptions());
    // The widths depend on translated captions and texts, so they are refitted after every switch.
    FitColumns();
    btnErrMemRead->setText(_("Fehlerspeicher lesen"));
    btnErrMemExport->setText(_("In Meldungsliste exportieren"));
    btnClearErrMem->setText(_("Alles löschen"));
    btnClose->setText(_("&Schließen"));
}

void TfService::FitColumns() {
    // The given widths suit a small dialog font; a wider font or locale gets what a long entry needs.
    const std::optional<TErrMemRow> sample = DecodeErrMemEntry(
        QStringLiteral("TIF;0;65534;28.12.2026;23:59:59;1;149;1;1;35999999;1;3;99;"), QLocale::system());
    const QFontMetrics metrics = lvErrMem->fontMetrics();
    // Two 'M' widths of padding, e.g. 24 pixels for a 12 pixel 'M'.
    const int padding = 2 * metrics.horizontalAdvance(QLatin1Char('M'));
    // The column gets the larger of the given width and text plus padding; a given width of 0 lets
    // the text alone decide.
    const auto fit = [&](int column, int given, const QString& text) {
        lvErrMem->setColumnWidth(column, std::max(given, metrics.horizontalAdvance(text) + padding));
    };
    fit(0, 0, sample->Caption + QStringLiteral("MM")); // the icon takes about two characters
    fit(1 + TErrMemRow::DateTime, DateTimeWidth, sample->Columns.at(TErrMemRow::DateTime));
    // The source column is measured on the translated "Kanal 2".
    fit(1 + TErrMemRow::Source, 0, FormatText(_("Kanal %d"), {QStringLiteral("2")}));
    fit(1 + TErrMemRow::OperatingTime, OperatingTimeWidth, sample->Columns.at(TErrMemRow::OperatingTime));
    fit(1 + TErrMemRow::Info, InfoWidth, sample->Columns.at(TErrMemRow::Info));
}

void TfService::showEvent(QShowEvent* event) {
    TOrvForm::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // only an explicit show resets the window.
    if (event->spontaneous())
        return;
    // Service mode can change between showings, so the clear button's visibility is set anew each
    // time.
    btnClearErrMem->setVisible(FHost.ServiceMode());
    FCore.ResetReadState();
    // The link may have changed while the window was hidden.
    SetOnOffLine(FHost.IsOnline());
}

void TfService::SetOnOffLine(bool online) {
    // The export button is not touched here and stays enabled offline.
    btnErrMemRead->setEnabled(online);
    btnClearErrMem->setEnabled(online);
}

void TfService::TimerEvent(int interval) {
    FCore.TimerEvent(interval);
}

void TfService::RXData(int status, int tag, const QString& data) {
    FCore.RXData(status, tag, data);
}

void TfService::RowsCleared() {
    lvErrMem->clear();
}

void TfService::RowAdded(const TErrMemRow& row) {
    // The caption comes first, matching the column shift by 1.
    auto* item = new QTreeWidgetItem(QStringList{row.Caption} + row.Columns);
    item->setIcon(0, ClassIcon(row.ImageIndex));
    lvErrMem->addTopLevelItem(item);
}

void TfService::ShowSystemMessages() {
    // Without a callback the export just leaves the message window where it is.
    if (FShowSystemMessages)
        FShowSystemMessages();
}

void TfService::btnErrMemReadClick() {
    FCore.Read();
}

void TfService::btnErrMemExportClick() {
    FCore.Export();
}

void TfService::btnClearErrMemClick() {
    FCore.ClearAll();
}
