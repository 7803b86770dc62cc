#pragma once
// Start, and the handling of the panel's option boxes: the diameter
// selection class and the system written into the project markers, the
// active document switch and list refresh, the package's text style.

#include <string>

#include "app/panel/controls.h"

namespace talvo::app {

class Session;

// Attaches to the drawing host (a new drawing when none is open), prepares
// the active drawing, reads the configuration file, lists the sewer layers
// and the open documents, opens the commands and shows the project's
// options. Failures end it with a message box.
void RunStart(Session& s);

// The choice handling of a box (the panel calls it for a user's choice and
// for a choice made from code alike).
void HandleChoice(Session& s, Control box, int index);

// The Active Document box received the focus: follow the host's documents.
void RefreshDocumentList(Session& s);

// The name of the drawing the program works on; empty when none is bound.
std::string ActiveDocumentName(Session& s);

}  // namespace talvo::app
