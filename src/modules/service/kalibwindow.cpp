// The adjustment data window: tabs of value groups, each with its read and write buttons, wired to TKalib.
#include "kalibwindow.h"

#include "modulehost.h"
#include "translate.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// A tab page that scrolls when the main window is smaller than the page, instead of cutting it off.
QScrollArea* Scrolled(QWidget* page) {
    auto* area = new QScrollArea;
    area->setWidget(page);
    // With a resizable widget the page fills the area when there is room, and scroll bars appear
    // only when the area is smaller than the page's minimum size.
    area->setWidgetResizable(true);
    // Without a frame the scrolled page looks like a plain tab page, with no border inside the
    // tab.
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

// Wide enough for the longest value any of the fields shows ("-12345.678").
constexpr int ValueWidth = 90;
} // namespace

// Builds four tabs of groups. Each edit is bound to a TKalib field through AddEdit, and each
// button calls the matching FCore method. The closing steps then hook FCore to the window and draw
// its current state once.
TfKalib::TfKalib(TShellContext& context, TModuleHost& host, QWidget* parent)
    : TFieldWindow(context, host, TKalib::ClientID, N_("Justagedaten"), parent), FCore(host) {
    setObjectName(QStringLiteral("TfKalib"));
    // UseFields(FCore) runs before the first edit below is created through AddEdit and NewEdit.
    UseFields(FCore);

    // Units such as "V", "mbar" and "%" are built from plain UTF-8 text, not from N_-marked text
    // like the Label captions, so they are never passed through translation.
    const auto unit = [](const char* text) { return new QLabel(QString::fromUtf8(text)); };
    // One adjustment: value with unit, the computed offset, and its read and write buttons.
    const auto adjustment = [&](const char* title, TKalib::TField value, const char* valueName,
                                const char* unitText, TKalib::TField offset, const char* offsetName,
                                const char* readName, std::function<void()> read, const char* writeName,
                                std::function<void()> write) {
        // The grid has seven columns. Column 0 holds the value edit, 1 the unit, 2 the caption, 3
        // the offset, 4 is empty, 5 the read button and 6 the write button. The analogue output
        // groups below add a second row to this same grid.
        QGroupBox* g = Group(title);
        auto* grid = new QGridLayout(g);
        grid->addWidget(AddEdit(value, valueName, TInputRule::Decimal), 0, 0);
        grid->addWidget(unit(unitText), 0, 1);
        grid->addWidget(Label(N_("errechneter Offset")), 0, 2);
        // The offset edit is read-only and accepts free text, because the value is only displayed,
        // as the caption says it is computed.
        grid->addWidget(AddEdit(offset, offsetName, TInputRule::Free, true), 0, 3);
        grid->addWidget(Button(readName, N_("Lesen"), std::move(read)), 0, 5);
        grid->addWidget(Button(writeName, N_("Schreiben"), std::move(write)), 0, 6);
        // The empty column 4 takes all spare width, which keeps the read and write buttons at the
        // right edge at any window width.
        grid->setColumnStretch(4, 1);
        return g;
    };

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));

    // "Allgemein"
    auto* general = new QWidget;
    auto* generalLayout = new QVBoxLayout(general);
    {
        QGroupBox* g = Group(N_("Letzte Kalibrierung"));
        auto* grid = new QGridLayout(g);
        // The date edit starts at today's date. The next steps hand that date to FCore at once, so
        // the widget and the core agree before anything is read from the instrument.
        dtpLastWartungDatum = new QDateEdit(QDate::currentDate(), g);
        dtpLastWartungDatum->setObjectName(QStringLiteral("dtpLastWartungDatum"));
        dtpLastWartungDatum->setCalendarPopup(true);
        FCore.EditLastServiceDate(dtpLastWartungDatum->date());
        // Every date the user picks is passed straight to FCore. The date is written to the
        // instrument only by the write button.
        connect(dtpLastWartungDatum, &QDateEdit::userDateChanged, this,
                [this](const QDate& d) { FCore.EditLastServiceDate(d); });
        grid->addWidget(Label(N_("Wartungsdatum")), 0, 0);
        grid->addWidget(dtpLastWartungDatum, 0, 1);
        grid->addWidget(Label(N_("bei Betriebsstunden")), 1, 0);
        // Operating hours accept digits only.
        grid->addWidget(AddEdit(TKalib::LastWartungStunden, "eLastWartungStunden", TInputRule::Digits), 1, 1);
        grid->addWidget(Button("btnReadLastWartung", N_("Lesen"), [this] { FCore.ReadLastWartung(); }), 0, 2);
        grid->addWidget(Button("btnSetLastWartung", N_("Schreiben"), [this] { FCore.SetLastWartung(); }), 1,
                        2);
        grid->setColumnStretch(1, 1);
        generalLayout->addWidget(g);
    }
    {
        QGroupBox* g = Group(N_("Nächste Kalbrierung"));
        auto* grid = new QGridLayout(g);
        grid->addWidget(Label(N_("bei Betriebsstunden")), 0, 0);
        grid->addWidget(AddEdit(TKalib::NextWartungStunden, "eNextWartungStunden", TInputRule::Digits), 0, 1);
        grid->addWidget(Label(N_("oder im (M/J)")), 1, 0);
        // The next date is a month/year text field with its own input rule, not a date edit like
        // the last service date.
        grid->addWidget(AddEdit(TKalib::NextWartungDatum, "enextWartungDatum", TInputRule::MonthYear), 1, 1);
        grid->addWidget(Button("btnReadnextWartung", N_("Lesen"), [this] { FCore.ReadNextWartung(); }), 0, 2);
        grid->addWidget(Button("btnSetNextWartung", N_("Schreiben"), [this] { FCore.SetNextWartung(); }), 1,
                        2);
        grid->setColumnStretch(1, 1);
        generalLayout->addWidget(g);
    }
    {
        QGroupBox* g = Group(N_("Touchpanel-Justage"));
        auto* row = new QHBoxLayout(g);
        row->addWidget(Button("btnTouchJustage", N_("Justagevorgang starten"),
                              [this] { FCore.StartTouchAdjustment(); }));
        row->addStretch();
        generalLayout->addWidget(g);
    }
    generalLayout->addStretch();
    // The tab is added with an empty title. FTexts.AddTab registers the translatable title for
    // index 0, and FTexts.Apply at the end of the constructor sets it.
    tabs->addTab(Scrolled(general), QString());
    FTexts.AddTab(tabs, 0, N_("Allgemein"));

    // "Spannungen && Sensoren"
    auto* voltages = new QWidget;
    auto* voltagesLayout = new QVBoxLayout(voltages);
    voltagesLayout->addWidget(adjustment(
        N_("Justage Akku-Spanung"), TKalib::Akku, "eAkku", "V", TKalib::AkkuOffset, "eAkkuOffset",
        "btnReadAkku", [this] { FCore.ReadAkku(); }, "btnSetAkku", [this] { FCore.SetAkku(); }));
    voltagesLayout->addWidget(adjustment(
        N_("Justage Barometer"), TKalib::BaroIst, "eBaroIst", "mbar", TKalib::BaroOffset, "eBaroOffset",
        "btnReadBaro", [this] { FCore.ReadBaro(); }, "btnSetBaro", [this] { FCore.SetBaro(); }));
    // Output 0 is the negative output and output 1 the positive one. The lambdas capture the index
    // by value, so each button passes its own output to FCore.
    for (int output = 0; output < 2; ++output) {
        const bool neg = output == 0;
        QGroupBox* g = adjustment(
            neg ? N_("Justage Analogausgang negativ") : N_("Justage Analogausgang positiv"),
            neg ? TKalib::AnaOutNegVoltage : TKalib::AnaOutPosVoltage,
            neg ? "eAnaOutNegVoltage" : "eAnaOutPosVoltage", "V",
            neg ? TKalib::AnaOutNegIncr : TKalib::AnaOutPosIncr, neg ? "eAnaOutNegIncr" : "eAnaOutPosIncr",
            neg ? "btnAnaOutNegRead" : "btnAnaOutPosRead", [this, output] { FCore.ReadAnaOut(output); },
            neg ? "btnAnaOutNegWrite" : "btnAnaOutPosWrite", [this, output] { FCore.SetAnaOut(output); });
        // The static_cast holds because adjustment always gives the group a QGridLayout.
        auto* grid = static_cast<QGridLayout*>(g->layout());
        // The output levels in a line of the group, not a group of their own: the tab stays short.
        auto* levelRow = new QHBoxLayout;
        auto* buttons = new QButtonGroup(g);
        buttons->setObjectName(QLatin1String(neg ? "rgAnaOutNegSet" : "rgAnaOutPosSet"));
        // There are three levels, item × 5 V: 0 V, 5 V and 10 V. The button id equals item, and
        // that id is what ChooseOutputItem receives.
        for (int item = 0; item < 3; ++item) {
            auto* radio = new QRadioButton(QStringLiteral("%1 V").arg(item * 5), g);
            buttons->addButton(radio, item);
            levelRow->addWidget(radio);
        }
        // 0 V is checked at first. FieldsChanged later moves the check to FCore.OutputItem.
        buttons->button(0)->setChecked(true);
        connect(buttons, &QButtonGroup::idClicked, this,
                [this, output](int item) { FCore.ChooseOutputItem(output, item); });
        levelRow->addStretch();
        // The second row reuses the adjustment grid. The caption spans columns 0–1, the levels
        // span 2–4, and the set button sits in column 6, under the write button.
        grid->addWidget(Label(N_("Ausgang setzen")), 1, 0, 1, 2);
        grid->addLayout(levelRow, 1, 2, 1, 3);
        grid->addWidget(Button(neg ? "btnAnaOutNegSet" : "btnAnaOutPosSet", N_("Setzen"),
                               [this, output] { FCore.SetOutputLevel(output); }),
                        1, 6);
        (neg ? rgAnaOutNegSet : rgAnaOutPosSet) = buttons;
        voltagesLayout->addWidget(g);
    }
    {
        QGroupBox* g = Group(N_("Prüfung Backup-Batterie"));
        auto* grid = new QGridLayout(g);
        grid->addWidget(Label(N_("Batteriespannung")), 0, 0);
        grid->addWidget(AddEdit(TKalib::RTCVoltage, "eRTCVoltage", TInputRule::Decimal), 0, 1);
        grid->addWidget(unit("V"), 0, 2);
        grid->addWidget(Label(N_("Letzte Prüfung am")), 0, 3);
        grid->addWidget(AddEdit(TKalib::RTCDatum, "eRTCDatum", TInputRule::Decimal), 0, 4);
        grid->addWidget(Button("btnReadRTC", N_("Lesen"), [this] { FCore.ReadRTC(); }), 0, 6);
        grid->addWidget(Button("btnStartRTCPruefung", N_("Prüfen"), [this] { FCore.StartRTCCheck(); }), 0, 7);
        // The verdict label stays hidden until FieldsChanged sees a verdict other than
        // VerdictHidden. It spans all eight columns of row 1.
        lblRTCCheck = new QLabel(g);
        lblRTCCheck->setObjectName(QStringLiteral("lblRTCCheck"));
        lblRTCCheck->hide();
        grid->addWidget(lblRTCCheck, 1, 0, 1, 8);
        // Column 5 is empty and stretches, so the read and check buttons stay at the right edge.
        grid->setColumnStretch(5, 1);
        voltagesLayout->addWidget(g);
    }
    voltagesLayout->addStretch();
    tabs->addTab(Scrolled(voltages), QString());
    FTexts.AddTab(tabs, 1, N_("Spannungen && Sensoren"));

    // "Interne Spannungen" (service mode)
    auto* internal = new QWidget;
    auto* internalLayout = new QVBoxLayout(internal);
    internalLayout->addWidget(adjustment(
        N_("Justage interne 5 Volt"), TKalib::V5, "e5V", "V", TKalib::V5Offset, "e5VOffset", "btnRead5V",
        [this] { FCore.Read5V(); }, "btnSet5V", [this] { FCore.Set5V(); }));
    internalLayout->addWidget(adjustment(
        N_("Justage Akkustrom"), TKalib::Strom, "eStrom", "mA", TKalib::StromOffset, "eStromOffset",
        "btnReadStrom", [this] { FCore.ReadStrom(); }, "btnSetStrom", [this] { FCore.SetStrom(); }));
    internalLayout->addStretch();
    // The tab index is kept so that showEvent can show this tab only in service mode.
    FInternalTab = tabs->addTab(Scrolled(internal), QString());
    FTexts.AddTab(tabs, FInternalTab, N_("Interne Spannungen"));

    // "Stell- && Messwerte"
    auto* setValues = new QWidget;
    auto* setValuesLayout = new QHBoxLayout(setValues);
    {
        QGroupBox* g = Group(N_("Stellwerte"));
        auto* grid = new QGridLayout(g);
        // Each row has a caption, a digits-only edit and a write button that saves just that
        // field. One read button sits below the rows, in row 3.
        const struct {
            TKalib::TField Field;
            const char* Name;
            const char* Caption;
            const char* Button;
        } rows[] = {{TKalib::ServoClosed, "eServoClosed", N_("Verschluss zu"), "btnSaveServoClosed"},
                    {TKalib::ServoOpen, "eServoOpen", N_("Verschluss offen"), "btnSaveServoOpen"},
                    {TKalib::Fan, "eFan", N_("Lüfter"), "btnSaveFan"}};
        int r = 0;
        for (const auto& row : rows) {
            grid->addWidget(Label(row.Caption), r, 0);
            grid->addWidget(AddEdit(row.Field, row.Name, TInputRule::Digits), r, 1);
            // The field is copied into a local so the lambda captures a value. The rows array is
            // local to this block and is gone after the constructor returns.
            const TKalib::TField field = row.Field;
            grid->addWidget(
                Button(row.Button, N_("Schreiben"), [this, field] { FCore.SaveStellwert(field); }), r, 2);
            ++r;
        }
        grid->addWidget(Button("btnStellwerteRead", N_("Lesen"), [this] { FCore.ReadStellwerte(); }), r, 2);
        // The stretch row below the read button keeps the rows packed at the top of the group.
        grid->setRowStretch(r + 1, 1);
        setValuesLayout->addWidget(g);
    }
    {
        QGroupBox* g = Group(N_("Messwertjustage"));
        auto* grid = new QGridLayout(g);
        const struct {
            const char* Name;
            const char* Caption;
            const char* Button;
        } rows[] = {{"eMessJustNegLow", N_("Negativ 1k - 100k"), "btnMessJustNegLow"},
                    {"eMessJustNegHigh", N_("Negativ 500k - 40M"), "btnMessJustNegHigh"},
                    {"eMessJustPosLow", N_("Positiv 1k - 100k"), "btnMessJustPosLow"},
                    {"eMessJustPosHigh", N_("Positiv 500k - 40M"), "btnMessJustPosHigh"}};
        // The field is computed as MessJustNegLow + tag. This needs the four TKalib fields to be
        // consecutive, in the order NegLow, NegHigh, PosLow, PosHigh, the same order as rows.
        for (int tag = 0; tag < 4; ++tag) {
            grid->addWidget(Label(rows[tag].Caption), tag, 0);
            grid->addWidget(
                AddEdit(TKalib::TField(TKalib::MessJustNegLow + tag), rows[tag].Name, TInputRule::Decimal),
                tag, 1);
            grid->addWidget(unit("%"), tag, 2);
            grid->addWidget(
                Button(rows[tag].Button, N_("Schreiben"), [this, tag] { FCore.SetMessJust(tag); }), tag, 3);
        }
        // The range is only shown as text. Nothing in this window checks it.
        grid->addWidget(Label(N_("Bereich: -40% … 40%")), 4, 0, 1, 2);
        grid->addWidget(Button("btnMessJustRead", N_("Lesen"), [this] { FCore.ReadMessJust(); }), 4, 3);
        grid->setRowStretch(5, 1);
        setValuesLayout->addWidget(g);
    }
    tabs->addTab(Scrolled(setValues), QString());
    // The fixed index 3 holds only because the internal tab was added as index 2 just before. That
    // tab is hidden, not removed, outside service mode.
    FTexts.AddTab(tabs, 3, N_("Stell- && Messwerte"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Button("btnReadData", N_("Aktualisieren"), [this] { FCore.ReadAll(); }));
    bottom->addStretch();
    bottom->addWidget(Button(
        "btnClose", N_("&Schließen"), [this] { close(); }, false));
    // The status line is stored in stb1 and placed below the buttons.
    stb1 = StatusLine();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(bottom);
    layout->addWidget(stb1);

    // The order matters: texts are applied first, FCore gets this window as its listener,
    // FieldsChanged draws the current values once, and the link buttons follow the host's online
    // state.
    FTexts.Apply();
    FCore.SetListener(this);
    FieldsChanged();
    EnableLinkButtons(FHost.IsOnline());
}

