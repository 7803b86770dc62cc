#include "attributes/packages.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "attributes/drawing_ops.h"
#include "attributes/pipe_labels.h"
#include "attributes/placement.h"
#include "attributes/plan_lookup.h"
#include "cad/entities/line.h"
#include "cad/entity_batch.h"
#include "cad/procedures/made_mark.h"
#include "cad/entities/text.h"
#include "cad/procedures/error_markers.h"
#include "common/counted.h"
#include "common/text.h"
#include "model/xdata_formats.h"

namespace talvo::attributes {

std::optional<std::string> PackageCode(std::string_view text) {
    if (!common::StartsWithNoCase(text, "PACK=")) return std::nullopt;
    return std::string(text.substr(text.find('=') + 1));
}

namespace {

constexpr std::string_view kCommand = "PACKAGE";
// The code of a polygon whose package text is not there (yet).
constexpr std::string_view kNoCode = "*";

cad::XDataList ResetPackageData() {
    cad::XDataList g;
    g.codes.push_back(1001);
    g.values.emplace_back(model::kPackageApp);
    for (int k = 1; k <= kPackageItems; ++k) {
        g.codes.push_back(model::kTextCode);
        g.values.emplace_back("0");
    }
    return g;
}

// The line's package code (item 1 of its group), read in place without
// copying the group; none for a line without the group.
std::optional<std::string> CodeOf(const cad::Entity& line) {
    const cad::XDataView g(*line.record(), model::kPackageApp);
    if (g.Size() < 2) return std::nullopt;
    std::string buffer;
    return std::string(model::ItemText(g, 1, model::kPackageApp, buffer));
}

// Whether the line's code is that of a polygon without text.
bool HasNoCode(const cad::Entity& line) { return CodeOf(line) == kNoCode; }

// Whether the line holds a package code other than "0".
bool HasCodeOtherThanZero(const cad::Entity& line) {
    const std::optional<std::string> code = CodeOf(line);
    return code && *code != "0";
}

// A run without a package outline has nothing to code: said as such, not
// as a run that ended, with the codes it took from lines that had one.
std::string NoOutlineText(std::size_t polylines, const std::string& sewerLayer, std::size_t codesTaken) {
    std::string text = std::string(codesTaken == 0 ? "Set Package found nothing to do: " : "Set Package: ") +
                       "no package outline was found (a polyline of three or more vertices on layer \"" +
                       std::string(kPackageLayer) + "\")";
    if (polylines > 0)
        text += "; " + common::Counted(static_cast<std::int64_t>(polylines), "polyline", "polylines") +
                " there with fewer vertices passed over";
    if (codesTaken == 0) return text + "; every line of " + sewerLayer + " has the package code 0";
    return text + "; " + common::Counted(static_cast<std::int64_t>(codesTaken), "line", "lines") + " of " +
           sewerLayer + " that had another package code " + (codesTaken == 1 ? "has" : "have") +
           " the code 0 now, and no line is in a package";
}

// One run of Set Package. The codes are worked out outline by outline
// and written into the lines only once every outline is done, so that a
// stop leaves every line's package as it was.
class PackageRun {
public:
    PackageRun(AttributeContext& ctx, LookupWay way) : ctx_(ctx), way_(way) {}
    void Run();
    // After Esc: the markers go, and what the stop left is told.
    std::string Stopped();

private:
    AttributeContext& ctx_;
    LookupWay way_;
    std::vector<cad::Entity> markers_;   // in drawing order
    std::size_t outline_ = 0, outlines_ = 0;   // the outline handled, of how many
};

void PackageRun::Run() {
    AttributeContext& ctx = ctx_;
    cad::Reporter& rep = ctx.reporter;
    cad::CadDoc& doc = ctx.doc;
    ctx.esc.Open();
    EnsureLayer(doc, cad::kErrorLayer);
    // The program's texts on the sewer layer: pipe labels and markers
    // of an interrupted run. The engineer's texts stay.
    {
        std::vector<cad::Entity> texts = SelectAll(doc, "TEST_SSET2", TypeOn("TEXT", ctx.sewerLayer));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (IsPipeLabel(texts[i]) || IsMade(texts[i])) texts[i].Erase();
            SetBar(rep, i + 1, texts.size());
        }
    }
    // A marker at every line's midpoint. The reset group is made ready
    // before the first marker (which registers its application in that
    // order) and copied to each line at the end; once the first marker
    // carries its mark (which registers the mark's application after the
    // marker takes its handle), the others are built whole with it.
    const cad::XDataList reset = ResetPackageData();
    // The markers in drawing order: the only texts of the sewer layer with
    // the command's mark, as the walk above erased every marked one.
    std::vector<cad::Entity>& markers = markers_;
    const std::vector<cad::Entity> lines = SelectAll(doc, "TEST_SSET2", TypeOn("LINE", ctx.sewerLayer));
    cad::XDataGroup resetGroup;
    {
        cad::XDataGroup madeGroup;
        cad::EntityBatch batch(doc.ModelSpace());
        cad::EntityBatch::TextLook look;
        look.height = 0.01;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const cad::Line l(lines[i]);
            if (resetGroup.Empty()) resetGroup.Assign(doc, reset);
            const cad::Point3 s = l.StartPoint(), e = l.EndPoint();
            const cad::Point3 middle{(s.x + e.x) / 2, (s.y + e.y) / 2, (s.z + e.z) / 2};
            if (!madeGroup.Empty()) {
                markers.push_back(batch.AddText("Pack", middle, look));
            } else {
                cad::Text m = doc.ModelSpace().AddText("Pack", middle, 0.01);
                m.SetLayer(ctx.sewerLayer);
                TagAsMade(m, kCommand);
                markers.push_back(m);
                madeGroup.Assign(doc, cad::MadeMark(kCommand));
                look.layer = batch.Layer(ctx.sewerLayer);
                look.xdata = &madeGroup;
            }
            SetBar(rep, i + 1, lines.size());
        }
    }
    EnsureLayer(doc, "TEMP");
    const std::string packageLayer(kPackageLayer);
    // The light polylines first, then the others.
    std::vector<std::vector<cad::Entity>> outlines =
        SelectAllOnLayers(doc, "TEST_SS1", {{"LWPOLYLINE", packageLayer}, {"POLYLINE", packageLayer}});
    std::vector<cad::Entity> polygons = std::move(outlines[0]);
    polygons.insert(polygons.end(), outlines[1].begin(), outlines[1].end());
    outlines_ = polygons.size();

