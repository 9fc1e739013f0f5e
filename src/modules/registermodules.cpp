// One line per device window: the client id and how its window is made.
#include "registermodules.h"

#include "anzeigewindow.h"
#include "bedienwindow.h"
#include "einstellungwindow.h"
#include "mainwindow.h"
#include "servicewindow.h"
#include "sysmeld.h"
#include "tcwindow.h"

void RegisterModuleWindows() {
    TForm1::RegisterWindow(TTextConfig::ClientID, [](TShellContext& context, TForm1& main) -> TOrvForm* {
        return new Tftc(context, main);
    });
    TForm1::RegisterWindow(TErrorMemory::ClientID, [](TShellContext& context, TForm1& main) -> TOrvForm* {
        return new TfService(context, main, [&main] { main.OpenWindow(TfSysMeld::SysMeldClientID); });
    });
    TForm1::RegisterWindow(1, [](TShellContext& c, TForm1& m) { return new TfEinstellung(c, m); });
    TForm1::RegisterWindow(TRemoteControl::ClientID, [](TShellContext& c, TForm1& m) { return new TfBedien(c, m); });
    TForm1::RegisterWindow(TLiveDisplay::ClientID, [](TShellContext& c, TForm1& m) { return new TfAnzeige(c, m); });
}