// The wrapper around NewEdit gives every value edit the same minimum width, so a value like
// "-12345.678" fits. It also sets read-only when asked, which by default it is not.
QLineEdit* TfKalib::AddEdit(TKalib::TField field, const char* name, TInputRule rule, bool readOnly) {
    QLineEdit* edit = NewEdit(field, name, rule);
    edit->setMinimumWidth(ValueWidth);
    edit->setReadOnly(readOnly);
    return edit;
}

// Spontaneous shows come from the window system, for example when the window is restored. Those
// are skipped, so only a show made by the program refreshes the online state and the internal
// tab's visibility and returns to the first tab.
void TfKalib::showEvent(QShowEvent* event) {
    TOrvForm::showEvent(event);
    if (event->spontaneous())
        return;
    SetOnOffLine(FHost.IsOnline());
    tabs->setTabVisible(FInternalTab, FHost.ServiceMode());
    tabs->setCurrentIndex(0);
}

// The buttons and the core are told the same online state, so they cannot disagree.
void TfKalib::SetOnOffLine(bool online) {
    EnableLinkButtons(online);
    FCore.SetOnOffLine(online);
}

void TfKalib::TimerEvent(int) {
    FCore.TimerEvent();
}

void TfKalib::RXData(int status, int tag, const QString& data) {
    FCore.RXData(status, tag, data);
}

