/*
 * Pairs typed failures with their automation number and builds the message that CadError keeps as
 * its what() text, so a command can branch on code() and show description() as it stands.
 */
#include "cad/cad_errors.h"

namespace talvo::cad {

// An empty detail drops the colon: "" gives "Type mismatch", while "layer" gives "Type mismatch:
// layer".
TypeMismatch::TypeMismatch(const std::string& detail)
    : CadError(kErrTypeMismatch, detail.empty() ? "Type mismatch" : "Type mismatch: " + detail) {}

NoApplication::NoApplication() : CadError(kErrNoApplication, "ActiveX component can't create object") {}

// LayerNotFound is built through here too, so a missing layer carries the same number and wording
// as a missing key.
KeyNotFound::KeyNotFound(const std::string& key)
    : CadError(kErrKeyNotFound, "Key not found: " + key), key_(key) {}

BlockNotDefined::BlockNotDefined(const std::string& block)
    : CadError(kErrBlockNotDefined, "The drawing does not define the block " + block), block_(block) {}

SelectionSetNameTaken::SelectionSetNameTaken(const std::string& name)
    : CadError(kErrSelectionSetNameTaken, "A selection set named " + name + " already exists") {}

InvalidInput::InvalidInput(const std::string& detail) : CadError(kErrInvalidInput, "Invalid input: " + detail) {}

PickCancelled::PickCancelled() : CadError(kErrPickCancelled, "The pick was cancelled") {}

NotSupportedByRelease::NotSupportedByRelease(const std::string& detail)
    : CadError(kErrNotSupported, "This drawing's release cannot store " + detail) {}

NoDocument::NoDocument() : CadError(kErrNoDocument, "No drawing is open") {}

}  // namespace talvo::cad
