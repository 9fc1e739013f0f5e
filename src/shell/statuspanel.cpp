// TStatusPanel: the panel under the main window's menu that shows the instrument's identity and condition.
#include "statuspanel.h"

#include "bargauge.h"
#include "language.h"
#include "led.h"
#include "translate.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>

#include <algorithm>

namespace {
const QString Unknown = QStringLiteral("???");

// An unset optional leaves the label as it is. A set empty string blanks it.
void SetText(QLabel* label, const std::optional<QString>& text) {
    if (text)
        label->setText(*text);
}
} // namespace

// All widgets must exist before Retranslate runs, because it calls FitWidths, which sizes them.
// The same Retranslate runs again on every language change.
TStatusPanel::TStatusPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("StatusPanel"));
    setFrameShape(QFrame::StyledPanel);

    // Every field is as wide as its longest value, so nothing the instrument reports moves a column or grows
    // the panel; the widths follow the font (see FitWidths).
    lblSerNr = NewCaption("lblSerNr");
    panSerNr = NewValue("panSerNr");
    lblSW = NewCaption("lblSW");
    panSW = NewValue("panSW");
    lblGesamt = NewCaption("lblGesamt");
    panGesamt = NewValue("panGesamt");
    lblGesamtUnit = NewCaption("lblGesamtUnit");
    lblAkku = NewCaption("lblAkku");
    gauBatt = new TBarGauge(this);
    gauBatt->setObjectName(QStringLiteral("gauBatt"));
    panAkku = NewValue("panAkku");
    lblIPAddr = NewCaption("lblIPAddr");
    panIPAddr = NewValue("panIPAddr");
    lblTemp = NewCaption("lblTemp");
    panTemp = NewValue("panTemp");
    lblTempUnit = NewCaption("lblTempUnit");
    lblFeuchte = NewCaption("lblFeuchte");
    panFeuchte = NewValue("panFeuchte");
    lblFeuchteUnit = NewCaption("lblFeuchteUnit");
    lblDruck = NewCaption("lblDruck");
    panDruck = NewValue("panDruck");
    lblDruckUnit = NewCaption("lblDruckUnit");
    lblDevStatus = NewCaption("lblDevStatus");
    panDevStatus = NewValue("panDevStatus");
    // Without auto-fill the Window colour that Apply puts into the palette would not be painted
    // behind the state text.
    panDevStatus->setAutoFillBackground(true);
    ledRun = new TLed(this, Qt::green);
    ledRun->setObjectName(QStringLiteral("ledRun"));
    ledAlarm = new TLed(this, Qt::red);
    ledAlarm->setObjectName(QStringLiteral("ledAlarm"));

    // The alarm texts: a bounded one-line area in the state row, each text elided to fit, the full texts in
    // the tooltip (and in the system messages).
    panError = new QFrame(this);
    panError->setObjectName(QStringLiteral("panError"));
    panError->setFrameShape(QFrame::NoFrame);
    memError = new QPlainTextEdit(panError);
    memError->setObjectName(QStringLiteral("memError"));
    memError->setReadOnly(true);
    // No wrapping and no scroll bars keep each alarm text on one line. ElideErrorText then
    // shortens each line to the visible width.
    memError->setLineWrapMode(QPlainTextEdit::NoWrap);
    memError->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memError->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memError->setFrameShape(QFrame::Panel);
    memError->setFrameShadow(QFrame::Sunken);
    QPalette alarmColours = memError->palette();
    alarmColours.setColor(QPalette::Text, Qt::red);
    memError->setPalette(alarmColours);
    // Mouse and resize events reach the viewport, not the QPlainTextEdit itself, so the filter
    // sits there.
    memError->viewport()->installEventFilter(this);
    auto* errorLayout = new QHBoxLayout(panError);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->addWidget(memError);

    // Four columns of caption and value; a value's unit sits right beside it.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    // The trailing stretch keeps the widgets packed to the left, so a unit stays beside its value
    // whatever the column width.
    const auto group = [](std::initializer_list<QWidget*> widgets) {
        auto* box = new QHBoxLayout;
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(4);
        for (QWidget* w : widgets)
            box->addWidget(w);
        box->addStretch();
        return box;
    };
    grid->addWidget(lblSerNr, 0, 0);
    grid->addLayout(group({panSerNr}), 0, 1);
    grid->addWidget(lblSW, 0, 2);
    grid->addLayout(group({panSW}), 0, 3);
    grid->addWidget(lblGesamt, 0, 4);
    grid->addLayout(group({panGesamt, lblGesamtUnit}), 0, 5);
    grid->addWidget(lblAkku, 0, 6);
    grid->addLayout(group({gauBatt, panAkku}), 0, 7);
    grid->addWidget(lblTemp, 1, 0);
    grid->addLayout(group({panTemp, lblTempUnit}), 1, 1);
    grid->addWidget(lblFeuchte, 1, 2);
    grid->addLayout(group({panFeuchte, lblFeuchteUnit}), 1, 3);
    grid->addWidget(lblDruck, 1, 4);
    grid->addLayout(group({panDruck, lblDruckUnit}), 1, 5);
    grid->addWidget(lblIPAddr, 1, 6);
    grid->addLayout(group({panIPAddr}), 1, 7);
    grid->addWidget(lblDevStatus, 2, 0);
    grid->addLayout(group({panDevStatus, ledRun, ledAlarm}), 2, 1);
    // The alarm area spans row 2 from column 2 through column 7.
    grid->addWidget(panError, 2, 2, 1, 6);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addLayout(grid);
    // The stretch keeps the grid at the left edge when the panel is wider than the grid.
    layout->addStretch();

    for (QLabel* value : {panSerNr, panSW, panTemp, panFeuchte, panDruck, panDevStatus})
        value->setText(Unknown);
    // Hidden parts keep their place: the panel has the same height and columns online and offline.
    for (QWidget* w : std::initializer_list<QWidget*>{lblDevStatus, panDevStatus, ledAlarm, panError}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // These stay hidden until an applied view sets DevStatusShown, AlarmLed or ErrorShown to true.
    lblDevStatus->hide();
    panDevStatus->hide();
    ledAlarm->hide();
    panError->hide();
    // The panel never widens the main window; a narrow window cuts it at the right.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Retranslate();
    connect(&TLanguage::Instance(), &TLanguage::languageChanged, this, &TStatusPanel::Retranslate);
}

