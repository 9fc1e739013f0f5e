/*
 * Builds the warning dialog: a centred heading in bold, four points larger than the label font,
 * the wrapped risk text and two buttons, where the open button accepts and Cancel rejects, so the
 * caller learns the choice from the dialog's result.
 */
#include "warnform.h"

#include "translate.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfWarn::TfWarn(QWidget* parent) : QDialog(parent) {
    setWindowTitle(_("Achtung"));
    lblHeading = new QLabel(_("*** Achtung ***"));
    QFont f = lblHeading->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    lblHeading->setFont(f);
    lblHeading->setAlignment(Qt::AlignCenter);
    lblText =
        new QLabel(_("Änderungen an Justagedaten können zu Fehlfunktionen führen! Änderungen bitte nur nach "
                     "Rücksprache mit dem Hersteller vornehmen."));
    lblText->setWordWrap(true);
    auto* buttons = new QDialogButtonBox;
    btnOpen = buttons->addButton(_("Ich kenne das Risiko - Formular öffnen"), QDialogButtonBox::YesRole);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    // Cancel is the default button, so pressing Enter declines rather than opens the form.
    btnCancel->setDefault(true);
    connect(btnOpen, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addWidget(lblText);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}