    // What the polygons look for, gathered once: the drawing's own
    // selections would first build the index of the whole drawing, and
    // follow every marker's new text and every erasure below in it. The
    // markers' texts change their boxes (told with Touched); a placeholder
    // drawn on the package layer joins the package texts.
    std::unordered_set<const cad::Record*> isMarker;
    for (const cad::Entity& m : markers) isMarker.insert(m.record());
    enum Kind : std::size_t { kPackageTexts, kMarkers, kLines };
    std::size_t outlinesUsed = 0;
    PlanLookup lookup(doc,
                      {{TypeOn("TEXT", kPackageLayer), "reg_sset4"},
                       {TypeOn("TEXT", ctx.sewerLayer), "reg_sset4"},
                       {TypeOn("LINE", ctx.sewerLayer), "TEST_SSET2"}},
                      way_);
    // The group each line takes: the reset one unless an outline codes it
    // (a later outline over an earlier one). One group per code, kept by
    // code so that the pointers stay.
    std::unordered_map<const cad::Record*, std::size_t> lineAt;
    for (std::size_t i = 0; i < lines.size(); ++i) lineAt.emplace(lines[i].record(), i);
    std::vector<cad::Entity> coded(lines.begin(), lines.end());
    std::vector<const cad::XDataGroup*> groupOf(lines.size(), &resetGroup);
    std::map<std::string, cad::XDataGroup> groups;
    for (outline_ = 0; outline_ < polygons.size(); ++outline_) {
        const cad::Entity& polygon = polygons[outline_];
        const OutlinePlacement at = PlaceInOutline(PolylineVertices(polygon), PlacementRule::Package);
        if (at.vertices.size() < 3) continue;
        ++outlinesUsed;
        doc.ZoomWindow(at.extents.min, at.extents.max);
        doc.ZoomScaled(0.9, cad::ZoomScaleType::RelativeToView);
        ThrowOnEsc(ctx);
        std::string code(kNoCode);
        const std::vector<cad::Entity> texts = lookup.Inside(kPackageTexts, at.vertices);
        if (texts.empty()) {
            EnsureLayer(doc, "package");
            cad::Text placeholder = doc.ModelSpace().AddText("Pack=*", at.point, 1);
            placeholder.SetLayer("package");
        }
        for (const cad::Entity& t : texts) {
            if (auto c = PackageCode(cad::Text(t).TextString())) {
                code = *c;
                cad::Entity(t).SetColor(110);
                break;
            }
        }
        rep.ShowProgress(0);
        rep.SetStatus("Set Package data  " + code);
        std::vector<cad::Entity> inside;
        for (const cad::Entity& m : lookup.Inside(kMarkers, at.vertices))
            if (isMarker.count(m.record())) inside.push_back(m);
        // Every sewer line takes the reset group with the code as its first item.
        const cad::XDataGroup* codedGroup = nullptr;
        for (std::size_t j = 0; j < inside.size(); ++j) {
            SetBar(rep, j + 1, inside.size());
            cad::Text m(inside[j]);
            m.SetTextString(code);
            const auto [corner1, corner2] = LabelWindow(m.InsertionPoint());
            for (cad::Entity& l : lookup.Crossing(kLines, corner1, corner2)) {
                if (!codedGroup) {
                    cad::XDataGroup& g = groups[code];
                    if (g.Empty()) {
                        cad::XDataList list = reset;
                        list.values[1] = cad::XValue(code);
                        g.Assign(doc, list);
                    }
                    codedGroup = &g;
                }
                auto [found, added] = lineAt.emplace(l.record(), coded.size());
                if (added) {
                    coded.push_back(l);
                    groupOf.push_back(&resetGroup);
                }
                groupOf[found->second] = codedGroup;
                ThrowOnEsc(ctx);
            }
        }
    }
    // The last chance to stop before a line changes: a run without
    // outlines polls nowhere else, and Esc held through it is still a stop.
    ThrowOnEsc(ctx);
    // Lines that held a code other than "0", which a run without outlines
    // takes from them.
    std::size_t codesTaken = 0;
    if (outlinesUsed == 0)
        for (const cad::Entity& l : lines) codesTaken += HasCodeOtherThanZero(l);
    // Every outline done: the lines take their codes.
    for (std::size_t i = 0; i < coded.size(); ++i) coded[i].SetXData(*groupOf[i]);

