// One line per device window: the client id and how its window is made.
#include "registermodules.h"

#include "anzeigewindow.h"
#include "bedienwindow.h"
#include "einstellungwindow.h"
#include "kalibwindow.h"
#include "mainwindow.h"
#include "memwindow.h"
#include "messwertdatenwindow.h"
#include "servicewindow.h"
#include "sysmeld.h"
#include "tcwindow.h"
#include "updatewindow.h"
#include "zaehlerwindow.h"

// Each call binds a client id to a factory that the main window calls with its shell context and
// itself to make that module's window. The ids 1, 9 and 4 are written as plain numbers rather than
// taken from a ClientID constant.
void RegisterModuleWindows() {
    TForm1::RegisterWindow(TTextConfig::ClientID, [](TShellContext& context, TForm1& main) -> TOrvForm* {
        return new Tftc(context, main);
    });
    TForm1::RegisterWindow(TErrorMemory::ClientID, [](TShellContext& context, TForm1& main) -> TOrvForm* {
        // The service window is also handed a callback that opens the system messages window. The
        // inner lambda captures main by reference, so the callback reaches the same main window
        // that this factory was given.
        return new TfService(context, main, [&main] { main.OpenWindow(TfSysMeld::SysMeldClientID); });
    });
    TForm1::RegisterWindow(1, [](TShellContext& c, TForm1& m) { return new TfEinstellung(c, m); });
    TForm1::RegisterWindow(TRemoteControl::ClientID,
                           [](TShellContext& c, TForm1& m) { return new TfBedien(c, m); });
    TForm1::RegisterWindow(TLiveDisplay::ClientID,
                           [](TShellContext& c, TForm1& m) { return new TfAnzeige(c, m); });
    TForm1::RegisterWindow(TZaehler::ClientID,
                           [](TShellContext& c, TForm1& m) { return new TfZaehler(c, m); });
    TForm1::RegisterWindow(TMemMon::ClientID, [](TShellContext& c, TForm1& m) { return new TfMem(c, m); });
    TForm1::RegisterWindow(TKalib::ClientID, [](TShellContext& c, TForm1& m) { return new TfKalib(c, m); });
    TForm1::RegisterWindow(9, [](TShellContext& c, TForm1& m) { return new TfMesswertdaten(c, m); });
    TForm1::RegisterWindow(4, [](TShellContext& c, TForm1& m) { return new TfUpdate(c, m); });
}
