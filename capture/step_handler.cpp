#include "capture/step_handler.h"

namespace talvo::capture {

bool StepHandler::Mend(const cad::CadError& e, int attempt) {
    const std::uint32_t code = e.code();
    const auto* missingLayer = dynamic_cast<const cad::LayerNotFound*>(&e);
    if (missingLayer)
        // The CAD's message, and what is done about it: the engineer only has to press OK.
        prompter_.Message(std::string(e.description()) + "\nThe layer \"" + missingLayer->key() +
                          "\" is added and the step repeated.");
    else if (code != cad::kErrSelectionSetNameTaken && code != cad::kErrBlockNotDefined)
        prompter_.Message(e.description());
    if (code == kErrSkipStep) return false;
    if (code == cad::kErrBlockNotDefined) {
        if (defineMissingBlock_) defineMissingBlock_();
    } else if (code == cad::kErrKeyNotFound) {
        doc_.Layers().Add("MH-TEXT");
        doc_.Layers().Add("temp");
        // The layer the step wanted too, so that the repeat can succeed.
        if (missingLayer) doc_.Layers().Add(missingLayer->key());
    } else if (code != cad::kErrSelectionSetNameTaken) {
        throw CommandEnd{};
    }
    // A taken set name is deleted by the selection rule when the step makes
    // the set again, so that case is simply repeated.
    if (attempt >= kMaxAttempts) {
        prompter_.Message("The step keeps failing, the command ends: " + std::string(e.description()));
        throw CommandEnd{};
    }
    return true;
}

}  // namespace talvo::capture
