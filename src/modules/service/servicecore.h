// The common ground of the service cores: the way to the instrument under the window's client id, the
// listening window, and the value fields with their states.
#pragma once

#include "fieldcolours.h"

#include <QString>

#include <array>
#include <initializer_list>

class TModuleHost;

class TServiceCore {
public:
    void SetListener(TFieldListener* listener) { FListener = listener; }

protected:
    TServiceCore(TModuleHost& host, int clientID) : FHost(host), FClientID(clientID) {}

    void Send(const QString& command, int tag);
    void Changed();
    void Status(const QString& text, bool alarm);
    void Focus(int field);
    // A message box titled with the window's caption (a msgid).
    void Box(const char* title, const QString& text);

    TModuleHost& FHost;
    TFieldListener* FListener = nullptr;

private:
    const int FClientID;
};

// The value fields of a core, as a window shows and edits them.
class TFieldAccess {
public:
    virtual ~TFieldAccess() = default;
    virtual const TServiceField& Field(int field) const = 0;
    // The user typed into a field: the text is taken and the colour goes back to the window's own.
    virtual void EditField(int field, const QString& text) = 0;
};

// A service core with N value fields.
template <int N> class TFieldCore : public TServiceCore, public TFieldAccess {
public:
    const TServiceField& Field(int field) const override { return FFields[field]; }
    void EditField(int field, const QString& text) override {
        FFields[field] = {text, TFieldState::Normal};
        Changed();
    }

protected:
    using TServiceCore::TServiceCore;

    void Mark(std::initializer_list<int> fields, TFieldState state) {
        for (int f : fields)
            FFields[f].State = state;
        Changed();
    }
    // A lost link drops the queued requests: what still waits for its reply will not get one.
    void FailPending() {
        for (TServiceField& field : FFields)
            if (field.State == TFieldState::Pending)
                field.State = TFieldState::Failed;
        Changed();
    }

    std::array<TServiceField, N> FFields;
};
