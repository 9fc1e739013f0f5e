// The settings editor's panels and the factory that picks the panel for a node.
#include "settingsframes.h"

#include "discovery.h"
#include "rtfreader.h"
#include "settingsvisitor.h"
#include "translate.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Left edge of the edit field of a labelled panel, unless the label needs more room.
constexpr int kEditLeft = 240;
constexpr int kLabelMargin = 8;
// Radio group: height of a row of choices and of the caption and borders.
constexpr int kRadioRowHeight = 20;
constexpr int kRadioFrameHeight = 25;

// The port names COM1 to COM20 that the port selector offers; SelectText adds any other stored
// port, such as COM25, as an extra entry.
const QStringList kComPorts = [] {
    QStringList ports;
    for (int i = 1; i <= 20; ++i)
        ports.append(QStringLiteral("COM%1").arg(i));
    return ports;
}();
const QStringList kBaudRates = {
    QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
    QStringLiteral("14400"), QStringLiteral("19200"), QStringLiteral("28800"),
    QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200"),
};

// Selects text in a selector (without regard to case), adding it when the selector does not offer it.
void SelectText(QComboBox* box, const QString& text) {
    // Qt::MatchFixedString without Qt::MatchCaseSensitive compares without regard to case, so a
    // stored "com3" selects the offered "COM3".
    int index = box->findText(text, Qt::MatchFixedString);
    // An empty text that matches no entry is not added; the index stays -1 and the selector shows
    // no choice.
    if (index < 0 && !text.isEmpty()) {
        box->addItem(text);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// A spin entry "text|number|...": the shown text is the part before the first "|", the answer the number
// between the first and a second "|"; fallback when that is no number.
QString SpinEntryText(const QString& entry) {
    // Everything before the first "|", or the whole entry when it has none.
    return entry.section(u'|', 0, 0);
}
int SpinEntryNumber(const QString& entry, int fallback) {
    bool ok = false;
    // section(1, 1) takes only the part between the first and second "|", so "Slow|5|2" answers 5
    // and "Slow|2" answers 2.
    const int number = entry.section(u'|', 1, 1).trimmed().toInt(&ok);
    return ok ? number : fallback;
}

QLabel* CaptionLabel(const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    // With the row's spacing of kLabelMargin (8) added, a label of 240 - 8 = 232 pixels puts the
    // edit field at kEditLeft; a longer caption widens the label and pushes the field right.
    label->setMinimumWidth(kEditLeft - kLabelMargin);
    return label;
}

QVBoxLayout* PanelLayout(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    return layout;
}
} // namespace

QPixmap ErrorMark() {
    // Without an application object the ratio falls back to 1.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap has the device's pixel size, while drawing below uses 16 x 16 logical units, so
    // the mark stays sharp on high-DPI screens.
    QPixmap mark(QSize(16, 16) * ratio);
    mark.setDevicePixelRatio(ratio);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(210, 30, 30));
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(7, 3.5, 2, 6.5));
    painter.drawRect(QRectF(7, 11, 2, 2));
    return mark;
}

QStringList FileDialogFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(u'|');
    // Entries are read in pairs; a trailing description without its masks is dropped.
    // "Excel|*.xls;*.xlsx" gives one entry, "Excel (*.xls *.xlsx)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks;
        for (const QString& mask : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = mask.trimmed();
            // Qt's "*.*" would demand a dot in the name, so it becomes "*".
            masks.append(trimmed == u"*.*" ? QStringLiteral("*") : trimmed);
        }
        result.append(QStringLiteral("%1 (%2)").arg(parts.at(i).trimmed(), masks.join(u' ')));
    }
    return result;
}

// --- TErrorFrame ---

