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

namespace {
const QString Unknown = QStringLiteral("???");

void SetText(QLabel* label, const std::optional<QString>& text) {
    if (text)
        label->setText(*text);
}
} // namespace

TStatusPanel::TStatusPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("StatusPanel"));
    setFrameShape(QFrame::StyledPanel);

    lblSerNr = NewCaption("lblSerNr");
    panSerNr = NewValue("panSerNr", 10);
    lblSW = NewCaption("lblSW");
    panSW = NewValue("panSW", 8);
    lblGesamt = NewCaption("lblGesamt");
    panGesamt = NewValue("panGesamt", 10);
    lblGesamtUnit = NewCaption("lblGesamtUnit");
    lblAkku = NewCaption("lblAkku");
    gauBatt = new TBarGauge(this);
    gauBatt->setObjectName(QStringLiteral("gauBatt"));
    panAkku = NewValue("panAkku", 7);
    lblIPAddr = NewCaption("lblIPAddr");
    panIPAddr = NewValue("panIPAddr", 15);
    lblTemp = NewCaption("lblTemp");
    panTemp = NewValue("panTemp", 6);
    lblTempUnit = NewCaption("lblTempUnit");
    lblFeuchte = NewCaption("lblFeuchte");
    panFeuchte = NewValue("panFeuchte", 6);
    lblFeuchteUnit = NewCaption("lblFeuchteUnit");
    lblDruck = NewCaption("lblDruck");
    panDruck = NewValue("panDruck", 6);
    lblDruckUnit = NewCaption("lblDruckUnit");
    lblDevStatus = NewCaption("lblDevStatus");
    panDevStatus = NewValue("panDevStatus", 20);
    panDevStatus->setAutoFillBackground(true);
    ledRun = new TLed(this, Qt::green);
    ledRun->setObjectName(QStringLiteral("ledRun"));
    ledAlarm = new TLed(this, Qt::red);
    ledAlarm->setObjectName(QStringLiteral("ledAlarm"));

    panError = new QFrame(this);
    panError->setObjectName(QStringLiteral("panError"));
    panError->setFrameShape(QFrame::StyledPanel);
    memError = new QPlainTextEdit(panError);
    memError->setObjectName(QStringLiteral("memError"));
    memError->setReadOnly(true);
    memError->viewport()->installEventFilter(this);
    auto* errorLayout = new QHBoxLayout(panError);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->addWidget(memError);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    auto place = [grid](QWidget* widget, int row, int column, int span = 1) {
        grid->addWidget(widget, row, column, 1, span);
    };
    place(lblSerNr, 0, 0);
    place(panSerNr, 0, 1, 2);
    place(lblSW, 0, 3);
    place(panSW, 0, 4, 2);
    place(lblGesamt, 0, 6);
    place(panGesamt, 0, 7);
    place(lblGesamtUnit, 0, 8);
    place(lblAkku, 0, 9);
    place(gauBatt, 0, 10);
    place(panAkku, 0, 11);
    place(lblTemp, 1, 0);
    place(panTemp, 1, 1);
    place(lblTempUnit, 1, 2);
    place(lblFeuchte, 1, 3);
    place(panFeuchte, 1, 4);
    place(lblFeuchteUnit, 1, 5);
    place(lblDruck, 1, 6);
    place(panDruck, 1, 7);
    place(lblDruckUnit, 1, 8);
    place(lblIPAddr, 1, 9);
    place(panIPAddr, 1, 10, 2);
    place(lblDevStatus, 2, 0);
    place(panDevStatus, 2, 1, 5);
    auto* leds = new QHBoxLayout;
    leds->addWidget(ledRun);
    leds->addWidget(ledAlarm);
    leds->addStretch();
    grid->addLayout(leds, 2, 6, 1, 2);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(panError);

    for (QLabel* value : {panSerNr, panSW, panTemp, panFeuchte, panDruck, panDevStatus})
        value->setText(Unknown);
    lblDevStatus->hide();
    panDevStatus->hide();
    ledAlarm->hide();
    panError->hide();
    panError->setFixedWidth(ErrorPanelWidth);
    Retranslate();
    connect(&TLanguage::Instance(), &TLanguage::languageChanged, this, &TStatusPanel::Retranslate);
}

QLabel* TStatusPanel::NewCaption(const char* objectName) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

QLabel* TStatusPanel::NewValue(const char* objectName, int minimumChars) {
    QLabel* label = NewCaption(objectName);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * minimumChars);
    return label;
}

void TStatusPanel::Retranslate() {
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
            colours.setColor(QPalette::WindowText, *view.DevStatusFont);
        panDevStatus->setPalette(colours);
    }
    if (view.RunLed)
        ledRun->SetOn(*view.RunLed);
    if (view.AlarmLed) {
        ledAlarm->SetOn(*view.AlarmLed);
        ledAlarm->setVisible(*view.AlarmLed);
    }
    if (view.ErrorText && memError->toPlainText() != *view.ErrorText)
        memError->setPlainText(*view.ErrorText);
    if (view.ErrorShown)
        panError->setVisible(*view.ErrorShown);
}

bool TStatusPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memError->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        panError->hide();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
