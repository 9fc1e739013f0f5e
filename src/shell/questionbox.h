// A module's question to the user shown as a modal message box.
#pragma once

#include "modulehost.h"

class QWidget;

// Shows question modally over parent and returns the TQuestion::TButton chosen; closing the box counts as
// Cancel (or No, or the only button, when there is no Cancel).
int AskWithMessageBox(QWidget* parent, const TQuestion& question);
