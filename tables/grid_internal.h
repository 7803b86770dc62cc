#pragma once
// Helpers shared by the grid's source files.

#include <string>
#include <string_view>

#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "tables/grid_control.h"

namespace talvo::tables {

// A pass that stores many cells shows the first failure in a message box
// and counts the rest for one log line, so a column of moved lines does not
// bury the user under thousands of boxes.
class BulkPrompter : public cad::Prompter {
public:
    explicit BulkPrompter(cad::Prompter& inner) : inner_(inner) {}
    cad::Answer Message(std::string_view text, cad::Buttons buttons, cad::Answer defaultAnswer,
                        std::string_view title) override {
        if (shown_++ == 0) return inner_.Message(text, buttons, defaultAnswer, title);
        return defaultAnswer;
    }
    std::optional<cad::Point3> PickPoint(std::string_view p) override { return inner_.PickPoint(p); }
    std::optional<cad::EntityPick> PickEntity(std::string_view p) override { return inner_.PickEntity(p); }
    std::optional<std::string> OpenFileName(std::string_view t, std::string_view f) override {
        return inner_.OpenFileName(t, f);
    }
    std::optional<std::string> SaveFileName(std::string_view t, std::string_view f, std::string_view n) override {
        return inner_.SaveFileName(t, f, n);
    }
    int failures() const { return shown_; }
    int notes = 0;   // log lines about stored values

private:
    cad::Prompter& inner_;
    int shown_ = 0;
};

// Routes the grid's store failures through a BulkPrompter while it lives
// (nested scopes share the outer one) and logs the count at its end.
class BulkScope {
public:
    explicit BulkScope(GridControl& g) : g_(g), saved_(g.prompter_), bulk_(*g.prompter_) {
        if (!dynamic_cast<BulkPrompter*>(saved_)) g_.prompter_ = &bulk_;
    }
    ~BulkScope() {
        if (g_.prompter_ == &bulk_) {
            g_.prompter_ = saved_;
            if (bulk_.failures() > 1)
                g_.s_.reporter.LogMessage(std::to_string(bulk_.failures() - 1) +
                                          " more cells could not be stored");
            if (bulk_.notes > 1)
                g_.s_.reporter.LogMessage(std::to_string(bulk_.notes - 1) + " more values were rounded or cut to fit");
        }
    }
    BulkScope(const BulkScope&) = delete;
    BulkScope& operator=(const BulkScope&) = delete;

private:
    GridControl& g_;
    cad::Prompter* saved_;
    BulkPrompter bulk_;
};

// One edit of the grid, from a key, a click or a menu command to its end.
// It starts from the records as they are: every open view, the grid among
// them, is brought up to them first. When it wrote into the records it
// moves their revision on as the grid's own change, so that the other views
// show it at once and the grid, which shows it already, does not fill again
// over what was just typed (nor lose its undo steps). Edits opened inside
// an edit are part of it.
class GridEdit {
public:
    explicit GridEdit(GridControl& g) : g_(g) {
        if (g_.editDepth_ == 0) {
            g_.storedInEdit_ = false;
            g_.importedNoted_ = false;
            g_.s_.data.RecordsRevision.BringViewsUpToDate();
        }
        ++g_.editDepth_;
    }
    ~GridEdit() {
        if (--g_.editDepth_ > 0 || !g_.storedInEdit_) return;
        g_.storedInEdit_ = false;
        const model::RecordsChange moved(g_.s_.data, &g_);
    }
    GridEdit(const GridEdit&) = delete;
    GridEdit& operator=(const GridEdit&) = delete;

private:
    GridControl& g_;
};

}  // namespace talvo::tables
