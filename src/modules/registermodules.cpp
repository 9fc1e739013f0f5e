// One line per device window: the client id and how its window is made.
#include "registermodules.h"

#include "anzeigewindow.h"
#include "bedienwindow.h"
#include "mainwindow.h"

void RegisterModuleWindows() {
    TForm1::RegisterWindow(TRemoteControl::ClientID,
                           [](TShellContext& context, TForm1& main) { return new TfBedien(context, main); });
    TForm1::RegisterWindow(TLiveDisplay::ClientID,
                           [](TShellContext& context, TForm1& main) { return new TfAnzeige(context, main); });
}
