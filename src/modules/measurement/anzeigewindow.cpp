// The live measurement display window.
#include "anzeigewindow.h"

#include "mainwindow.h"
#include "statuspanel.h"
#include "translate.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// Text colours of the negative and positive value labels.
const QColor NegColour(0, 0, 128); // navy
const QColor PosColour(255, 0, 0);

// The largest size of the fitting steps at which text fits into label.
int FittedPoints(const QLabel& label, const QString& text) {
    QFont font = label.font();
    // The test compares the single-line extent of text with the label's content area, in both
    // width and height.
    const QSize room = label.contentsRect().size();
    return FitPoints([&](int points) {
        font.setPointSize(points);
        const QSize extent = QFontMetrics(font).size(Qt::TextSingleLine, text);
        return extent.width() <= room.width() && extent.height() <= room.height();
    });
}

void SetPoints(QLabel* label, int points) {
    QFont font = label->font();
    // Skipping an unchanged size avoids a font change, and the relayout it causes, on every
    // resize.
    if (font.pointSize() == points)
        return;
    font.setPointSize(points);
    label->setFont(font);
}

// Without a valid colour the label keeps its inherited palette.
QLabel* NewLabel(QWidget* parent, const char* name, const QColor& colour = QColor()) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    // The fonts follow the panel's size, never the other way round.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    label->setMinimumSize(1, 1);
    label->setMargin(2);
    if (colour.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
    return label;
}
} // namespace

TGraphImage::TGraphImage(const QImage& image, QWidget* parent) : QWidget(parent), FImage(image) {
    setObjectName(QStringLiteral("imgGraph"));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumSize(1, 1);
}

// The image is drawn unscaled at the origin; FormResize keeps it at the widget's size.
void TGraphImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, FImage);
}

