// The system messages window: a coloured, time-stamped history of what the program reported, savable as RTF.
#pragma once

#include "orvform.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>

#include <functional>

class QPushButton;
class QTextDocument;
class QTextEdit;

// The document as an RTF file (Windows-1252 with \uN escapes for the rest) that keeps each run's text colour.
QByteArray DocumentToRtf(const QTextDocument& document);

// Client id 5. A separate window that stays on top; closing (also with Escape) only hides it, so the
// history stays.
class TfSysMeld : public TOrvForm {
    Q_OBJECT
public:
    static constexpr int SysMeldClientID = 5;
    static constexpr int MaxLines = 1001;

    explicit TfSysMeld(TShellContext& context, QWidget* parent = nullptr);

    // Appends "dd.mm. hh:nn:ss:zzz " + text in colour, dropping the oldest line beyond MaxLines; shows the
    // window unless silent.
    void AddSystemMessage(const QString& text, const QColor& colour, bool silent);
    int LineCount() const;
    // Writes the history as RTF; false with the reason in error when the file cannot be written.
    bool SaveToFile(const QString& fileName, QString& error) const;

    // Time source of the message prefix and the proposed file name; the local time by default.
    void SetClock(std::function<QDateTime()> clock) { FClock = std::move(clock); }

    void SwitchLanguage() override;

    QTextEdit* mem1;
    QPushButton* btnSave;
    QPushButton* btnClear;
    QPushButton* btnClose;

public Q_SLOTS:
    void btnSaveClick();
    void btnClearClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void MoveCaretToEnd();

    std::function<QDateTime()> FClock;
};
