/*
 * Makes named selection sets and gathers the network's lines in one. SelectSewerLines takes its
 * set from MakeSelectionSet, then runs one selection per layer into it, so lines from an earlier
 * filter stay when a later one fails.
 */
#include "cad/procedures/selection_rule.h"

#include <string>

#include "cad/cad_errors.h"

namespace talvo::cad {
namespace {

// Delete-and-remake should succeed at once; the bound only guards against
// a host that keeps refusing.
constexpr int kMaxSetAttempts = 3;

bool SkippedStepError(const CadError& e) {
    return e.code() == kErrTypeMismatch || e.code() == kErrInvalidInput;
}

}  // namespace

SelectionSet MakeSelectionSet(CadDoc& doc, std::string_view name) {
    for (int attempt = 1;; ++attempt) {
        try {
            return doc.SelectionSets().Add(name);
        } catch (const SelectionSetNameTaken&) {
            // The third refusal is rethrown before another delete: attempts 1 and 2 delete and
            // retry, attempt 3 passes the exception on.
            if (attempt >= kMaxSetAttempts) throw;
            if (auto taken = doc.SelectionSets().Find(name)) taken->Delete();
        }
    }
}

SelectionSet SelectSewerLines(CadDoc& doc, std::string_view sewerLayer, Prompter& prompter) {
    SelectionSet ss;
    try {
        ss = MakeSelectionSet(doc, kNetworkSetName);
    } catch (const std::exception& e) {
        prompter.Message(e.what());
        return ss;
    }
    const SelectionFilter filters[] = {
        {{0, "LINE"}, {8, std::string(sewerLayer)}},
        {{0, "LINE"}, {8, std::string(kEditLayer)}},
    };
    for (const SelectionFilter& filter : filters) {
        try {
            ss.Select(SelectMode::All, filter);
        } catch (const CadError& e) {
            // Goes on to the next filter without a message, so a sewer layer the filter rejects
            // still lets the EDIT lines in.
            if (SkippedStepError(e)) continue;
            prompter.Message(e.description());
            return ss;
        } catch (const std::exception& e) {
            prompter.Message(e.what());
            return ss;
        }
    }
    return ss;
}

}  // namespace talvo::cad
