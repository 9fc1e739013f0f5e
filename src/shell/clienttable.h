// The table of device windows by client id, which the main window stores as the "/Open" flags at exit.
#pragma once

#include <array>

// Client ids: 0 main window, 1 device settings, 2 remote control, 3 counters, 4 firmware update, 5 system
// messages, 6 text configuration, 7 memory monitor, 8 adjustment data, 9 measurement data processing,
// 10 error memory, 11 live measurement display.
inline constexpr int ClientCount = 12;

struct TRClient {
    bool isOpen = false;     // the window with this id exists
    bool BusRequest = false; // reserved
};

using TClientTable = std::array<TRClient, ClientCount>;
