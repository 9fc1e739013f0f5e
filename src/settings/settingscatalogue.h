// The program's catalogue of settings: every group and value node with defaults, limits and captions.
#pragma once

class TSettingsManager;

// Client ids 0 (main window) to 11 own the groups "WinPos/Client_<id>".
inline constexpr int kWinPosClientCount = 12;
// The size a window's group holds until the window was closed once: no size its user chose.
inline constexpr int kDefaultWindowWidth = 200;
inline constexpr int kDefaultWindowHeight = 100;
// "Export/FieldEnabled00" to "Export/FieldEnabled20".
inline constexpr int kExportFieldCount = 21;

// Adds every node of the catalogue, in order, to an empty tree; run once at start before the
// configuration file is read.
void BuildSettingsCatalogue(TSettingsManager& settings);