TErrorFrame::TErrorFrame(QWidget* parent) : QWidget(parent), FText(new QLabel(this)) {
    auto* icon = new QLabel(this);
    icon->setPixmap(ErrorMark());
    icon->setAlignment(Qt::AlignTop);
    QFont bold = FText->font();
    bold.setBold(true);
    FText->setFont(bold);
    QPalette palette = FText->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    FText->setPalette(palette);
    FText->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(icon);
    layout->addWidget(FText, 1);
    // The line takes no room in its panel until showMsg makes it visible.
    setVisible(false);
}

void TErrorFrame::showMsg(const QString& text) {
    FText->setText(text);
    setVisible(true);
}

void TErrorFrame::hideMsg() {
    setVisible(false);
}

QString TErrorFrame::text() const {
    return FText->text();
}

// --- TEditorFrame ---

TEditorFrame::TEditorFrame(TValueNode& node, TCheckedHandler onChecked, QWidget* parent)
    : QWidget(parent), FNode(node), FOnChecked(std::move(onChecked)) {
    // A fixed vertical policy keeps each panel at its own height when the window stacks the
    // panels, so they do not stretch to fill the scroll area.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TEditorFrame::ShowResult(TErrorFrame* line, bool ok, const QString& errMsg) {
    // The node's error flag is what the window reads for the tree's error marks, so it must be set
    // before the checked handler runs.
    FNode.SetError(!ok);
    if (ok)
        line->hideMsg();
    else
        line->showMsg(errMsg);
}

void TEditorFrame::Checked() const {
    // The handler may be empty; then nothing is notified.
    if (FOnChecked)
        FOnChecked();
}

void TEditorFrame::CheckOnLeaving(QWidget* field) {
    // The panel itself filters the field's events, so its eventFilter sees the field's FocusOut.
    field->installEventFilter(this);
}

bool TEditorFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Losing the active window (a message box, another program) or opening a context menu is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            OnFrameExit();
    }
    // The event is only observed, never consumed, so the field still handles its own focus loss.
    return QWidget::eventFilter(watched, event);
}

// --- TTextEntryFrame, TStringFrame, TButtonedEditFrame ---

TTextEntryFrame::TTextEntryFrame(TValueNode& node, const QString& text, TTextRule rule,
                                 TCheckedHandler onChecked, QWidget* parent)
    : TEditorFrame(node, std::move(onChecked), parent), FEdit(new QLineEdit(text, this)),
      FError(new TErrorFrame(this)), FRule(std::move(rule)) {
    // Only the edit field is watched; the check runs when focus leaves it.
    CheckOnLeaving(FEdit);
}

bool TTextEntryFrame::Check(bool store) {
    QString errMsg;
    // The rule both checks and, with store, stores; a refused text returns false and errMsg, and
    // nothing reaches the node.
    const bool ok = FRule(FEdit->text(), store, errMsg);
    ShowResult(FError, ok, errMsg);
    return ok;
}

void TTextEntryFrame::SaveValue() {
    // The result is dropped here: a refused text leaves the node unchanged and its error line
    // showing. The checked handler is not called on saving.
    Check(true);
}

void TTextEntryFrame::OnFrameExit() {
    // The exit check never stores; input reaches the node only through SaveValue.
    Check(false);
    Checked();
}

TStringFrame::TStringFrame(TValueNode& node, const QString& caption, const QString& text, TTextRule rule,
                           TCheckedHandler onChecked, QWidget* parent)
    : TTextEntryFrame(node, text, std::move(rule), std::move(onChecked), parent),
      FLabel(CaptionLabel(caption, this)) {
    auto* row = new QHBoxLayout;
    row->setSpacing(kLabelMargin);
    row->addWidget(FLabel);
    row->addWidget(edit(), 1);
    auto* layout = PanelLayout(this);
    layout->addLayout(row);
    layout->addWidget(errorLine());
}

