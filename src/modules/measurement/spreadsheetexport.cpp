// The spreadsheet export's run: start, header block, header and data records, chart, macro and closing.
#include "spreadsheetexport.h"

#include "datatransfer.h"
#include "measrecord.h"
#include "modulehost.h"
#include "settingsmanager.h"
#include "statusdecoder.h"
#include "textformat.h"
#include "translate.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Column letters: the export's 16 columns (and the one after) need single letters only.
QString ColumnLetter(int column) {
    // Plain arithmetic on the letter code: column 1 gives "A", 16 gives "P" and 17 gives "Q"; past
    // 26 it no longer yields a letter.
    return QString(QChar('A' + column - 1));
}

// True only when the whole text parses as a signed 64-bit integer: "12" passes, while "12a", "1.5"
// and an empty text fail.
bool IsInteger(const QString& text) {
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

// Needs the prefix "Neg" or "Pos" followed by "Avg", "Min" or "Max": "PosAvg" and "NegMax2" count.
// A bare "Pos" gives an empty view, which matches none of them.
bool IsIonSeries(const QString& id) {
    if (!id.startsWith(QLatin1String("Neg")) && !id.startsWith(QLatin1String("Pos")))
        return false;
    const QStringView kind = QStringView(id).mid(3, 3);
    return kind == QLatin1String("Avg") || kind == QLatin1String("Min") || kind == QLatin1String("Max");
}

// Joins the three numbers with dots and no padding, such as "1.4.0".
QString FirmwareText(const TStatusDecoder& status) {
    const TFirmwareVersion fw = status.Firmware();
    return QStringLiteral("%1.%2.%3").arg(fw.Major).arg(fw.Minor).arg(fw.Patch);
}

} // namespace

// The clock only feeds the time stamp of the proposed save name; SetClock can replace it to make
// that name predictable.
TSpreadsheetExport::TSpreadsheetExport(TModuleHost& host, TTextExportClient& client, TAppFactory factory)
    : FHost(host), FClient(client), FFactory(std::move(factory)),
      FClock([] { return QDateTime::currentDateTime(); }) {}

TSpreadsheetExport::~TSpreadsheetExport() = default;

// The transfer picks the file before the application is started, so a refused selection never
// opens a workbook. Captions are collected in field-list order and are later paired one by one
// with the header record's identifiers.
bool TSpreadsheetExport::Start(TDataTransfer& transfer, const QList<TDirEntry>& selected) {
    TDirEntry file;
    if (!transfer.PrepareExport(selected, file))
        return false;
    if (!StartSpreadsheetExport(FHost.Settings().GetStr(QStringLiteral("MeasurementData/MeasurementTpl"))))
        return false;
    QStringList captions;
    const TFieldSelection& selection = transfer.Decoder().Selection();
    for (int i = 0; i < MeasureFieldCount; ++i)
        if (selection[i])
            captions.append(_(MeasureFieldNames[i]));
    BeginFile(file.Name.trimmed(), captions, _(MeasureFieldNames[2]));
    FTransfer = &transfer;
    const TRecordDecoder& decoder = transfer.Decoder();
    // Replaces any source set before. The lambda is only called when the chart is built, so it
    // reports the unit the walk has decoded by then.
    FTemperatureUnit = [&decoder] { return decoder.TemperatureUnit(); };
    transfer.StartFileWalk(file, *this);
    return true;
}

// A refused record stops the walk only while a run is open and a walk is attached. Without an open
// run the record is just dropped.
void TSpreadsheetExport::ExportRecord(const QString& line, bool header) {
    const bool stored = header ? HeaderRecord(line) : DataRecord(line);
    if (!stored && FActive && FTransfer)
        FTransfer->Abort();
}

// The walk is over, so nothing is left to abort; the chart and save offer follow.
void TSpreadsheetExport::ExportFinished(const TFileWalkResult&) {
    FTransfer = nullptr;
    FinishSpreadsheetExport();
}

// An open run means the export started and the reading failed. Otherwise the export itself never
// got going.
QString TSpreadsheetExport::AbortText() const {
    return FActive ? _("Fehler oder Abbruch beim Lesen der Messwertdatei") : _("Exportfunktion abgebrochen");
}

