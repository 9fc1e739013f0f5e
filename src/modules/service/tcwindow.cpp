// The text configuration window: controls around TTextConfig.
#include "tcwindow.h"

#include "modulehost.h"
#include "textformat.h"
#include "translate.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// Qt's form of "name|*.ext|...": "name (*.ext)".
QStringList Filters(const char* firstName, const char* firstPattern) {
    // Only the names are translated; e.g. the text file filters read "QT552V3-Textdateien
    // (*.qtc)", "Textdateien (*.txt)" and "Alle Dateien (*)", in translated form.
    return {_(firstName) + QStringLiteral(" (") + QLatin1String(firstPattern) + QLatin1Char(')'),
            _("Textdateien") + QStringLiteral(" (*.txt)"), _("Alle Dateien") + QStringLiteral(" (*)")};
}
} // namespace

Tftc::Tftc(TShellContext& context, TModuleHost& host, QWidget* parent)
    : TOrvForm(context, parent), FHost(host), FCore(host, *this) {
    // The client id is set before the core can send anything.
    FClientID = TTextConfig::ClientID;
    setObjectName(QStringLiteral("Tftc"));
    // The stored geometry starts out at 200 x 100, too small for a line list.
    setMinimumSize(520, 340);

    grpK = new QGroupBox(this);
    memK = new QPlainTextEdit(grpK);
    // Without wrapping, each line of the list stays one row on screen.
    memK->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* grpLayout = new QVBoxLayout(grpK);
    grpLayout->addWidget(memK);

    // Creates a button and ties its click to the given slot; btnClose is made apart because it
    // closes the window instead.
    const auto button = [this](QPushButton*& b, void (Tftc::*click)()) {
        b = new QPushButton(this);
        connect(b, &QPushButton::clicked, this, click);
    };
    button(btnLoad, &Tftc::btnLoadClick);
    button(btnKonfLaden, &Tftc::btnKonfLadenClick);
    button(btnSave, &Tftc::btnSaveClick);
    button(btnKonfSpeichern, &Tftc::btnKonfSpeichernClick);
    button(btnStart, &Tftc::btnStartClick);
    button(btnAuslesen, &Tftc::btnAuslesenClick);
    button(btnClear, &Tftc::btnClearClick);
    btnClose = new QPushButton(this);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnLoad, btnSave, btnKonfLaden, btnKonfSpeichern})
        buttons->addWidget(b);
    buttons->addSpacing(12);
    for (QPushButton* b : {btnStart, btnAuslesen, btnClear})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    panSatzNr = new QLabel(this);
    panSatzNr->setFrameShape(QFrame::StyledPanel);
    panSatzNr->setAlignment(Qt::AlignCenter);
    // Measured on five-digit counts so the label keeps its width as the numbers grow, plus 8
    // pixels.
    panSatzNr->setMinimumWidth(panSatzNr->fontMetrics().horizontalAdvance(QStringLiteral("00000 von 00000")) +
                               8);
    pb1 = new QProgressBar(this);
    pb1->setTextVisible(false);
    // A maximum of 1 with value 0 shows an empty bar; minimum and maximum both 0 would make Qt
    // show a busy indicator.
    pb1->setMaximum(1);
    auto* progress = new QHBoxLayout;
    progress->addWidget(panSatzNr);
    progress->addWidget(pb1, 1);

    auto* stb1 = new QStatusBar(this);
    stb1->setSizeGripEnabled(false);
    auto* grid = new QGridLayout;
    grid->addWidget(grpK, 0, 0);
    grid->addLayout(buttons, 0, 1);
    grid->addLayout(progress, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(grid, 1);
    layout->addWidget(stb1);
    AttachStatusBar(stb1);

    // SwitchLanguage sets the texts and the progress label from FProgress and FTotal, both 0 here,
    // so the label starts empty.
    SwitchLanguage();
    // Enable states depend on the core and the link, set after the widgets exist.
    UpdateButtons();
}

void Tftc::SwitchLanguage() {
    setWindowTitle(_("Konfiguration über Textdateien"));
    grpK->setTitle(_("Konfigurationsdaten"));
    btnLoad->setText(_("Datei laden"));
    btnKonfLaden->setText(_("KonfDatei laden"));
    btnSave->setText(_("Speichern"));
    btnKonfSpeichern->setText(_("KonfDatSpeichern"));
    btnStart->setText(_("Übertragen"));
    btnAuslesen->setText(_("Auslesen"));
    btnClear->setText(_("Löschen"));
    btnClose->setText(_("&Schließen"));
    // Re-run with the stored values so "%d von %d" appears in the new language.
    ProgressChanged(FProgress, FTotal);
}

