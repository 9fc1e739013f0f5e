// Preset files (".qtv"): the ten presets as INI sections preset_01 ... preset_10, their export, and the
// import with its range checks.
#pragma once

#include "preset.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class TMemIniFile;

// "preset_01" ... "preset_10".
QString PresetSection(int number);

// Writes each preset into its section, keys in the file's order; other sections and keys stay.
void WritePresets(TMemIniFile& ini, const TPreSetList& presets);
// Loads fileName when it exists (so its other content survives), writes the presets and saves it. The file
// is UTF-8; false with the platform's error text.
bool ExportPresetFile(const QString& fileName, const TPreSetList& presets, QString& errMsg);

// The preset of section preset_nn with the import defaults for missing keys; nothing without the section.
std::optional<TPreSet> ReadPreset(const TMemIniFile& ini, int number);
// One line per value outside its range, each "\r\n" + the translated message.
QString PresetRangeViolations(const TPreSet& preset);

// What importing a file does to the presets loaded in a window: the "SSQ" commands to send and the alarm
// texts for the system messages, one per refused preset.
struct TPresetImport {
    QStringList Commands;
    QStringList Alarms;
};
// For each loaded preset (number ilfdNr, entries that never got a reply are skipped) whose section the file
// has. Names lose ";" and are cut to 20 characters on their way into the commands.
TPresetImport PlanPresetImport(const TMemIniFile& ini, const TPreSetList& loaded);
// Reads fileName (UTF-8, or Windows-1252 when it is not valid UTF-8); false with the platform's error text.
bool ReadPresetFile(const QString& fileName, TMemIniFile& ini, QString& errMsg);

// The proposed export name: the serial number (characters a file name cannot hold become "_") and the
// time as "_yyyyMMdd_hhmmss", without extension.
QString ProposedPresetFileName(const QString& serialNumber, const QDateTime& now);
// "qtv", and the dialog filter "QT552V3-Voreinstellungen (*.qtv);;Alle Dateien (*)", translated.
inline constexpr const char* PresetFileExtension = "qtv";
QString PresetFileFilter();
