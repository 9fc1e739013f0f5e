// The firmware update's command: "SAR" answered "TAR;0;", after which the instrument turns into its
// bootloader.
#include "qt552simulator.h"
#include "simcommands.h"

void RegisterFirmwareCommands(TQt552Simulator& sim) {
    TQt552Simulator* const instrument = &sim;
    sim.SetHandler("SAR", [instrument](const TSimRequest&) -> std::optional<QByteArray> {
        if (!instrument->Bootloader().Faults().Absent)
            instrument->EnterBootloader();
        return QByteArray("TAR;0;");
    });
}
