// The command sets of the simulated instrument; each feature registers its handlers with the simulator.
#pragma once

#include <QtGlobal>

class TQt552Simulator;

// Every command set below; the simulator's constructor calls it.
void RegisterBuiltinCommands(TQt552Simulator& sim, quint32 seed);

// "GID", "GIN", "GIS", "GIB", "GIE", "GIO" (status polling) and "GMV" (live values).
void RegisterStatusCommands(TQt552Simulator& sim, quint32 seed);

// "GSQ", "SSQ": the ten measuring presets.
void RegisterPresetCommands(TQt552Simulator& sim);
// "GS?"/"SS?" device settings and "GIL" language names.
void RegisterSettingsCommands(TQt552Simulator& sim);

// Measuring range index of an ion concentration: the finest of the eight ranges whose full scale holds it.
int IonRangeIndex(qint64 ions);