TButtonedEditFrame::TButtonedEditFrame(TStringNode& node, const QString& caption, TChooser chooser,
                                       const QString& filter, const QString& defaultExt, TTextRule rule,
                                       TCheckedHandler onChecked, QWidget* parent)
    : TTextEntryFrame(node, node.value(), std::move(rule), std::move(onChecked), parent),
      FGroup(new QGroupBox(caption, this)), FButton(new QPushButton(QStringLiteral("..."), FGroup)),
      FChooser(chooser), FFilter(filter), FDefaultExt(defaultExt) {
    // Wide enough for "...." plus 16 pixels of padding, so the button keeps its width whatever the
    // edit field gets.
    FButton->setFixedWidth(FButton->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    auto* row = new QHBoxLayout;
    row->addWidget(edit(), 1);
    row->addWidget(FButton);
    auto* inner = new QVBoxLayout(FGroup);
    inner->addLayout(row);
    inner->addWidget(errorLine());
    PanelLayout(this)->addWidget(FGroup);
    connect(FButton, &QPushButton::clicked, this, &TButtonedEditFrame::btnChooseClick);
}

void TButtonedEditFrame::btnChooseClick() {
    // The dialog's title is the group box's caption.
    QFileDialog dialog(this, FGroup->title());
    const QString current = edit()->text();
    if (FChooser == Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (!current.isEmpty())
            dialog.setDirectory(current);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        const QStringList filters = FileDialogFilters(FFilter);
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        QString suffix = FDefaultExt;
        // A leading dot is removed, so ".csv" is passed on as "csv".
        if (suffix.startsWith(u'.'))
            suffix.remove(0, 1);
        dialog.setDefaultSuffix(suffix);
        if (!current.isEmpty()) {
            // An existing entry opens the dialog in that file's folder with its name preselected.
            dialog.setDirectory(QFileInfo(current).absolutePath());
            dialog.selectFile(QFileInfo(current).fileName());
        }
    }
    // On cancel, or when nothing was chosen, the field keeps its text and no check runs.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Native separators, so on Windows the field shows backslashes as typed paths do.
    edit()->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
    // Setting the text from code moves no focus, so the exit check and the window's refresh are
    // run here directly.
    OnFrameExit();
}

// --- TBooleanFrame ---

TBooleanFrame::TBooleanFrame(TBooleanNode& node, const QString& caption, TCheckedHandler onChecked,
                             QWidget* parent)
    : TEditorFrame(node, std::move(onChecked), parent), FBoolean(node), FCheck(new QCheckBox(caption, this)) {
    FCheck->setChecked(node.value());
    PanelLayout(this)->addWidget(FCheck);
}

void TBooleanFrame::SaveValue() {
    QString errMsg;
    // A check box has no text to refuse; the message the setter may give is dropped.
    FBoolean.SetBool(FCheck->isChecked(), errMsg, -1, -1);
}

// --- TRadioFrame ---

TRadioFrame::TRadioFrame(TSelectNode& node, const QString& caption, TCheckedHandler onChecked,
                         QWidget* parent)
    : TEditorFrame(node, std::move(onChecked), parent), FSelect(node), FGroup(new QGroupBox(caption, this)),
      FButtons(new QButtonGroup(this)) {
    const TStringArr& items = node.items();
    const int count = int(items.size());
    // Rows are the choices divided by the three columns, rounded up: 7 choices give 3 rows.
    const int rows = (count + Columns - 1) / Columns;
    auto* grid = new QGridLayout(FGroup);
    grid->setContentsMargins(8, 2, 8, 2);
    grid->setVerticalSpacing(0);
    // Filled column by column, as a radio group lays out its items.
    for (int i = 0; i < count; ++i) {
        auto* button = new QRadioButton(items.at(i), FGroup);
        // Only the choice whose index equals the node's value starts checked; a value outside the
        // list checks none.
        button->setChecked(i == node.value());
        // The button's id is its choice index, so checkedId answers the index directly.
        FButtons->addButton(button, i);
        // Row i % rows and column i / rows fill column by column: with 7 choices, 0 to 2 go in
        // column 0, 3 to 5 in column 1 and 6 in column 2. qMax guards the division when there are
        // no choices.
        grid->addWidget(button, i % qMax(rows, 1), i / qMax(rows, 1));
    }
    for (int column = 0; column < Columns; ++column)
        grid->setColumnStretch(column, 1);
    PanelLayout(this)->addWidget(FGroup);
    // 7 choices: 3 rows * 20 + 25 = 85 pixels; with no choices only the 25 of caption and borders.
    setFixedHeight(rows * kRadioRowHeight + kRadioFrameHeight);
}

QList<QRadioButton*> TRadioFrame::buttons() const {
    QList<QRadioButton*> buttons;
    for (QAbstractButton* button : FButtons->buttons())
        buttons.append(static_cast<QRadioButton*>(button));
    return buttons;
}

int TRadioFrame::selected() const {
    // checkedId is -1 when no button is checked.
    return FButtons->checkedId();
}

void TRadioFrame::SaveValue() {
    QString errMsg;
    FSelect.SetInt(selected(), errMsg, -1, -1);
}

// --- TSpinFrame ---

TSpinFrame::TSpinFrame(TSelectNode& node, const QString& caption, TCheckedHandler onChecked, QWidget* parent)
    : TEditorFrame(node, std::move(onChecked), parent), FSelect(node), FSpin(new QComboBox(this)) {
    const TStringArr& items = node.items();
    for (int i = 0; i < items.size(); ++i) {
        // The index is appended as a further "|" part, so an item without its own number answers
        // its index: "Fast" at index 2 becomes "Fast|2" and answers 2, while "Fast|7" becomes
        // "Fast|7|2" and answers 7.
        const QString entry = QStringLiteral("%1|%2").arg(items.at(i), QString::number(i));
        FSpin->addItem(SpinEntryText(entry), SpinEntryNumber(entry, i));
    }
    // The node's value is looked up among the entries' numbers, not their positions; when no entry
    // has that number the index is -1 and nothing is selected.
    FSpin->setCurrentIndex(FSpin->findData(node.value()));
    auto* row = new QHBoxLayout;
    row->setSpacing(kLabelMargin);
    row->addWidget(CaptionLabel(caption, this));
    row->addWidget(FSpin, 1);
    PanelLayout(this)->addLayout(row);
}

int TSpinFrame::position() const {
    // The entry's number, which may differ from its position in the selector.
    return FSpin->currentIndex() < 0 ? -1 : FSpin->currentData().toInt();
}

void TSpinFrame::SaveValue() {
    QString errMsg;
    FSelect.SetInt(position(), errMsg, -1, -1);
}

// --- TRichEditFrame ---

TRichEditFrame::TRichEditFrame(TInfoNode& node, const QString& caption, TCheckedHandler onChecked,
                               QWidget* parent)
    : TEditorFrame(node, std::move(onChecked), parent), FGroup(new QGroupBox(caption, this)),
      FText(new QTextBrowser(FGroup)) {
    FText->setFrameShape(QFrame::NoFrame);
    FText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clicking a link leaves the shown text in place instead of trying to open it.
    FText->setOpenLinks(false);
    // Without its own background fill the text shows on the group box's background, like a label.
    FText->viewport()->setAutoFillBackground(false);
    // The text is shown as it is, without the detour through the ANSI code page, which would turn
    // characters outside Windows-1252 (a configuration file's name, say) into "?".
    const QString& text = node.curText();
    // Text that IsRtf recognises is converted to HTML; anything else is shown as plain text.
    if (IsRtf(text))
        FText->setHtml(RtfToHtml(text));
    else
        FText->setPlainText(text);
    auto* inner = new QVBoxLayout(FGroup);
    inner->addWidget(FText);
    PanelLayout(this)->addWidget(FGroup);
    // The height is fitted again on every resize, since a new width reflows the text.
    FitHeight();
}

void TRichEditFrame::resizeEvent(QResizeEvent* event) {
    TEditorFrame::resizeEvent(event);
    FitHeight();
}

void TRichEditFrame::FitHeight() {
    // The document is laid out at the viewport's width first, so its height is that of the wrapped
    // text.
    FText->document()->setTextWidth(FText->viewport()->width());
    const int height = int(std::ceil(FText->document()->size().height()));
    // Only a changed height is set, which avoids needless relayouts from resize events.
    if (FText->height() != height)
        FText->setFixedHeight(height);
    // The text's own height plus the group box's caption line and 20 for its borders.
    setFixedHeight(height + 20 + FGroup->fontMetrics().height());
}

// --- TTableFrame ---

namespace {
// A colour value in the order blue, green, red from the high byte down.
constexpr int kFaultyCellValue = 5592575;
} // namespace
// The low byte becomes red and the high byte blue, following the blue-green-red order of the
// value.
const QColor TTableFrame::FaultyCellColour(kFaultyCellValue & 0xFF, (kFaultyCellValue >> 8) & 0xFF,
                                           (kFaultyCellValue >> 16) & 0xFF);

TTableFrame::TTableFrame(TFloatTableNode& node, const QString& caption, TCheckedHandler onChecked,
                         QWidget* parent)
    : TEditorFrame(node, std::move(onChecked), parent), FTable(node), FLabel(new QLabel(caption, this)),
      FGrid(new QTableWidget(node.rows(), node.cols(), this)), FError(new TErrorFrame(this)) {
    QStringList header;
    for (int x = 0; x < node.cols(); ++x)
        header.append(node.colCaps().value(x, QString::number(x + 1)));
    FGrid->setHorizontalHeaderLabels(header);
    // A single row needs no row numbers; several rows get numbers of fixed width RowNumberWidth,
    // which FitSize subtracts before sharing out the column widths.
    if (node.rows() == 1) {
        FGrid->verticalHeader()->hide();
    } else {
        QStringList rowNumbers;
        for (int y = 0; y < node.rows(); ++y)
            rowNumbers.append(QString::number(y + 1));
        FGrid->setVerticalHeaderLabels(rowNumbers);
        FGrid->verticalHeader()->setFixedWidth(RowNumberWidth);
    }
    FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed sections leave the column widths to FitSize.
    FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int x = 0; x < node.cols(); ++x)
        for (int y = 0; y < node.rows(); ++y) {
            auto* cell = new QTableWidgetItem(node.GetStr(x, y));
            cell->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            // The grid is addressed row first, the node column first, so node cell (x, y) is grid
            // item (y, x).
            FGrid->setItem(y, x, cell);
        }
    auto* layout = PanelLayout(this);
    layout->addWidget(FLabel);
    layout->addWidget(FGrid);
    layout->addWidget(FError);
    // Connected after all cells exist, so filling the grid starts no check; each edited cell then
    // runs the exit check at once. Colour changes also raise itemChanged, hence the signal
    // blockers in ClearMarks and Mark.
    connect(FGrid, &QTableWidget::itemChanged, this, [this] { OnFrameExit(); });
    FitSize();
}

