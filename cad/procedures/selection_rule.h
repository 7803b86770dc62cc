#pragma once
// Named selection sets as the commands make them: a set whose name is taken
// is deleted and made again (sets stay in the drawing after each pass, so
// the next pass under the same name meets this as a matter of course).

#include <string_view>

#include "cad/cad_doc.h"
#include "cad/report/prompter.h"

namespace talvo::cad {

// Network lines and error-marker clearing share this one set.
inline constexpr std::string_view kNetworkSetName = "ss4";
// Lines on this layer belong to the network beside those of the sewer layer.
inline constexpr std::string_view kEditLayer = "EDIT";

// A fresh, empty set named `name`. A taken name is deleted and the Add
// repeated; SelectionSetNameTaken passes on only if that keeps failing.
SelectionSet MakeSelectionSet(CadDoc& doc, std::string_view name);

// Remakes "ss4" with every LINE of `sewerLayer` and then every LINE of
// "EDIT" (layers compared without regard to case). A step failing with a
// type mismatch or an invalid input is skipped; any other failure shows its
// description in a message box and the set keeps what was selected so far.
// The result is a null set only when the set could not be made at all.
SelectionSet SelectSewerLines(CadDoc& doc, std::string_view sewerLayer, Prompter& prompter);

}  // namespace talvo::cad
