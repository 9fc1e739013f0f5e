// The list of command sets the simulated instrument answers.
#include "simcommands.h"

#include "datacommands.h"

void RegisterBuiltinCommands(TQt552Simulator& sim, quint32 seed) {
    RegisterStatusCommands(sim, seed);
    RegisterRunCommands(sim);
    RegisterErrorCommands(sim, seed);
    RegisterPresetCommands(sim);
    RegisterSettingsCommands(sim);
    RegisterServiceCommands(sim);
    RegisterDataCommands(sim);
    RegisterFirmwareCommands(sim);
}