// Parented to the panel, which owns and deletes it.
QLabel* TStatusPanel::NewCaption(const char* objectName) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

QLabel* TStatusPanel::NewValue(const char* objectName) {
    QLabel* label = NewCaption(objectName);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

namespace {
// Fixes label's width to that of the widest of texts (plus its frame and a margin).
void FixWidth(QLabel* label, std::initializer_list<QString> texts) {
    // For example, a widest text of 80 pixels in a label with a 1-pixel frame gives a fixed width
    // of 88. A longer text is then cut, not allowed to widen the column.
    const QFontMetrics metrics = label->fontMetrics();
    int width = 0;
    for (const QString& text : texts)
        width = std::max(width, metrics.horizontalAdvance(text));
    label->setFixedWidth(width + 2 * label->frameWidth() + 6);
}
} // namespace

void TStatusPanel::FitWidths() {
    // The longest values each field can show: a 20-character serial number, a version with three-digit
    // parts, a running time of six-digit hours, an IPv4 address, the longest state in this language.
    FixWidth(panSerNr, {QStringLiteral("WWWWWW-0000-00000000")});
    // The first text covers a version without a patch part, which DecodeIdentity shows as "-1".
    FixWidth(panSW, {QStringLiteral("000.000.-1"), QStringLiteral("000.000.000")});
    FixWidth(panGesamt, {QStringLiteral("000000:00:00")});
    FixWidth(panAkku, {QStringLiteral("00.00 V")});
    FixWidth(panIPAddr, {QStringLiteral("000.000.000.000")});
    FixWidth(panTemp, {QStringLiteral("-000.0"), Unknown});
    FixWidth(panFeuchte, {QStringLiteral("000.0"), Unknown});
    FixWidth(panDruck, {QStringLiteral("0000.0"), Unknown});
    // The state names are translated, so the width depends on the language. This is why
    // Retranslate calls FitWidths.
    FixWidth(panDevStatus, {_("Initialisierung"), _("Bereitschaft"), _("Messen"), _("Nullabgleich"),
                            _("Ausschaltvorgang"), _("Firmwareaktualisierung")});
    FixWidth(lblTempUnit, {QStringLiteral("\u00B0C"), QStringLiteral("\u00B0F")});
    FixWidth(lblFeuchteUnit, {QStringLiteral("%rF"), QStringLiteral("%")});
    FixWidth(lblAkku, {_("Akku"), _("Akku:") + QStringLiteral(" 5")});
    gauBatt->setFixedWidth(100);
    memError->document()->setDocumentMargin(1);
    // The alarm area is as high as the state value, so a long error list never makes the state row
    // taller.
    memError->setFixedHeight(panDevStatus->sizeHint().height());
}

// Each line is elided separately to the viewport width minus the document margins; the max guards
// against a negative width. The document is rewritten only when the shown text differs, so
// repeated resizes do not reset it. The tooltips always hold the full texts.
void TStatusPanel::ElideErrorText() {
    const QFontMetrics metrics = memError->fontMetrics();
    const int width =
        std::max(0, memError->viewport()->width() - 2 * int(memError->document()->documentMargin()));
    QStringList lines;
    for (const QString& line : FErrorText.split(QLatin1Char('\n')))
        lines << metrics.elidedText(line, Qt::ElideRight, width);
    const QString shown = lines.join(QLatin1Char('\n'));
    if (memError->toPlainText() != shown)
        memError->setPlainText(shown);
    memError->setToolTip(FErrorText);
    panError->setToolTip(FErrorText);
}

QString TStatusPanel::ErrorText() const {
    return FErrorText;
}

// Once the decoder has sent a battery label, it is left alone here. The decoder's Retranslated
// supplies that label in the new language instead.
void TStatusPanel::Retranslate() {
    FitWidths();
    lblSerNr->setText(_("Serien-Nr."));
    lblSW->setText(_("Firmware-Version"));
    lblGesamt->setText(_("Gesamtlaufzeit"));
    lblGesamtUnit->setText(_("hh:mm:ss"));
    if (!FAkkuLabelFromDevice)
        lblAkku->setText(_("Akku"));
    lblIPAddr->setText(_("IP-Adresse"));
    lblTemp->setText(_("Temp."));
    lblFeuchte->setText(_("Feuchte"));
    lblDruck->setText(_("Druck"));
    lblDruckUnit->setText(_("mbar"));
    lblDevStatus->setText(_("Status"));
}

// Each set field updates only its own widget, and unset fields leave the panel as it is.
void TStatusPanel::Apply(const TStatusView& view) {
    SetText(panSerNr, view.SerNr);
    SetText(panSW, view.SW);
    SetText(panGesamt, view.Gesamt);
    if (view.AkkuLabel) {
        FAkkuLabelFromDevice = true;
        SetText(lblAkku, view.AkkuLabel);
    }
    SetText(panAkku, view.Akku);
    if (view.BattPercent)
        gauBatt->SetPosition(*view.BattPercent);
    if (view.BattColor)
        gauBatt->SetBarColour(*view.BattColor);
    SetText(panIPAddr, view.IPAddr);
    if (view.IPAddrHint)
        panIPAddr->setToolTip(*view.IPAddrHint);
    SetText(panTemp, view.Temp);
    SetText(lblTempUnit, view.TempUnit);
    SetText(panFeuchte, view.Feuchte);
    SetText(lblFeuchteUnit, view.FeuchteUnit);
    SetText(panDruck, view.Druck);
    if (view.DevStatusShown) {
        lblDevStatus->setVisible(*view.DevStatusShown);
        panDevStatus->setVisible(*view.DevStatusShown);
    }
    SetText(panDevStatus, view.DevStatus);
    if (view.DevStatusBack || view.DevStatusFont) {
        QPalette colours = panDevStatus->palette();
        if (view.DevStatusBack)
            colours.setColor(QPalette::Window, view.DevStatusBack->isValid()
                                                   ? *view.DevStatusBack
                                                   : palette().color(QPalette::Window));
        if (view.DevStatusFont)
            colours.setColor(QPalette::WindowText, view.DevStatusFont->isValid()
                                                       ? *view.DevStatusFont
                                                       : palette().color(QPalette::WindowText));
        panDevStatus->setPalette(colours);
    }
    if (view.RunLed)
        ledRun->SetOn(*view.RunLed);
    // True both lights and shows the LED, and false hides it.
    if (view.AlarmLed) {
        ledAlarm->SetOn(*view.AlarmLed);
        ledAlarm->setVisible(*view.AlarmLed);
    }
    if (view.ErrorText) {
        // The full text is kept so that later resizes can elide it again from the original.
        FErrorText = *view.ErrorText;
        ElideErrorText();
    }
    if (view.ErrorShown)
        panError->setVisible(*view.ErrorShown);
}

// A double-click hides the alarm area until a view sets ErrorShown to true again; the event is
// consumed. A resize re-elides the texts and is then passed on.
bool TStatusPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memError->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        panError->hide();
        return true;
    }
    if (watched == memError->viewport() && event->type() == QEvent::Resize)
        ElideErrorText();
    return QFrame::eventFilter(watched, event);
}