// A run still held, for example after a cancelled close, is closed with zero rows. That skips the
// save question, marks the workbook saved, closes it and quits, so its unsaved rows are dropped.
bool TSpreadsheetExport::StartSpreadsheetExport(const QString& templateFile) {
    if (FActive)
        CloseSpreadsheetExport(QString(), false, 0);

    QString why;
    FApp.reset();
    FApp = FFactory(why);
    if (!FApp) {
        const QString text = _("Fehler beim Öffnen der EXCEL-Applikation");
        FHost.ShowAlarmMessage(text, true);
        TQuestion box;
        box.Title = QStringLiteral("Ventrolab");
        // The factory's reason is added on a line of its own only when it gave one.
        box.Text = why.isEmpty() ? text : text + QLatin1Char('\n') + why;
        box.Buttons = TQuestion::Ok;
        box.Icon = TQuestion::Critical;
        FHost.Ask(box);
        FClient.ShowStatus(_("EXCEL konnte nicht gestartet werden"), true);
        return false;
    }

    try {
        FOutputExt.clear();
        FApp->SetCaption(_("Probenahmedaten"));
        // The template is used only when it is named and is a regular file; otherwise a new
        // workbook is made, and the extension comes from the settings.
        if (!templateFile.isEmpty() && QFileInfo(templateFile).isFile()) {
            FApp->OpenWorkbook(templateFile);
            // The text after the last ".": a dotted name ("Vorlage.v2.xlsm") still proposes its own format.
            FOutputExt = QFileInfo(templateFile).suffix();
        } else {
            FApp->AddWorkbook();
            FHost.ShowMessageLine(_("EXCEL-Vorlagendatei nicht definiert oder nicht im Zugriff"), Qt::black);
            FOutputExt = FHost.Settings().GetStr(QStringLiteral("MeasurementData/Extension")).trimmed();
        }
        // Separators, brackets and dots are stripped, so a setting of ".xlsx" or "(xls)" becomes
        // "xlsx" or "xls".
        for (const QChar c : {u'.', u':', u'\\', u'/', u'(', u')'})
            FOutputExt.remove(c);
        if (FOutputExt.isEmpty())
            FOutputExt = QStringLiteral("XLS");

        // A workbook that opens but refuses its sheet is as good as not opened.
        FApp->ActivateWorkbook();
        FApp->SetAuthor(QStringLiteral("QT552V3"));
        FApp->SelectFirstSheet();
        // 100 x 16 = 1600 empty texts. FBufferRow is the next buffer row to fill, counting from 1.
        FBuffer = QStringList(BufferRows * BufferColumns);
        FBufferRow = 1;
        // FinishSpreadsheetExport turns events and automatic calculation back on after the last
        // rows are written.
        FApp->SetEnableEvents(false);
        FApp->SetCalculationManual(true);
    } catch (const TSpreadsheetError&) {
        FHost.ShowAlarmMessage(_("Konnte EXCEL-Arbeitsblatt nicht öffnen - Abbruch"), true);
        try {
            FApp->Quit();
        } catch (const TSpreadsheetError&) {
        }
        FApp.reset();
        FClient.ShowStatus(_("EXCEL konnte nicht gestartet werden"), true);
        return false;
    }
    FActive = true;
    return true;
}

// The counters are reset even when no run is open; only the sheet writes depend on FActive.
void TSpreadsheetExport::BeginFile(const QString& fileName, const QStringList& captions,
                                   const QString& timeCaption) {
    FFileName = fileName;
    FCaptions = captions;
    FTimeCaption = timeCaption;
    // Rows 2 to 4 hold the heading block. HeaderRecord writes the identifiers one row above
    // FSheetRow (row 5) and the captions in row 6.
    FSheetRow = 6;
    FCaptionRow = 6;
    FRowCount = 0;
    FFieldColumns = 0;
    FChartExcluded.clear();
    // 18 flags, so the columns 1 to 16 index the list directly.
    FAllEmpty = QList<bool>(BufferColumns + 2, true);
    FCategoryTitle.clear();
    FSecondaryTitle.clear();
    FIonSeries = 0;
    FClimateSeries = 0;
    FValueTitle = _("Ionen/cm³");
    if (!FActive)
        return;
    try {
        FApp->SetCell(2, 1,
                      FormatText(_("QT552V3-Steuersoftware Ventrolab Version %s"), {FHost.VersionText()}));
        FApp->SetCell(3, 1, _("QT552V3-Serien-Nr.:"));
        FApp->SetCell(3, 2, FHost.Status().SerialNumber());
        FApp->SetCell(4, 1, _("QT552V3-Version:"));
        FApp->SetCell(4, 2, FirmwareText(FHost.Status()));
    } catch (const TSpreadsheetError&) {
        FClient.ShowStatus(_("Die Daten konnten nicht in die EXCEL-Tabelle geschrieben werden"), true);
    }
}