bool TTableFrame::IsMarked(int col, int row) const {
    const QTableWidgetItem* cell = FGrid->item(row, col);
    // A cell never marked has a brush without style, so the style test comes before the colour
    // test.
    return cell && cell->background().style() != Qt::NoBrush &&
           cell->background().color() == FaultyCellColour;
}

void TTableFrame::ClearMarks() {
    // Blocked so that removing the colours does not raise itemChanged and start another check.
    const QSignalBlocker block(FGrid);
    for (int x = 0; x < FGrid->columnCount(); ++x)
        for (int y = 0; y < FGrid->rowCount(); ++y)
            FGrid->item(y, x)->setBackground(QBrush());
    FGrid->viewport()->update();
}

void TTableFrame::Mark(int col, int row) {
    const QSignalBlocker block(FGrid);
    FGrid->item(row, col)->setBackground(FaultyCellColour);
}

bool TTableFrame::Check(bool store) {
    ClearMarks();
    QString errMsg;
    bool faulty = false;
    // The outer loop stops after the first column with a fault; the break below leaves that
    // column.
    for (int x = 0; x < FTable.cols() && !faulty; ++x)
        for (int y = 0; y < FTable.rows(); ++y) {
            long double value = 0;
            // The first faulty cell found is the only one marked. With store, for 2 columns of 3
            // rows and a fault at column 1, row 1: column 0 and cell (1, 0) are stored, (1, 1) is
            // marked, and the check stops.
            if (!FTable.CheckText(x, FGrid->item(y, x)->text(), value, errMsg)) {
                Mark(x, y);
                faulty = true;
                break;
            }
            QString ignored;
            if (store)
                FTable.SetFloat(value, ignored, x, y);
        }
    ShowResult(FError, !faulty, errMsg);
    // Showing or hiding the error line changes the panel's height.
    FitSize();
    return !faulty;
}

