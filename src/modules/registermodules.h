// Registers the device window of every module with the main window.
#pragma once

void RegisterModuleWindows();
