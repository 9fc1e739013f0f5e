// The text export of a measurement file: heading lines plus one ";"-separated line per record, saved as
// UTF-8 with CR LF line ends.
#pragma once

#include "recordexport.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TModuleHost;

// The save dialog's parameters; the filter is in the "Text|*.ext|Text|*.ext" form.
struct TSaveRequest {
    QString Title;
    QString Filter;
    QString DefaultSuffix;
    QString Folder;
    QString ProposedName; // a plain file name, never a path
};

// What an export needs from whoever shows it: the window, or the command-line front end.
class TTextExportClient {
public:
    virtual ~TTextExportClient() = default;
    // The window's status line; alarm texts in red.
    virtual void ShowStatus(const QString& text, bool alarm) = 0;
    // The save dialog (asks before overwriting): the chosen file, or nothing when cancelled.
    virtual std::optional<QString> ChooseSaveFile(const TSaveRequest& request) = 0;
};

class TTextExport : public TRecordExport {
public:
    TTextExport(TModuleHost& host, TTextExportClient& client);
    ~TTextExport() override;
    TTextExport(const TTextExport&) = delete;
    TTextExport& operator=(const TTextExport&) = delete;

    // Empties the lines and writes the two heading lines.
    void Begin();
    const QStringList& Lines() const { return FLines; }
    // Writes the lines; false with error set when the file cannot be written (the lines stay).
    bool Save(const QString& path, QString& error) const;
    // The instrument's file name made safe as a file name in the chosen folder: no path separators, no
    // control or reserved characters, no leading dots.
    static QString ProposedFileName(const QString& deviceName);

    void ExportRecord(const QString& line, bool header) override;
    void ExportFinished(const TFileWalkResult& result) override;
    QString AbortText() const override;

private:
    TModuleHost& FHost;
    TTextExportClient& FClient;
    QStringList FLines;
    // Cleared by the destructor: the save dialog's event loop may outlive this object.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