void TTableFrame::SaveValue() {
    Check(true);
}

void TTableFrame::OnFrameExit() {
    Check(false);
    Checked();
}

void TTableFrame::resizeEvent(QResizeEvent* event) {
    TEditorFrame::resizeEvent(event);
    FitSize();
}

void TTableFrame::FitSize() {
    // Exactly the header row and the data rows, so that the grid never scrolls.
    const int rowsHeight = FGrid->verticalHeader()->length();
    // Header row, data rows and the top and bottom frame, so no scroll bar is ever needed.
    FGrid->setFixedHeight(FGrid->horizontalHeader()->sizeHint().height() + rowsHeight +
                          2 * FGrid->frameWidth());
    const int fixed = FGrid->verticalHeader()->isVisible() ? RowNumberWidth : 0;
    const int cols = FGrid->columnCount();
    if (cols > 0) {
        // The width left after the frames and row numbers is split evenly: 400 pixels, a frame of
        // 1, row numbers of 30 and 4 columns give (400 - 2 - 30) / 4 = 92 each.
        const int width = (FGrid->width() - 2 * FGrid->frameWidth() - fixed) / cols;
        for (int x = 0; x < cols; ++x)
            FGrid->setColumnWidth(x, qMax(width, 10));
    }
    // isVisibleTo asks whether the error line would be visible with its panel, which holds before
    // the panel is shown.
    const int errorHeight = FError->isVisibleTo(this) ? FError->sizeHint().height() : 0;
    // Caption, grid, error line when shown, and 10 more pixels.
    setFixedHeight(FLabel->sizeHint().height() + FGrid->height() + errorHeight + 10);
}