// Example: with the ids "Time;Pressure;Temp", Time takes column 1 and Pressure takes columns 2
// (kept out of the chart) and 3, both captioned with the second caption. Temp takes column 4 with
// the third caption, so FFieldColumns becomes 4.
bool TSpreadsheetExport::HeaderRecord(const QString& line) {
    if (!FActive)
        return false;
    const QStringList ids = line.split(QLatin1Char(';'));
    QStringList climate;
    int column = 1;
    int caption = 0;
    try {
        for (const QString& id : ids) {
            if (column > BufferColumns)
                break;
            const QString text = caption < FCaptions.size() ? FCaptions.at(caption) : QString();
            ++caption;
            FApp->SetCell(FSheetRow - 1, column, id);
            FApp->SetCell(FSheetRow, column, text);
            // Each header record restarts the empty tracking of the columns it names.
            FAllEmpty[column] = true;
            if (id == QLatin1String("Pressure") && column < BufferColumns) {
                // The records carry the pressure twice while a spreadsheet export runs; the chart shows the
                // second.
                FApp->SetCell(FSheetRow, column + 1, text);
                FChartExcluded.append(column);
                ++column;
                FAllEmpty[column] = true;
            }
            // Integer identifiers, the date, the unit, the state and the flag are written but
            // never charted.
            if (IsInteger(id) || id == QLatin1String("Date") || id == QLatin1String("TempUnit") ||
                id == QLatin1String("State") || id == QLatin1String("Enabled"))
                FChartExcluded.append(column);
            if (IsIonSeries(id))
                ++FIonSeries;
            // The climate series make up the secondary axis title; "%TU%" is replaced by the
            // temperature unit in BuildChart.
            if (id == QLatin1String("Temp")) {
                ++FClimateSeries;
                climate.append(text + QStringLiteral(" [%TU%]"));
            } else if (id == QLatin1String("Hum")) {
                ++FClimateSeries;
                climate.append(text + QStringLiteral(" [%]"));
            } else if (id == QLatin1String("Pressure")) {
                ++FClimateSeries;
                climate.append(text + QStringLiteral(" [*10 mbar]"));
            }
            ++column;
        }
    } catch (const TSpreadsheetError&) {
        FClient.ShowStatus(_("Die Daten konnten nicht in die EXCEL-Tabelle geschrieben werden"), true);
        return false;
    }
    FFieldColumns = column - 1;
    FSecondaryTitle = climate.join(QStringLiteral(" & "));
    // A substring test, so any identifier containing "Time" sets the title. A header record
    // without one keeps the title of an earlier one.
    if (line.contains(QLatin1String("Time")))
        FCategoryTitle = FTimeCaption;
    // Data rows start one below the caption row, and the row count restarts with each header
    // record.
    FCaptionRow = FSheetRow;
    ++FSheetRow;
    FRowCount = 0;
    return true;
}

// Record n goes to buffer row FBufferRow. For example, row 3 starts at index 32. After the 100th
// row the block is written at FSheetRow and the sheet position moves down 100 rows.
bool TSpreadsheetExport::DataRecord(const QString& line) {
    if (!FActive || FBuffer.isEmpty())
        return false;
    const QStringList fields = line.split(QLatin1Char(';'));
    const int base = (FBufferRow - 1) * BufferColumns;
    // Every cell of the row is set, so a shorter record leaves nothing of an earlier block behind. Fields
    // past the 16th have no column.
    for (int k = 1; k <= BufferColumns; ++k) {
        const QString field = k <= fields.size() ? fields.at(k - 1) : QString();
        FBuffer[base + k - 1] = field;
        // Blank-only fields count as empty, so a column of blanks is later left out of the chart.
        if (!field.trimmed().isEmpty())
            FAllEmpty[k] = false;
    }
    ++FBufferRow;
    ++FRowCount;
    if (FBufferRow > BufferRows) {
        if (!Flush(BufferRows))
            return false;
        FSheetRow += BufferRows;
        FBufferRow = 1;
    }
    return true;
}

// A partial block passes only its filled rows: 37 rows give the first 592 texts.
bool TSpreadsheetExport::Flush(int rows) {
    try {
        const QStringList block = rows == BufferRows ? FBuffer : FBuffer.mid(0, rows * BufferColumns);
        FApp->SetRange(FSheetRow, 1, rows, BufferColumns, block);
        return true;
    } catch (const TSpreadsheetError&) {
        FClient.ShowStatus(_("Die Daten konnten nicht in die EXCEL-Tabelle geschrieben werden"), true);
        return false;
    }
}