// ShowEdits draws the line edits. The widgets that are not line edits are synced here by hand: the
// date edit, both radio groups, and the battery verdict label.
void TfKalib::FieldsChanged() {
    ShowEdits();
    // The date is set only when it differs and the core's date is valid. An invalid date, for
    // example one not yet read, leaves the date the widget shows.
    if (dtpLastWartungDatum->date() != FCore.LastServiceDate() && FCore.LastServiceDate().isValid())
        dtpLastWartungDatum->setDate(FCore.LastServiceDate());
    PaintFieldState(dtpLastWartungDatum, FCore.Field(TKalib::LastWartungDatum).State);
    for (int output = 0; output < 2; ++output) {
        QButtonGroup* group = output == 0 ? rgAnaOutNegSet : rgAnaOutPosSet;
        // Nothing changes unless the group exists, its checked id differs from FCore.OutputItem,
        // and a button with that id exists. An item outside 0–2 therefore leaves the selection as
        // it is.
        if (group && group->checkedId() != FCore.OutputItem(output) &&
            group->button(FCore.OutputItem(output)))
            group->button(FCore.OutputItem(output))->setChecked(true);
    }
    // VerdictHidden hides the label. BatteryRenew shows "renew battery" in red, and any other
    // verdict shows "battery ok" in green.
    const TKalib::TVerdict verdict = FCore.Verdict();
    lblRTCCheck->setVisible(verdict != TKalib::VerdictHidden);
    lblRTCCheck->setText(verdict == TKalib::BatteryRenew ? _("Batterie erneuern") : _("Batterie ist ok"));
    QPalette palette = lblRTCCheck->palette();
    palette.setColor(QPalette::WindowText,
                     verdict == TKalib::BatteryRenew ? QColor(0xFF, 0, 0) : QColor(0, 0x80, 0));
    lblRTCCheck->setPalette(palette);
}

// The date edit is not a field edit of the base window, so its focus is set here. Every other
// field goes to the base class.
void TfKalib::FocusField(int field) {
    if (field == TKalib::LastWartungDatum)
        dtpLastWartungDatum->setFocus();
    else
        TFieldWindow::FocusField(field);
}
