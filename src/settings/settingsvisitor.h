// Dispatch on the concrete type of a settings node, for the settings editor and other walkers.
#pragma once

#include "multivaluenodes.h"
#include "valuenodes.h"

// Each Visit of a derived type falls back to the Visit of its base type, so a visitor may handle a
// whole family (every choice node through TSelectNode) or single types. A derived visitor that
// overrides some of them declares "using TSettingsNodeVisitor::Visit;" to keep the others visible.
class TSettingsNodeVisitor {
public:
    virtual ~TSettingsNodeVisitor() = default;
    virtual void Visit(TGroupNode&) {}
    virtual void Visit(TStringNode&) {}
    virtual void Visit(TFileSelectionNode& node) { Visit(static_cast<TStringNode&>(node)); }
    virtual void Visit(TDirSelectionNode& node) { Visit(static_cast<TStringNode&>(node)); }
    virtual void Visit(TIntegerNode&) {}
    virtual void Visit(TFloatNode&) {}
    virtual void Visit(TBooleanNode&) {}
    virtual void Visit(TSelectNode&) {}
    virtual void Visit(TRadioNode& node) { Visit(static_cast<TSelectNode&>(node)); }
    virtual void Visit(TSpinNode& node) { Visit(static_cast<TSelectNode&>(node)); }
    virtual void Visit(TLanguageNode& node) { Visit(static_cast<TSpinNode&>(node)); }
    virtual void Visit(TInfoNode&) {}
    virtual void Visit(TFloatTableNode&) {}
    virtual void Visit(TComPortNode&) {}
};
