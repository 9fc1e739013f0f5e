// The program's catalogue of settings: every group and value node with defaults, limits and captions.
#include "settingscatalogue.h"

#include "settingsmanager.h"

#include <limits>

namespace {
// The full int range: the hidden integer nodes below accept any stored value.
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();
// Nodes without a caption are shown only in the settings editor's debug mode.
const TCaptions kHidden{QString()};
} // namespace

// Captions go German first and English second, the same order as the choices ProgLang offers
// below.
void BuildSettingsCatalogue(TSettingsManager& settings) {
    // A nullptr parent makes General a top-level group; every other top-level group below is added
    // the same way.
    TGroupNode* general = settings.AddTreeNode(nullptr, QStringLiteral("General"), {"Allgemein", "General"});
    settings.AddBooleanNode(general, QStringLiteral("Logging"),
                            {"Gerätekommunikation aufzeichnen", "Log device communication"}, false);
    settings.AddBooleanNode(general, QStringLiteral("ConfirmExit"),
                            {"Nachfrage bei Programmende", "Confirm program exit"}, true);
    settings.AddBooleanNode(general, QStringLiteral("ServiceModules"),
                            {"Servicemodule anzeigen", "Show service modules"}, false);
    settings.AddLanguageNode(general, QStringLiteral("ProgLang"), {"Programmsprache", "Program language"},
                             {kLangGerman, kLangEnglish}, kLangGerman);
    settings.AddInfoNode(general, QStringLiteral("IniFile"),
                         {"Programmkonfigurationsdatei", "Program configuration file"}, TStringArr());

    TGroupNode* display = settings.AddTreeNode(nullptr, QStringLiteral("MeasurementDisplay"),
                                               {"Messwertanzeige", "Measurement display"});
    // Default 1.0 with one decimal and limits 0.1 to 60.
    settings.AddFloatNode(display, QStringLiteral("UpdateInterval"),
                          {"Aktualisierungsintervall [s]", "Update interval [s]"}, 1.0L, 1, 0.1L, 60.0L);
    settings.AddBooleanNode(display, QStringLiteral("Enabled"), kHidden, false);

    TGroupNode* paths =
        settings.AddTreeNode(nullptr, QStringLiteral("Paths"), {"Verzeichnisse", "Directories"});
    settings.AddDirSelNode(paths, QStringLiteral("Log"),
                           {"Verzeichnis für Logdateien", "Directory for log files"}, QString(), true);
    settings.AddDirSelNode(paths, QStringLiteral("Config"),
                           {"Verzeichnis für Konfigurationsdateien", "Directory for config files"}, QString(),
                           true);
    // Firmware passes 0 as its last argument, where MACBase below passes its text length, 17.
    settings.AddStringNode(paths, QStringLiteral("Firmware"), kHidden, QString(), 0);

    TGroupNode* data = settings.AddTreeNode(nullptr, QStringLiteral("MeasurementData"),
                                            {"Messwertdaten", "Measurement data"});
    // Empty means "not chosen yet" (the current folder is proposed), so the untouched default is no error.
    settings.AddDirSelNode(data, QStringLiteral("Output"), {"Ablageverzeichnis", "Output directory"},
                           QString(), true);
    // Each filter text alternates descriptions and patterns separated by "|", one text per
    // language in caption order; the patterns within one entry are separated by ";".
    settings.AddFileSelNode(data, QStringLiteral("MeasurementTpl"),
                            {"EXCEL-Vorlage für Messwertdaten", "EXCEL template for measurement data"},
                            TStringArr{QStringLiteral("EXCEL-Dateien|*.xls;*.xlsx;*.xlsm|Alle Dateien|*.*"),
                                       QStringLiteral("EXCEL Files|*.xls;*.xlsx;*.xlsm|All Files|*.*")},
                            QString(), QString(), true);
    // Counted from 0, the default 2 is "XLSX".
    settings.AddRadioNode(data, QStringLiteral("Extension"),
                          {"Dateierweiterung der Ablagedatei", "File extension of output file"},
                          TStringArr{QStringLiteral("XLS"), QStringLiteral("XLM"), QStringLiteral("XLSX"),
                                     QStringLiteral("XLSM")},
                          2);

    // WinPos and every group and entry in it are hidden.
    TGroupNode* winPos = settings.AddTreeNode(nullptr, QStringLiteral("WinPos"), kHidden);
    // One group per client, named Client_0 up to Client_<kWinPosClientCount - 1>, each with the
    // same five entries; there are none when the count is 0.
    for (int client = 0; client < kWinPosClientCount; ++client) {
        TGroupNode* window = settings.AddTreeNode(winPos, QStringLiteral("Client_%1").arg(client), kHidden);
        // Top and Left start at 8; with the full int range, any position, negative ones too, can
        // be stored.
        settings.AddIntegerNode(window, QStringLiteral("Top"), kHidden, 8, kIntMin, kIntMax);
        settings.AddIntegerNode(window, QStringLiteral("Left"), kHidden, 8, kIntMin, kIntMax);
        settings.AddIntegerNode(window, QStringLiteral("Width"), kHidden, kDefaultWindowWidth, kIntMin,
                                kIntMax);
        settings.AddIntegerNode(window, QStringLiteral("Height"), kHidden, kDefaultWindowHeight, kIntMin,
                                kIntMax);
        settings.AddBooleanNode(window, QStringLiteral("Open"), kHidden, false);
    }

    TGroupNode* connection = settings.AddTreeNode(nullptr, QStringLiteral("Connection"), kHidden);
    // A local table of link names and USB_PID defaults: both groups share the USB_VID default and
    // differ only in USB_PID.
    const struct {
        const char* Name;
        int Pid;
    } links[] = {{"Main", 0xA2B9}, {"Bootloader", 0xA2BA}};
    for (const auto& link : links) {
        // The group names "Main" and "Bootloader" come from the table, so another link needs only
        // a new row.
        TGroupNode* group = settings.AddTreeNode(connection, QString::fromLatin1(link.Name), kHidden);
        settings.AddIntegerNode(group, QStringLiteral("USB_VID"), kHidden, 0x0483, kIntMin, kIntMax);
        settings.AddIntegerNode(group, QStringLiteral("USB_PID"), kHidden, link.Pid, kIntMin, kIntMax);
    }

    TGroupNode* memoryMon = settings.AddTreeNode(nullptr, QStringLiteral("MemoryMon"), kHidden);
    settings.AddIntegerNode(memoryMon, QStringLiteral("Target"), kHidden, 0, kIntMin, kIntMax);
    settings.AddIntegerNode(memoryMon, QStringLiteral("Address"), kHidden, 0, kIntMin, kIntMax);
    // Len starts at 1; the other monitor entries start at 0, empty or false.
    settings.AddIntegerNode(memoryMon, QStringLiteral("Len"), kHidden, 1, kIntMin, kIntMax);
    settings.AddStringNode(memoryMon, QStringLiteral("WriteVal"), kHidden, QString(), 0);
    settings.AddBooleanNode(memoryMon, QStringLiteral("Hex"), kHidden, false);

    // The first address of the network address block the instrument's maker holds; the counters window
    // derives each instrument's address from it. The default lies in the locally administered range.
    TGroupNode* production = settings.AddTreeNode(nullptr, QStringLiteral("Production"), kHidden);
    // 17 is exactly the length of the default "02:00:00:00:00:00": six two-digit groups and five
    // colons.
    settings.AddStringNode(production, QStringLiteral("MACBase"), kHidden,
                           QStringLiteral("02:00:00:00:00:00"), 17);

    TGroupNode* control = settings.AddTreeNode(nullptr, QStringLiteral("Control"), kHidden);
    settings.AddIntegerNode(control, QStringLiteral("LastPreset"), kHidden, 0, kIntMin, kIntMax);

    TGroupNode* exportGroup = settings.AddTreeNode(nullptr, QStringLiteral("Export"), kHidden);
    // Keys get at least two digits with leading zeros, so field 7 is "FieldEnabled07"; from field
    // 100 on, the number simply grows to three digits. Every field starts enabled.
    for (int field = 0; field < kExportFieldCount; ++field)
        settings.AddBooleanNode(
            exportGroup, QStringLiteral("FieldEnabled%1").arg(field, 2, 10, QLatin1Char('0')), kHidden, true);
}
