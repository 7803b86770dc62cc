#include "attributes/set_area.h"

#include <cmath>
#include <string>
#include <unordered_set>

#include "attributes/catchment_blocks.h"
#include "attributes/drawing_ops.h"
#include "attributes/outline_shape.h"
#include "attributes/pipe_labels.h"
#include "attributes/placement.h"
#include "attributes/plan_lookup.h"
#include "attributes/region_command.h"
#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "cad/procedures/error_markers.h"
#include "cad/xdata.h"
#include "common/leading_number.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/network_line_name.h"
#include "model/xdata_formats.h"

namespace talvo::attributes {

double CatchmentTextValue(std::string_view text) {
    return text.size() > 3 ? common::ReadLeadingNumber(text.substr(3)) : 0;
}

namespace {

constexpr std::string_view kCommand = "SETAREA";

std::string Rounded2(double v) { return CadNumberText(common::RoundToDecimals(v, 2)); }

// A block's own value of the tag, or the outline's value from its text when
// the block leaves it blank (which is then written in).
double BlockValue(const BlockAttributes& b, std::string_view tag, double fromText) {
    cad::Attribute a = b.Find(tag);
    if (!a) return fromText;
    if (!common::Trim(a.TextString()).empty()) return common::ReadLeadingNumber(a.TextString());
    a.SetTextString(CadNumberText(fromText));
    return fromText;
}

// The network lines this run gave no area, by their manhole names.
std::vector<std::string> LinesWithout(const std::vector<cad::Entity>& lines,
                                      const std::unordered_set<std::uint64_t>& withArea) {
    std::vector<std::string> out;
    for (const cad::Entity& l : lines) {
        if (withArea.count(l.Handle())) continue;
        const cad::XDataView data(*l.record(), model::kLineApp);
        if (data.Size() > 2) {
            const std::string up = model::ItemText(data.Value(1)), down = model::ItemText(data.Value(2));
            out.push_back(model::ManholePairText(up, down));
        }
        else
            out.push_back("#" + l.HandleText() + " (no line data: run Edit)");
    }
    return out;
}

// The network line a pipe label at `p` stands for, as the log names it.
std::string LabelledLineName(PlanLookup& lookup, std::size_t lines, const cad::Entity& label, const cad::Point3& p) {
    const auto position = static_cast<std::int64_t>(LabelItem(label, 1));
    const auto [corner1, corner2] = LabelWindow(p);
    for (const cad::Entity& l : lookup.Crossing(lines, corner1, corner2))
        return model::NameOfNetworkLine(cad::Line(l), position);
    return "network line " + std::to_string(position);
}

// The texts or blocks of kind k that stand in the outline: those whose
// insertion point its shape holds. A block's circle and attribute texts,
// or a coefficient text, reach over the edge of a small outline, where a
// selection of what lies wholly inside would miss them (and a new block
// would go in at every run).
std::vector<cad::Entity> StandingIn(PlanLookup& lookup, std::size_t k, const OutlineShape& shape) {
    cad::Box3 box;
    for (const cad::Point3& p : shape.Ring()) box.Add(p);
    std::vector<cad::Entity> out;
    for (const cad::Entity& e : lookup.Crossing(k, box.min, box.max))
        if (shape.Holds(ReferencePoint(e))) out.push_back(e);
    return out;
}

// Where a zone's message points: "zone 3 at (12.00, 4.50)".
std::string ZoneAt(const std::string& zone, const cad::Point3& p) {
    return "zone " + zone + " at " + model::PlanPointText(p);
}

}  // namespace

CommandOutcome AssignAreasFromPolylines(AttributeContext& ctx, LookupWay way) {
    cad::Reporter& rep = ctx.reporter;
    cad::CadDoc& doc = ctx.doc;
    auto mark = [&](const cad::Point3& at, int code, std::string_view message) {
        model::MarkError(ctx, at, code, message);
    };
    // Lines given values by the zones: their fresh start, made at the end,
    // would only be written over.
    std::unordered_set<const cad::Record*> given;
    try {
        rep.LogMessage("Set Area");
        cad::ClearErrorMarkers(doc, ctx.prompter);
        EnsureLayer(doc, cad::kErrorLayer);
        // The leader lines of the last run; the engineer's own lines on the
        // layer stay.
        // One walk finds both: erasing points and lines leaves the outlines.
        const std::string layer(kAreaOutlineLayer);
        std::vector<std::vector<cad::Entity>> found = SelectAllOnLayers(
            doc, "TEST_SS3", {{"POINT", layer}, {"LINE", layer}, {"POLYLINE", layer}, {"LWPOLYLINE", layer}});
        for (std::size_t k = 0; k < 2; ++k)
            for (cad::Entity& e : found[k])
                if (IsMade(e)) e.Erase();
        // The outlines; those that Region drew on the same layer are its
        // output, not catchments of their own.
        std::vector<cad::Entity> outlines;
        for (std::size_t k = 2; k < 4; ++k)
            for (const cad::Entity& e : found[k])
                if (!IsRegionWork(e)) outlines.push_back(e);

        WritePipeLabels(ctx, {.setArea = true});
        EnsureLayer(doc, "temp");
        EnsureLayer(doc, kAreaBlockLayer, 4);

        // What the outlines look for, gathered once; what the run draws is
        // none of it but the blocks it puts into outlines without one.
        enum Kind : std::size_t { kLabels, kDensityTexts, kBlocks, kLines };
        PlanLookup lookup(doc,
                          {{TypeOn("TEXT", ctx.sewerLayer), "reg_sset4"},
                           {TypeOn("TEXT", "DENSITY"), "TEST_den1"},
                           {{{0, "INSERT"}, {2, std::string(kAreaBlock)}}, "blk_sset4"},
                           {TypeOn("LINE", ctx.sewerLayer), "TEST_SSET2"}},
                          way);

        std::unordered_set<std::uint64_t> withArea;   // lines given an area above 0
        for (std::size_t k = 1; k <= outlines.size(); ++k) {
            const std::string zone = std::to_string(k);
            rep.SetPercentText("ZONE " + zone);
            rep.SetStatus("Set Area");
            // The shape as drawn, arcs and all: its area, what it holds and
            // what its sides cross.
            const OutlineShape shape(outlines[k - 1]);
            const OutlinePlacement at = PlaceInOutline(shape.Vertices(), PlacementRule::Area);
            const std::vector<cad::Point3>& poly = shape.Ring();
            if (poly.size() < 3) continue;   // no area to select in
            doc.ZoomWindow(at.leftmost, at.rightmost);
            doc.ZoomScaled(0.9, cad::ZoomScaleType::RelativeToView);

            // Named by the zone, the line and the point where the marker ends.
            for (const cad::Entity& t : lookup.Fence(kLabels, shape.Sides())) {
                if (!IsPipeLabel(t)) continue;
                const cad::Point3 p = ReferencePoint(t);
                mark(p, 21, "Intersect Polyline(Error #21): zone " + zone + " crosses " +
                                LabelledLineName(lookup, kLines, t, p) + " at " + model::PlanPointText(p));
            }

            double c = 0, d = 0;
            for (const cad::Entity& t : StandingIn(lookup, kDensityTexts, shape)) {
                const std::string s = cad::Text(t).TextString();
                if (common::StartsWithNoCase(s, "C=")) c = CatchmentTextValue(s);
                else if (common::StartsWithNoCase(s, "D2")) d = CatchmentTextValue(s);
            }

            const double area = common::RoundHalfEven(shape.Area());
            double a1 = 0, a2 = 0, mc = 0, md = 0;
            cad::Point3 zonePoint;   // of its last block: where its messages point
            std::vector<cad::BlockReference> blocks;
            for (const cad::Entity& b : StandingIn(lookup, kBlocks, shape)) blocks.emplace_back(b);
            if (!blocks.empty()) {
                // Each block keeps its own coefficient and density; the
                // zone's means weigh them by the block's areas.
                double ca = 0, da = 0;
                std::vector<BlockAttributes> attributes;
                for (cad::BlockReference& b : blocks) {
                    const BlockAttributes& held = attributes.emplace_back(b);
                    const cad::Attribute area1 = held.Find("AREA1"), area2 = held.Find("AREA2");
                    const double ba1 = area1 ? common::ReadLeadingNumber(area1.TextString()) : 0;
                    const double ba2 = area2 ? common::ReadLeadingNumber(area2.TextString()) : 0;
                    const double bc = BlockValue(held, "CVAL1S", c);
                    const double bd = BlockValue(held, "DEN2S", d);
                    b.SetLayer(kAreaBlockLayer);
                    b.SetColor(cad::kColorByLayer);
                    a1 += ba1;
                    ca += bc * ba1;
                    a2 += ba2;
                    da += bd * ba2;
                }
                mc = a1 != 0 ? ca / a1 : 0;
                md = a2 != 0 ? da / a2 : 0;
                const std::string mcText = Rounded2(mc), mdText = Rounded2(md);
                for (std::size_t k = 0; k < blocks.size(); ++k) {
                    attributes[k].Set("CVAL1", mcText);
                    attributes[k].Set("DEN2", mdText);
                }
                zonePoint = blocks.back().InsertionPoint();
                if (a1 == 0) mark(zonePoint, 25, "ZONE *" + zone + " Total Area1=0 (#25)");
                if (std::abs(a2 - area) > 100)
                    mark(zonePoint, 24,
                         "Total Area2>Polyline.area   (#24): " + ZoneAt(zone, zonePoint) + ", its blocks' Area2 " +
                             CadNumberText(a2) + " against the outline's area " + CadNumberText(area));
            } else {
                // Where the corners put it, unless that lies outside the
                // shape (a small or narrow outline): a block outside would
                // be read by no run, or by a neighbour's.
                zonePoint = shape.PointInside(at.point);
                cad::Line leader = doc.ModelSpace().AddLine(at.leftmost, zonePoint);
                leader.SetLayer(kAreaOutlineLayer);
                TagAsMade(leader, kCommand);
                cad::BlockReference b = InsertCatchmentBlock(doc, kAreaBlock, zonePoint, 1);
                b.SetLayer("area-block");
                const BlockAttributes attributes(b);
                attributes.Set("ZONE", "*" + zone);
                attributes.Set("AREA1", CadNumberText(area));
                attributes.Set("AREA2", CadNumberText(area));
                attributes.Set("CVAL1S", CadNumberText(c));
                attributes.Set("DEN2S", CadNumberText(d));
                b.SetLayer(kAreaBlockLayer);
                b.SetColor(cad::kColorByLayer);
                // The new block is the zone's only data: its values are the means.
                a1 = a2 = area;
                mc = c;
                md = d;
                mark(zonePoint, 22,
                     "New Area-block inserted #22: " + ZoneAt(zone, zonePoint) + " with the outline's area " +
                         CadNumberText(area) + ", C " + CadNumberText(c) + " and density " + CadNumberText(d) +
                         ": put in the zone's values and run Set Area again");
            }
            if (md == 0) rep.LogMessage("ZONE *" + zone + "Density=0   (#23): " + ZoneAt(zone, zonePoint));

            std::vector<cad::Entity> labels;
            double sum = 0;
            for (cad::Entity& t : lookup.Inside(kLabels, poly)) {
                if (!IsPipeLabel(t)) continue;
                sum += LabelItem(t, 2);
                t.SetColor(130);
                labels.push_back(t);
            }
            if (!labels.empty() && sum == 0) mark(zonePoint, 25, "ZONE *" + zone + " pipe length sum =0 (#25)");
            for (std::size_t j = 0; j < labels.size(); ++j) {
                SetBar(rep, j + 1, labels.size());
                const cad::Point3 p = ReferencePoint(labels[j]);
                const auto [corner1, corner2] = LabelWindow(p);
                for (cad::Entity& l : lookup.Crossing(kLines, corner1, corner2)) {
                    cad::XDataList data = l.GetXData(model::kLineApp);
                    if (data.Empty()) {
                        mark(p, 50, "Edit Error");
                        continue;
                    }
                    const double len = cad::Line(l).Length();
                    if (AreaShareHectares(len, a1, sum) > 0) withArea.insert(l.Handle());
                    SetLineRealItem(data, 4, AreaShareHectares(len, a1, sum));
                    SetLineRealItem(data, 5, mc);
                    l.SetXData(data);
                    l.SetXData({1001, 1040, 1040}, {cad::XValue(kAreaDensityApp),
                                                    cad::XValue(AreaShareHectares(len, a2, sum)), cad::XValue(md)});
                    given.insert(l.record());
                }
            }
        }
        const std::vector<cad::Entity> network = model::NetworkLines(ctx);
        ResetCatchmentItems(network, given);
        model::ClearPanels(rep);
        const auto assigned = static_cast<long>(withArea.size());
        const std::vector<std::string> missed = LinesWithout(network, withArea);
        if (assigned == 0) {
            // A network without catchments would be designed at no flow.
            const std::string none = "Set Area: no line got an area (" + std::to_string(outlines.size()) +
                                     " outlines on \"" + std::string(kAreaOutlineLayer) + "\")";
            rep.LogMessage(none);
            ctx.prompter.Message(none);
        } else {
            rep.LogMessage("Set Area: " + std::to_string(assigned) + " lines got an area");
        }
        for (const std::string& name : missed) rep.LogMessage("Set Area: line " + name + " got no area");
        if (!missed.empty())
            rep.LogMessage("Set Area: " + std::to_string(missed.size()) +
                           " lines got no area (named above): draw their catchment outlines on \"" +
                           std::string(kAreaOutlineLayer) + "\" with a pipe label inside and run Set Area again");
        rep.LogMessage("Set Area...");
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        // A run that stops still leaves no line with the values of the last.
        try {
            ResetCatchmentItems(model::NetworkLines(ctx), given);
        } catch (const std::exception&) {
        }
        return model::EndFailed(ctx, e);
    }
}

}  // namespace talvo::attributes