// Aims at about ten labels: 250 rows give 25, 15 give 1, and 7 (nine or fewer) give 7.
int TSpreadsheetExport::TickSpacing(int rowCount) {
    return rowCount > 9 ? rowCount / 10 : rowCount;
}

// Sorting allows the binary search, and duplicates are harmless. Example: excluded {2,5},
// lastColumn 5, rows 6 to 106 give "A6:A106" and "C6:D106". The pass over lastColumn + 1 closes a
// block that reaches the last column.
QStringList TSpreadsheetExport::SourceBlocks(QList<int> excluded, int lastColumn, int firstRow, int lastRow) {
    std::sort(excluded.begin(), excluded.end());
    QStringList blocks;
    int from = 0;
    for (int column = 1; column <= lastColumn + 1; ++column) {
        const bool out = column > lastColumn || std::binary_search(excluded.begin(), excluded.end(), column);
        if (!out && from == 0)
            from = column;
        if (out && from != 0) {
            blocks.append(QStringLiteral("%1%2:%3%4")
                              .arg(ColumnLetter(from))
                              .arg(firstRow)
                              .arg(ColumnLetter(column - 1))
                              .arg(lastRow));
            from = 0;
        }
    }
    return blocks;
}

void TSpreadsheetExport::FinishSpreadsheetExport() {
    if (!FActive)
        return;
    // Writes the FBufferRow - 1 rows gathered since the last full block.
    if (FBufferRow > 1 && !FBuffer.isEmpty())
        Flush(FBufferRow - 1);
    FBuffer.clear();
    FClient.ShowStatus(_("Diagramm wird generiert"), false);
    // With one row or none the run stays open with its workbook, and the next start closes it.
    if (FRowCount <= 1) {
        FClient.ShowStatus(_("Keine Daten verfügbar"), false);
        return;
    }
    BuildChart();
    try {
        // Restores what the start turned off before the template's macro runs.
        FApp->ActivateWorkbook();
        FApp->SetEnableEvents(true);
        FApp->SetCalculationManual(false);
        try {
            FApp->Run(QStringLiteral("QTStart"));
        } catch (const TSpreadsheetError&) {
            // A template without the macro is fine.
        }
        FApp->SetVisible(true);
        FClient.ShowStatus(_("Diagramm wurde erstellt"), false);
    } catch (const TSpreadsheetError&) {
        FClient.ShowStatus(_("Diagramm konnte nicht erstellt werden"), true);
    }
    // Silent only skips the yes/no question. Without an output name the save dialog still opens.
    if (FOutputName.isEmpty())
        CloseSpreadsheetExport(QString(), true, FRowCount);
    else
        CloseSpreadsheetExport(FOutputName, true, FRowCount);
}

void TSpreadsheetExport::BuildChart() {
    try {
        if (!FApp->ActivateFirstChart())
            FApp->AddChart(_("Diagramm"));
        FApp->SetChartTypeLine();

        // The column after the last field is also excluded.
        QList<int> excluded = FChartExcluded;
        excluded.append(FFieldColumns + 1);
        // Columns where no data record held a non-blank field are left out.
        for (int column = 1; column <= FFieldColumns; ++column)
            if (FAllEmpty.at(column))
                excluded.append(column);
        // The chart runs to the last data row (captionRow + rowCount), not one short of it.
        FApp->SetSourceData(SourceBlocks(excluded, FFieldColumns, FCaptionRow, FCaptionRow + FRowCount));

        FApp->SetChartTitle(FormatText(_("QT552V3-Messwerte - QT552V3-Seriennr. %s - Datei %s"),
                                       {FHost.Status().SerialNumber(), FFileName}));
        if (!FCategoryTitle.trimmed().isEmpty())
            FApp->SetAxisTitle(TSpreadsheetApp::CategoryAxis, TSpreadsheetApp::Primary, FCategoryTitle);
        if (!FValueTitle.trimmed().isEmpty())
            FApp->SetAxisTitle(TSpreadsheetApp::ValueAxis, TSpreadsheetApp::Primary, FValueTitle);
        // Only when both kinds are present do the climate series move to the secondary axis. With
        // 3 ion and 2 climate series, series 4 and 5 move. Each refusal, and a refused title, is
        // ignored without stopping the chart.
        if (FIonSeries > 0 && FClimateSeries > 0) {
            try {
                for (int series = FIonSeries + 1; series <= FIonSeries + FClimateSeries; ++series) {
                    try {
                        FApp->SetSeriesAxisGroup(series, TSpreadsheetApp::Secondary);
                    } catch (const TSpreadsheetError&) {
                    }
                }
                QString title = FSecondaryTitle;
                const QString unit = FTemperatureUnit ? FTemperatureUnit() : QString();
                // Without a unit source, or with an empty unit, "°C" is used.
                title.replace(QStringLiteral("%TU%"), unit.isEmpty() ? QStringLiteral("°C") : unit);
                FApp->SetAxisTitle(TSpreadsheetApp::ValueAxis, TSpreadsheetApp::Secondary, title);
            } catch (const TSpreadsheetError&) {
            }
        }
        FApp->SetGridlines(TSpreadsheetApp::CategoryAxis, true, false);
        FApp->SetGridlines(TSpreadsheetApp::ValueAxis, true, false);
        FApp->SetCategoryAxis(TickSpacing(FRowCount), true, false);
        FApp->SetPlotAreaWhite();
        FApp->SetLegendTop();
    } catch (const TSpreadsheetError&) {
        // The rows are in the workbook; the user can still see and save them.
        FClient.ShowStatus(_("Diagramm konnte nicht erstellt werden"), true);
    }
}