// --- TCommFrame ---

TCommFrame::TCommFrame(TComPortNode& node, const QString& caption, TCheckedHandler onChecked, QWidget* parent)
    : TEditorFrame(node, std::move(onChecked), parent), FComPort(node), FPort(new QComboBox(this)),
      FBaud(new QComboBox(this)), FBaudLabel(nullptr), FLog(new QCheckBox(this)),
      FTimeOut(new QLineEdit(this)), FInterval(new QLineEdit(this)),
      FListButton(new QPushButton(QStringLiteral("..."), this)), FPortList(new QListWidget(this)),
      FError(new TErrorFrame(this)) {
    // Field captions use the node's language, not the window's.
    const int lang = node.language();
    auto fieldLabel = [&](TSettingsMsg text) {
        // Every field caption ends with a colon.
        return new QLabel(SettingsText(text, lang) + QLatin1Char(':'), this);
    };
    const TComPortVals& values = node.values();
    FPort->addItems(kComPorts);
    SelectText(FPort, values.ComPort);
    FBaud->addItems(kBaudRates);
    SelectText(FBaud, values.BaudRate);
    // Set after the initialiser list because it needs the lambda above.
    FBaudLabel = fieldLabel(TSettingsMsg::BaudRateLabel);
    FLog->setText(SettingsText(TSettingsMsg::LogCommunicationLabel, lang));
    FLog->setChecked(values.Log);
    FTimeOut->setText(QString::number(values.TimeOut));
    FInterval->setText(QString::number(values.Interval));
    FPortList->setFixedHeight(PortListHeight);
    // Hidden until the list button fills it.
    FPortList->hide();
    // A fixed-width font keeps the right-justified port names of the list in line.
    FPortList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* group = new QGroupBox(caption, this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(FPort, 0, 1);
    grid->addWidget(FListButton, 0, 2);
    grid->addWidget(FPortList, 1, 1, 1, 2);
    grid->addWidget(FBaudLabel, 2, 0);
    grid->addWidget(FBaud, 2, 1);
    grid->addWidget(FLog, 3, 1, 1, 2);
    grid->addWidget(fieldLabel(TSettingsMsg::TimeoutLabel), 4, 0);
    grid->addWidget(FTimeOut, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("ms"), this), 4, 2);
    grid->addWidget(fieldLabel(TSettingsMsg::ReadIntervalLabel), 5, 0);
    grid->addWidget(FInterval, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("ms"), this), 5, 2);
    grid->addWidget(FError, 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // Nodes without a baud rate hide both the selector and its caption.
    FBaudLabel->setVisible(node.withBaud());
    FBaud->setVisible(node.withBaud());
    PanelLayout(this)->addWidget(group);

    // Only the two text fields start a check on leaving; the selectors and the check box are
    // checked on saving.
    CheckOnLeaving(FTimeOut);
    CheckOnLeaving(FInterval);
    connect(FListButton, &QPushButton::clicked, this, &TCommFrame::btnListClick);
    connect(FPortList, &QListWidget::itemDoubleClicked, this, &TCommFrame::PortListDoubleClick);
}

