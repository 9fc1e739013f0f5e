// The firmware update window, and the main window's side of the update (link, supervisor, status display).
#include "updatewindow.h"

#include "discovery.h"
#include "mainwindow.h"
#include "translate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

// FUpdate receives *FHostAdapter in its constructor, so this works only because FHostAdapter is
// declared before FUpdate in the class; members are built in declaration order, and swapping the
// two declarations would hand the update an adapter not yet constructed.
TfUpdate::TfUpdate(TShellContext& context, TForm1& main, QWidget* parent)
    : TOrvForm(context, parent),
      FHostAdapter(std::make_unique<TSessionFirmwareHost>(main.Session(), DefaultDeviceDiscovery())),
      FUpdate(std::make_unique<TFirmwareUpdate>(main, *FHostAdapter)) {
    // The window takes TFirmwareUpdate's client ID, and its TimerEvent and RXData pass straight
    // through to the update.
    FClientID = TFirmwareUpdate::kClientID;
    setObjectName(QStringLiteral("TfUpdate"));

    lblFileName = new QLabel;
    eFileName = new QLineEdit;
    eFileName->setObjectName(QStringLiteral("eFileName"));
    eFileName->setReadOnly(true);
    // Not the window's first stop: focus there would select the name and scroll it to its end.
    eFileName->setFocusPolicy(Qt::ClickFocus);
    lblFileName->setBuddy(eFileName);
    btnSelectFile = new QPushButton(QStringLiteral("..."));
    btnSelectFile->setObjectName(QStringLiteral("btnSelectFile"));
    // The button is as wide as the text "..." plus 24 pixels, so it stays narrow beside the
    // stretching name field.
    btnSelectFile->setFixedWidth(btnSelectFile->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    mem1 = new QTextEdit;
    mem1->setObjectName(QStringLiteral("mem1"));
    mem1->setReadOnly(true);
    mem1->setLineWrapMode(QTextEdit::WidgetWidth);
    pb1 = new QProgressBar;
    pb1->setObjectName(QStringLiteral("pb1"));
    pb1->setRange(0, 100);
    btnStart = new QPushButton;
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnCancel = new QPushButton;
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnClose = new QPushButton;
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Hidden while idle without the rest of the window moving when they appear.
    for (QWidget* w : {static_cast<QWidget*>(pb1), static_cast<QWidget*>(btnCancel)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(lblFileName);
    fileRow->addWidget(eFileName, 1);
    fileRow->addWidget(btnSelectFile);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnStart);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(mem1, 1);
    layout->addWidget(pb1);
    layout->addLayout(buttons);
    setMinimumSize(460, 260);

    connect(btnStart, &QPushButton::clicked, this, &TfUpdate::btnStartClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfUpdate::btnCancelClick);
    connect(btnSelectFile, &QPushButton::clicked, this, &TfUpdate::btnSelectFileClick);
    connect(btnClose, &QPushButton::clicked, this, &TfUpdate::btnCloseClick);
    // Both callbacks capture this; FUpdate is owned by the window, so the update cannot call them
    // after the window is gone.
    FUpdate->OnMessage = [this](const QString& text, const QColor& colour) { AddMessage(text, colour); };
    FUpdate->OnChanged = [this] { ApplyState(); };

    // Texts come first, then ApplyState sets the idle look: Start, Close and the chooser enabled
    // or not, Cancel and the progress bar shown only as the update's state asks.
    SwitchLanguage();
    ApplyState();
}

// Override cursors stack, so each setOverrideCursor needs exactly one restore; if the window is
// destroyed while a transfer still shows the wait cursor, this restore balances it.
TfUpdate::~TfUpdate() {
    if (FWaitCursor)
        QApplication::restoreOverrideCursor();
}

void TfUpdate::SwitchLanguage() {
    setWindowTitle(_("Firmwareaktualisierung"));
    lblFileName->setText(_("Firmwaredatei:"));
    btnStart->setText(_("Aktualisierung starten"));
    btnCancel->setText(_("Abbrechen"));
    btnClose->setText(_("&Schließen"));
}

void TfUpdate::showEvent(QShowEvent* event) {
    TOrvForm::showEvent(event);
    // Spontaneous shows, such as a restore from minimized, skip the resize and the file name
    // reload; only a show requested by the program does them.
    if (event->spontaneous())
        return;
    // A stored geometry from before (or the small default) must not cut the message list away.
    QWidget* frame = parentWidget() ? parentWidget() : this;
    // expandedTo only grows each dimension up to the minimum size hint and never shrinks the
    // frame.
    frame->resize(frame->size().expandedTo(frame->minimumSizeHint()));
    FUpdate->LoadFileName();
    ShowFileName();
}

void TfUpdate::ShowFileName() {
    eFileName->setText(FUpdate->FileName());
    // Position 0 keeps the start of a long path in view; the tooltip carries the full name.
    eFileName->setCursorPosition(0);
    eFileName->setToolTip(FUpdate->FileName());
}

void TfUpdate::closeEvent(QCloseEvent* event) {
    // The update owns the port until it has handed it back.
    if (FUpdate->ControlsLocked()) {
        event->ignore();
        return;
    }
    TOrvForm::closeEvent(event);
}

void TfUpdate::SetOnOffLine(bool online) {
    // The update sees the link change first, so ApplyState reads its new state.
    FUpdate->SetOnOffLine(online);
    ApplyState();
}

void TfUpdate::TimerEvent(int interval) {
    FUpdate->TimerEvent(interval);
}

void TfUpdate::RXData(int status, int tag, const QString& data) {
    FUpdate->RXData(status, tag, data);
}

void TfUpdate::btnStartClick() {
    FUpdate->Start();
}

void TfUpdate::btnCancelClick() {
    FUpdate->Cancel();
}

void TfUpdate::btnCloseClick() {
    close();
}

void TfUpdate::btnSelectFileClick() {
    // The dialog's folder and preselected file are derived from the current field text together
    // with StartFolder().
    const auto start = TFirmwareUpdate::ChooserStart(eFileName->text(), TFirmwareUpdate::StartFolder());
    QFileDialog OpenDialog1(this, _("Firmwaredatei auswählen"), start.Folder);
    OpenDialog1.setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1.setFileMode(QFileDialog::ExistingFile);
    OpenDialog1.setNameFilter(_("HEX-Dateien") + QStringLiteral(" (*.hex)"));
    if (!start.FileName.isEmpty())
        OpenDialog1.selectFile(start.FileName);
    // A cancelled dialog or an empty selection leaves the chosen file unchanged.
    if (OpenDialog1.exec() != QDialog::Accepted || OpenDialog1.selectedFiles().isEmpty())
        return;
    FUpdate->ChooseFile(OpenDialog1.selectedFiles().constFirst());
    ShowFileName();
}

void TfUpdate::AddMessage(const QString& text, const QColor& colour) {
    // The text is HTML-escaped before it goes into the span, so characters such as "<" show
    // literally; colour.name() gives the "#rrggbb" form.
    mem1->append(
        QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colour.name(), text.toHtmlEscaped()));
    mem1->moveCursor(QTextCursor::End);
    // Both the cursor and the scroll bar go to the end, so the newest message stays visible.
    mem1->verticalScrollBar()->setValue(mem1->verticalScrollBar()->maximum());
}

void TfUpdate::ApplyState() {
    const bool locked = FUpdate->ControlsLocked();
    btnStart->setEnabled(!locked);
    btnClose->setEnabled(!locked);
    btnSelectFile->setEnabled(!locked);
    btnCancel->setVisible(FUpdate->CancelShown());
    pb1->setVisible(FUpdate->Transferring());
    pb1->setValue(FUpdate->Progress());
    // The comparison makes the cursor change only on a transition of Transferring, so every set is
    // matched by one restore and repeated ApplyState calls do not stack cursors.
    if (FUpdate->Transferring() != FWaitCursor) {
        FWaitCursor = FUpdate->Transferring();
        if (FWaitCursor)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
}
