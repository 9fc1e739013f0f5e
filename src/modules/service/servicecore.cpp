// The service cores' way to the instrument, their listener and their message boxes.
#include "servicecore.h"

#include "modulehost.h"
#include "translate.h"

// Every request carries the client id fixed at construction; the tag is the caller's own, so it
// can match the reply to what it sent.
void TServiceCore::Send(const QString& command, int tag) {
    FHost.SendCommand(FClientID, command, tag);
}

void TServiceCore::Changed() {
    // Without a listener the notice is dropped; a core can work before any window is attached.
    if (FListener)
        FListener->FieldsChanged();
}

void TServiceCore::Status(const QString& text, bool alarm) {
    if (FListener)
        FListener->StatusChanged(text, alarm);
}

void TServiceCore::Focus(int field) {
    if (FListener)
        FListener->FocusField(field);
}

// The title is translated here, so callers pass the untranslated msgid and a language switch
// applies to the next box.
void TServiceCore::Box(const char* title, const QString& text) {
    TQuestion box;
    box.Title = _(title);
    box.Text = text;
    box.Icon = TQuestion::Warning;
    FHost.Ask(box);
}