bool TCommFrame::Check(bool store) {
    TComPortVals values;
    QString errMsg;
    // CheckInput turns all the fields into values at once; SetValues below stores them only when
    // every field passed.
    const bool ok = FComPort.CheckInput(FPort->currentText(), FBaud->currentText(), FLog->isChecked(),
                                        FTimeOut->text(), FInterval->text(), values, errMsg);
    ShowResult(FError, ok, errMsg);
    if (ok && store)
        FComPort.SetValues(values);
    return ok;
}

void TCommFrame::SaveValue() {
    Check(true);
}

void TCommFrame::OnFrameExit() {
    Check(false);
    Checked();
}

void TCommFrame::btnListClick() {
    // When ListComPorts reports no ports, the list stays hidden and a warning is shown.
    if (ListComPorts() == 0) {
        QMessageBox::warning(this, QStringLiteral("Ventrolab"), _("Keine ComPorts verfügbar"),
                             QMessageBox::Ok);
        return;
    }
    FPortList->clear();
    for (const TComPortList& entry : ComPortList()) {
        auto* line = new QListWidgetItem(
            QStringLiteral("%1  %2 ").arg(entry.Port.rightJustified(6), entry.PBeschr), FPortList);
        // The bare port name is kept with the line, for PortListDoubleClick.
        line->setData(Qt::UserRole, entry.Port);
        if (entry.Port.compare(FPort->currentText(), Qt::CaseInsensitive) == 0)
            FPortList->setCurrentItem(line);
    }
    FPortList->show();
}

void TCommFrame::PortListDoubleClick(const QListWidgetItem* line) {
    // A port the selector does not offer is added to it.
    SelectText(FPort, line->data(Qt::UserRole).toString());
    FPortList->hide();
}

// --- factory ---