    // One walk for both layers, before the error marks, which are lines too.
    std::vector<std::vector<cad::Entity>> found =
        SelectAllOnLayers(doc, "TEST_SSET2", {{"LINE", ctx.sewerLayer}, {"LINE", "temp"}});
    const std::vector<cad::Entity>& sewerLines = found[0];
    std::vector<cad::Entity>& doomed = found[1];
    for (const cad::Entity& e : sewerLines)
        if (HasNoCode(e))
            model::MarkError(ctx, cad::Line(e).StartPoint(), 210, "Set PACKAGE Error (Error #210)");

    doomed.insert(doomed.end(), markers.begin(), markers.end());
    markers.clear();
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        doomed[i].Erase();
        SetBar(rep, i + 1, doomed.size());
    }
    if (outlinesUsed == 0)
        rep.LogMessage(NoOutlineText(polygons.size(), ctx.sewerLayer, codesTaken));
    else
        rep.LogMessage("Set Package...");
    rep.ShowProgress(0);
}

std::string PackageRun::Stopped() {
    for (cad::Entity& m : markers_)
        if (!m.Erased()) m.Erase();
    markers_.clear();
    const std::string where = outline_ < outlines_ ? "at package outline " + std::to_string(outline_ + 1) + " of " +
                                                         std::to_string(outlines_) + " before it coded a line"
                                                   : std::string("before it coded a line");
    return where + ": every line of " + ctx_.sewerLayer +
           " keeps the package it had, and its marker texts are erased; run Set Package again";
}

}  // namespace

CommandOutcome AssignPackagesFromPolygons(AttributeContext& ctx, LookupWay way) {
    PackageRun run(ctx, way);
    return RunGuarded(ctx, "Set Package", [&] { run.Run(); }, [&] { return run.Stopped(); });
}

PackageList ScanPackages(AttributeContext& ctx) {
    PackageList list;
    ctx.esc.Open();
    ctx.doc.ZoomExtents();
    std::vector<cad::Entity> lines;
    try {
        lines = model::NetworkLines(ctx);
    } catch (const std::exception& e) {
        ctx.prompter.Message(e.what());
        return {{"All"}, false};
    }
    ctx.reporter.ShowProgress(0);
    ctx.reporter.SetStatus(" Scan Package");
    ctx.data.PathCount = 1;
    list.entries.push_back("All");
    const auto n = static_cast<std::int64_t>(lines.size());
    std::string buffer;
    for (std::int64_t i = 0; i < n; ++i) {
        if (ctx.esc.EscPressed()) {
            model::EndCancelledSaying(ctx, ">>",
                                      "at line " + std::to_string(i + 1) + " of " + std::to_string(n) +
                                          ": the package box lists only the codes of the lines before it and "
                                          "stays closed; press >> again to choose a package");
            return list;
        }
        // Read in place: only the code is wanted of the group.
        const cad::XDataView g(*lines[i].record(), model::kPackageApp);
        ctx.reporter.ReportProgress(i + 1, n);
        if (g.Size() < 2) continue;
        const std::string_view code = model::ItemText(g, 1, model::kPackageApp, buffer);
        if (std::find(list.entries.begin(), list.entries.end(), code) == list.entries.end()) list.entries.emplace_back(code);
    }
    list.complete = true;
    ctx.reporter.ShowProgress(0);
    return list;
}

}  // namespace talvo::attributes