TSaveRequest TSpreadsheetExport::SaveRequest() const {
    TSaveRequest request;
    request.Title = _("Exportierte Daten speichern ...");
    // With FOutputExt "xlsx" the filter reads "EXCEL|*.xlsx|All|*.*".
    request.Filter = QStringLiteral("EXCEL|*.%1|All|*.*").arg(FOutputExt);
    request.DefaultSuffix = FOutputExt;
    const QString folder = FHost.Settings().GetStr(QStringLiteral("MeasurementData/Output")).trimmed();
    // A folder setting shorter than two characters counts as none.
    request.Folder = folder.size() < 2 ? QString() : folder;
    // The serial number comes from the instrument: made safe as a file name.
    request.ProposedName = TTextExport::ProposedFileName(FHost.Status().SerialNumber() + QLatin1Char('_') +
                                                         FClock().toString(QStringLiteral("yyyyMMddHHmmss")));
    return request;
}

void TSpreadsheetExport::CloseSpreadsheetExport(const QString& name, bool silent, int rows) {
    if (!FActive)
        return;
    // Cleared first, so after a Cancel the run counts as closed while FApp still holds the
    // application.
    FActive = false;
    FBuffer.clear();
    bool saved = true;
    try {
        // The question is asked only for an unsaved workbook that holds rows. Silent answers Yes;
        // No saves nothing but still marks the workbook saved.
        if (!FApp->Saved() && rows > 0) {
            int answer = TQuestion::Yes;
            if (!silent) {
                TQuestion question;
                question.Title = QStringLiteral("Ventrolab");
                question.Text = _("EXCEL-Daten wurden noch nicht gespeichert!") + QLatin1Char('\n') +
                                _("Möchten Sie die EXCEL-Daten speichern?");
                question.Buttons = TQuestion::Yes | TQuestion::No | TQuestion::Cancel;
                question.Icon = TQuestion::Question;
                answer = FHost.Ask(question);
            }
            if (answer == TQuestion::Cancel)
                return; // the application stays open, with the workbook unsaved
            if (answer == TQuestion::Yes) {
                FApp->SetVisible(true);
                FApp->ActivateWorkbook();
                QString file = name;
                if (file.isEmpty()) {
                    file = FClient.ChooseSaveFile(SaveRequest()).value_or(QString());
                    // A chosen name without a suffix gets the output extension: "Lauf" becomes
                    // "Lauf.xlsx".
                    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
                        file += QLatin1Char('.') + FOutputExt;
                }
                if (!file.isEmpty()) {
                    try {
                        FApp->SaveAs(file);
                        FHost.ShowMessageLine(FormatText(name.isEmpty()
                                                             ? _("Daten in die EXCEL-Tabelle %s gespeichert.")
                                                             : _("Daten in die EXCEL-Tabelle %s gespeichert"),
                                                         {file}),
                                              Qt::black);
                    } catch (const TSpreadsheetError&) {
                        // Left unsaved, so the application still asks before the workbook is closed.
                        saved = false;
                        FHost.ShowAlarmMessage(_("Daten konnten nicht gespeichert werden!"), true);
                    }
                }
            }
        }
        if (saved)
            FApp->SetSaved(true);
        // Only an empty run closes the workbook and quits. With rows, just the handle is released
        // and the workbook stays as it is.
        if (rows < 1) {
            FApp->CloseWorkbook();
            FApp->Quit();
        }
    } catch (const TSpreadsheetError&) {
    }
    FApp.reset();
}
