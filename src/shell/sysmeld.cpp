// The system messages window and its RTF writer.
#include "sysmeld.h"

#include "codepage.h"
#include "savefile.h"
#include "settingsmanager.h"
#include "textformat.h"
#include "translate.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// Point size written when the document's default font reports none; QFont::pointSize() gives -1
// for a font sized in pixels.
const int DefaultFontPoints = 10;

// One character in RTF: the specials escaped, Windows-1252 as \'hh, anything else as \uN with a "?" fallback.
void AppendRtfChar(QByteArray& out, QChar c) {
    const char16_t code = c.unicode();
    // Backslash and braces are RTF syntax, so each goes out behind a backslash: { becomes \{.
    if (code == u'\\' || code == u'{' || code == u'}') {
        out += '\\';
        out += char(code);
    } else if (code == u'\t') {
        out += "\\tab ";
    } else if (code == QChar::LineSeparator) {
        out += "\\line ";
    } else if (code >= 0x20 && code < 0x80) {
        out += char(code);
    } else if (code < 0x20 || code == QChar::ObjectReplacementCharacter) {
        // Control characters and embedded objects have no text to save.
    } else {
        bool lossless = false;
        const QByteArray ansi = ToAnsi(QString(c), &lossless);
        if (lossless)
            out += "\\'" + ansi.toHex();
        else
            out += "\\u" + QByteArray::number(qint16(code)) + '?';
    }
}
} // namespace

// The body is built before the header because the colour table, which RTF wants first, is known
// only once every fragment has been seen. A fragment without a foreground of its own gets index 0,
// the reader's default; each new colour is appended and gets its position plus one. Fragments red,
// default, blue, red give \cf1, \cf0, \cf2, \cf1 and a table of red then blue.
QByteArray DocumentToRtf(const QTextDocument& document) {
    QList<QColor> colours; // \cf1 is colours[0]; \cf0 is the reader's default colour
    QByteArray body;
    int current = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            int index = 0;
            if (format.hasProperty(QTextFormat::ForegroundBrush)) {
                const QColor colour = format.foreground().color();
                index = int(colours.indexOf(colour)) + 1;
                if (index == 0) {
                    colours.append(colour);
                    index = int(colours.size());
                }
            }
            // \cf is written only when the index changes, so a run of same-coloured fragments,
            // also across paragraphs, shares one switch.
            if (index != current) {
                body += "\\cf" + QByteArray::number(index) + ' ';
                current = index;
            }
            for (const QChar c : fragment.text())
                AppendRtfChar(body, c);
        }
        // Blocks are separated here rather than ended; the last paragraph is closed by the \par
        // after the body in the trailer.
        if (block.next().isValid())
            body += "\\par\r\n";
    }

    const QFont font = document.defaultFont();
    QByteArray family;
    // The family name goes through the same escaping, so a brace or backslash in it cannot end the
    // font group early.
    for (const QChar c : font.family())
        AppendRtfChar(family, c);
    const int points = font.pointSize() > 0 ? font.pointSize() : DefaultFontPoints;

    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n";
    rtf += "{\\fonttbl{\\f0\\fnil " + family + ";}}\r\n";
    // The empty entry before the first ; is colour 0, the automatic colour, which is why the
    // collected colours start at \cf1.
    rtf += "{\\colortbl ;";
    for (const QColor& colour : colours)
        rtf += "\\red" + QByteArray::number(colour.red()) + "\\green" + QByteArray::number(colour.green()) +
               "\\blue" + QByteArray::number(colour.blue()) + ';';
    // \fs counts half points: 10 points is written as \fs20.
    rtf += "}\r\n\\pard\\f0\\fs" + QByteArray::number(points * 2) + ' ' + body + "\\par\r\n}\r\n";
    return rtf;
}