namespace {
TTextRule StringRule(TStringNode& node) {
    // The node is captured by reference; the rule lives in the node's own panel. The && means a
    // refused text never reaches SetStr.
    return [&node](const QString& text, bool store, QString& errMsg) {
        return node.CheckValue(text, errMsg) && (!store || node.SetStr(text, errMsg, -1, -1));
    };
}

class TFrameMaker : public TSettingsNodeVisitor {
public:
    using TSettingsNodeVisitor::Visit;

    TFrameMaker(const QString& caption, QWidget* parent, TCheckedHandler onChecked)
        : FCaption(caption), FParent(parent), FOnChecked(std::move(onChecked)) {}

    // Stays empty unless one of the overloads below sets it.
    std::unique_ptr<TNodeFrame> Frame;

    void Visit(TStringNode& node) override {
        Frame = std::make_unique<TStringFrame>(node, FCaption, node.value(), StringRule(node), FOnChecked,
                                               FParent);
    }
    void Visit(TFileSelectionNode& node) override {
        Frame =
            std::make_unique<TButtonedEditFrame>(node, FCaption, TButtonedEditFrame::File, node.filter(),
                                                 node.defaultExt(), StringRule(node), FOnChecked, FParent);
    }
    void Visit(TDirSelectionNode& node) override {
        Frame = std::make_unique<TButtonedEditFrame>(node, FCaption, TButtonedEditFrame::Folder, QString(),
                                                     QString(), StringRule(node), FOnChecked, FParent);
    }
    void Visit(TIntegerNode& node) override {
        TTextRule rule = [&node](const QString& text, bool store, QString& errMsg) {
            int value = 0;
            return node.CheckText(text, value, errMsg) && (!store || node.SetInt(value, errMsg, -1, -1));
        };
        Frame =
            std::make_unique<TStringFrame>(node, FCaption, node.GetStr(-1, -1), rule, FOnChecked, FParent);
    }
    void Visit(TFloatNode& node) override {
        TTextRule rule = [&node](const QString& text, bool store, QString& errMsg) {
            long double value = 0;
            return node.CheckText(text, value, errMsg) && (!store || node.SetFloat(value, errMsg, -1, -1));
        };
        Frame =
            std::make_unique<TStringFrame>(node, FCaption, node.GetStr(-1, -1), rule, FOnChecked, FParent);
    }
    void Visit(TBooleanNode& node) override {
        Frame = std::make_unique<TBooleanFrame>(node, FCaption, FOnChecked, FParent);
    }
    // Spin and language nodes, and a choice node of no particular kind.
    void Visit(TSelectNode& node) override {
        Frame = std::make_unique<TSpinFrame>(node, FCaption, FOnChecked, FParent);
    }
    void Visit(TRadioNode& node) override {
        Frame = std::make_unique<TRadioFrame>(node, FCaption, FOnChecked, FParent);
    }
    void Visit(TInfoNode& node) override {
        Frame = std::make_unique<TRichEditFrame>(node, FCaption, FOnChecked, FParent);
    }
    void Visit(TFloatTableNode& node) override {
        Frame = std::make_unique<TTableFrame>(node, FCaption, FOnChecked, FParent);
    }
    void Visit(TComPortNode& node) override {
        Frame = std::make_unique<TCommFrame>(node, FCaption, FOnChecked, FParent);
    }

private:
    QString FCaption;
    QWidget* FParent;
    TCheckedHandler FOnChecked;
};
} // namespace

std::unique_ptr<TNodeFrame> CreateNodeFrame(TValueNode& node, const QString& caption, QWidget* parent,
                                            TCheckedHandler onChecked) {
    TFrameMaker maker(caption, parent, std::move(onChecked));
    // Accept calls the Visit overload for the node's own type, which builds the matching panel.
    node.Accept(maker);
    // Empty when no overload here set a panel.
    return std::move(maker.Frame);
}

QWidget* FrameWidget(TNodeFrame* frame) {
    // A cross-cast from the node's interface to the panel widget; null when frame is null or not a
    // TEditorFrame.
    return dynamic_cast<TEditorFrame*>(frame);
}
