#include "capture/check_network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cad/cad_errors.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "cad/procedures/document_prologue.h"
#include "cad/procedures/error_markers.h"
#include "cad/procedures/selection_rule.h"
#include "cad/record_fields.h"
#include "capture/drawing_access.h"
#include "capture/geometry.h"
#include "capture/network_index.h"
#include "capture/orientation.h"
#include "common/counted.h"
#include "common/leading_number.h"
#include "common/text.h"
#include "model/network_line_name.h"
#include "model/xdata_formats.h"

namespace talvo::capture {

namespace {

constexpr double kEraseLength = 2;   // a line this long or shorter is erased
constexpr double kShortLength = 4;   // a line shorter than this is flagged
constexpr std::string_view kTempLayer = "TEMP";
constexpr std::string_view kOutletTag = "Mh Name";

bool Finite(const cad::Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The drawing as the orientation walk sees it.
class DrawingNetwork : public OrientationNetwork {
public:
    // `index` holds `lines`.
    DrawingNetwork(CaptureContext& ctx, std::vector<cad::Line>& lines, NetworkIndex& index)
        : ctx_(ctx), lines_(lines), index_(index), linkNumber_(lines.size(), -1) {
        if (index_.Usable()) return;
        for (std::size_t k = 1; k < lines_.size(); ++k) number_[lines_[k].record()] = static_cast<std::int32_t>(k);
    }
    std::int32_t LineCount() const override { return static_cast<std::int32_t>(lines_.size()) - 1; }
    Point3 StartPoint(std::int32_t k) const override { return lines_[k].StartPoint(); }
    Point3 EndPoint(std::int32_t k) const override { return lines_[k].EndPoint(); }
    void SetPoints(std::int32_t k, const Point3& s, const Point3& e) override {
        lines_[k].SetStartPoint(s);
        lines_[k].SetEndPoint(e);
        index_.Moved(k);
    }
    double Length(std::int32_t k) const override { return lines_[k].Length(); }
    // The walk writes no link data: each line's number is read once.
    std::int32_t LinkNumber(std::int32_t k) const override {
        std::int32_t& number = linkNumber_[k];
        if (number >= 0) return number;
        const cad::XDataView dor = GroupOf(lines_[k], model::kLinkApp);
        const std::int32_t item = dor.Size() < 2 ? 0 : ItemInt(dor, 1);
        number = (item >= 1 && item <= LineCount()) ? item : 0;
        return number;
    }
    std::vector<std::int32_t> LinesThrough(const Point3& p) override { return InWindow(p, p, "Edit1"); }
    std::vector<std::int32_t> LinesInWindow(const Point3& low, const Point3& high) override {
        return InWindow(low, high, "TEST_SSET2");
    }
    void SetDownstreamName(std::int32_t k, const std::string& name) override {
        cad::XDataList design = lines_[k].GetXData(model::kLineApp);
        if (design.Size() < 3) return;  // no design data to hold the name
        SetItemText(design, 2, name);
        lines_[k].SetXData(design);
    }
    std::string LineName(std::int32_t k) const override { return model::NameOfNetworkLine(lines_[k], k); }
    void MarkError(const Point3& at, int code, const std::string& message) override {
        model::MarkError(ctx_, at, code, message);
    }
    void Log(const std::string& text) override { ctx_.reporter.LogMessage(text); }
    void Status(const std::string& text) override {
        ctx_.reporter.SetStatus(text);
        if (text == "Check Sewer") ctx_.reporter.SetPercentText("");
    }
    void Progress(int percent) override { ctx_.reporter.ShowProgress(percent); }
    bool EscPressed() override { return ctx_.esc.EscPressed(); }

private:
    // The network's lines crossing the window, by their position in the
    // network selection; the walk reads their numbers from the link data itself.
    std::vector<std::int32_t> InWindow(const Point3& c1, const Point3& c2, std::string_view setName) {
        if (index_.Usable() && Finite(c1) && Finite(c2)) return index_.Crossing(c1, c2);
        return Numbers(model::SelectCrossing(ctx_.doc, setName, c1, c2, LinesOn(ctx_.sewerLayer)));
    }
    std::vector<std::int32_t> Numbers(const std::vector<cad::Entity>& found) const {
        std::vector<std::int32_t> out;
        out.reserve(found.size());
        for (const cad::Entity& e : found) {
            auto it = number_.find(e.record());
            if (it != number_.end()) out.push_back(it->second);
        }
        return out;
    }

    CaptureContext& ctx_;
    std::vector<cad::Line>& lines_;  // [0] unused
    NetworkIndex& index_;
    mutable std::vector<std::int32_t> linkNumber_;   // by line, -1 until read
    std::unordered_map<const cad::Record*, std::int32_t> number_;   // where the index cannot serve
};

std::vector<Outlet> ReadOutlets(cad::CadDoc& doc) {
    std::vector<Outlet> outlets;
    for (const cad::Entity& e : model::SelectAll(doc, "TEST_SS1", {{0, "INSERT"}, {2, "Endblock"}})) {
        cad::BlockReference b(e);
        Outlet o;
        o.at = b.InsertionPoint();
        for (const cad::Attribute& a : b.GetAttributes())
            if (common::Trim(a.TagString()) == kOutletTag) o.manholeNames.push_back(a.TextString());
        outlets.push_back(std::move(o));
    }
    return outlets;
}

// The lines of 2 or less that Edit erased: each logged as it goes, their
// count once at the end of the command, however it ends.
class ErasedLines {
public:
    void Erase(cad::Reporter& rep, cad::Line& l, double length) {
        char metres[32];
        std::snprintf(metres, sizeof metres, "%.2f", length);
        rep.LogMessage(std::string("Edit: line of 2 or less erased, length ") + metres + ", from " +
                       model::PlanPointText(l.StartPoint()) + " to " + model::PlanPointText(l.EndPoint()));
        l.Erase();
        ++count_;
    }
    void SayCount(cad::Reporter& rep) {
        if (count_ == 0 || said_) return;
        said_ = true;
        rep.LogMessage("Edit: " + common::Counted(count_, "line", "lines") + " of 2 or less erased");
    }

private:
    long count_ = 0;
    bool said_ = false;
};

// The lines of the sewer layer, then of "EDIT", that the fence meets: the
// order of the network selection, each line once.
std::vector<cad::Entity> FenceOnNetworkLayers(CaptureContext& ctx, const std::vector<cad::Point3>& fence) {
    std::vector<cad::Entity> met = model::SelectFence(ctx.doc, "TEST_SS3", fence, LinesOn(ctx.sewerLayer));
    for (const cad::Entity& e : model::SelectFence(ctx.doc, "TEST_SS3", fence, LinesOn(cad::kEditLayer)))
        if (std::none_of(met.begin(), met.end(), [&](const cad::Entity& m) { return m.record() == e.record(); }))
            met.push_back(e);
    return met;
}

std::vector<cad::Line> NetworkLinesOf(CaptureContext& ctx) {
    const std::vector<cad::Entity> found = model::NetworkLines(ctx);
    return {found.begin(), found.end()};
}

// The log line of a stop of Edit before its orientation: where it
// stopped, the lines from `from` on that still wait on "EDIT" without
// their data (Match would refuse them), the lines whose links "Set Xdata"
// had already set back (their Match links are gone), and the texts of the
// sewer layer it erased first, as a whole run does (the pipe numbers of
// Region).
void SayEditStopped(CaptureContext& ctx, const std::string& where, const std::vector<cad::Line>& lines,
                    std::size_t from, std::int64_t textsErased, std::int64_t linksSetBack = 0) {
    std::int64_t waiting = 0;
    for (std::size_t k = from; k < lines.size(); ++k)
        if (common::SameName(lines[k].Layer(), cad::kEditLayer)) ++waiting;
    std::string left =
        waiting > 0 ? common::Counted(waiting, "line", "lines") + (waiting == 1 ? " waits" : " wait") +
                          " on layer \"" + std::string(cad::kEditLayer) + "\" without line data"
                    : std::string();
    if (linksSetBack > 0)
        left += std::string(left.empty() ? "" : "; ") + "the links of " + common::Counted(linksSetBack, "line", "lines") +
                " set back as a whole run sets them, the other lines keep theirs";
    if (left.empty()) left = "every line keeps its data and direction";
    const std::string texts =
        textsErased > 0 ? "; " + common::Counted(textsErased, "text", "texts") + " on layer \"" + ctx.sewerLayer +
                              "\" erased, as a whole run erases them"
                        : std::string();
    model::EndCancelledSaying(ctx, "Edit", where + ": " + left + texts + "; run Edit again before Match");
}

// The steps before the orientation; false when the command ends there.
// `network` gets the lines by number ([0] unused) and `index` holds them.
bool PrepareNetwork(CaptureContext& ctx, std::vector<cad::Line>& network, std::unique_ptr<NetworkIndex>& index,
                    ErasedLines& erased, CommandOutcome& outcome) {
    std::vector<cad::Line> lines;
    cad::Reporter& rep = ctx.reporter;
    cad::CadDoc& doc = ctx.doc;
    const std::string sewerUpper = common::ToUpper(ctx.sewerLayer);

    // Texts on the sewer layer.
    std::int64_t textsErased = 0;
    {
        cad::SelectionSet ss = cad::MakeSelectionSet(doc, cad::kNetworkSetName);
        ss.Select(cad::SelectMode::All, {{0, "TEXT"}, {8, ctx.sewerLayer}});
        for (cad::Entity& t : ss.Entities()) {
            t.Erase();
            ++textsErased;
            rep.SetStatus("Erase Text");
        }
    }

    // Degenerate and short lines.
    cad::ClearErrorMarkers(doc, ctx.prompter);
    lines = NetworkLinesOf(ctx);
    rep.SetStatus("Check Xdata");
    rep.LogMessage("Check Xdata");
    // A flagged line is named by the number it takes once the erased lines are gone.
    std::int64_t kept = 0;
    for (cad::Line& l : lines) {
        const double len = l.Length();
        if (len <= kEraseLength) {
            erased.Erase(rep, l, len);
            continue;
        }
        ++kept;
        if (len < kShortLength)
            model::MarkError(ctx, l.StartPoint(), 40, "Error : Length <4: " + model::NameOfNetworkLine(l, kept));
    }

    // Lines without design data wait on "EDIT"; the extents of the network.
    // The network selection again is the lines left, where the error
    // markers just drawn cannot be among them.
    const bool selectionIsLinesLeft = sewerUpper.find_first_of("*?,") == std::string::npos &&
                                      !common::SameName(cad::TrimBlanks(sewerUpper), cad::kErrorLayer);
    if (selectionIsLinesLeft) std::erase_if(lines, [](const cad::Line& l) { return l.Erased(); });
    else lines = NetworkLinesOf(ctx);
    doc.Layers().Add(cad::kEditLayer);
    cad::Point3 low{0, 0, 0}, high{0, 0, 0};
    for (cad::Line& l : lines) {
        if (GroupOf(l, model::kLineApp).Size() < 2) l.SetLayer(cad::kEditLayer);
        const cad::Point3 start = l.StartPoint();
        for (const cad::Point3& p : {start, l.EndPoint()}) {
            high.x = std::max(high.x, p.x);
            high.y = std::max(high.y, p.y);
            // The lower corner starts at the origin and takes the first start
            // point it meets (and again whenever its X is 0).
            if (low.x == 0) {
                low.x = start.x;
                low.y = start.y;
            } else {
                low.x = std::min(low.x, p.x);
                low.y = std::min(low.y, p.y);
            }
        }
    }
    if (!lines.empty()) {
        doc.ZoomWindow(low, high);
        doc.ZoomScaled(0.9, cad::ZoomScaleType::RelativeToView);
    }

    // The network selection (the same lines: moving to "EDIT" keeps a line
    // in it); its order numbers the lines for this run.
    if (!selectionIsLinesLeft) lines = NetworkLinesOf(ctx);
    const auto n = static_cast<std::int64_t>(lines.size());
    rep.LogMessage(std::to_string(n) + " Line");
    if (n == 0) {
        ctx.prompter.Message("Nothing Selected");
        rep.LogMessage("Nothing Selected");
        outcome = CommandOutcome::Stopped;
        return false;
    }
    if (RefuseLargeNetwork(ctx, n)) {
        outcome = CommandOutcome::Stopped;
        return false;
    }
    ctx.data.LineEntities.assign(n + 1, 0);
    network.assign(1, cad::Line());
    network.insert(network.end(), lines.begin(), lines.end());
    // A freshly drawn network waits on "EDIT" as a whole: its lines are each
    // other's partners in the crossing check, as they are in a second run.
    index = std::make_unique<NetworkIndex>(doc, network,
                                           std::vector<std::string>{ctx.sewerLayer, std::string(cad::kEditLayer)});

    // Crossings and duplicates, each line against the lines its fence meets.
    rep.ShowProgress(0);
    rep.LogMessage("Check Sewer Intersection ");
    rep.SetStatus("Check Sewer Intersection ");
    const auto crossingStop = [&](std::int64_t i) {
        SayEditStopped(ctx, "at line " + std::to_string(i) + " of " + std::to_string(n) +
                                " of its crossing check, before it gave the lines their data",
                       lines, 0, textsErased);
        outcome = CommandOutcome::Cancelled;
        return false;
    };
    for (std::int64_t i = 1; i <= n; ++i) {
        if (ctx.esc.EscPressed()) return crossingStop(i);
        rep.ReportProgress(i, n);
        cad::Line& l0 = lines[i - 1];
        // A copy moved off in this pass is out of the network: its crossings are its original's.
        if (common::SameName(l0.Layer(), kTempLayer)) continue;
        const cad::Point3 s0 = l0.StartPoint(), e0 = l0.EndPoint();
        bool copyMet = false;
        std::vector<cad::Entity> met;
        if (index->Usable() && Finite(s0) && Finite(e0)) {
            for (std::int32_t k : index->Fence({s0, e0})) met.push_back(network[k]);
        } else {
            met = FenceOnNetworkLayers(ctx, {s0, e0});
        }
        for (const cad::Entity& found : met) {
            if (ctx.esc.EscPressed()) return crossingStop(i);
            cad::Line l(found);
            const cad::Point3 s = l.StartPoint(), e = l.EndPoint();
            const bool same = (Coincide(s, s0) && Coincide(e, e0)) || (Coincide(s, e0) && Coincide(e, s0));
            if (same) {
                if (copyMet) l.SetLayer(kTempLayer);
                copyMet = true;
            } else if (Coincide(s, s0) || Coincide(e, s0) || Coincide(s, e0) || Coincide(e, e0)) {
                // connected at a common end
            } else {
                std::vector<cad::Point3> at = l0.IntersectWith(l);
                if (!at.empty())
                    model::MarkError(ctx, at.front(), 3, "intersection error (error #3)");
            }
        }
    }

    // Default data for the lines from "EDIT"; fresh numbers for the rest.
    rep.ShowProgress(0);
    rep.SetStatus("Set Xdata [Esc=Cancel]");
    rep.LogMessage("Set Xdata ");
    doc.Layers().Add(ctx.sewerLayer);
    DefaultData defaults;
    std::int64_t linksSetBack = 0;   // lines whose links differed from the ones written here
    for (std::int64_t k = 1; k <= n; ++k) {
        if (ctx.esc.EscPressed()) {
            SayEditStopped(ctx, "at line " + std::to_string(k) + " of " + std::to_string(n) + " of \"Set Xdata\"",
                           lines, static_cast<std::size_t>(k - 1), textsErased, linksSetBack);
            outcome = CommandOutcome::Cancelled;
            return false;
        }
        rep.ReportProgress(k - 1, n);
        cad::Line& l = lines[k - 1];
        ctx.data.LineEntities[k] = l.Handle();
        const std::string layer = common::ToUpper(l.Layer());
        if (layer == "EDIT") {
            l.SetXData(defaults.Design(k));
            l.SetXData(defaults.Link(k));
            l.SetLayer(ctx.sewerLayer);
        } else if (layer == sewerUpper) {
            if (!GroupOf(l, model::kLinkApp).Empty()) {
                const cad::XDataList& link = defaults.Link(k);
                linksSetBack += l.GetXData(model::kLinkApp).values != link.values;
                l.SetXData(link);
            }
        }
    }
    return true;
}

CommandOutcome EditNetwork(CaptureContext& ctx, ErasedLines& erased) {
    cad::Reporter& rep = ctx.reporter;
    ctx.app.SetVisible(true);
    ctx.esc.Open();
    if (common::ReadLeadingNumber(ctx.app.Version()) == 14) {
        ctx.prompter.Message("Error :Work With AUTOCAD 14)");
        return CommandOutcome::Stopped;
    }
    OrientResult orient;
    bool orienting = false;
    try {
        cad::BeginDocumentCommand(ctx.app, ctx.doc, rep);
        ctx.doc.ZoomExtents();
        cad::ClearErrorMarkers(ctx.doc, ctx.prompter);
        ctx.doc.Layers().Add(kTempLayer);
        rep.SetStatus("Edit");

        std::vector<cad::Line> byNumber;
        std::unique_ptr<NetworkIndex> index;
        CommandOutcome outcome = CommandOutcome::Done;
        if (!PrepareNetwork(ctx, byNumber, index, erased, outcome)) return outcome;

        DrawingNetwork net(ctx, byNumber, *index);
        orienting = true;
        OrientTowardsOutlets(net, ReadOutlets(ctx.doc), orient);
        orienting = false;
        switch (orient.outcome) {
            case OrientOutcome::NoOutlet:
                ctx.prompter.Message("Endpoint/sewer line Not found");
                rep.LogMessage("Endpoint/sewer line Not found");
                return CommandOutcome::Stopped;
            case OrientOutcome::Cancelled: {
                const auto reached = std::count(orient.reached.begin(), orient.reached.end(), std::uint8_t{1});
                model::EndCancelledSaying(ctx, "Edit",
                                          "while it turned the lines towards the outlets: " +
                                              std::to_string(reached) + " of " +
                                              std::to_string(byNumber.size() - 1) +
                                              " lines reached, the others may still point away from their "
                                              "outlet; run Edit again before Match");
                return CommandOutcome::Cancelled;
            }
            case OrientOutcome::Done:
                break;
        }
        erased.SayCount(rep);
        rep.LogMessage("EDIT...");
        model::ClearPanels(rep);
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        // The command ends here: a step that failed once would fail again.
        ctx.prompter.Message(e.what());
        if (orienting)
            model::MarkError(ctx, orient.lastPoint, 30, "Error #30");
        return CommandOutcome::Failed;
    }
}

}  // namespace

CommandOutcome CheckNetwork(CaptureContext& ctx) {
    ErasedLines erased;
    const CommandOutcome outcome = EditNetwork(ctx, erased);
    erased.SayCount(ctx.reporter);
    return outcome;
}

}  // namespace talvo::capture