TfSysMeld::TfSysMeld(TShellContext& context, QWidget* parent)
    : TOrvForm(context, parent), FClock([] { return QDateTime::currentDateTime(); }) {
    FClientID = SysMeldClientID;
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    // The stored geometry starts out at 200 x 100, too small to read a message in.
    setMinimumSize(420, 180);

    mem1 = new QTextEdit(this);
    mem1->setReadOnly(true);
    // Appended messages are kept out of the undo history, which the read-only view never uses.
    mem1->setUndoRedoEnabled(false);
    btnSave = new QPushButton(this);
    btnClear = new QPushButton(this);
    btnClose = new QPushButton(this);
    auto* statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClear);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(mem1, 1);
    layout->addLayout(buttons);
    layout->addWidget(statusBar);
    AttachStatusBar(statusBar);

    connect(btnSave, &QPushButton::clicked, this, &TfSysMeld::btnSaveClick);
    connect(btnClear, &QPushButton::clicked, this, &TfSysMeld::btnClearClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Sets the captions at construction; the same override serves later language switches.
    SwitchLanguage();
}

void TfSysMeld::SwitchLanguage() {
    setWindowTitle(_("Systemmeldungen"));
    btnSave->setText(_("Speichern"));
    btnClear->setText(_("Löschen"));
    btnClose->setText(_("Schließen"));
}

void TfSysMeld::AddSystemMessage(const QString& text, const QColor& colour, bool silent) {
    const QString line = FClock().toString(QStringLiteral("dd.MM. hh:mm:ss:zzz ")) + text;
    QTextDocument* document = mem1->document();
    QTextCharFormat format;
    format.setForeground(colour);
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // A new block is started only when text is already there, so the first message after start or
    // after clearing does not follow an empty line.
    if (!document->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line, format);
    // The selection from the document start to the start of the second block holds the first line
    // and its break, so removing it drops exactly the oldest line; with MaxLines 1001, the 1002nd
    // message removes the first.
    while (document->blockCount() > MaxLines) {
        QTextCursor first(document);
        first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        first.removeSelectedText();
    }
    MoveCaretToEnd();
    // Only a non-silent message brings a hidden window up or restores a minimised one; a window
    // already visible is left as it is.
    if (!silent) {
        if (!isVisible())
            show();
        else if (isMinimized())
            showNormal();
    }
}

int TfSysMeld::LineCount() const {
    // An empty QTextDocument still has one block, so the count is forced to 0 then.
    return mem1->document()->isEmpty() ? 0 : mem1->document()->blockCount();
}

bool TfSysMeld::SaveToFile(const QString& fileName, QString& error) const {
    return SaveFileWhole(fileName, DocumentToRtf(*mem1->document()), error);
}

void TfSysMeld::btnSaveClick() {
    // An empty history writes no file; the status line reports it instead.
    if (LineCount() == 0) {
        ShowStatus([] { return _("Keine Systemmeldungen vorhanden"); }, true);
        return;
    }
    QFileDialog dialog(this, _("Systemmeldungen speichern"),
                       FContext.Settings.GetStr(QStringLiteral("Paths/Log")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The proposed name carries the clock's time down to the second, so saves in different seconds
    // propose different names.
    dialog.selectFile(QStringLiteral("Ventrolab_") + FClock().toString(QStringLiteral("yyyyMMddhhmmss")) +
                      QStringLiteral(".RTF"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        ShowStatus([] { return _("Systemmeldungen nicht gespeichert"); }, true);
        return;
    }
    const QString fileName = dialog.selectedFiles().constFirst();
    QString error;
    // fileName and error are captured by value, so the status text can be built from them after
    // this method has returned.
    if (SaveToFile(fileName, error))
        ShowStatus(
            [fileName] { return FormatText(_("Systemmeldungen in Datei %s gespeichert"), {fileName}); },
            false);
    else
        ShowStatus([error] { return _("Systemmeldungen nicht gespeichert") + QStringLiteral(": ") + error; },
                   true);
}

void TfSysMeld::btnClearClick() {
    mem1->clear();
}

void TfSysMeld::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    TOrvForm::keyPressEvent(event);
}

void TfSysMeld::changeEvent(QEvent* event) {
    TOrvForm::changeEvent(event);
    // Each time the window becomes active it scrolls to the newest line.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        MoveCaretToEnd();
}

void TfSysMeld::MoveCaretToEnd() {
    mem1->moveCursor(QTextCursor::End);
    // Besides moving the caret, the scroll bar is set to its maximum so the view rests on the last
    // line.
    mem1->verticalScrollBar()->setValue(mem1->verticalScrollBar()->maximum());
}
