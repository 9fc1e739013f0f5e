// The command sets of the simulated instrument; each feature registers its handlers with the simulator.
#pragma once

#include <QtGlobal>

class TQt552Simulator;

// Every command set below; the simulator's constructor calls it.
void RegisterBuiltinCommands(TQt552Simulator& sim, quint32 seed);

// "GID", "GIN", "GIS", "GIB", "GIE", "GIO" (status polling) and "GMV" (live values).
void RegisterStatusCommands(TQt552Simulator& sim, quint32 seed);

// "GII", "GIF", "SHD": the error memory, seeded with TSimState::ErrorEntries entries.
void RegisterErrorCommands(TQt552Simulator& sim, quint32 seed);
// "GSQ", "SSQ": the ten measuring presets.
void RegisterPresetCommands(TQt552Simulator& sim);
// "GS?"/"SS?" device settings and "GIL" language names.
void RegisterSettingsCommands(TQt552Simulator& sim);
// Adjustment data ("GCx"/"SCx", "SMA", "SAB", "SAT"), production data and counters ("GLx"/"SLx") and the
// memory monitor's memories ("GHM"/"SHM"), each with stored state.
void RegisterServiceCommands(TQt552Simulator& sim);
// "SAR" (switch into the bootloader for a firmware update).
void RegisterFirmwareCommands(TQt552Simulator& sim);

// How long the simulated measuring sequence's phases last; real presets count in minutes, the simulator in
// seconds. Cycles 0 runs until stopped.
struct TSimRunTiming {
    int Cycles = 3;
    double ZeroS = 2;
    double MeasureS = 5;
    double PauseS = 3;
};
// "SAS", "SAH", "GMP" (measuring sequence), "SAM" (operating mode), "SAO" (switch-off).
void RegisterRunCommands(TQt552Simulator& sim, const TSimRunTiming& timing = {});

// Measuring range index of an ion concentration: the finest of the eight ranges whose full scale holds it.
int IonRangeIndex(qint64 ions);
