#pragma once
// The plan picture as the plan window keeps it, without a window: at a
// refresh (PlanWindow::Refresh, ShowPicture) a drawing whose revision or
// active space moved since the picture shown is made up to date from that
// picture (UpdatePlanPicture or UpdatePaperPicture), or built whole when it
// cannot say what changed; while a command runs and zooms
// (FollowRunningCommand) only a change of its entities' number or of the
// space is followed. And the picture a whole build makes now, to compare.
#include <cstdint>
#include <optional>
#include <string>

#include "cad/cad_doc.h"
#include "plan/picture/plan_items.h"
#include "test_support/plan_picture_text.h"

namespace talvo::picture {

class WindowPicture {
public:
    // The end of a command.
    void Refresh(const cad::CadDoc& doc) {
        if (doc_ == &doc && doc.Revision() == revision_ && doc.ActiveSpace() == space_) return;
        Show(doc);
    }
    // A zoom while a command runs.
    void FollowRunningCommand(const cad::CadDoc& doc) {
        if (doc_ != &doc || doc.EntityGeneration() != generation_ || doc.ActiveSpace() != space_) Show(doc);
    }

    const PlanPicture& Shown() const { return shown_; }
    std::size_t Updates() const { return updates_; }
    std::size_t WholeBuilds() const { return wholes_; }

    // "" when the picture shown is the one a whole build of the drawing
    // makes now (items field by field, boxes, bounds, the count not shown,
    // what its index finds), else the first line where they part.
    std::string Differs(const cad::CadDoc& doc) const {
        if (doc_ != &doc) return {};
        const std::string shown = Describe(shown_), whole = Describe(Whole(doc));
        if (shown == whole) return {};
        std::size_t at = 0, line = 1;
        while (at < shown.size() && at < whole.size() && shown[at] == whole[at]) {
            if (shown[at] == '\n') ++line;
            ++at;
        }
        auto lineAt = [&](const std::string& s) {
            const std::size_t from = s.rfind('\n', at == 0 ? 0 : at - 1);
            const std::size_t start = from == std::string::npos ? 0 : from + 1;
            return s.substr(start, s.find('\n', start) - start);
        };
        return std::string(doc.ActiveSpace() == cad::ActiveSpaceKind::PaperSpace ? "paper" : "model") +
               " picture line " + std::to_string(line) + ": shown \"" + lineAt(shown) + "\", a whole build \"" +
               lineAt(whole) + "\"";
    }

private:
    static PlanPicture Whole(const cad::CadDoc& doc) {
        return doc.ActiveSpace() == cad::ActiveSpaceKind::PaperSpace ? BuildPaperPicture(doc.drawing())
                                                                       : BuildPlanPicture(doc.drawing());
    }
    void Show(const cad::CadDoc& doc) {
        std::optional<PlanPicture> updated;
        if (doc_ == &doc)
            updated = doc.ActiveSpace() == cad::ActiveSpaceKind::PaperSpace ? UpdatePaperPicture(shown_, doc, revision_)
                                                                            : UpdatePlanPicture(shown_, doc, revision_);
        if (updated) {
            shown_ = std::move(*updated);
            ++updates_;
        } else {
            shown_ = {};
            shown_ = Whole(doc);
            ++wholes_;
        }
        doc_ = &doc;
        revision_ = doc.Revision();
        generation_ = doc.EntityGeneration();
        space_ = doc.ActiveSpace();
    }

    PlanPicture shown_;
    const cad::CadDoc* doc_ = nullptr;
    std::uint64_t revision_ = 0;
    std::uint64_t generation_ = 0;
    cad::ActiveSpaceKind space_ = cad::ActiveSpaceKind::ModelSpace;
    std::size_t updates_ = 0, wholes_ = 0;
};

}  // namespace talvo::picture
