// One line per device window: the client id and how its window is made.
#include "registermodules.h"

#include "einstellungwindow.h"
#include "mainwindow.h"
#include "messwertdatenwindow.h"

void RegisterModuleWindows() {
    TForm1::RegisterWindow(TfMesswertdaten::ClientId, [](TShellContext& context, TForm1& main) -> TOrvForm* {
        return new TfMesswertdaten(context, main);
    });
    TForm1::RegisterWindow(1, [](TShellContext& c, TForm1& m) { return new TfEinstellung(c, m); });
}
