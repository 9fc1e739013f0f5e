// One line per device window: the client id and how its window is made.
#include "registermodules.h"

#include "einstellungwindow.h"
#include "mainwindow.h"
#include "updatewindow.h"

void RegisterModuleWindows() {
    TForm1::RegisterWindow(1, [](TShellContext& c, TForm1& m) { return new TfEinstellung(c, m); });
    TForm1::RegisterWindow(4, [](TShellContext& c, TForm1& m) { return new TfUpdate(c, m); });
}
