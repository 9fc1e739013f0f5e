// One line per device window: the client id and how its window is made.
#include "registermodules.h"

#include "mainwindow.h"

void RegisterModuleWindows() {
}