TfAnzeige::TfAnzeige(TShellContext& context, TForm1& main, QWidget* parent)
    : TOrvForm(context, parent), FMain(main), FCore(main) {
    FClientID = TLiveDisplay::ClientID;
    setObjectName(QStringLiteral("fAnzeige"));

    actEnabled = new QAction(this);
    actEnabled->setCheckable(true);
    // WidgetWithChildrenShortcut makes F8 and F9 act only while the focus is inside this window.
    actEnabled->setShortcut(Qt::Key_F8);
    actEnabled->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actGraph = new QAction(this);
    actGraph->setCheckable(true);
    actGraph->setShortcut(Qt::Key_F9);
    actGraph->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The actions live in no menu, so they must be added to the window for their shortcuts to
    // work.
    addActions({actEnabled, actGraph});

    btnEnabled = new QPushButton(this);
    btnEnabled->setObjectName(QStringLiteral("btnEnabled"));
    btnEnabled->setCheckable(true);
    btnGraph = new QPushButton(this);
    btnGraph->setObjectName(QStringLiteral("btnGraph"));
    btnGraph->setCheckable(true);
    btnClearGraph = new QPushButton(this);
    btnClearGraph->setObjectName(QStringLiteral("btnClearGraph"));
    eIntervall = new QLineEdit(this);
    eIntervall->setObjectName(QStringLiteral("eIntervall"));
    eIntervall->setAlignment(Qt::AlignRight);
    // The field is at most ten digits wide.
    eIntervall->setMaximumWidth(eIntervall->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    lblIntervallUnit = new QLabel(QStringLiteral("s"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(btnEnabled);
    top->addWidget(btnGraph);
    top->addWidget(btnClearGraph);
    top->addStretch(1);
    top->addWidget(eIntervall);
    top->addWidget(lblIntervallUnit);

    panStatus = new QLabel(this);
    panStatus->setObjectName(QStringLiteral("panStatus"));
    panStatus->setAlignment(Qt::AlignCenter);
    panStatus->setAutoFillBackground(true);
    panStatus->setFrameShape(QFrame::Panel);
    panStatus->setFrameShadow(QFrame::Sunken);
    // One text line plus room for the sunken frame.
    panStatus->setMinimumHeight(panStatus->fontMetrics().height() + 6);

    pgMesswert = new QStackedWidget(this);
    pgMesswert->setObjectName(QStringLiteral("pgMesswert"));
    // Room for the fitted fonts (they are fitted only above 100 pixels) and a readable graph.
    pgMesswert->setMinimumHeight(std::max(140, 9 * fontMetrics().height()));
    // The pages are created without a parent; addWidget on the stack adopts them.
    tsMesswert = new QWidget;
    tsMesswert->setObjectName(QStringLiteral("tsMesswert"));
    lblNeg = NewLabel(tsMesswert, "lblNeg");
    lblPos = NewLabel(tsMesswert, "lblPos");
    lblNegMw = NewLabel(tsMesswert, "lblNegMw", NegColour);
    lblPosMw = NewLabel(tsMesswert, "lblPosMw", PosColour);
    lblNegUnit = NewLabel(tsMesswert, "lblNegUnit");
    lblPosUnit = NewLabel(tsMesswert, "lblPosUnit");
    auto* grid = new QGridLayout(tsMesswert);
    grid->addWidget(lblNeg, 0, 0);
    grid->addWidget(lblPos, 0, 1);
    grid->addWidget(lblNegMw, 1, 0);
    grid->addWidget(lblPosMw, 1, 1);
    grid->addWidget(lblNegUnit, 2, 0);
    grid->addWidget(lblPosUnit, 2, 1);
    grid->setHorizontalSpacing(12);
    grid->setRowStretch(0, 1);
    // The rows share the height 1:2:1, so the value row gets half of it.
    grid->setRowStretch(1, 2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    tsGraph = new QWidget;
    tsGraph->setObjectName(QStringLiteral("tsGraph"));
    imgGraph = new TGraphImage(FImage, tsGraph);
    auto* graphLayout = new QVBoxLayout(tsGraph);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    graphLayout->addWidget(imgGraph);
    pgMesswert->addWidget(tsMesswert);
    pgMesswert->addWidget(tsGraph);

    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);

    stb1 = new QStatusBar(this);
    stb1->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(panStatus);
    layout->addWidget(pgMesswert, 1);
    layout->addLayout(bottom);
    layout->addWidget(stb1);
    AttachStatusBar(stb1);

    // Each action and its button are linked both ways: a click triggers the action, whose toggle
    // checks the button. Button and shortcut thus run the same handler.
    connect(actEnabled, &QAction::toggled, btnEnabled, &QPushButton::setChecked);
    connect(btnEnabled, &QPushButton::clicked, actEnabled, &QAction::trigger);
    connect(actEnabled, &QAction::triggered, this, &TfAnzeige::actEnabledExecute);
    connect(actGraph, &QAction::toggled, btnGraph, &QPushButton::setChecked);
    connect(btnGraph, &QPushButton::clicked, actGraph, &QAction::trigger);
    connect(actGraph, &QAction::triggered, this, &TfAnzeige::actGraphExecute);
    connect(btnClearGraph, &QPushButton::clicked, this, &TfAnzeige::btnClearGraphClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(eIntervall, &QLineEdit::returnPressed, this, &TfAnzeige::eIntervallReturnPressed);
    // Resizes of the value page and the graph refit fonts and the image through eventFilter.
    tsMesswert->installEventFilter(this);
    imgGraph->installEventFilter(this);
    // The panel keeps its controls to itself; its state label is found by the name it has always had.
    FDevStatus = FMain.StatusPanel().findChild<QLabel*>(QStringLiteral("panDevStatus"));

    resize(560, 420);
    // Texts are set before the first show, so the minimum size is known from the start.
    SwitchLanguage();
}

void TfAnzeige::showEvent(QShowEvent* event) {
    TOrvForm::showEvent(event);
    // Once per opening: restoring a minimised window shows it again but starts nothing afresh.
    if (!event->spontaneous() && !FShown) {
        FShown = true;
        FormShow();
    }
}

void TfAnzeige::closeEvent(QCloseEvent* event) {
    // The core is closed before the close event is handed on.
    FCore.Close();
    FShown = false;
    TOrvForm::closeEvent(event);
}

bool TfAnzeige::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && (watched == tsMesswert || watched == imgGraph))
        FormResize();
    return TOrvForm::eventFilter(watched, event);
}

void TfAnzeige::FormShow() {
    eIntervall->setText(FCore.IntervalText());
    // The field gets the default palette back.
    eIntervall->setPalette(QPalette());
    FCore.Show();
    actEnabled->setChecked(FCore.Enabled());
    // An active display starts each opening with an empty graph.
    if (FCore.Enabled())
        FCore.ClearGraph();
    SwitchLanguage();
}

void TfAnzeige::SwitchLanguage() {
    setWindowTitle(_("Messwertanzeige"));
    lblNeg->setText(_("Negativ"));
    lblPos->setText(_("Positiv"));
    lblNegUnit->setText(_("Ionen/cm³"));
    lblPosUnit->setText(_("Ionen/cm³"));
    lblNegMw->setText(FCore.NegText());
    lblPosMw->setText(FCore.PosText());
    actEnabled->setText(_("Anzeige aktiv"));
    actGraph->setText(_("Graphanzeige"));
    btnEnabled->setText(_("Anzeige aktiv (F8)"));
    btnGraph->setText(_("Graphanzeige (F9)"));
    btnClearGraph->setText(_("Graph leeren"));
    btnClose->setText(_("Schließen"));
    eIntervall->setText(FCore.IntervalText());
    // The buttons' row decides how narrow the window may get, in every language.
    setMinimumSize(layout()->minimumSize());
    FormResize();
}

void TfAnzeige::FormResize() {
    // Below 80 by 100 pixels the fonts keep their last sizes.
    if (tsMesswert->width() > 80 && tsMesswert->height() > 100) {
        const int captions =
            std::min(FittedPoints(*lblNeg, lblNeg->text()), FittedPoints(*lblPos, lblPos->text()));
        SetPoints(lblNeg, captions);
        SetPoints(lblPos, captions);
        // Fitting a fixed sample rather than the shown value keeps the font steady as values
        // change.
        const QString sample = QStringLiteral("40.000.000");
        const int values = std::min(FittedPoints(*lblNegMw, sample), FittedPoints(*lblPosMw, sample));
        SetPoints(lblNegMw, values);
        SetPoints(lblPosMw, values);
        const int units = std::min(FittedPoints(*lblNegUnit, lblNegUnit->text()),
                                   FittedPoints(*lblPosUnit, lblPosUnit->text()));
        SetPoints(lblNegUnit, units);
        SetPoints(lblPosUnit, units);
    }
    // At least 1 pixel, since a hidden page can report a zero size.
    const int width = std::max(1, imgGraph->width());
    const int height = std::max(1, imgGraph->height());
    // The image is rebuilt only on a size change; DrawGraph repaints it in full anyway.
    if (FImage.size() != QSize(width, height))
        FImage = QImage(width, height, QImage::Format_RGB32);
    FCanvasFont = font();
    // The graph's font size follows the image height.
    FCanvasFont.setPointSize(TLiveGraph::FontPointsFor(height));
    const QFontMetrics metrics(FCanvasFont);
    FGraph.Resize(width, height, [&metrics](const QString& text) {
        return QSize(metrics.horizontalAdvance(text), metrics.height());
    });
    DrawGraph();
}

void TfAnzeige::DrawGraph() {
    // Before the first FormResize there is no image to draw into.
    if (FImage.isNull())
        return;
    const QFontMetrics metrics(FCanvasFont);
    const TGraphPicture picture =
        FGraph.Compute(FCore.History(), FCore.Interval(), [&metrics](const QString& text) {
            return QSize(metrics.horizontalAdvance(text), metrics.height());
        });
    QPainter painter(&FImage);
    painter.fillRect(FImage.rect(), Qt::white);
    painter.setFont(FCanvasFont);
    const auto write = [&](const TGraphText& text) {
        // drawText places text on its baseline, so the ascent turns TopLeft into a baseline point.
        painter.drawText(text.TopLeft + QPoint(0, metrics.ascent()), text.Text);
    };
    painter.setPen(Qt::black);
    for (const TGraphText& label : picture.YLabels)
        write(label);
    // The order of drawing puts the grid under the axes and both series, and the positive series
    // over the negative one.
    painter.setPen(QPen(TGraphPicture::Grid, picture.PenWidth));
    painter.drawLines(picture.GridLines);
    painter.setPen(Qt::black);
    for (const TGraphText& label : picture.TimeLabels)
        write(label);
    painter.setPen(QPen(TGraphPicture::Axes, picture.PenWidth));
    painter.drawPolyline(picture.AxesLine);
    painter.setPen(QPen(TGraphPicture::Negative, picture.PenWidth));
    painter.drawPolyline(picture.NegSeries);
    painter.setPen(QPen(TGraphPicture::Positive, picture.PenWidth));
    painter.drawPolyline(picture.PosSeries);
    painter.end();
    // update only schedules a repaint of the widget that shows the image.
    imgGraph->update();
}

void TfAnzeige::TimerEvent(int interval) {
    // The status is copied before the core's tick, and the labels are greyed after it, following
    // the core's measuring state.
    CopyStatus();
    FCore.TimerEvent(interval);
    ShowMeasuring(FCore.Measuring());
}

void TfAnzeige::CopyStatus() {
    if (!FMain.IsOnline()) {
        // The panel is touched only when it still shows something, so an offline tick makes no
        // change.
        if (!panStatus->text().isEmpty() || panStatus->palette() != palette()) {
            panStatus->clear();
            panStatus->setPalette(palette());
        }
        return;
    }
    const QLabel* source = FDevStatus;
    // Only a change of text is copied; the colours come along with it.
    if (source == nullptr || panStatus->text() == source->text())
        return;
    panStatus->setText(source->text());
    QPalette colours = panStatus->palette();
    colours.setColor(QPalette::Window, source->palette().color(QPalette::Window));
    colours.setColor(QPalette::WindowText, source->palette().color(QPalette::WindowText));
    panStatus->setPalette(colours);
}

void TfAnzeige::ShowMeasuring(bool measuring) {
    // The labels are touched only when the measuring state changes.
    if (FLabelsEnabled == measuring)
        return;
    FLabelsEnabled = measuring;
    for (QLabel* label : {lblNeg, lblPos, lblNegMw, lblPosMw, lblNegUnit, lblPosUnit})
        label->setEnabled(measuring);
}

void TfAnzeige::RXData(int status, int tag, const QString& data) {
    // Replies the core does not take leave the labels and graph untouched.
    if (!FCore.TakeReply(status, tag, data))
        return;
    lblNegMw->setText(FCore.NegText());
    lblPosMw->setText(FCore.PosText());
    DrawGraph();
}

void TfAnzeige::eIntervallReturnPressed() {
    const TLiveDisplay::TEntry entry = FCore.EnterInterval(eIntervall->text());
    if (!entry.Accepted) {
        // A rejected entry leaves the field's text as typed and shows the core's alarm text.
        ShowStatus(entry.Alarm, true);
        return;
    }
    ShowStatus(QString());
    // The field then shows the interval as the core holds it.
    eIntervall->setText(FCore.IntervalText());
    DrawGraph();
}

void TfAnzeige::btnClearGraphClick() {
    FCore.ClearGraph();
    DrawGraph();
}

void TfAnzeige::actEnabledExecute(bool checked) {
    FCore.SetEnabled(checked);
    DrawGraph();
}

void TfAnzeige::actGraphExecute(bool checked) {
    // FormResize fits the fonts and the image to the page that is now shown.
    pgMesswert->setCurrentWidget(checked ? tsGraph : tsMesswert);
    FormResize();
}