void Tftc::showEvent(QShowEvent* event) {
    TOrvForm::showEvent(event);
    // Unlike TfService, service mode is read on every show, spontaneous ones included.
    const bool service = FHost.ServiceMode();
    btnKonfLaden->setVisible(service);
    btnAuslesen->setVisible(service);
    btnKonfSpeichern->setVisible(service);
    UpdateButtons();
}

// The flag itself is not used; UpdateButtons asks the host.
void Tftc::SetOnOffLine(bool) {
    UpdateButtons();
}

void Tftc::TimerEvent(int interval) {
    FCore.TimerEvent(interval);
}

void Tftc::RXData(int status, int tag, const QString& data) {
    FCore.RXData(status, tag, data);
}

void Tftc::UpdateButtons() {
    // While the core runs, every button listed here is off; btnStart also needs the link. Save,
    // template save and close stay enabled, and a save during a run writes the core's lines, since
    // SetLines is ignored then.
    const bool idle = !FCore.Running();
    btnStart->setEnabled(idle && FHost.IsOnline());
    btnAuslesen->setEnabled(idle);
    for (QPushButton* b : {btnLoad, btnKonfLaden, btnClear})
        b->setEnabled(idle);
    // The read-out writes into the list while it runs.
    memK->setReadOnly(!idle);
}

QStringList Tftc::MemoLines() const {
    const QString text = memK->toPlainText();
    // Empty text gives no lines rather than one empty line; a trailing newline does give an empty
    // last line, e.g. "a\n" gives "a" and "".
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void Tftc::LinesChanged() {
    // Joined with '\n', the reverse of MemoLines.
    memK->setPlainText(FCore.Lines().join(QLatin1Char('\n')));
}

void Tftc::ProgressChanged(int position, int total) {
    FProgress = position;
    FTotal = total;
    // Position 0 clears the label; position 3 of 10 shows "3 von 10".
    panSatzNr->setText(position > 0
                           ? FormatText(_("%d von %d"), {QString::number(position), QString::number(total)})
                           : QString());
    // The maximum is at least 1 so a total of 0 never shows the busy indicator; the value is
    // clamped, so position 5 of 3 shows a full bar.
    pb1->setMaximum(std::max(total, 1));
    pb1->setValue(std::min(position, pb1->maximum()));
}

void Tftc::RunningChanged() {
    UpdateButtons();
}

QString Tftc::RunFileDialog(QFileDialog& dialog, const QString& proposed) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Starts in the folder stored by the last load or save.
    dialog.setDirectory(FCore.ConfigFolder());
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    // Cancel or no selection both give an empty name, which the callers treat as cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void Tftc::Load(TTextConfig::TFileKind kind) {
    const bool text = kind == TTextConfig::TextFile;
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // N_ only marks the msgid; Filters translates it when the dialog opens.
    dialog.setNameFilters(text ? Filters(N_("QT552V3-Textdateien"), "*.qtc")
                               : Filters(N_("QT552V3-Konfigdateien"), "*.qkd"));
    // Added when the user types a name without a suffix.
    dialog.setDefaultSuffix(text ? QStringLiteral("qtc") : QStringLiteral("qkd"));
    const QString fileName = RunFileDialog(dialog);
    if (!fileName.isEmpty())
        FCore.LoadFile(fileName, kind);
}

void Tftc::Save(bool withSerial) {
    // The screen's edits reach the core before the dialog, so the file holds what the list shows.
    FCore.SetLines(MemoLines());
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(Filters(N_("QT552V3-Textdateien"), "*.qtc"));
    dialog.setDefaultSuffix(QStringLiteral("qtc"));
    // The proposal carries the clock time, and with withSerial the instrument's serial number.
    const QString fileName = RunFileDialog(dialog, FCore.ProposedFileName(withSerial));
    if (fileName.isEmpty())
        FCore.SaveCancelled();
    else
        FCore.SaveFile(fileName);
}

void Tftc::btnLoadClick() {
    Load(TTextConfig::TextFile);
}

void Tftc::btnKonfLadenClick() {
    Load(TTextConfig::TemplateFile);
}

void Tftc::btnSaveClick() {
    Save(false);
}

void Tftc::btnKonfSpeichernClick() {
    Save(true);
}

void Tftc::StartTransfer(TTextConfig::TMode mode) {
    // The list is handed over before Start, which counts and checks the lines the core holds.
    FCore.SetLines(MemoLines());
    FCore.Start(mode);
}

void Tftc::btnStartClick() {
    StartTransfer(TTextConfig::SendText);
}

void Tftc::btnAuslesenClick() {
    StartTransfer(TTextConfig::ReadOut);
}

void Tftc::btnClearClick() {
    // Both are cleared; during a run the button is disabled and the core's Clear does nothing.
    memK->clear();
    FCore.Clear();
}
